// The provider's one access point to an opened movie: it owns the parser and the audio and video
// stream lists (a video entry may be an alternate-track group), hands out each stream's next
// packet and forwards metadata and seek requests. Provider thread; updateVideoMetadata comes from
// the render side.
#pragma once

#include "AudioStream.h"
#include "MetadataParser.h"
#include "VMFParser.h"
#include "VideoStream.h"

#include <kvr/Array.h>
#include <kvr/Error.h>
#include <kvr/FixedString.h>
#include <kvr/MemoryAllocator.h>

#include <cstdint>

namespace KVR {

class MediaStreamManager {
public:
    MediaStreamManager();
    // Destroys the parser and frees the lists' storage, not the streams: resetStreams first.
    virtual ~MediaStreamManager();

    MediaStreamManager(const MediaStreamManager&) = delete;
    MediaStreamManager& operator=(const MediaStreamManager&) = delete;

    // Replaces the parser by a new one that opens path into the (empty) lists, then activates
    // every stream. The parser's code; NOT_AVAILABLE when the movie opened but no video stream
    // could get a decoder; OUT_OF_MEMORY without a parser.
    virtual Error openInput(const FixedString<1024>& path);
    // Destroys every stream; both lists end empty.
    virtual void resetStreams();
    virtual Array<AudioStream*>& getAudioStreams();
    virtual Array<VideoStream*>& getVideoStreams();
    // Video entries (a group counts once) and audio streams.
    virtual uint32_t getNrStreams();
    // The stream's oldest filled packet, reading one when it has none; null at its end. The
    // packet stays in the stream until the caller pops it.
    virtual VMFMediaPacket* getNextFrame(MediaStream* stream);
    virtual MetadataParser::ImageSourceMap& getImageSourceMetadata();
    virtual MetadataParser::AudioSourceMap& getAudioSourceMetadata();
    virtual Error updateVideoMetadata(VideoStream* stream);
    virtual bool seekToUs(int64_t& timeUs, SeekSyncFrame::Enum mode);
    virtual bool seekToFrame(int32_t frame, int64_t& timeUs);
    // The next presentation time of the first video entry; 0 without one.
    virtual int64_t getNextVideoTimestampUs();
    // Moves stream to the sync sample before or after its first sample at or after timeMs;
    // that sync sample's time in milliseconds, or -1.
    virtual int64_t findAndSeekSyncFrameMs(uint32_t timeMs, MediaStream* stream, SeekSyncFrame::Enum mode);

private:
    void destroyParser();

    MemoryAllocator* m_allocator;
    VMFParser* m_parser = nullptr;
    Array<AudioStream*> m_audioStreams;
    Array<VideoStream*> m_videoStreams;
    // Answered before any movie is open.
    MetadataParser m_noMetadata;
};

} // namespace KVR
