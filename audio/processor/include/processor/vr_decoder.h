// Decoders of spatial-audio streams by decoding mode: configured once from the track's
// configuration payload, then each frame of transport channels (interleaved floats) with its
// sample payload is rendered through a synthesis processor, turned by the listener's head.
// Results: 0, or -1 not ready or no processor (also a processor that fails a frame), -2 bad
// configuration payload, -3 bad sample payload, -4 missing buffers, -5 frame size 0 in the
// payload, -6 loudspeaker layout not in the ISO table.
#pragma once

#include <cstdint>

namespace vrprocessor {
struct ProcessorConfig;
}

namespace vraudio {

enum DecodingMode {
    DecodingModeSpacMetadata = 0, // the only mode registered
};

struct DecoderConfig {
    int sampleRate = 0; // Hz, handed to the processor (48000)
    int inputChannelCount = 0; // transport channels; must equal the payload's
    int outputChannelCount = 0; // 2 binaural, else the loudspeaker count
    const char* layoutName = nullptr; // ISO layout for output mode 1; null: by the output count
    int outputMode = 0; // 0 binaural, 1 loudspeakers at the ISO layout, other: default positions
    const uint8_t* payload = nullptr; // the configuration payload, not owned
    int payloadLength = 0;
};

class VRDecoder {
public:
    virtual ~VRDecoder() = default;
    // Parses the payload and builds the processor; frameSize receives the payload's frame size
    // once it passed the frame-size and channel checks (else what it was, 512 at first). A failed
    // init leaves the decoder not ready.
    virtual int init(const DecoderConfig& config, int& frameSize) = 0;
    // One frame: frameSize × inputs interleaved floats in, frameSize × outputs interleaved out. On
    // -1 (not ready) and -3 the output is untouched; a processor that fails writes silence.
    virtual int decode(const float* input, float* output, const uint8_t* payload, int payloadLength) = 0;
    // Degrees, as the listener control takes them; false before a successful init.
    virtual bool setOrientation(double yaw, double pitch, double roll) = 0;
    // Back to the state init left: the processor is built anew from the configuration already
    // parsed, so nothing of earlier frames (history, gain, orientation) reaches later ones. For a
    // jump in the input. -1 before a successful init; a processor that cannot be rebuilt leaves
    // the decoder not ready, as a failed init does.
    virtual int reset() = 0;

    // A new decoder for the mode (the caller owns it), or null for a mode that is not registered.
    // The first call registers the processor kinds.
    static VRDecoder* create(DecodingMode mode);
};

// Sample payload codes to values, in single precision: azimuth code × π/256 (radians), elevation
// code / 63 × π/2 (radians), ratio code / 255.
float paramMapSpacAziI2F(int code);
float paramMapSpacEleI2F(int code);
float paramMapSpacRatioI2F(unsigned code);

// The configuration's layout from the ISO table entry (name, else the first of `count` channels):
// false when there is none or its count differs.
bool SetLoudSpeakerConfig(vrprocessor::ProcessorConfig& config, const char* layoutName, int count);

} // namespace vraudio
