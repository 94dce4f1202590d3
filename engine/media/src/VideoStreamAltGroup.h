// A video-list entry standing for up to four alternate tracks of one picture, each encoded for a
// viewing direction (its format's optimized viewport). Sample reading and the packet pool are the
// current alternate's; the decoder and the image sources are the group's own, one for all
// alternates. When the viewer turns out of the current viewport the provider picks the alternate
// that covers the new yaw and switches at its next sync sample.
//
// Provider thread, except isMetadataUpdated and getViewportYaw (through the metadata update), which
// the render side calls: the switch time and the current and pending indices are atomic.
#pragma once

#include "VideoStream.h"

#include <atomic>
#include <cstdint>

namespace KVR {

class VideoStreamAltGroup final : public VideoStream {
public:
    static constexpr int32_t MaxAlternates = 4;

    // An empty group: no format, no alternates.
    VideoStreamAltGroup();
    // Gives the decoder back and destroys every alternate.
    ~VideoStreamAltGroup() override;

    // The packet pool of the current alternate.
    bool hasFilledPackets() override;
    VMFMediaPacket* getNextFilledPacket() override;
    VMFMediaPacket* peekNextFilledPacket() override;
    bool popFirstFilledPacket() override;
    void storeFilledPacket(VMFMediaPacket* packet) override;
    VMFMediaPacket* getNextEmptyPacket() override;
    void returnEmptyPacket(VMFMediaPacket* packet) override;
    void resetPackets() override;

    // A decoder for the current alternate's format; UNKNOWN_ERROR, inactive, when none is made.
    Error activate() override;

    // Answered by the current alternate (all bits set, null, 255, -1, 0 or END_OF_STREAM without one).
    uint32_t getTrackId() const override;
    MediaFormat* getFormat() const override;
    uint8_t getStreamId() const override;
    MediaStream* getMetadataStream() const override;
    int64_t getFirstPtsMs() const override;
    uint32_t getMaxSampleSize() const override;
    Error peekNextSample(uint32_t& sampleId) const override;
    Error getNextSample(uint32_t& sampleId, uint32_t& reserved, bool& newConfig, uint32_t& configId,
        bool& segmentChanged) override;
    Error getNextSampleTs(VMF::TimestampIDPair& pair) override;
    bool findSampleIdByTime(uint32_t timeMs, uint32_t& foundTimeMs, uint32_t& sampleId) const override;
    bool findSampleIdByIndex(uint32_t index, uint32_t& sampleId) const override;
    bool findFirstTimeFromSample(uint32_t sampleId, uint32_t& timeMs) const override;
    bool findLastSampleByTime(uint32_t& timeMs, uint32_t& sampleId) const override;
    void setNextSampleId(uint32_t sampleId) override;
    void setNextSampleAtEnd() override;
    uint32_t getCurrentSegmentIndex() const override;
    uint32_t getFrameCount() const override;
    uint32_t getCount() const override;

    // Every alternate reads its timestamps; false when one refuses.
    bool setTimestamps(VMF::VMFFileReaderInterface* reader) override;
    // The group's own id and every alternate's, so that the id the group answers is the one set.
    void setStreamId(uint8_t streamId) override;

    // Searched over the alternates: the first that matches takes the stream or track.
    bool matchAndAssignMetadataStream(MediaStream* stream, VMF::DynArray<unsigned int> trackIds) override;
    bool updateMetadataStream(VMF::TrackInformation* track, VMF::VMFFileReaderInterface* reader) override;
    // Null unbinds every alternate (false); else the alternate with the track's id takes it.
    bool updateTrack(VMF::TrackInformation* track) override;

    // Degrees. False when the yaw rounds to the last one (nothing stored); else stores it and
    // answers whether it lies outside the current alternate's viewport.
    bool setYaw(float yaw) override;
    bool hasAlternates() const override;
    // Render thread: true once per switch, when timeUs has reached the switch time.
    bool isMetadataUpdated(int64_t timeUs) override;

    // Takes ownership; the index it was stored at, or -1 (not taken) when the group is full.
    int32_t addAlternateStream(VideoStream* stream);
    // False when index is not an alternate's.
    bool setCurrentStream(int32_t index);
    VideoStream* getCurrentStream() const;
    // Null outside 0 .. count - 1.
    VideoStream* getAltStream(int32_t index) const;
    int32_t getNrAltStreams() const;
    // The first alternate whose viewport holds yaw becomes pending; null (pending unchanged) when
    // none does.
    VideoStream* findStream(float yaw);
    // With an alternate pending: timeUs becomes the switch time, the current alternate's filled
    // packets go back to its pool and the pending one becomes current. Nothing pending afterwards.
    bool switchStream(int64_t timeUs);
    // The centre of the pending (else the current) viewport; 0 for a viewport through 0.
    float getViewportYaw() const;

    // Whether yaw lies in the viewport start..end; end below start runs through 0.
    static bool viewportContains(float start, float end, float yaw);

private:
    VideoStream* m_alternates[MaxAlternates] = {};
    int32_t m_count = 0;
    std::atomic<int32_t> m_current { 0 };
    std::atomic<int32_t> m_pending { -1 };
    float m_lastYaw = 0.0f;
    std::atomic<int64_t> m_switchTimeUs { 0 };
};

} // namespace KVR
