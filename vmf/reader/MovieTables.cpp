// Track and sample tables built from one movie box.
#include "vmf/reader/VMFFileReaderImpl.h"

#include "vmf/boxes/DecodePts.h"

#include "vmf/boxes/UriMetaSampleEntryBox.h"
#include "vmf/reader/PresentationTimes.h"
#include "vmf/reader/PropertyBuilders.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace VMF {

namespace {

constexpr int64_t kMaxTime = std::numeric_limits<int64_t>::max();
// kOpenEnd is the largest int64_t, so every media time compares below it; an edit that ends here
// runs to the end of the media.
constexpr int64_t kOpenEnd = kMaxTime;

// The edit list of a track as it applies to the media times of its track runs. A normal edit
// of duration 0 runs to the end of the media: fragmented tracks do not know their length.
RunEditList buildRunEditList(const EditListBox& list, uint32_t movieTimeScale, uint32_t mediaTimeScale)
{
    RunEditList edits;
    // Set even when the list has no entries, so a track with an edit list box can be told apart
    // from one without.
    edits.present = true;
    int64_t cursor = 0;
    for (uint32_t i = 0; i < list.getEntryCount(); ++i) {
        const EditListBox::Entry entry = list.getEntry(i);
        const int64_t mediaTime = entry.mediaTime;
        const uint64_t segmentDuration = entry.segmentDuration;
        const int16_t rate = entry.mediaRateInteger;
        // The segment duration is in movie time-scale units; edits and cursor are kept in the
        // media's units.
        const int64_t duration
            = DecodePts::movieToMediaUnits(segmentDuration, movieTimeScale, mediaTimeScale);
        // Only entries with a non-negative media time show media and become edits. An empty edit
        // (media time -1) only moves the cursor.
        if (mediaTime >= 0) {
            RunEditList::Edit edit;
            edit.mediaStart = mediaTime;
            // For example, media time 1000 and a duration of 500 media units give mediaEnd 1500; a
            // duration of 0 gives kOpenEnd instead.
            edit.mediaEnd = duration == 0 ? kOpenEnd : DecodePts::addTimes(mediaTime, duration);
            edit.presentationStart = cursor;
            edit.dwell = rate == 0;
            edits.edits.push_back(edit);
        }
        // Normal and empty edits both push later edits further along in presentation time. For
        // example, an empty edit of 300 units followed by an edit at media time 0 gives that edit
        // presentationStart 300. Media times below -1 leave the cursor unchanged.
        if (mediaTime >= -1) {
            cursor = DecodePts::addTimes(cursor, duration);
        }
    }
    return edits;
}

// The facts a movie box sample takes from its sample description entry.
class DescriptionKinds {
public:
    // Both vectors have one slot per entry plus one, so the 1-based sample description index
    // addresses them directly and slot 0 stays unused.
    DescriptionKinds(const SampleDescriptionBox& descriptions, FourCCInt handler)
        : mDescriptions(descriptions)
        , mHandler(handler)
        , mKinds(descriptions.getEntryCount() + 1)
        , mKnown(descriptions.getEntryCount() + 1, false)
    {
    }

    // The entry's facts and whether it is of the track's kind. An index of 0 or past the
    // entries raises the sample description box's error.
    const SampleKind& at(uint32_t index, bool& matched)
    {
        // If the box's lookup returns instead of throwing, the out_of_range still stops the
        // caller.
        if (index == 0 || index >= mKinds.size()) {
            mDescriptions.getSampleEntry<SampleEntryBox>(index);
            throw std::out_of_range("sample description index");
        }
        // Each index is described once and then served from mKinds. mKnown is kept apart because a
        // described entry may legitimately have type 0.
        if (!mKnown[index]) {
            mKinds[index] = describe(index);
            mKnown[index] = true;
        }
        // A type of 0 means describe() found no entry of the handler's kind at this index, or the
        // handler is none of vide, soun and meta.
        matched = mKinds[index].sampleEntryType != 0;
        return mKinds[index];
    }

private:
    // Tries the entry only as the class that matches the handler. Only visual entries give width
    // and height; any other case leaves sampleEntryType at 0.
    SampleKind describe(uint32_t index) const
    {
        SampleKind kind;
        kind.sampleDescriptionIndex = index;
        if (mHandler == fourCC("vide")) {
            if (const auto* entry = mDescriptions.getSampleEntry<VisualSampleEntryBox>(index)) {
                kind.sampleEntryType = entry->getType();
                kind.width = entry->getWidth();
                kind.height = entry->getHeight();
            }
        } else if (mHandler == fourCC("soun")) {
            if (const auto* entry = mDescriptions.getSampleEntry<AudioSampleEntryBox>(index)) {
                kind.sampleEntryType = entry->getType();
            }
        } else if (mHandler == fourCC("meta")) {
            if (const auto* entry = mDescriptions.getSampleEntry<MetaDataSampleEntryBox>(index)) {
                kind.sampleEntryType = entry->getType();
            }
        }
        return kind;
    }

    // Held by reference, so a DescriptionKinds must not outlive the sample description box it
    // reads.
    const SampleDescriptionBox& mDescriptions;
    FourCCInt mHandler;
    Vector<SampleKind> mKinds;
    Vector<bool> mKnown;
};

// Takes the time scale, the display size and the type of sample description entry 1. It throws a
// header error when entry 1 is not of the handler's kind, or when the handler is none of vide,
// soun and meta.
TrackProperties buildTrackProperties(const TrackBox& track, uint32_t movieTimeScale)
{
    const MediaBox& media = track.getMediaBox();
    const SampleTableBox& table = media.getMediaInformationBox().getSampleTableBox();
    const SampleDescriptionBox& descriptions = table.getSampleDescriptionBox();
    const FourCCInt handler = media.getHandlerBox().getHandlerType();
    TrackProperties properties;
    properties.timeScale = media.getMediaHeaderBox().getTimeScale();
    // The track header holds width and height as 16.16 fixed point; the shift drops the fraction.
    // For example, 0x07808000 becomes 1920.
    properties.width = track.getTrackHeaderBox().getWidth() >> 16;
    properties.height = track.getTrackHeaderBox().getHeight() >> 16;

    const SampleEntryBox* first = nullptr;
    if (handler == fourCC("vide")) {
        first = descriptions.getSampleEntry<VisualSampleEntryBox>(1);
    } else if (handler == fourCC("soun")) {
        first = descriptions.getSampleEntry<AudioSampleEntryBox>(1);
    } else if (handler == fourCC("meta")) {
        first = descriptions.getSampleEntry<MetaDataSampleEntryBox>(1);
    }
    if (first == nullptr) {
        throw FileReaderException(FILE_HEADER_ERROR);
    }
    properties.sampleEntryType = first->getType();

    // runEdits stays default-constructed when the track has no edit list box.
    std::shared_ptr<const EditBox> edits = track.getEditBox();
    if (edits && edits->getEditListBox()) {
        properties.runEdits
            = buildRunEditList(*edits->getEditListBox(), movieTimeScale, properties.timeScale);
    }
    return properties;
}

// The samples of a movie box track, their byte ranges checked against the stream.
// The stored sample sizes are moved out of the sample size box.
void buildSampleInfos(TrackBox& track, TrackSegmentInfo& samples, int64_t streamSize)
{
    SampleTableBox& table = track.getMediaBox().getMediaInformationBox().getSampleTableBox();
    const FourCCInt handler = track.getMediaBox().getHandlerBox().getHandlerType();
    const SampleSizeBox& sizeBox = table.getSampleSizeBox();
    const uint32_t count = sizeBox.getSampleCount();
    const uint32_t constantSize = sizeBox.getSampleSize();
    const Vector<uint32_t>& sizes = sizeBox.getStoredEntrySizes();
    // When the constant size is 0, every sample needs its own stored size, so fewer stored sizes
    // than samples is a header error.
    if (count > kMaxTrackSampleCount || (constantSize == 0 && sizes.size() < count)) {
        throw FileReaderException(FILE_HEADER_ERROR);
    }
    uint64_t deltas = 0;
    uint32_t index = 0;
    // Each time-to-sample entry with samples starts a duration run at the first sample it covers.
    // index is clamped to count, so entries past the last sample add no runs. For example, entries
    // (3, 512) and (2, 1024) give runs at 0 with 512 and at 3 with 1024.
    for (const TimeToSampleBox::Entry& entry : table.getTimeToSampleBox().getEntries()) {
        if (entry.sampleCount != 0 && index < count) {
            samples.appendDurationRun(index, entry.sampleDelta);
        }
        deltas += entry.sampleCount;
        index = deltas > count ? count : static_cast<uint32_t>(deltas);
    }
    // The time-to-sample entries must cover every sample; extra samples counted there are
    // tolerated.
    if (deltas < count) {
        throw FileReaderException(FILE_HEADER_ERROR);
    }

    Vector<uint64_t> offsets;
    offsets.reserve(count);
    DescriptionKinds kinds(table.getSampleDescriptionBox(), handler);
    const bool video = handler == fourCC("vide");
    // A video track without a sync sample box has every sample sync. With one, samples start
    // non-sync and the listed ones are set further down.
    const bool allSync = video && !table.hasSyncSampleBox();
    bool matchedAll = true;
    const Vector<uint64_t>& chunkOffsets = table.getChunkOffsetBox().chunkOffsets();
    const Vector<SampleToChunkBox::Entry>& chunkRuns = table.getSampleToChunkBox().getEntries();
    // A stream size of 0 or less leaves the byte ranges unbounded.
    const uint64_t limit = streamSize > 0 ? uint64_t(streamSize) : UINT64_MAX;
    uint32_t sample = 0;
    for (std::size_t run = 0; run < chunkRuns.size() && sample < count && !chunkOffsets.empty(); ++run) {
        const SampleToChunkBox::Entry& entry = chunkRuns[run];
        // Chunk numbers are 1-based and a run lasts until the next run's first chunk; the last run
        // ends after the last chunk offset. For example, with 10 chunks and runs starting at
        // chunks 1 and 4, the first run covers chunks 1 to 3 and the second covers 4 to 10.
        const uint64_t endChunk
            = run + 1 < chunkRuns.size() ? chunkRuns[run + 1].firstChunk : uint64_t(chunkOffsets.size()) + 1;
        bool matched = false;
        const SampleKind* kind = nullptr;
        for (uint64_t chunk = entry.firstChunk; chunk < endChunk && sample < count; ++chunk) {
            // A run with no samples per chunk places nothing and is skipped whole.
            if (entry.samplesPerChunk == 0) {
                break;
            }
            // The description is looked up once per run, on its first chunk, and a kind run opens
            // at that run's first sample. A run whose chunk range is empty opens no kind run and
            // never reaches the lookup.
            if (kind == nullptr) {
                kind = &kinds.at(entry.sampleDescriptionIndex, matched);
                samples.appendKindRun(sample, *kind);
                matchedAll = matchedAll && matched;
            }
            // at() throws for chunk 0 or for a chunk past the offset table, and so guards against
            // bad first-chunk numbers.
            uint64_t offset = chunkOffsets.at(chunk - 1);
            for (uint32_t k = 0; k < entry.samplesPerChunk && sample < count; ++k, ++sample) {
                const uint32_t size = constantSize != 0 ? constantSize : sizes[sample];
                // This checks offset + size <= limit without overflowing. For example, with limit
                // 1000, offset 900 and size 200, 200 > 100 throws.
                if (offset > limit || size > limit - offset) {
                    throw RuntimeError("VMFFileReaderImpl: sample data outside of the stream");
                }
                offsets.push_back(offset);
                // Samples of one chunk are stored back to back from the chunk's offset.
                offset += size;
            }
        }
    }
    // The chunk layout must place every sample; a short or missing sample-to-chunk table ends
    // here.
    if (sample < count) {
        throw FileReaderException(FILE_HEADER_ERROR);
    }
    Vector<uint32_t> sampleSizes;
    if (constantSize != 0) {
        sampleSizes.assign(count, constantSize);
    } else {
        // The stored sizes are moved out here, so the sizes reference taken above must not be read
        // after this line. resize drops any sizes past count.
        sampleSizes = table.getSampleSizeBox().takeStoredEntrySizes();
        sampleSizes.resize(count);
    }
    // Sound and metadata samples are sync samples when their entry is of the track's kind.
    samples.assignByteRanges(std::move(offsets), std::move(sampleSizes), video ? allSync : matchedAll);
    // In sound and metadata tracks, every sample of a kind run whose entry did not match loses its
    // sync flag. Each such run ends where the next run begins, and the last run ends at count.
    if (!video && !matchedAll) {
        for (const auto& run : samples.kindRuns().runs()) {
            if (samples.kindTable()[run.value].sampleEntryType == 0) {
                const auto& runs = samples.kindRuns().runs();
                // The run's position comes from its address within the runs vector, which gives
                // the index of the next run.
                const std::size_t next = std::size_t(&run - runs.data()) + 1;
                const uint32_t end = next < runs.size() ? runs[next].first : count;
                for (uint32_t i = run.first; i < end; ++i) {
                    samples.setSync(i, false);
                }
            }
        }
    }
    // Sync sample numbers are 1-based. A number of 0 or past the last sample throws; duplicate
    // numbers only set the same flag again.
    if (video && table.hasSyncSampleBox()) {
        for (uint32_t number : table.getSyncSampleBox()->getSyncSampleIds()) {
            if (number == 0 || number > count) {
                throw std::out_of_range("sync sample number");
            }
            samples.setSync(number - 1, true);
        }
    }
}

// The track duration: the track header's (64-bit in version 1), else estimated from the
// presentation times.
uint64_t trackDuration(const TrackBox& track, uint32_t mediaTimeScale, const TimesSummary& times)
{
    const TrackHeaderBox& header = track.getTrackHeaderBox();
    const uint64_t headerDuration = header.getDuration();
    // A header duration of all ones means unknown: 64 bits wide in version 1 and 32 bits wide
    // otherwise.
    const uint64_t unknown = header.getVersion() == 1 ? UINT64_MAX : 0xFFFFFFFFu;
    if (headerDuration != unknown) {
        return headerDuration;
    }
    // With no presentation times, the 32-bit unknown value is returned.
    if (times.count == 0) {
        return 0xFFFFFFFFu;
    }
    // Estimated from the last presentation time; a hostile table must not overflow it.
    const double x = double(std::max<int64_t>(0, times.greatest)) / 1000.0;
    const double n = double(times.count);
    const double estimate = mediaTimeScale * (n >= 2 ? x + x / (n - 1) : x + 1.0);
    // Converting a double above UINT64_MAX (about 1.845e19) to uint64_t is undefined, so large
    // estimates saturate instead.
    return estimate >= 1.8e19 ? UINT64_MAX : static_cast<uint64_t>(estimate);
}

// Sums run length times delta over the duration runs; the last run ends at the sample count. For
// example, runs (0, 512) and (3, 1024) over 5 samples give 3 × 512 + 2 × 1024 = 3584.
uint64_t totalDuration(const TrackSegmentInfo& samples)
{
    const auto& runs = samples.durationRuns().runs();
    uint64_t total = 0;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const uint32_t end = i + 1 < runs.size() ? runs[i + 1].first : samples.size();
        total += uint64_t(end - runs[i].first) * runs[i].value;
    }
    return total;
}

// Walks the 1-based description entries and tries HEVC, AVC, MP4 audio and URI metadata in that
// order; the first class that matches fills the maps keyed by the entry index.
void buildDescriptionTables(const TrackBox& track, TrackProperties& properties)
{
    const SampleDescriptionBox& descriptions
        = track.getMediaBox().getMediaInformationBox().getSampleTableBox().getSampleDescriptionBox();
    const uint32_t count = static_cast<uint32_t>(descriptions.getEntryCount());
    for (uint32_t index = 1; index <= count; ++index) {
        if (const auto* hevc = descriptions.getSampleEntry<HevcSampleEntry>(index)) {
            const HevcDecoderConfigurationRecord& record = hevc->getHevcConfigurationBox().getConfiguration();
            properties.decoderConfigs.insert({ index, buildHevcDecoderConfig(record) });
            // The NAL length field size is stored as one more than the record's
            // lengthSizeMinusOne, so a value of 3 gives 4-byte lengths.
            properties.nalLengthSizes.insert({ index, uint8_t(record.getLengthSizeMinusOne() + 1) });
            if (hevc->getClap()) {
                properties.cleanApertures.insert({ index, buildCleanAperture(*hevc->getClap()) });
            }
        } else if (const auto* avc = descriptions.getSampleEntry<AvcSampleEntry>(index)) {
            const AvcDecoderConfigurationRecord& record = avc->getAvcConfigurationBox().getConfiguration();
            properties.decoderConfigs.insert({ index, buildAvcDecoderConfig(record) });
            properties.nalLengthSizes.insert({ index, uint8_t(record.getLengthSizeMinusOne() + 1) });
            if (avc->getClap()) {
                properties.cleanApertures.insert({ index, buildCleanAperture(*avc->getClap()) });
            }
        } else if (const auto* audio = descriptions.getSampleEntry<MP4AudioSampleEntryBox>(index)) {
            properties.decoderConfigs.insert({ index, buildAudioDecoderConfig(audio->getESDBox()) });
            if (audio->hasChannelLayoutBox()) {
                properties.channelLayouts.insert({ index, buildChannelLayout(audio->getChannelLayoutBox()) });
            }
        } else if (const auto* uri = descriptions.getSampleEntry<UriMetaSampleEntryBox>(index)) {
            const UriInitBox& init = uri->getUriInitBox();
            // Among URI metadata entries, only spatial audio and VR video types add anything here.
            if (uri->getVRMetadataType() == UriMetaSampleEntryBox::SpatialAudio) {
                properties.decoderConfigs.insert(
                    { index, buildSpatialAudioDecoderConfig(init.getSPACConfigBox()) });
                properties.spatialAudioConfigs.insert({ index, buildSpatialAudio(init.getSPACConfigBox()) });
            } else if (uri->getVRMetadataType() == UriMetaSampleEntryBox::VRVideo) {
                properties.vrVideoConfigs.insert(
                    { index, buildVRVideoConfig(init.getVRVideoMetadataConfigBox()) });
            }
        }
    }
}

void collectTrackFeatures(const TrackBox& track, TrackInfo& info)
{
    const MediaBox& media = track.getMediaBox();
    const SampleTableBox& table = media.getMediaInformationBox().getSampleTableBox();
    const SampleDescriptionBox& descriptions = table.getSampleDescriptionBox();
    const FourCCInt handler = media.getHandlerBox().getHandlerType();
    // An alternate group of 0 means the track is in no group.
    if (track.getTrackHeaderBox().getAlternateGroup() != 0) {
        info.features.insert(HasAlternatives);
    }
    if (!table.getSampleToGroupBoxes().empty()) {
        info.features.insert(HasSampleGroups);
    }
    if (handler == fourCC("vide")) {
        info.features.insert(IsVideoTrack);
    } else if (handler == fourCC("soun")) {
        info.features.insert(IsAudioTrack);
        // Only the first mp4a entry is checked for a channel-structured layout; the break stops
        // the loop after it.
        for (const AudioSampleEntryBox* entry : descriptions.getSampleEntries<AudioSampleEntryBox>()) {
            if (entry->getType() == fourCC("mp4a")) {
                if (entry->hasChannelLayoutBox()
                    && entry->getChannelLayoutBox().getStreamStructure()
                        == ChannelLayoutBox::ChannelStructured) {
                    info.vrFeatures.insert(HasChannelLayout);
                }
                break;
            }
        }
    } else if (handler == fourCC("meta")) {
        info.features.insert(IsMetadataTrack);
        for (const MetaDataSampleEntryBox* entry : descriptions.getSampleEntries<MetaDataSampleEntryBox>()) {
            if (entry->getType() == fourCC("urim")) {
                const auto* uri = dynamic_cast<const UriMetaSampleEntryBox*>(entry);
                // A urim entry that is not a UriMetaSampleEntryBox switches on 0. Only the first
                // urim entry is read, because of the break below.
                switch (uri != nullptr ? uri->getVRMetadataType() : 0) {
                case UriMetaSampleEntryBox::VRVideo:
                    info.vrFeatures.insert(IsVRVideoMetadataTrack);
                    break;
                case UriMetaSampleEntryBox::AudioObject:
                    info.vrFeatures.insert(IsAudioObjectMetadataTrack);
                    break;
                case UriMetaSampleEntryBox::SpatialAudio:
                    info.vrFeatures.insert(IsSpatialAudioMetadataTrack);
                    break;
                case UriMetaSampleEntryBox::Orientation:
                    info.vrFeatures.insert(IsOrientationMetadataTrack);
                    break;
                default:
                    break;
                }
                break;
            }
        }
    }
}

void collectTrackRelations(const TrackBox& track, const MovieBox& movie, TrackInfo& info)
{
    if (track.getHasTrackReferences()) {
        for (const TrackReferenceTypeBox& type : track.getTrackReferenceBox().getTrefTypeBoxes()) {
            // Assignment replaces the list, so of two reference boxes with one type the later one
            // wins.
            info.trackReferences[type.getType()] = type.getTrackIds();
        }
    }
    if (track.getHasTrackGroup()) {
        for (const TrackGroupTypeBox& group : track.getTrackGroupBox().getTrackGroupTypeBoxes()) {
            // Each group type keeps a single group id, and a later box of the same type replaces
            // it.
            info.trackGroups[group.getType()] = Vector<uint32_t>(1, group.getTrackGroupId());
        }
    }
    const SampleTableBox& table = track.getMediaBox().getMediaInformationBox().getSampleTableBox();
    // Turns each sample-to-group table into half-open ranges of 0-based sample indexes. Group
    // description index 0 is left out, and adjacent grouped runs merge even across different
    // indexes. For example, entries (3,1), (2,2), (4,0), (1,1) give [0,5) and [9,10).
    for (const SampleToGroupBox& groups : table.getSampleToGroupBoxes()) {
        Vector<IndexRange> ranges;
        uint64_t first = 0;
        for (const SampleToGroupBox::Entry& entry : groups.getEntries()) {
            const uint64_t end = first + entry.sampleCount;
            if (entry.groupDescriptionIndex != 0 && entry.sampleCount != 0) {
                if (!ranges.empty() && ranges.back().end == first) {
                    // end is held in 64 bits while summing, but ranges keep it truncated to 32
                    // bits.
                    ranges.back().end = static_cast<uint32_t>(end);
                } else {
                    ranges.push_back({ static_cast<uint32_t>(first), static_cast<uint32_t>(end) });
                }
            }
            first = end;
        }
        // A second table with the same grouping type replaces the first table's ranges.
        info.sampleGroups[groups.getGroupingType()] = std::move(ranges);
    }
    const uint32_t ownId = track.getTrackHeaderBox().getTrackID();
    const uint16_t group = track.getTrackHeaderBox().getAlternateGroup();
    info.alternateGroup = group;
    // The other tracks of the same nonzero alternate group are listed, leaving out this track's
    // own ID.
    if (group != 0) {
        for (const TrackBox* other : movie.getTrackBoxes()) {
            const TrackHeaderBox& header = other->getTrackHeaderBox();
            if (header.getTrackID() != ownId && header.getAlternateGroup() == group) {
                info.alternateTrackIds.push_back(header.getTrackID());
            }
        }
    }
}

// Tracks that other tracks describe or refer to, known once every track of the movie is in.
void markReferencedTracks(uint32_t initSegmentId, WriteOnceMap<uint32_t, TrackInfo>& infos)
{
    for (auto& entry : infos) {
        const uint32_t trackId = entry.first;
        // The public ID packs the init segment ID above 16 bits of track ID, so larger track IDs
        // cannot be represented. For example, init segment 2 and track 3 give 131075.
        if (trackId > 0xFFFF) {
            throw FileReaderException(FILE_HEADER_ERROR);
        }
        const uint32_t publicId = initSegmentId * 65536u + trackId;
        // References are looked up by the public ID, not by the raw track ID.
        if (isTrackReferenced(infos, publicId, fourCC("thmb"))) {
            entry.second.features.insert(IsThumbnailReferenced);
        }
        if (isTrackReferenced(infos, publicId, fourCC("auxl"))) {
            entry.second.features.insert(IsAuxiliaryReferenced);
        }
        // Each pair links a metadata track kind to the mark set on the tracks it describes through
        // cdsc references.
        const std::pair<uint32_t, uint32_t> describes[] = { { IsVRVideoMetadataTrack, HasVRVideoMetadata },
            { IsAudioObjectMetadataTrack, HasAudioObjectMetadata },
            { IsSpatialAudioMetadataTrack, HasSpatialAudioMetadata } };
        for (const auto& [kind, mark] : describes) {
            if (entry.second.vrFeatures.count(kind) == 0) {
                continue;
            }
            // The described IDs are found in infos by raw track ID. IDs naming no track of this
            // movie are passed over.
            const Vector<uint32_t> described = entry.second.trackReferences[fourCC("cdsc")];
            for (uint32_t id : described) {
                auto target = infos.find(id);
                if (target != infos.end()) {
                    target->second.vrFeatures.insert(mark);
                }
            }
        }
    }
}

} // namespace

WriteOnceMap<uint32_t, TrackInfo> VMFFileReaderImpl::buildMovieTables(
    uint32_t initSegmentId, uint32_t segmentId, MovieBox& movie)
{
    WriteOnceMap<uint32_t, TrackInfo> infos;
    const uint32_t movieTimeScale = movie.getMovieHeaderBox().getTimeScale();
    for (TrackBox* track : movie.getTrackBoxes()) {
        TrackProperties properties = buildTrackProperties(*track, movieTimeScale);
        const uint32_t trackId = track->getTrackHeaderBox().getTrackID();
        // segments[segmentId] is looked up once per track, and the reference is used for its
        // stream size and track table.
        SegmentInfo& segment = segments[segmentId];
        const SampleTableBox& table = track->getMediaBox().getMediaInformationBox().getSampleTableBox();
        const uint32_t count = table.getSampleSizeBox().getSampleCount();
        // The sample count is charged against the budget before any table is built from it.
        budget.takeEntries(count);
        budget.chargeWork(count);
        TrackSegmentInfo samples;
        buildSampleInfos(*track, samples, segment.streamSize);
        std::shared_ptr<const EditBox> edits = track->getEditBox();
        const EditListBox* list = edits ? edits->getEditListBox().get() : nullptr;
        TimesSummary times;
        // The samples' first times are taken already; edits may add what is left.
        const uint64_t timeLimit = count + budget.entriesLeft();
        // The single-pass path goes first; when it declines, the DecodePts path runs, and a header
        // error follows only if both fail.
        if (!addQuickPresentationTimes(table, list, movieTimeScale, properties.timeScale, samples, times)
            && !addDecodePtsPresentationTimes(
                table, list, movieTimeScale, properties.timeScale, timeLimit, samples, times)) {
            throw FileReaderException(FILE_HEADER_ERROR);
        }
        // Edits may show samples more than once.
        budget.takeEntries(times.count > count ? times.count - count : 0);
        budget.chargeWork(times.count);
        // The duration comes after the times, because the estimate used for an unknown header
        // duration reads them.
        samples.duration = trackDuration(*track, properties.timeScale, times);
        samples.nextDecodeTime = totalDuration(samples);
        // The sample total is read here, before samples is moved into the segment.
        properties.sampleTotal = samples.size();
        segment.tracks[trackId] = std::move(samples);
        tablesChanged();
        // The properties are moved into the init segment first, and the description tables are
        // then added to that stored copy.
        TrackProperties& kept = initSegments[initSegmentId].trackProperties[trackId];
        kept = std::move(properties);
        buildDescriptionTables(*track, kept);

        TrackInfo info;
        collectTrackFeatures(*track, info);
        collectTrackRelations(*track, movie, info);
        idKinds[IdPair(initSegmentId, trackId)] = 1;
        infos.insert({ trackId, std::move(info) });
    }
    // Marks are added only after the loop, once infos holds every track of the movie that a
    // reference may name.
    markReferencedTracks(initSegmentId, infos);
    return infos;
}

} // namespace VMF
