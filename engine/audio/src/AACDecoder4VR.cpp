// The "aac" adapter and the codec table.
#include "AACDecoder4VR.h"

#include <cstring>
#include <new>

namespace kelaudiodecoder {

namespace {

// Pairs a codec number with its factory; create turns the name into a number with codecNumber,
// then scans this table for that number.
struct CodecRegistration {
    int number;
    vexoaudiodecoder::AudioDecoder* (*create)();
};

vexoaudiodecoder::AudioDecoder* createAac()
{
    // The nothrow form yields null when memory runs out, and create hands that null back just as
    // it does for an unknown name.
    return new (std::nothrow) AACDecoder4VR;
}

constexpr CodecRegistration kCodecs[] = { { 0, createAac } };

// "aac" is codec 0; every other name is -1, which has no entry.
int codecNumber(const char* name)
{
    // A null name, or anything but exactly "aac", gives -1; no entry in kCodecs has -1, so create
    // returns null for it.
    return name && std::strcmp(name, "aac") == 0 ? 0 : -1;
}

bool equals(const char* a, const char* b)
{
    // A null a never matches; b is always a literal at the call sites here.
    return a && std::strcmp(a, b) == 0;
}

} // namespace

vexoaudiodecoder::AudioDecoder* KelAudioDecoder::create(const char* name)
{
    const int number = codecNumber(name);
    for (const CodecRegistration& entry : kCodecs)
        if (entry.number == number)
            return entry.create();
    return nullptr;
}

AACDecoder4VR::AACDecoder4VR() = default;

AACDecoder4VR::~AACDecoder4VR()
{
    aac_decoder_close(m_handle);
}

int AACDecoder4VR::init(vexoaudiocodec::CodecData& config, vexoaudiodecoder::AudioDecoderConfig* out)
{
    if (!out || !equals(out->role, "decoder")
        || !(equals(out->transport, "raw") || equals(out->transport, "adts")) || out->count != 1)
        return -6;
    const bool raw = equals(out->transport, "raw");
    // init may run again on an adapter that was already set up, so any earlier handle is closed
    // before a new one is made.
    aac_decoder_close(m_handle);
    m_handle = nullptr;
    aac_decoder_config created { 0, 0 };
    if (aac_decoder_create(&m_handle, &created) != AAC_DECODER_OK) {
        m_handle = nullptr;
        return -4;
    }
    m_bufferSize = created.bufferSize;
    m_stream = {};
    // With "raw", config is read as an AudioSpecificConfig; with "adts", the decoder is set to
    // read the stream's own headers.
    if (aac_decoder_init(m_handle, config.data, config.size,
            raw ? AAC_DECODER_MODE_CONFIG : AAC_DECODER_MODE_STREAM, &m_stream)
        != AAC_DECODER_OK)
        return -4;
    out->data = nullptr;
    out->reserved = 0;
    out->channelCount = m_stream.channels;
    out->sampleRate = m_stream.sampleRate;
    out->frameLength = m_stream.frameLength;
    // Interleaved samples per frame, for example 2 channels × 1024 samples per channel = 2048.
    out->sampleCount = int32_t(m_stream.channels) * m_stream.frameLength;
    // A raw configuration has no ADTS framing, so the frame length is reported as -1.
    out->transportFrameBytes = raw ? -1 : m_stream.adtsFrameLength;
    return 0;
}

int AACDecoder4VR::decode(const uint8_t* data, int size, vexoaudiodecoder::AudioFrameInfo& info)
{
    info.data = nullptr;
    if (!m_handle)
        return -5;
    aac_decoder_frame_info frame {};
    const int32_t result = aac_decoder_decode_stream(m_handle, data, size, &frame);
    if (result != AAC_DECODER_OK)
        return result == AAC_DECODER_ERROR_STREAM_INIT ? -7 : -5;
    info.data = frame.pcm;
    info.sampleCount = frame.samples;
    // A frame reporting zero channels or rate falls back to what init read from the configuration.
    info.channelCount = frame.channels ? frame.channels : m_stream.channels;
    info.sampleRate = frame.sampleRate ? frame.sampleRate : m_stream.sampleRate;
    info.transportFrameBytes = frame.adtsFrameLength;
    info.reserved = 0;
    return 0;
}

int AACDecoder4VR::reset()
{
    // Gives -4 both when there is no handle yet and when the library refuses the reset.
    return m_handle && aac_decoder_reset(m_handle) == AAC_DECODER_OK ? 0 : -4;
}

} // namespace kelaudiodecoder
