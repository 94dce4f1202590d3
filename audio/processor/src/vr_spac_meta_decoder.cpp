// SPAC metadata decoding: the configuration payload chooses and configures the synthesis
// processor, each sample payload becomes the frame's dynamic metadata.
#include "vr_spac_meta_decoder.h"

#include <processor/processor_factory.h>

#include <cmath>
#include <cstring>
#include <new>

namespace vraudio {

namespace {

constexpr int kBands = 32;
constexpr int kMaxChannels = 32;

// Keeps the low bits and sign-extends them, with bits between 1 and 31. For bits = 9: 0x1FF gives
// 511 XOR 256 = 255, minus 256 = -1, and 0x0FF gives 511 - 256 = 255.
int signExtend(uint32_t value, int bits)
{
    const uint32_t sign = 1u << (bits - 1);
    return int((value & ((1u << bits) - 1)) ^ sign) - int(sign);
}

// Reinterprets the transmitted 32-bit word as a float. memcpy avoids an aliasing cast.
float floatOf(uint32_t bits)
{
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

bool allFinite(const uint32_t* values, int count)
{
    for (int i = 0; i < count; ++i)
        if (!std::isfinite(floatOf(values[i])))
            return false;
    return true;
}

// What the processors can take: 32 bands with positive upper limits, finite gains and channel
// positions, 1 to 32 channels and at least one time slot.
bool usable(const SPACConfigBox& box)
{
    if (box.bands != kBands || box.channels < 1 || box.channels > kMaxChannels || box.timeSlots < 1)
        return false;
    if (!allFinite(box.bandUpper, box.bands) || !allFinite(box.bandAmbientGain, box.bands)
        || !allFinite(box.bandDirectGain, box.bands) || !allFinite(box.channelAzimuth, box.channels)
        || !allFinite(box.channelElevation, box.channels) || !allFinite(box.channelDistance, box.channels))
        return false;
    // The written comparison also rejects NaN, and it rejects zero and negative upper limits.
    for (int b = 0; b < box.bands; ++b)
        if (!(floatOf(box.bandUpper[b]) > 0.0f))
            return false;
    return true;
}

// In setStaticMetadata, s is constructed from this box's own band and channel counts, so both
// loops stay within the box's arrays and the record's.
void convertStaticMetadataDec(vrprocessor::metadatacontrol::StaticMetadata& s, const SPACConfigBox& box)
{
    for (int b = 0; b < s.bandCount; ++b) {
        s.bandUpperLimit[size_t(b)] = floatOf(box.bandUpper[b]);
        s.ambientGain[size_t(b)] = floatOf(box.bandAmbientGain[b]);
        s.directGain[size_t(b)] = floatOf(box.bandDirectGain[b]);
    }
    for (int c = 0; c < s.channelCount; ++c) {
        s.channelAzimuth[size_t(c)] = floatOf(box.channelAzimuth[c]);
        s.channelElevation[size_t(c)] = floatOf(box.channelElevation[c]);
        s.channelDistance[size_t(c)] = floatOf(box.channelDistance[c]);
    }
}

void convertDynamicMetadataDec(vrprocessor::metadatacontrol::DynamicMetadata& d, const SPACSample& sample)
{
    for (int t = 0; t < d.timeSlotCount && t < sample.timeSlots; ++t)
        for (int b = 0; b < d.bandCount; ++b) {
            // Each word packs a 9-bit signed azimuth code in bits 0–8, a 7-bit signed elevation
            // code in bits 9–15 and an 8-bit ratio code in bits 16–23.
            const uint32_t word = sample.rows[t][b];
            d.azimuth[size_t(t)][size_t(b)] = paramMapSpacAziI2F(signExtend(word, 9));
            d.elevation[size_t(t)][size_t(b)] = paramMapSpacEleI2F(signExtend(word >> 9, 7));
            d.ratio[size_t(t)][size_t(b)] = paramMapSpacRatioI2F((word >> 16) & 0xFF);
        }
}

} // namespace

float paramMapSpacAziI2F(int code)
{
    // Steps of pi/256. Codes -256 to 255 span -pi to 255*pi/256, so a code of 128 gives pi/2.
    return float(code) * 3.1415927f * 0.00390625f;
}

float paramMapSpacEleI2F(int code)
{
    // Code 63 maps to pi/2 and code 0 to zero, linearly between.
    return (float(code) / 63.0f) * 1.5707964f;
}

float paramMapSpacRatioI2F(unsigned code)
{
    // Ratio codes 0 to 255 map onto 0 to 1.
    return float(code) / 255.0f;
}

VRBaseDecoder::~VRBaseDecoder()
{
    freeInternal();
}

// The listener control belongs to the deleted processor, so its pointer is cleared along with it.
// The decoder is left uninitialised.
void VRBaseDecoder::freeInternal()
{
    delete m_processor;
    m_processor = nullptr;
    m_listener = nullptr;
    m_inputs.clear();
    m_inputPointers.clear();
    m_outputs.clear();
    m_initialized = false;
}

int VRBaseDecoder::initInternal(int inputs, int type)
{
    freeInternal();
    vrprocessor::ProcessorConfig config;
    config.inputChannelCount = inputs;
    config.outputChannelCount = m_config.outputChannelCount;
    config.format = 1;
    config.reserved = 0;
    config.frameSize = m_frameSize;
    config.sampleRate = m_config.sampleRate;
    // Loudspeaker output needs a known ISO layout that matches the output count; without one,
    // initialisation fails with -6.
    if (m_config.outputMode == 1
        && !SetLoudSpeakerConfig(config, m_config.layoutName, m_config.outputChannelCount))
        return -6;
    vrprocessor::IProcessor* processor
        = vrprocessor::ProcessorFactory().CreateProcessor(vrprocessor::ProcessorType(type));
    if (!processor)
        return -1;
    if (processor->Init(config) != 0) {
        delete processor;
        return -1;
    }
    m_processor = processor;
    m_listener = processor->GetListenerControl();
    // The low-complexity synthesis is put in a nonzero AGC mode, which routes its output through
    // the limiter.
    if (type == vrprocessor::SpacSynthesisLC && processor->GetAgcControl())
        processor->GetAgcControl()->SetMode(1);
    // One zeroed buffer of m_frameSize samples per channel. The pointer list is taken after the
    // assign, so it stays valid until the buffers are reassigned.
    m_inputs.assign(size_t(inputs), std::vector<float>(size_t(m_frameSize), 0.0f));
    m_inputPointers.clear();
    for (auto& channel : m_inputs)
        m_inputPointers.push_back(channel.data());
    // At least one slot. Only slot 0 is used, because the processors write interleaved stereo
    // there.
    m_outputs.assign(size_t(m_config.outputChannelCount > 0 ? m_config.outputChannelCount : 1), nullptr);
    return 0;
}

int VRBaseDecoder::processFrame(const float* input, float* output)
{
    const size_t channels = m_inputs.size(), frames = size_t(m_frameSize);
    for (size_t i = 0; i < frames; ++i)
        for (size_t c = 0; c < channels; ++c)
            m_inputs[c][i] = input[i * channels + c];
    m_processor->SetInputBuffer(m_inputPointers.data());
    m_outputs[0] = output;
    m_processor->SetOutputBuffer(m_outputs.data());
    // A processor that cannot render has written silence: the caller hears of it.
    return m_processor->Process() == 0 ? 0 : -1;
}

// The base decoder ignores any payload and only renders audio.
int VRBaseDecoder::decode(const float* input, float* output, const uint8_t*, int)
{
    if (!input || !output)
        return -4;
    if (!m_initialized || !m_processor)
        return -1;
    return processFrame(input, output);
}

bool VRBaseDecoder::setOrientation(double yaw, double pitch, double roll)
{
    if (!m_initialized || !m_listener)
        return false;
    m_listener->SetYaw(yaw);
    m_listener->SetPitch(pitch);
    m_listener->SetRoll(roll);
    return true;
}

VRSpacMetaDecoder::VRSpacMetaDecoder()
    : m_reader(new (std::nothrow) vraudiometa::VRSpacMetaReader)
{
}

VRSpacMetaDecoder::~VRSpacMetaDecoder()
{
    freeInternal();
    freeBoxes();
}

void VRSpacMetaDecoder::freeInternal()
{
    VRBaseDecoder::freeInternal();
    m_synthesisControl = nullptr;
}

void VRSpacMetaDecoder::freeBoxes()
{
    freeSpacConfigBox(m_box);
    freeSpacSample(m_sample);
    m_box = nullptr;
    m_sample = nullptr;
}

// m_initialized stays false while the configuration is applied, so a failure leaves the decoder
// refusing to decode. frameSize receives m_frameSize even on failure.
int VRSpacMetaDecoder::init(const DecoderConfig& config, int& frameSize)
{
    if (!m_reader)
        return -1;
    m_config = config;
    m_initialized = false;
    const int result = setConfigMeta(config.payload, config.payloadLength);
    frameSize = m_frameSize;
    m_initialized = result == 0;
    return result;
}

// Rebuilds the processor from the stored configuration box, which also resets all rendering state.
int VRSpacMetaDecoder::reset()
{
    if (!m_initialized || !m_box)
        return -1;
    const int result = setStaticMetadata();
    m_initialized = result == 0;
    return result;
}

int VRSpacMetaDecoder::setConfigMeta(const uint8_t* payload, int length)
{
    SPACConfigBox sizes {};
    // The previous processor and boxes are released only after the sizes have been read. An
    // unreadable payload therefore leaves them in place.
    if (m_reader->init(payload, length) != 0 || m_reader->readConfigSizes(&sizes) != 0)
        return -2;
    freeInternal();
    freeBoxes();
    if (!createSpacBoxes(&m_sample, &m_box, &sizes) || m_reader->readConfigbox(m_box) != 0
        || !usable(*m_box)) {
        freeBoxes();
        return -2;
    }
    return setStaticMetadata();
}

int VRSpacMetaDecoder::setStaticMetadata()
{
    // A box with frame size 0 fails with -5 before any processor is created.
    if (m_box->frameSize == 0)
        return -5;
    // The configured input channel count must equal the box's channel count. A mismatch fails with
    // -2.
    if (m_config.inputChannelCount != m_box->channels)
        return -2;
    m_frameSize = m_box->frameSize;
    // Any nonzero output mode selects loudspeaker synthesis. For headphones, eight channels select
    // the full synthesis and any other count selects the low-complexity one.
    const int type = m_config.outputMode != 0 ? vrprocessor::LsSpacSynthesis
        : m_box->channels == 8                ? vrprocessor::SpacSynthesis
                                              : vrprocessor::SpacSynthesisLC;
    const int result = initInternal(m_box->channels, type);
    if (result != 0)
        return result;
    m_synthesisControl = m_processor->GetSynthesisMetadataControl();
    // Without a synthesis metadata control the processor cannot receive the geometry, so it is
    // released and -1 returned.
    if (!m_synthesisControl) {
        freeInternal();
        return -1;
    }
    vrprocessor::metadatacontrol::StaticMetadata metadata(m_box->bands, m_box->timeSlots, m_box->channels);
    convertStaticMetadataDec(metadata, *m_box);
    // The synthesis processors registered as observers of this control in DoInit.
    m_synthesisControl->SetStaticMetadata(metadata);
    return 0;
}

int VRSpacMetaDecoder::setSampleMeta(const uint8_t* payload, int length)
{
    if (!payload || length <= 0)
        return -3;
    if (m_reader->init(payload, length) != 0 || m_reader->readSamplebox(m_sample, m_box) != 0)
        return -3;
    // The record is sized from the configuration box's band and time-slot counts.
    vrprocessor::metadatacontrol::DynamicMetadata metadata(m_box->bands, m_box->timeSlots);
    convertDynamicMetadataDec(metadata, *m_sample);
    m_synthesisControl->SetDynamicMetadata(metadata);
    return 0;
}

int VRSpacMetaDecoder::decode(const float* input, float* output, const uint8_t* payload, int payloadLength)
{
    if (!m_initialized || !m_processor)
        return -1;
    // The sample payload is applied before the audio is checked. A missing or unreadable payload
    // returns -3 without rendering the frame.
    const int result = setSampleMeta(payload, payloadLength);
    if (result != 0)
        return result;
    if (!input || !output)
        return -4;
    return processFrame(input, output);
}

} // namespace vraudio
