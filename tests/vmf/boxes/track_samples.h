// What the reader builds from one track box of a movie: per sample its size, file offset, sync
// flag and presentation times in milliseconds. Shared by the real-file tests and the benchmark.
#pragma once

#include "vmf/boxes/DecodePts.h"
#include "vmf/boxes/TrackBox.h"

#include <cstdint>
#include <stdexcept>
#include <vector>

struct TrackSample {
    uint32_t size = 0;
    uint64_t offset = 0;
    bool sync = true;
    uint32_t descriptionIndex = 0;
    std::vector<int64_t> timesMs;
};

inline std::vector<TrackSample> trackSamples(TrackBox& track, uint32_t movieTimeScale)
{
    SampleTableBox& table = track.getMediaBox().getMediaInformationBox().getSampleTableBox();
    const uint32_t mediaTimeScale = track.getMediaBox().getMediaHeaderBox().getTimeScale();
    const VMF::Vector<uint32_t> sizes = table.getSampleSizeBox().getEntrySize();
    const VMF::Vector<uint64_t>& chunkOffsets = table.getChunkOffsetBox().chunkOffsets();
    const auto& chunks = table.getSampleToChunkBox().getDecodedEntries();
    if (chunks.size() < sizes.size()) {
        throw std::runtime_error("sample-to-chunk map shorter than the sample sizes");
    }

    std::vector<TrackSample> samples(sizes.size());
    uint32_t previousChunk = 0;
    for (size_t i = 0; i < sizes.size(); ++i) {
        TrackSample& sample = samples[i];
        sample.size = sizes[i];
        sample.descriptionIndex = chunks[i].sampleDescriptionIndex;
        const uint32_t chunk = chunks[i].chunkIndex;
        if (chunk == previousChunk) {
            sample.offset = samples[i - 1].offset + samples[i - 1].size;
        } else {
            sample.offset = chunkOffsets.at(chunk - 1);
            previousChunk = chunk;
        }
    }
    if (table.hasSyncSampleBox()) {
        for (TrackSample& sample : samples) {
            sample.sync = false;
        }
        for (uint32_t number : table.getSyncSampleBox()->getSyncSampleIds()) {
            samples.at(number - 1).sync = true;
        }
    }

    DecodePts pts;
    pts.setTimeToSampleBox(&table.getTimeToSampleBox());
    pts.setCompositionOffsetBox(table.getCompositionOffsetBox().get());
    std::shared_ptr<const EditBox> edits = track.getEditBox();
    if (edits && edits->getEditListBox()) {
        pts.setEditListBox(edits->getEditListBox().get(), movieTimeScale, mediaTimeScale);
    }
    if (!pts.unpack()) {
        throw std::runtime_error("composition offsets and decode times disagree");
    }
    for (const auto& [timeMs, index] : pts.getTime(mediaTimeScale)) {
        samples.at(index).timesMs.push_back(timeMs);
    }
    return samples;
}
