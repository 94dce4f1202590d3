// Turns one movie file into the engine's media streams through the file reader: checks the
// compatible brands, makes audio, video, alternate-group and timed-metadata streams from the
// reader's tracks, reads the initial VR video, spatial-audio and loudspeaker metadata (or picks a
// default layout from the file name), fills packets with samples and repositions streams for
// seeks. Reader times are 32-bit milliseconds; the times handed out are 64-bit microseconds.
//
// The file is hostile: every size, count and index from it is bounded before use. Provider
// thread; updateVideoMetadata alone comes from the render thread and takes no lock.
#pragma once

#include "AudioStream.h"
#include "MP4FileStreamer.h"
#include "MetadataParser.h"
#include "VideoStream.h"

#include <kvr/Array.h>
#include <kvr/Error.h>
#include <kvr/FixedString.h>
#include <kvr/MemoryAllocator.h>
#include <kvr/Mutex.h>

#include "vmf/reader/VMFFileReaderInterface.h"

#include <cstdint>

namespace KVR {

// The file's VR flavour, by compatible brand.
struct FileFormatType {
    enum Enum : int32_t {
        OTHER = -1,
        VR = 0, // "kvr1": VR metadata in timed-metadata tracks
        VEXO = 1, // "vxvs": the suite's own files, one package of records
    };
    FileFormatType() = delete;
};

// Which sync sample a seek lands on; passed to the reader as its direction.
struct SeekSyncFrame {
    enum Enum : int32_t {
        PREVIOUS = 0, // at or before
        NEXT = 1, // at or after (any value but 0)
    };
    SeekSyncFrame() = delete;
};

class VMFParser {
public:
    using AudioList = Array<AudioStream*>;
    using VideoList = Array<VideoStream*>;

    // A video stream takes at most this many image sources, a group this many alternates.
    static constexpr uint32_t MaxSourcesPerStream = 8;
    // The suite's package is read into a buffer of this many bytes.
    static constexpr uint32_t PackageBufferSize = 2000;

    VMFParser();
    virtual ~VMFParser();

    VMFParser(const VMFParser&) = delete;
    VMFParser& operator=(const VMFParser&) = delete;

    // Opens the file (a "file://" URI), checks it, makes the streams into the caller's lists and
    // reads the initial metadata. 400 missing, 401 unreadable, 402 not parsable, 403 not a
    // playable movie, 301 a reader query failed, 100 out of memory, 1 empty path; 0 otherwise.
    // Streams made before a failure stay in the lists.
    virtual Error openInput(const FixedString<1024>& path, AudioList& audio, VideoList& video);
    // Fills one empty packet of the stream with its next sample and stores it in the stream's
    // filled ring: END_OF_STREAM after the last sample or without an empty packet, 301 when the
    // reader fails (the packet goes back).
    virtual Error readFrame(MediaStream* stream, bool& segmentChanged);
    virtual Error readInitialMetadata(const FixedString<1024>& path, AudioList& audio, VideoList& video);
    virtual MetadataParser::ImageSourceMap& getImageSourceMetadata();
    virtual MetadataParser::AudioSourceMap& getAudioSourceMetadata();
    // Render thread: turns a multi-resolution cube map to the stream's viewport. Returns 0.
    virtual Error updateVideoMetadata(VideoStream* stream);
    // Positions every video entry on the sync sample before (or after) the first sample at or
    // after timeUs, and audio at or after that sample's time, which timeUs becomes. A time past an
    // entry's last frame but within that frame's span, or at its end, lands on the last frame. False,
    // audio unmoved, when no video entry has a frame there (timeUs past the end). An entry, audio or
    // metadata stream with no sample at or after the landing is placed past its last sample.
    virtual bool seekToUs(int64_t& timeUs, AudioList& audio, VideoList& video, SeekSyncFrame::Enum mode);
    // Positions every video entry on the sync sample at or before its frame-th sample in
    // presentation order and audio at or after that sync sample's time (timeUs); streams without a
    // sample there are placed past their last one.
    virtual bool seekToFrame(int32_t frame, int64_t& timeUs, AudioList& audio, VideoList& video);
    // The first presentation time of the stream's next sample; 0 without one.
    virtual int64_t getNextVideoTimestampUs(MediaStream* stream);
    // Moves the stream to the sync sample near sampleId; that sample's time in milliseconds, or -1.
    virtual int64_t seekToSyncFrame(uint32_t sampleId, MediaStream* stream, SeekSyncFrame::Enum mode);
    virtual Error prepareFile(AudioList& audio, VideoList& video, uint32_t initSegmentId);
    virtual Error createStreams(AudioList& audio, VideoList& video, FileFormatType::Enum format);
    // Re-reads the reader's track list and binds the streams to it again; 405 when it cannot.
    virtual Error updateStreams(AudioList& audio, VideoList& video);
    virtual bool readKVRVideoMetadata(VideoStream* stream);
    virtual bool readAACAudioMetadata(AudioStream* stream);
    virtual bool readVexoAudioMetadata(AudioStream* stream);
    virtual bool deviceSupports2VideoTracks();

private:
    // Stream creation (VMFParser.cpp).
    Error makeFormat(const VMF::TrackInformation& track, const VMF::FourCC& code, const MimeType* mime,
        float seconds, MediaFormat*& format);
    Error addVideoStream(VMF::TrackInformation& track, const VMF::FourCC& code, float seconds,
        FileFormatType::Enum fileFormat, uint32_t& streamId, VideoList& video);
    Error addAudioStream(VMF::TrackInformation& track, const VMF::FourCC& code, float seconds,
        FileFormatType::Enum fileFormat, uint32_t& streamId, AudioList& audio);
    Error addMetadataStream(
        VMF::TrackInformation& track, uint32_t& streamId, AudioList& audio, VideoList& video);
    // Metadata (VMFParserMetadata.cpp).
    Error readPackageMetadata(AudioList& audio, VideoList& video);
    void setDefaultVideoMetadata(const FixedString<1024>& path, VideoList& video);
    // Samples and seeks (VMFParserSamples.cpp).
    bool readMetadataAlongside(AudioStream* audio, VMFMediaPacket* packet);
    // The sample's record in the track list; null when it has none.
    const VMF::SampleInformation* sampleRecord(uint32_t trackId, uint32_t sampleId) const;
    // Moves sampleId (just taken) on past the sound samples that are not played (the segment news
    // of those passed over kept); false when the track ends first.
    bool skipHiddenSound(
        AudioStream* audio, uint32_t& sampleId, bool& newConfig, uint32_t& configId, bool& segmentChanged);
    // Moves stream (null: nothing) to its first sample at or after timeMs, or past its last sample
    // when it has none there: a stream that ends before a seek's landing sends nothing read before.
    void moveToTime(MediaStream* stream, uint32_t timeMs);
    // The entry's first frame at or after timeMs, or its last frame when timeMs lies within that
    // frame's span or at its end; false past the end.
    bool findLandingFrame(VideoStream* entry, uint32_t timeMs, uint32_t& foundMs, uint32_t& sampleId) const;
    const VMF::TrackInformation* findTrack(uint32_t trackId) const;
    // An empty track list when there is none; false when memory runs out.
    bool makeTracks();
    void freeTracks();

    MemoryAllocator* m_allocator;
    VMF::VMFFileReaderInterface* m_reader = nullptr;
    uint32_t m_packageTrackId = UINT32_MAX;
    bool m_hasMetadataTracks = false;
    FileFormatType::Enum m_fileFormat = FileFormatType::OTHER;
    VMF::DynArray<VMF::TrackInformation>* m_tracks = nullptr;
    MetadataParser m_metadata;
    MP4FileStreamer m_streamer;
    // Bytes of the open file: no packet grows beyond them.
    uint64_t m_fileSize = 0;
    Mutex m_lock;
};

} // namespace KVR
