// Fuzzes the spatial-audio payloads through the reader and the metadata decoder: the first two
// bytes give the configuration payload's length (big-endian), the rest after it is a sample
// payload. The reader reads both; the decoder is set up from the configuration (for the channel
// count it declares) and renders two frames with the sample.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "processor/vr_decoder.h"
#include "processor/vr_spac_meta_reader.h"

namespace {

void readPayloads(const uint8_t* config, int configLength, const uint8_t* sample, int sampleLength)
{
    vraudiometa::VRSpacMetaReader reader;
    reader.init(config, configLength);
    vraudio::SPACConfigBox sizes {};
    if (reader.readConfigSizes(&sizes) != 0)
        return;
    vraudio::SPACConfigBox* box = nullptr;
    vraudio::SPACSample* samples = nullptr;
    if (vraudio::createSpacBoxes(&samples, &box, &sizes)) {
        if (reader.readConfigbox(box) == 0) {
            reader.init(sample, sampleLength);
            reader.readSamplebox(samples, box);
        }
        vraudio::freeSpacSample(samples);
        vraudio::freeSpacConfigBox(box);
    }
}

void decodePayloads(const uint8_t* config, int configLength, const uint8_t* sample, int sampleLength)
{
    vraudiometa::VRSpacMetaReader reader;
    reader.init(config, configLength);
    vraudio::SPACConfigBox sizes {};
    reader.readConfigSizes(&sizes);
    std::unique_ptr<vraudio::VRDecoder> decoder(
        vraudio::VRDecoder::create(vraudio::DecodingModeSpacMetadata));
    vraudio::DecoderConfig c;
    c.sampleRate = 48000;
    c.inputChannelCount = sizes.channels;
    c.outputChannelCount = 2;
    c.payload = config;
    c.payloadLength = configLength;
    int frame = 0;
    if (!decoder || decoder->init(c, frame) != 0 || frame <= 0 || frame > 1024)
        return;
    std::vector<float> in(size_t(frame) * sizes.channels), out(size_t(frame) * 2);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = float(int(i % 61) - 30) / 64.0f;
    decoder->setOrientation(double(sampleLength), -45.0, 10.0);
    decoder->decode(in.data(), out.data(), sample, sampleLength);
    decoder->decode(in.data(), out.data(), sample, sampleLength);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > 1 << 20)
        return 0;
    size_t configLength = size_t(data[0]) << 8 | data[1];
    if (configLength > size - 2)
        configLength = size - 2;
    const uint8_t* config = data + 2;
    const uint8_t* sample = config + configLength;
    const int sampleLength = int(size - 2 - configLength);
    readPayloads(config, int(configLength), sample, sampleLength);
    decodePayloads(config, int(configLength), sample, sampleLength);
    return 0;
}
