// The "aac" codec decoder: a thin adapter over the AAC decoder's function interface.
#pragma once

#include "AudioDecoders.h"

#include <aac/aac_decoder.h>

namespace kelaudiodecoder {

class AACDecoder4VR : public KelAudioDecoder {
public:
    AACDecoder4VR();
    ~AACDecoder4VR() override;
    // role "decoder", transport "raw" or "adts", count 1, else -6; -4 when the AAC decoder cannot
    // be made or refuses the configuration.
    int init(vexoaudiocodec::CodecData& config, vexoaudiodecoder::AudioDecoderConfig* out) override;
    // -7 when the AAC decoder found no usable frame header, -5 for any other failure.
    int decode(const uint8_t* data, int size, vexoaudiodecoder::AudioFrameInfo& info) override;
    const char* codecName() const override { return "aac"; }
    int reset() override;

private:
    aac_decoder_handle* m_handle = nullptr;
    int32_t m_bufferSize = 0;
    aac_decoder_frame_info m_stream {};
};

} // namespace kelaudiodecoder
