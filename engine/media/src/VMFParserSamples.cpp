// Samples into packets, seeks, and binding the streams to a re-read track list.
#include "VMFParser.h"

#include <kvr/Clock.h>
#include <kvr/MutexLock.h>

namespace KVR {

namespace {

// Result code that readFrame checks from getTrackSampleData: on this code the in-out size is
// passed to resizeBuffer, and the read is tried once more.
constexpr uint32_t kReaderBufferTooSmall = 14;

// PREVIOUS searches backward from the sample, and every other mode searches forward.
VMF::SeekDirection directionOf(SeekSyncFrame::Enum mode)
{
    return mode == SeekSyncFrame::PREVIOUS ? VMF::PREVIOUS : VMF::NEXT;
}

} // namespace

// Fills the stream's next empty packet with its next sample while holding m_lock. It returns
// END_OF_STREAM, handing the packet back, when there is no packet or no sample. It returns
// INVALID_ARGUMENT, also handing the packet back, when the data, times or duration cannot be read.
// It also returns INVALID_ARGUMENT, but with the packet already stored, when the metadata read for
// Vexo audio fails.
Error VMFParser::readFrame(MediaStream* stream, bool& segmentChanged)
{
    MutexLock lock(m_lock, true);
    VMFMediaPacket* packet = stream ? stream->getNextEmptyPacket() : nullptr;
    if (!packet)
        return END_OF_STREAM;
    const uint64_t capacity = packet->getCapacity();
    // Reset first, so a packet handed back on an early exit carries no sample id from an earlier
    // use.
    packet->setSampleId(0);
    uint32_t sampleId = 0, reserved = 0, configId = 0;
    bool newConfig = false;
    // Audio samples that the edit list hides are passed over first. If the stream ends while they
    // are being skipped, the packet goes back as at end of stream.
    if (stream->getNextSample(sampleId, reserved, newConfig, configId, segmentChanged) == END_OF_STREAM
        || (stream->isAudio()
            && !skipHiddenSound(
                static_cast<AudioStream*>(stream), sampleId, newConfig, configId, segmentChanged))) {
        stream->returnEmptyPacket(packet);
        return END_OF_STREAM;
    }
    const uint32_t trackId = stream->getTrackId();
    packet->setNewDecoderConfig(false);
    // The new-configuration flag is raised only when the reader supplies the configuration.
    // Otherwise the packet goes out marked as using the format's current configuration.
    if (newConfig && stream->getFormat()) {
        VMF::DynArray<VMF::DecoderSpecificInfo> configuration;
        if (m_reader->getDecoderConfiguration(trackId, sampleId, configuration) == VMF::OK) {
            stream->getFormat()->setDecoderConfigInfo(configuration, configId);
            packet->setNewDecoderConfig(true);
        }
    }
    VideoDecoder* decoder = stream->isVideo() ? static_cast<VideoStream*>(stream)->getDecoder() : nullptr;
    // Passed to the reader as its last argument. Audio streams, and video streams without a
    // decoder, read with false.
    const bool headers = decoder && decoder->isByteStreamHeadersMode();

    // The 64-bit capacity is clamped to the reader's 32-bit size, so a 5 GiB buffer reads with
    // UINT32_MAX. size is in-out: after the call it holds the byte count the reader reports.
    uint32_t size = uint32_t(capacity > UINT32_MAX ? UINT32_MAX : capacity);
    int32_t result = m_reader->getTrackSampleData(
        trackId, sampleId, reinterpret_cast<char*>(packet->getData()), size, headers);
    // A larger sample grows the buffer once, never past what the file can hold.
    if (result == int32_t(kReaderBufferTooSmall) && size <= m_fileSize && packet->resizeBuffer(size)) {
        // The retry uses the packet's actual capacity after the resize, not the size that was
        // asked for.
        size = uint32_t(packet->getCapacity());
        result = m_reader->getTrackSampleData(
            trackId, sampleId, reinterpret_cast<char*>(packet->getData()), size, headers);
    }
    VMF::DynArray<uint32_t> times;
    uint32_t durationMs = 0;
    // Data, times and duration must all be read; any failure hands the packet back unfilled.
    if (result != VMF::OK || m_reader->getTimestampsOfSample(trackId, sampleId, times) != VMF::OK
        || m_reader->getSampleDuration(trackId, sampleId, durationMs) != VMF::OK) {
        stream->returnEmptyPacket(packet);
        return INVALID_ARGUMENT;
    }
    packet->setDataSize(size);
    packet->setSampleId(sampleId);
    // A sample without a time is decoded and not shown. Its time orders it among such samples, all
    // before any time a sample has (those start at 0): nothing of its picture is kept, and no
    // packet reused from another sample carries that one's time into the decoder.
    packet->setIsOutput(times.size > 0);
    // A timed sample at 40 ms gives 40000 µs. Untimed sample 5 gives 5 - 4294967296 = -4294967291.
    // That value is negative for every 32-bit id and grows with the id, so untimed samples keep
    // decode order below 0.
    packet->setPresentationTimeUs(
        times.size > 0 ? int64_t(times[0]) * 1000 : int64_t(sampleId) - (int64_t(1) << 32));
    packet->setDurationUs(int64_t(durationMs) * 1000);
    const VMF::SampleInformation* record = sampleRecord(trackId, sampleId);
    // A missing record, because the track is unknown or the id is outside its list, gives false.
    packet->setIsReferenceFrame(record && record->sampleType == VMF::OUTPUT_REFERENCE_FRAME);
    packet->setReadTimeUs(Clock::getMicroseconds());
    bool metadataRead = true;
    // The packet is stored even when reading its metadata fails; only the return value reports
    // that failure.
    if (stream->isAudio() && static_cast<AudioStream*>(stream)->isVexoAudioType())
        metadataRead = readMetadataAlongside(static_cast<AudioStream*>(stream), packet);
    stream->storeFilledPacket(packet);
    return metadataRead ? OK : INVALID_ARGUMENT;
}

// Looks up a sample by its offset from the first listed id. With ids 100..109 in a 10-entry list,
// id 105 gives entry 5, and ids 99 or 110 give null. This relies on the list being ascending and
// contiguous.
const VMF::SampleInformation* VMFParser::sampleRecord(uint32_t trackId, uint32_t sampleId) const
{
    // Within the sample's own track's list only.
    const VMF::TrackInformation* track = findTrack(trackId);
    if (!track)
        return nullptr;
    const VMF::DynArray<VMF::SampleInformation>& samples = track->sampleProperties;
    // The subtraction comes only after sampleId is known to be at least the first id, so it cannot
    // wrap.
    if (samples.size == 0 || sampleId < samples[0].sampleId || sampleId - samples[0].sampleId >= samples.size)
        return nullptr;
    return &samples[sampleId - samples[0].sampleId];
}

// Loops while the current sample is a NON_OUTPUT_REFERENCE_FRAME, replacing sampleId, newConfig
// and configId with the next sample's. It returns true on the first sample that is not one,
// including a sample with no record. It returns false when the audio stream ends.
bool VMFParser::skipHiddenSound(
    AudioStream* audio, uint32_t& sampleId, bool& newConfig, uint32_t& configId, bool& segmentChanged)
{
    // Sound the edit list leaves out (before a cut) is not played. The metadata samples that go with
    // it are passed over too, so that the rest keeps its own.
    MediaStream* metadata = audio->getMetadataStream();
    for (;;) {
        const VMF::SampleInformation* record = sampleRecord(audio->getTrackId(), sampleId);
        if (!record || record->sampleType != VMF::NON_OUTPUT_REFERENCE_FRAME)
            return true;
        uint32_t reserved = 0, metaId = 0, metaConfig = 0;
        bool metaNew = false, metaSegment = false, changed = false;
        // Only for Vexo audio: up to getMetaPerAudio metadata samples are dropped for each skipped
        // audio sample, stopping early if the metadata ends.
        for (uint32_t i = 0; metadata && audio->isVexoAudioType() && i < audio->getMetaPerAudio(); ++i) {
            if (metadata->getNextSample(metaId, reserved, metaNew, metaConfig, metaSegment) == END_OF_STREAM)
                break;
        }
        // Each sample is compared with the format's configuration: the next one reports a
        // configuration that the one passed over brought.
        if (audio->getNextSample(sampleId, reserved, newConfig, configId, changed) == END_OF_STREAM)
            return false;
        // ORed in, so a segment change seen at any skipped step still reaches the caller.
        segmentChanged = segmentChanged || changed;
    }
}

// Returns false only when a metadata sample's data cannot be read. Running out of empty meta
// packets or of metadata samples ends with true, leaving fewer than getMetaPerAudio entries
// queued.
bool VMFParser::readMetadataAlongside(AudioStream* audio, VMFMediaPacket* packet)
{
    VMFMediaPacketQueue* queue = packet->getMetaPacketsQueue();
    MediaStream* metadata = audio->getMetadataStream();
    if (!queue || !metadata)
        return true;
    for (uint32_t i = 0; i < audio->getMetaPerAudio(); ++i) {
        VMFMediaPacket* metaPacket = queue->getNextEmptyPacket();
        if (!metaPacket)
            return true;
        uint32_t sampleId = 0, reserved = 0, configId = 0;
        bool newConfig = false, segmentChanged = false;
        if (metadata->getNextSample(sampleId, reserved, newConfig, configId, segmentChanged)
            == END_OF_STREAM) {
            queue->returnEmptyPacket(metaPacket);
            return true;
        }
        const uint64_t capacity = metaPacket->getCapacity();
        uint32_t size = uint32_t(capacity > UINT32_MAX ? UINT32_MAX : capacity);
        // Read with headers off and a single attempt; the packet buffer is not grown as it is in
        // readFrame.
        if (m_reader->getTrackSampleData(
                metadata->getTrackId(), sampleId, reinterpret_cast<char*>(metaPacket->getData()), size, false)
            != VMF::OK) {
            queue->returnEmptyPacket(metaPacket);
            return false;
        }
        metaPacket->setDataSize(size);
        metaPacket->setSampleId(sampleId);
        queue->storeFilledPacket(metaPacket);
    }
    return true;
}

// Moves the stream's cursor to the sync sample found from sampleId in the mode's direction and
// returns that sample's time in ms, or -1. UINT32_MAX from the reader counts as no sync sample.
// The cursor is set before the time is read, so a later -1 still leaves it moved.
int64_t VMFParser::seekToSyncFrame(uint32_t sampleId, MediaStream* stream, SeekSyncFrame::Enum mode)
{
    MutexLock lock(m_lock, true);
    uint32_t sync = 0;
    if (!stream
        || m_reader->getSyncSampleId(stream->getTrackId(), sampleId, directionOf(mode), sync) != VMF::OK
        || sync == UINT32_MAX)
        return -1;
    stream->setNextSampleId(sync);
    VMF::DynArray<uint32_t> times;
    if (m_reader->getTimestampsOfSample(stream->getTrackId(), sync, times) != VMF::OK)
        return -1;
    if (times.size > 0)
        return int64_t(times[0]);
    // A key frame decoded and not shown (before a cut): decoding from it shows pictures from the
    // first time the samples from it on have.
    uint32_t first = 0;
    // For example, an untimed key frame followed by samples first timed at 1200 ms returns 1200.
    return stream->findFirstTimeFromSample(sync, first) ? int64_t(first) : -1;
}

// If no sample is found for the time, the stream is put at its end, so it delivers nothing more.
void VMFParser::moveToTime(MediaStream* stream, uint32_t timeMs)
{
    if (!stream)
        return;
    uint32_t found = 0, sampleId = 0;
    if (stream->findSampleIdByTime(timeMs, found, sampleId))
        stream->setNextSampleId(sampleId);
    else
        stream->setNextSampleAtEnd();
}

// Worked case: the last frame at 9000 ms lasts 33 ms, so requests up to 9034 land on it and 9035
// fails. The sum is taken in 64 bits so it cannot wrap.
bool VMFParser::findLandingFrame(VideoStream* entry, uint32_t timeMs, uint32_t& foundMs, uint32_t& sampleId) const
{
    if (entry->findSampleIdByTime(timeMs, foundMs, sampleId))
        return true;
    // Every frame starts earlier: the last one shows until its span ends. Its time and length come
    // in whole milliseconds, each cut down, so the end may lie up to a millisecond further.
    uint32_t lastMs = 0, last = 0, durationMs = 0;
    if (!entry->findLastSampleByTime(lastMs, last)
        || m_reader->getSampleDuration(entry->getTrackId(), last, durationMs) != VMF::OK
        || uint64_t(timeMs) > uint64_t(lastMs) + durationMs + 1)
        return false;
    foundMs = lastMs;
    sampleId = last;
    return true;
}

bool VMFParser::seekToUs(int64_t& timeUs, AudioList& audio, VideoList& video, SeekSyncFrame::Enum mode)
{
    MutexLock lock(m_lock, true);
    // A negative time seeks to 0; 2500700 µs gives 2500 ms. Times that do not fit 32-bit
    // milliseconds are refused.
    const int64_t ms = timeUs < 0 ? 0 : timeUs / 1000;
    if (ms > int64_t(UINT32_MAX))
        return false;
    bool found = false;
    uint32_t landed = 0;
    int64_t sync = -1;
    for (VideoStream* entry : video) {
        uint32_t time = 0, sampleId = 0;
        if (!findLandingFrame(entry, uint32_t(ms), time, sampleId))
            continue;
        found = true;
        // With several video streams covering the time, landed and sync come from the last one in
        // the list.
        landed = time;
        sync = seekToSyncFrame(sampleId, entry, mode);
        if (m_hasMetadataTracks)
            moveToTime(entry->getMetadataStream(), landed);
    }
    if (!found || sync < 0)
        return false;
    // An entry that ends before the time (a shorter second track) shows nothing more.
    for (VideoStream* entry : video) {
        uint32_t time = 0, sampleId = 0;
        if (!findLandingFrame(entry, uint32_t(ms), time, sampleId)) {
            entry->setNextSampleAtEnd();
            if (m_hasMetadataTracks)
                moveToTime(entry->getMetadataStream(), landed);
        }
    }
    for (AudioStream* entry : audio) {
        // Audio and metadata are moved to the landed frame's time, not to the sync frame's time.
        moveToTime(entry, landed);
        if (m_hasMetadataTracks)
            moveToTime(entry->getMetadataStream(), landed);
    }
    // The caller's time is replaced by the landed frame's time.
    timeUs = int64_t(landed) * 1000;
    return true;
}

// Finds the frame by its index in each video stream and moves to the previous sync sample. Audio,
// metadata and the returned time all follow the sync time of the last stream that has the frame.
bool VMFParser::seekToFrame(int32_t frame, int64_t& timeUs, AudioList& audio, VideoList& video)
{
    MutexLock lock(m_lock, true);
    if (frame < 0)
        return false;
    bool found = false;
    int64_t sync = -1;
    for (VideoStream* entry : video) {
        uint32_t sampleId = 0;
        if (!entry->findSampleIdByIndex(uint32_t(frame), sampleId))
            continue;
        found = true;
        sync = seekToSyncFrame(sampleId, entry, SeekSyncFrame::PREVIOUS);
        if (sync >= 0 && m_hasMetadataTracks)
            moveToTime(entry->getMetadataStream(), uint32_t(sync));
    }
    if (!found || sync < 0)
        return false;
    for (VideoStream* entry : video) {
        uint32_t sampleId = 0;
        if (!entry->findSampleIdByIndex(uint32_t(frame), sampleId)) {
            entry->setNextSampleAtEnd();
            if (m_hasMetadataTracks)
                moveToTime(entry->getMetadataStream(), uint32_t(sync));
        }
    }
    for (AudioStream* entry : audio) {
        moveToTime(entry, uint32_t(sync));
        if (m_hasMetadataTracks)
            moveToTime(entry->getMetadataStream(), uint32_t(sync));
    }
    timeUs = sync * 1000;
    return true;
}

// Returns 0 both when there is no next timed sample and when the next sample is at time 0.
int64_t VMFParser::getNextVideoTimestampUs(MediaStream* stream)
{
    MutexLock lock(m_lock, true);
    uint32_t sampleId = 0;
    VMF::DynArray<uint32_t> times;
    if (!stream || stream->peekNextSample(sampleId) != OK
        || m_reader->getTimestampsOfSample(stream->getTrackId(), sampleId, times) != VMF::OK
        || times.size == 0)
        return 0;
    return int64_t(times[0]) * 1000;
}

// Detaches every stream first, so none keeps a pointer into the old track list while it is
// rebuilt. If rebuilding fails, all streams stay detached.
Error VMFParser::updateStreams(AudioList& audio, VideoList& video)
{
    for (VideoStream* entry : video)
        entry->updateTrack(nullptr);
    for (AudioStream* entry : audio)
        entry->setTrack(nullptr);
    if (!makeTracks())
        return OUT_OF_MEMORY;
    if (m_reader->getTrackInformations(*m_tracks) != VMF::OK)
        return TRACK_UPDATE_FAILED;
    for (VMF::TrackInformation& track : *m_tracks) {
        if (track.features & VMF::IsVideoTrack) {
            for (VideoStream* entry : video) {
                // A video track goes to the first entry whose updateTrack accepts it. An audio
                // track goes to every entry with its id.
                if (entry->updateTrack(&track)) {
                    entry->setTimestamps(m_reader);
                    break;
                }
            }
        } else if (track.features & VMF::IsAudioTrack) {
            for (AudioStream* entry : audio) {
                if (entry->getTrackId() == track.trackId) {
                    entry->setTrack(&track);
                    entry->setTimestamps(m_reader);
                }
            }
        } else if (track.features & VMF::IsMetadataTrack) {
            bool taken = false;
            for (AudioStream* entry : audio) {
                MediaStream* metadata = entry->getMetadataStream();
                if (metadata && metadata->getTrackId() == track.trackId) {
                    metadata->setTrack(&track);
                    metadata->setTimestamps(m_reader);
                    taken = true;
                    break;
                }
            }
            // A metadata track already bound to an audio entry's metadata stream ends this loop at
            // once. Otherwise it goes to the first video entry that accepts it.
            for (VideoStream* entry : video) {
                if (taken || entry->updateMetadataStream(&track, m_reader))
                    break;
            }
        }
    }
    return OK;
}

} // namespace KVR
