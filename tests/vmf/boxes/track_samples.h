// What the reader builds from one track box of a movie: per sample its size, file offset, sync
// flag and presentation times in milliseconds. Shared by the real-file tests and the benchmark.
#pragma once

#include "vmf/boxes/DecodePts.h"
#include "vmf/boxes/TrackBox.h"

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <utility>
#include <vector>

// Per-sample columns, indexed by decode order.
struct TrackSamples {
    // Set to the int64 minimum to mark a sample with no presentation time.
    static constexpr int64_t kNotShown = std::numeric_limits<int64_t>::min();

    VMF::Vector<uint32_t> sizes;
    std::vector<uint64_t> offsets;
    std::vector<uint32_t> descriptionIndexes;
    // 1 for a sync sample, 0 otherwise.
    std::vector<uint8_t> sync;
    // The earliest presentation time, kNotShown for a sample the edit list leaves out.
    std::vector<int64_t> firstTimeMs;
    // (sample, time) of a sample's later showings, which only edit lists make.
    std::vector<std::pair<uint64_t, int64_t>> laterTimesMs;

    size_t size() const { return sizes.size(); }
    // Returns the first time unless it is kNotShown, then every later showing in the order
    // laterTimesMs stores them. The result is empty for a sample never shown, and each call scans
    // all of laterTimesMs.
    std::vector<int64_t> timesOf(uint64_t sample) const
    {
        std::vector<int64_t> times;
        if (firstTimeMs[sample] != kNotShown) {
            times.push_back(firstTimeMs[sample]);
        }
        for (const auto& [index, time] : laterTimesMs) {
            if (index == sample) {
                times.push_back(time);
            }
        }
        return times;
    }
};

inline TrackSamples trackSamples(TrackBox& track, uint32_t movieTimeScale)
{
    SampleTableBox& table = track.getMediaBox().getMediaInformationBox().getSampleTableBox();
    const uint32_t mediaTimeScale = track.getMediaBox().getMediaHeaderBox().getTimeScale();
    TrackSamples samples;
    samples.sizes = table.getSampleSizeBox().getEntrySize();
    const size_t count = samples.sizes.size();
    const VMF::Vector<uint64_t>& chunkOffsets = table.getChunkOffsetBox().chunkOffsets();
    const auto& chunks = table.getSampleToChunkBox().getDecodedEntries();
    // The decoded chunk map needs at least one entry per sample size; any extra entries are
    // ignored.
    if (chunks.size() < count) {
        throw std::runtime_error("sample-to-chunk map shorter than the sample sizes");
    }

    samples.offsets.resize(count);
    samples.descriptionIndexes.resize(count);
    uint32_t previousChunk = 0;
    for (size_t i = 0; i < count; ++i) {
        samples.descriptionIndexes[i] = chunks[i].sampleDescriptionIndex;
        const uint32_t chunk = chunks[i].chunkIndex;
        // A sample in the same chunk follows the previous one, so its offset is the previous
        // offset plus the previous size. For a chunk at 100 with sizes 8 and 8, the samples sit at
        // 100 and 108. With 1-based chunk indexes, the first sample never matches the initial 0,
        // so i - 1 is never read for i == 0.
        if (chunk == previousChunk) {
            samples.offsets[i] = samples.offsets[i - 1] + samples.sizes[i - 1];
        } else {
            // Chunk indexes are 1-based; at() throws when an index exceeds the stco entries.
            samples.offsets[i] = chunkOffsets.at(chunk - 1);
            previousChunk = chunk;
        }
    }
    // Without stss every sample is sync. With it, all samples start at 0 and the listed 1-based
    // numbers are set to 1, with at() throwing on a number outside the samples.
    samples.sync.assign(count, table.hasSyncSampleBox() ? 0 : 1);
    if (table.hasSyncSampleBox()) {
        for (uint32_t number : table.getSyncSampleBox()->getSyncSampleIds()) {
            samples.sync.at(number - 1) = 1;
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
    samples.firstTimeMs.assign(count, TrackSamples::kNotShown);
    // Each pair is (time, sample index). The first pair for a sample fills firstTimeMs, and any
    // repeat goes to laterTimesMs.
    for (const auto& [timeMs, index] : pts.getTime(mediaTimeScale)) {
        int64_t& first = samples.firstTimeMs.at(index);
        if (first == TrackSamples::kNotShown) {
            first = timeMs;
        } else {
            samples.laterTimesMs.emplace_back(index, timeMs);
        }
    }
    return samples;
}
