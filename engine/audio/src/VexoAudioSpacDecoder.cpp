// Spatial-audio decoders: the shared block rendering, "spac-raw" and "spac", and the table that
// makes them by name.
#include "VexoAudioSpacDecoder.h"

#include <kvr/LogDispatcher.h>

#include <cstdlib>
#include <cstring>
#include <new>

namespace vexoaudiodecoder {

namespace {

using namespace vexoaudiocodec;

const char* const kTag = "VexoAudioDecoder";
// Upper bound that initMetadataDecoder applies to both the input and the output channel counts.
constexpr int kMaxChannels = 32;

// A decoder name paired with a factory; new (std::nothrow) makes the factory return null instead
// of throwing when allocation fails.
struct Registration {
    const char* name;
    VexoAudioDecoder* (*create)();
};

// create walks this table in order and uses the first entry whose name matches exactly.
constexpr Registration kDecoders[] = {
    { "spac", [] { return static_cast<VexoAudioDecoder*>(new (std::nothrow) VexoAudioSpacDecoder); } },
    { "spac-raw", [] { return static_cast<VexoAudioDecoder*>(new (std::nothrow) VexoAudioSpacRawDecoder); } },
};

// A null a never matches. b is passed to strcmp unchecked, and every caller here passes a literal.
bool equals(const char* a, const char* b)
{
    return a && std::strcmp(a, b) == 0;
}

void clearFrameInfo(AudioFrameInfo& info)
{
    info.data = nullptr;
    info.sampleCount = 0;
    info.channelCount = 0;
    info.sampleRate = 0;
}

// Checks only the first spatialConfigCount entries, capped at MaxSpatialConfigs. The base init has
// already set the count to 1, so in practice only entry 0, the one initMetadataDecoder reads, must
// have data and a positive size.
bool hasSpatialConfigs(const VexoAudioDecoderConfig& config)
{
    for (int i = 0; i < config.spatialConfigCount && i < VexoAudioDecoderConfig::MaxSpatialConfigs; ++i)
        if (!config.spatialConfigs[i].data || config.spatialConfigs[i].size <= 0)
            return false;
    return true;
}

// Accepts every format from SampleFormatInt16 to SampleFormatFloat inclusive, so it relies on the
// order of the enumerators.
bool validFormat(int format)
{
    return format >= SampleFormatInt16 && format <= SampleFormatFloat;
}

} // namespace

// Returns null for a null or unknown name, and also when the chosen factory could not allocate.
VexoAudioDecoder* VexoAudioDecoder::create(const char* name)
{
    for (const Registration& entry : kDecoders)
        if (equals(name, entry.name))
            return entry.create();
    return nullptr;
}

// The three float and sample buffers came from calloc, so they are released with free. free and
// delete both accept null, so this also covers a decoder that never finished init.
VexoAudioBaseDecoder::~VexoAudioBaseDecoder()
{
    std::free(m_inputFloats);
    std::free(m_outputFloats);
    std::free(m_outputSamples);
    delete m_metadataDecoder;
}

// The sample formats are stored before the initialised check, so a second init still changes
// m_scaler, even though it returns -4.
int VexoAudioBaseDecoder::init(VexoAudioDecoderConfig& config, AudioFrameInfo& info, AudioDecoder*)
{
    clearFrameInfo(info);
    // Forces a single spatial configuration: later steps read only spatialConfigs[0].
    config.spatialConfigCount = 1;
    m_scaler.setSampleFormats(config.inputSampleFormat, config.outputSampleFormat);
    m_inputFormat = config.inputSampleFormat;
    m_outputFormat = config.outputSampleFormat;
    return m_initialized ? -4 : 0;
}

int VexoAudioBaseDecoder::setOrientation(double yaw, double pitch, double roll)
{
    if (!m_initialized)
        return -4;
    // The metadata decoder reports success as a bool, which is mapped here to 0 or -5.
    return m_metadataDecoder->setOrientation(yaw, pitch, roll) ? 0 : -5;
}

int VexoAudioBaseDecoder::reset()
{
    if (!m_initialized)
        return -4;
    return m_metadataDecoder->reset() == 0 ? 0 : -4;
}

int VexoAudioBaseDecoder::initMetadataDecoder(
    const VexoAudioDecoderConfig& config, int sampleRate, int inputChannels, int frameLength)
{
    // Any earlier metadata decoder is deleted first, so the object owns at most one.
    delete m_metadataDecoder;
    m_metadataDecoder = vraudio::VRDecoder::create(m_mode);
    if (!m_metadataDecoder)
        return -1;
    vraudio::DecoderConfig& c = m_metadataConfig;
    c.sampleRate = sampleRate;
    c.inputChannelCount = inputChannels;
    c.layoutName = config.layoutName;
    // Binaural output requires exactly 2 output channels and uses output mode 0. Loudspeaker
    // output takes the configured count and uses mode 1.
    if (equals(config.outputKind, "binaural")) {
        if (config.outputChannelCount != 2)
            return -9;
        c.outputChannelCount = 2;
        c.outputMode = 0;
    } else if (equals(config.outputKind, "loudspeakers")) {
        c.outputChannelCount = config.outputChannelCount;
        c.outputMode = 1;
    } else {
        return -9;
    }
    c.payload = config.spatialConfigs[0].data;
    c.payloadLength = config.spatialConfigs[0].size;
    // Runs only after the output kind has set the output count; both counts must lie in 1..32.
    if (inputChannels < 1 || inputChannels > kMaxChannels || c.outputChannelCount < 1
        || c.outputChannelCount > kMaxChannels)
        return -9;
    int blockLength = 0;
    if (m_metadataDecoder->init(c, blockLength) != 0)
        return -4;
    // Every block needs its own metadata sample: a frame must hold whole blocks.
    if (blockLength <= 0 || frameLength < 0 || frameLength % blockLength != 0) {
        KVR::LogDispatcher::logError(
            kTag, "frames of %d samples do not split into blocks of %d", frameLength, blockLength);
        return -9;
    }
    m_blockLength = blockLength;
    // Example: frame 1024 and block 256 give 4 blocks. spac-raw passes frame 0, and since 0 % 256
    // == 0 and 0/256 == 0, the count is clamped up to 1 block.
    m_blocksPerFrame = int16_t(frameLength / blockLength > 1 ? frameLength / blockLength : 1);
    const size_t block = size_t(blockLength);
    const int outputBytes = m_scaler.getOutFormatBufferSize();
    m_inputFloats = static_cast<float*>(std::calloc(size_t(inputChannels) * block, sizeof(float)));
    m_outputFloats = static_cast<float*>(std::calloc(size_t(c.outputChannelCount) * block, sizeof(float)));
    // Holds a whole frame in the output format. With 2 channels, 4 blocks of 256 and 16-bit
    // output, that is 2048 samples of 2 bytes each.
    m_outputSamples = static_cast<uint8_t*>(
        std::calloc(size_t(c.outputChannelCount) * size_t(m_blocksPerFrame) * block, size_t(outputBytes)));
    // A byte size of 0 means m_scaler has no usable output format. The decoder then stays
    // uninitialised.
    if (!m_inputFloats || !m_outputFloats || !m_outputSamples || outputBytes == 0)
        return -1;
    m_initialized = true;
    return 0;
}

int VexoAudioBaseDecoder::renderBlock(int block, const uint8_t* metadata, uint32_t size)
{
    const vraudio::DecoderConfig& c = m_metadataConfig;
    // The number of output samples in one block, across all channels.
    const size_t outputs = size_t(c.outputChannelCount) * size_t(m_blockLength);
    const int result = m_metadataDecoder->decode(
        m_inputFloats, m_outputFloats, metadata, size > uint32_t(INT32_MAX) ? INT32_MAX : int(size));
    // Nothing stale: a block that could not be rendered is silence.
    if (result != 0)
        std::memset(m_outputFloats, 0, outputs * sizeof(float));
    // m_scaler converts input format to output format, but the rendered data is float, so a
    // float-to-output scaler is built for each block.
    const vexoaudioformat::SampleFormatScaler toOutput(SampleFormatFloat, m_outputFormat);
    const size_t bytes = size_t(toOutput.getOutFormatBufferSize());
    // Blocks are placed one after another. Example: block 2, with 2 × 256 samples per block at 2
    // bytes, starts at byte 2048.
    toOutput.convert(m_outputFloats, m_outputSamples + size_t(block) * outputs * bytes, outputs);
    return result;
}

int VexoAudioSpacRawDecoder::init(VexoAudioDecoderConfig& config, AudioFrameInfo& info, AudioDecoder* codec)
{
    if (!validFormat(config.inputSampleFormat) || !validFormat(config.outputSampleFormat))
        return -11;
    const int base = VexoAudioBaseDecoder::init(config, info, codec);
    if (base != 0)
        return base;
    // Six bytes at minimum: 4 for the rate and 2 for the channel count. For example, 00 00 AC 44
    // gives 44100.
    if (!config.codec.data || config.codec.size < 6 || !hasSpatialConfigs(config))
        return -9;
    const uint8_t* p = config.codec.data;
    m_rawSampleRate = int32_t(uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]);
    m_rawChannels = int16_t(uint16_t(p[4] << 8 | p[5]));
    const int result = initMetadataDecoder(config, m_rawSampleRate, m_rawChannels, 0);
    if (result != 0)
        return result;
    info.sampleRate = m_rawSampleRate;
    info.channelCount = m_rawChannels;
    // Reported per channel, as the block length. decode instead reports the total across channels.
    info.sampleCount = m_blockLength;
    return 0;
}

int VexoAudioSpacRawDecoder::decode(vexoaudiocodec::AudioDataContainer& unit, AudioFrameInfo& info)
{
    if (!m_initialized)
        return -4;
    // m_blocksPerFrame is always 1 here, so the unit must carry exactly one metadata sample.
    if (unit.entryCount != m_blocksPerFrame || !unit.data || unit.size == 0 || !unit.entries[0].data
        || unit.entries[0].size == 0)
        return -9;
    const size_t samples = size_t(m_blockLength) * size_t(m_rawChannels);
    // The unit must hold a whole block in the input format.
    if (unit.size < samples * size_t(m_scaler.getInFormatBufferSize()))
        return -9;
    const vexoaudioformat::SampleFormatScaler toFloat(m_inputFormat, SampleFormatFloat);
    toFloat.convert(unit.data, m_inputFloats, samples);
    const int result = renderBlock(0, unit.entries[0].data, unit.entries[0].size);
    info.data = m_outputSamples;
    info.sampleCount = m_blockLength * m_metadataConfig.outputChannelCount;
    info.channelCount = int16_t(m_metadataConfig.outputChannelCount);
    info.sampleRate = m_rawSampleRate;
    // A refused metadata sample still produces a silent block in info, but the call returns -3.
    return result == 0 ? 0 : -3;
}

int VexoAudioSpacDecoder::init(VexoAudioDecoderConfig& config, AudioFrameInfo& info, AudioDecoder* codec)
{
    // The input must be encoded (format unset) and the output must be 16-bit.
    if (config.inputSampleFormat != SampleFormatUnset || config.outputSampleFormat != SampleFormatInt16)
        return -11;
    const int base = VexoAudioBaseDecoder::init(config, info, codec);
    if (base != 0)
        return base;
    if (!codec)
        return -9;
    if (!equals(codec->codecName(), "aac"))
        return -10;
    if (!config.codec.data || config.codec.size <= 0 || !hasSpatialConfigs(config))
        return -9;
    m_codec = codec;
    // The config is cleared first, and codec init fills in the channel count, sample rate and
    // frame length that the lines below read.
    m_codecConfig = AudioDecoderConfig();
    m_codecConfig.role = "decoder";
    m_codecConfig.transport = "raw";
    m_codecConfig.count = 1;
    if (codec->init(config.codec, &m_codecConfig) != 0)
        return -3;
    info.channelCount = m_codecConfig.channelCount;
    info.sampleRate = m_codecConfig.sampleRate;
    m_rawChannels = m_codecConfig.channelCount;
    m_rawSampleRate = m_codecConfig.sampleRate;
    // The codec's frame length, for example 1024, fixes how many blocks make up each frame.
    return initMetadataDecoder(
        config, m_codecConfig.sampleRate, m_codecConfig.channelCount, m_codecConfig.frameLength);
}

int VexoAudioSpacDecoder::reset()
{
    if (!m_initialized)
        return -4;
    // The codec is reset before the base, and both resets always run; a failure in either one
    // gives -4.
    const bool codec = m_codec->reset() == 0;
    return VexoAudioBaseDecoder::reset() == 0 && codec ? 0 : -4;
}

int VexoAudioSpacDecoder::decode(vexoaudiocodec::AudioDataContainer& unit, AudioFrameInfo& info)
{
    if (!m_initialized)
        return -4;
    // The entry count is also capped at MaxEntries, so the loop below never reads past entries.
    if (!unit.data || unit.size == 0 || unit.entryCount != m_blocksPerFrame
        || unit.entryCount > vexoaudiocodec::AudioDataContainer::MaxEntries)
        return -9;
    for (int j = 0; j < unit.entryCount; ++j)
        if (!unit.entries[j].data || unit.entries[j].size == 0)
            return -9;
    AudioFrameInfo decoded;
    // Any codec failure, including a unit size clamped to INT32_MAX, is reported as -5.
    if (m_codec->decode(unit.data, unit.size > uint32_t(INT32_MAX) ? INT32_MAX : int(unit.size), decoded)
        != 0)
        return -5;
    // The frame must be what the metadata was configured for, or the blocks would read past it.
    const int channels = m_rawChannels;
    if (!decoded.data || decoded.channelCount != channels
        || decoded.sampleCount != int32_t(m_blocksPerFrame) * m_blockLength * channels)
        return -5;
    // Treats the codec's output as 16-bit PCM.
    const auto* pcm = static_cast<const int16_t*>(decoded.data);
    const vexoaudioformat::SampleFormatScaler toFloat(SampleFormatInt16, SampleFormatFloat);
    const size_t blockSamples = size_t(m_blockLength) * size_t(channels);
    int failed = 0;
    // Each block reuses m_inputFloats, so every block must be rendered before the next one is
    // converted. One failed block does not stop the rest.
    for (int j = 0; j < m_blocksPerFrame; ++j) {
        toFloat.convert(pcm + size_t(j) * blockSamples, m_inputFloats, blockSamples);
        if (renderBlock(j, unit.entries[j].data, unit.entries[j].size) != 0)
            ++failed;
    }
    info.data = m_outputSamples;
    info.sampleCount = outputSamplesPerFrame();
    info.channelCount = int16_t(m_metadataConfig.outputChannelCount);
    // The sample rate comes from the decoded frame, not from the one stored at init.
    info.sampleRate = decoded.sampleRate;
    // The frame is whole, with its refused blocks silent; the refusal is still reported.
    return failed ? -3 : 0;
}

} // namespace vexoaudiodecoder
