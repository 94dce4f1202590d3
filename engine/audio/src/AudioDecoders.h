// Decoders by name: spatial-audio decoders ("spac": AAC transport channels with SPAC metadata
// rendered binaurally; "spac-raw": PCM with SPAC metadata) and codec decoders ("aac"), with the
// records they exchange. Tables are constant data; a decoder is used by one thread at a time.
// Results: 0, or -1 no memory or no metadata decoder, -3 codec set-up failed, -4 wrong state or
// codec failure at set-up, -5 decoding failed, -6 codec record not accepted, -7 the AAC decoder
// found no frame, -9 missing or inconsistent data, -10 codec is not AAC, -11 sample format.
#pragma once

#include <processor/sample_format_scaler.h>

#include <cstdint>

namespace vexoaudiocodec {

struct CodecData {
    const uint8_t* data = nullptr;
    int32_t size = 0;
};

// One encoded unit with the metadata samples of its blocks.
struct AudioDataContainer {
    static constexpr int MaxEntries = 4;
    struct Entry {
        const uint8_t* data = nullptr;
        uint32_t size = 0;
    };
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    int16_t entryCount = 0;
    Entry entries[MaxEntries];
};

} // namespace vexoaudiocodec

namespace vexoaudiodecoder {

// Zeroed by the caller; filled by init and decode.
struct AudioFrameInfo {
    const void* data = nullptr; // decoded interleaved samples, the decoder's until its next call
    int32_t sampleCount = 0; // interleaved samples of the frame
    int16_t channelCount = 0;
    int32_t sampleRate = 0;
    int32_t transportFrameBytes = 0; // ADTS frame length, -1 for a raw configuration
    int16_t reserved = 0;
};

struct AudioDecoderConfig : AudioFrameInfo {
    int32_t frameLength = 0; // samples per channel, filled by init
    const char* role = nullptr; // "decoder"
    const char* transport = nullptr; // "raw" (an AudioSpecificConfig) or "adts"
    int32_t count = 0; // 1
};

struct VexoAudioDecoderConfig {
    static constexpr int MaxSpatialConfigs = 1;
    int inputSampleFormat = vexoaudiocodec::SampleFormatUnset; // 0: encoded input
    int16_t outputChannelCount = 0;
    const char* layoutName = nullptr; // loudspeaker output only
    int outputSampleFormat = vexoaudiocodec::SampleFormatUnset;
    const char* outputKind = nullptr; // "binaural" or "loudspeakers"
    vexoaudiocodec::CodecData codec; // spac: the AudioSpecificConfig; spac-raw: rate and count
    int16_t spatialConfigCount = 0;
    vexoaudiocodec::CodecData spatialConfigs[MaxSpatialConfigs];
};

// A codec decoder.
class AudioDecoder {
public:
    virtual void destroy() = 0;
    virtual int init(vexoaudiocodec::CodecData& config, AudioDecoderConfig* out) = 0;
    virtual int decode(const uint8_t* data, int size, AudioFrameInfo& info) = 0;
    virtual const char* codecName() const = 0;
    // Forgets what the last unit left for the next (its overlap), so that the next unit decodes as
    // a stream's first: for a jump in the input. -4 before a successful init.
    virtual int reset() = 0;

protected:
    virtual ~AudioDecoder() = default;
};

// A spatial-audio decoder.
class VexoAudioDecoder {
public:
    // A new decoder for "spac" or "spac-raw" (exact names), else null. Release with destroy.
    static VexoAudioDecoder* create(const char* name);

    virtual void destroy() = 0;
    virtual int init(VexoAudioDecoderConfig& config, AudioFrameInfo& info, AudioDecoder* codec) = 0;
    virtual int decode(vexoaudiocodec::AudioDataContainer& unit, AudioFrameInfo& info) = 0;
    // Degrees, as the listener control takes them.
    virtual int setOrientation(double yaw, double pitch, double roll) = 0;
    // Forgets what earlier units left for later ones (the codec's overlap, the rendering's
    // history and gain), so that the next unit renders as a stream's first. -4 before a
    // successful init.
    virtual int reset() = 0;

protected:
    virtual ~VexoAudioDecoder() = default;
};

} // namespace vexoaudiodecoder

namespace kelaudiodecoder {

class KelAudioDecoder : public vexoaudiodecoder::AudioDecoder {
public:
    // A new "aac" adapter; null for any other name. Release with destroy.
    static vexoaudiodecoder::AudioDecoder* create(const char* name);
    void destroy() override { delete this; }
};

} // namespace kelaudiodecoder
