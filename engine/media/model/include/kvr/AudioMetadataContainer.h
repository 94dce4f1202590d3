// Spatial-audio or loudspeaker description of one audio stream or channel, keyed by source id in
// the metadata map that the parser builds and the audio renderer copies.
#pragma once

#include <kvr/AudioSourceMetadata.h>
#include <kvr/VRAudioLoudspeakerMetadata.h>

#include <cstdint>

namespace KVR {

class AudioMetadataContainer {
public:
    enum Type : int32_t {
        Cleared = -1,
        Source = 0, // stream-level source without a capture device
        Loudspeaker = 1,
        CaptureDeviceSource = 2, // stream-level source of a capture device
    };

    AudioMetadataContainer() = default;
    AudioMetadataContainer(const AudioMetadataContainer& other) = default;
    AudioMetadataContainer& operator=(const AudioMetadataContainer&) = delete;
    virtual ~AudioMetadataContainer();

    virtual int32_t getType() const;
    // Type -1; the records stay.
    virtual bool clear();
    // A stream-level source: type 2 when its signal names a capture device, else 0.
    virtual bool setMetadata(const AudioSourceMetadata0& metadata);
    virtual bool setMetadata(const AudioSourceMetadata1& metadata);
    // A loudspeaker channel: type 1, stream id 255, no capture device.
    virtual bool setMetadata(const VRAudioLoudspeakerMetadata& metadata);
    virtual const VRAudioLoudspeakerMetadata& getVRMetadata() const;
    virtual uint8_t getStreamId() const;
    virtual int32_t getDevice() const;

private:
    int32_t m_type = Cleared;
    VRAudioLoudspeakerMetadata m_loudspeaker;
    uint8_t m_streamId = 0;
    int32_t m_device = 0;
};

} // namespace KVR
