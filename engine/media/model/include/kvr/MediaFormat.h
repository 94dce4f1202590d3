// What the demultiplexer knows about one track: sample entry code, features, size, duration, frame
// rate, MIME type, decoder configuration records and, for alternate video tracks, the yaw range the
// track is made for. Made by the MP4 parser and owned by the track's stream; no lock of its own.
#pragma once

#include <kvr/FixedString.h>
#include <kvr/MemoryAllocator.h>

#include "vmf/reader/VMFRecords.h"

#include <cstdint>

namespace KVR {

using MimeType = FixedString<128>;

// The shared MIME texts; a format keeps a pointer to one of them.
extern const MimeType MIMETYPE_VIDEO_AVC; // "video/avc"
extern const MimeType MIMETYPE_VIDEO_HEVC; // "video/hevc"
extern const MimeType MIMETYPE_AUDIO_AAC; // "audio/mp4a-latm"
extern const MimeType MIMETYPE_AUDIO_MPEG; // "audio/mpeg"
extern const MimeType MIMETYPE_AUDIO_VORBIS; // "audio/vorbis"
extern const MimeType MIMETYPE_VIDEO_UNKNOWN; // "video/unknown"
extern const MimeType MIMETYPE_AUDIO_UNKNOWN; // "audio/unknown"
extern const MimeType MIMETYPE_NONE; // the empty text: the type is derived from code and features

class MediaFormat {
public:
    using ConfigRecords = VMF::DynArray<VMF::DecoderSpecificInfo>;

    // features: the track's VMF::TrackFeature bits; code: the first sample's entry code; mime: one
    // of the constants above (not owned; MIMETYPE_NONE when null).
    MediaFormat(uint32_t features, const VMF::FourCC& code, const MimeType* mime);
    virtual ~MediaFormat();

    MediaFormat(const MediaFormat&) = delete;
    MediaFormat& operator=(const MediaFormat&) = delete;

    virtual int64_t durationUs() const;
    virtual float frameRate() const;
    virtual int32_t width() const;
    virtual int32_t height() const;
    // The constant given at construction, or for MIMETYPE_NONE the type its code and features say.
    virtual MimeType getMimeType() const;
    // Every record's bytes joined in order into one buffer owned by the format until the next call
    // (null and size 0 when there are none or memory runs out).
    virtual const uint8_t* getDecoderConfigInfo(uint64_t& size);
    // The records of the last setDecoderConfigInfo, in order.
    virtual const ConfigRecords& getDecoderConfigInfoArray() const;
    virtual void setDuration(int64_t durationUs);
    virtual void setFrameRate(float framesPerSecond);
    virtual void setWidth(int32_t width);
    virtual void setHeight(int32_t height);
    // Replaces the records by copies of every record given (however many) and keeps configId, the
    // sample description index they belong to. False, with no records held, when memory runs out.
    virtual bool setDecoderConfigInfo(const ConfigRecords& records, uint32_t configId);
    virtual uint32_t getDecoderConfigInfoId() const;
    // Yaw range in degrees the track serves; end below start runs through 0 (315 to 45).
    virtual void setOptimizedViewport(float startYaw, float endYaw);
    virtual void getOptimizedViewport(float& startYaw, float& endYaw) const;

    const VMF::FourCC& getCode() const { return m_code; }
    uint32_t getFeatures() const { return m_features; }

private:
    MemoryAllocator* m_allocator;
    VMF::FourCC m_code;
    uint32_t m_features;
    ConfigRecords m_records;
    uint8_t* m_joined = nullptr;
    uint64_t m_joinedSize = 0;
    int64_t m_durationUs = 0;
    int32_t m_width = 0;
    int32_t m_height = 0;
    float m_frameRate = 0.0f;
    const MimeType* m_mime;
    uint32_t m_configId = 0;
    float m_viewportStart = 0.0f;
    float m_viewportEnd = 360.0f;
};

} // namespace KVR
