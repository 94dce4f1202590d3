// The metadata of one audio source: a loudspeaker channel (type 1) or a stream-level source with
// (type 2) or without (type 0) a capture device. Made by the media pipeline; the audio renderer
// keeps copies. No lock of its own.
#pragma once

#include <kvr/AudioMetadata.h>

#include <cstdint>

namespace KVR {

class AudioMetadataContainer {
public:
    enum Type : int32_t {
        Cleared = -1,
        Source = 0, // stream source without a capture device
        Loudspeaker = 1,
        CaptureDeviceSource = 2,
    };

    AudioMetadataContainer() = default;
    AudioMetadataContainer(const AudioMetadataContainer& other) = default;
    AudioMetadataContainer& operator=(const AudioMetadataContainer& other) = default;
    virtual ~AudioMetadataContainer();

    // -1 none, 0 stream source, 1 loudspeaker channel, 2 stream source of a capture device.
    virtual int32_t getType() const;
    // Type -1. Always true.
    virtual bool clear();
    // A stream-level source: channel index = the record's source id, device from its signal
    // type, type 2 with a device else 0, stream id from the record. Always true.
    virtual bool setMetadata(const AudioSourceMetadata0& metadata);
    virtual bool setMetadata(const AudioSourceMetadata1& metadata);
    // A loudspeaker channel: type 1, stream id 255, no device. Always true.
    virtual bool setMetadata(const VRAudioLoudspeakerMetadata& metadata);
    virtual const VRAudioLoudspeakerMetadata& getVRMetadata() const;
    virtual uint8_t getStreamId() const;
    // Capture device type (0 none).
    virtual int32_t getDevice() const;

private:
    void setStreamSource(uint8_t sourceId, uint8_t streamId, uint8_t signalType);

    int32_t m_type = -1;
    VRAudioLoudspeakerMetadata m_loudspeaker;
    uint8_t m_streamId = 0;
    int32_t m_captureDevice = 0;
};

} // namespace KVR
