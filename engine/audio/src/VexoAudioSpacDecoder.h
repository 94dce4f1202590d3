// The spatial-audio decoders: "spac-raw" renders PCM frames with their SPAC metadata through the
// metadata decoder; "spac" first decodes an AAC access unit with a codec decoder. A frame is
// rendered in blocks of the metadata's frame length, one metadata sample per block.
#pragma once

#include "AudioDecoders.h"

#include <processor/sample_format_scaler.h>
#include <processor/vr_decoder.h>

#include <cstdint>

namespace vexoaudiodecoder {

class VexoAudioBaseDecoder : public VexoAudioDecoder {
public:
    void destroy() override { delete this; }
    // Clears the frame information and keeps the configuration's sample formats; -4 when already
    // initialised.
    int init(VexoAudioDecoderConfig& config, AudioFrameInfo& info, AudioDecoder* codec) override;
    // -4 before a successful init, -5 when the metadata decoder refuses.
    int setOrientation(double yaw, double pitch, double roll) override;
    // The metadata decoder as init left it; -4 before a successful init, or when it could not be
    // rebuilt (its blocks then come out silent).
    int reset() override;

protected:
    ~VexoAudioBaseDecoder() override;
    // The metadata decoder for the stream and the frame buffers: -1 no memory, -4 the metadata
    // decoder refused the configuration, -9 an output kind or count it cannot serve, or a block
    // length that does not divide the frame length (0: one block per frame).
    int initMetadataDecoder(
        const VexoAudioDecoderConfig& config, int sampleRate, int inputChannels, int frameLength);
    // Renders block j from the input buffer into the output sample buffer; a block whose metadata
    // sample is refused comes out silent. Returns the metadata decoder's result.
    int renderBlock(int block, const uint8_t* metadata, uint32_t size);
    int outputSamplesPerFrame() const
    {
        return m_blocksPerFrame * m_blockLength * m_metadataConfig.outputChannelCount;
    }

    bool m_initialized = false;
    vexoaudioformat::SampleFormatScaler m_scaler; // the configuration's input and output formats
    int m_inputFormat = 0;
    int m_outputFormat = 0;
    vraudio::DecodingMode m_mode = vraudio::DecodingModeSpacMetadata;
    float* m_inputFloats = nullptr; // input channels × block length
    float* m_outputFloats = nullptr; // output channels × block length
    uint8_t* m_outputSamples = nullptr; // a whole frame in the output format
    int16_t m_blocksPerFrame = 1;
    int32_t m_blockLength = 0;
    vraudio::VRDecoder* m_metadataDecoder = nullptr;
    vraudio::DecoderConfig m_metadataConfig;
};

// "spac-raw": input and output formats 1 to 3; the codec configuration holds a big-endian 32-bit
// sample rate and a 16-bit channel count.
class VexoAudioSpacRawDecoder : public VexoAudioBaseDecoder {
public:
    // One block per unit, whose first metadata sample it takes; -3 as for "spac".
    int init(VexoAudioDecoderConfig& config, AudioFrameInfo& info, AudioDecoder* codec) override;
    int decode(vexoaudiocodec::AudioDataContainer& unit, AudioFrameInfo& info) override;

protected:
    int32_t m_rawSampleRate = 0;
    int16_t m_rawChannels = 0;
};

// "spac": encoded input, 16-bit output, an "aac" codec decoder (not owned).
class VexoAudioSpacDecoder : public VexoAudioSpacRawDecoder {
public:
    int init(VexoAudioDecoderConfig& config, AudioFrameInfo& info, AudioDecoder* codec) override;
    // -9 for a unit without data or without one metadata sample per block, -5 when the codec
    // fails or its frame is not the stream's channels × blocks × block length, -3 when a block's
    // metadata sample was refused: the frame is still given, that block silent.
    int decode(vexoaudiocodec::AudioDataContainer& unit, AudioFrameInfo& info) override;
    // The codec too.
    int reset() override;

private:
    AudioDecoder* m_codec = nullptr;
    AudioDecoderConfig m_codecConfig;
};

} // namespace vexoaudiodecoder
