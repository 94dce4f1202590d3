// The loudspeaker and SH renderers of the eight-microphone array on its plane-wave fixture, and
// the transmitted-metadata loudspeaker renderer, also through the metadata decoder.
#include "binaural_render.h"

#include <processor/control_factory.h>
#include <processor/ls_spac_processor.h>
#include <processor/ls_spac_sh_processor.h>
#include <processor/ls_spac_synthesis_processor.h>
#include <processor/vr_decoder.h>

#include "support/plane_wave.h"
#include "support/spac_payload.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

using namespace vexotest;
using vrprocessor::ControlFactory;
using vrprocessor::LoudspeakerConfig;
using vrprocessor::ProcessorConfig;

// Energies are measured only after the first 6 frames (3072 samples), once the renderers have
// settled.
constexpr size_t kSettleFrames = 6;

// An eight-input config for the named array, with the output count changed.
ProcessorConfig lsConfig(int outputs, const char* device = "trelk1")
{
    ProcessorConfig c = spacConfig(device);
    c.outputChannelCount = outputs;
    return c;
}

// Each pair is azimuth then elevation, assigned to loudspeakers in order.
LoudspeakerConfig layout(const std::vector<std::pair<double, double>>& positions)
{
    LoudspeakerConfig l(int(positions.size()));
    for (size_t i = 0; i < positions.size(); ++i)
        l.SetLoudspeakerPosition(int(i), positions[i].first, positions[i].second);
    return l;
}

// Reads the counts the processor settled on at Init.
template <typename Processor> struct Peek : Processor {
    // Reads a member of the processor that a derived class can reach, without going through the
    // public interface.
    int decorrelated() const { return this->m_decorrelatedChannels; }
};

using Output = std::vector<std::vector<float>>; // channel × samples

// Splits the interleaved output frames into one vector per output channel.
Output run(vrprocessor::IProcessor* p, const std::vector<std::vector<float>>& inputs)
{
    const ProcessorConfig& c = p->GetConfig();
    const size_t frames = inputs[0].size() / kFrame, outputs = size_t(c.outputChannelCount);
    Output result(outputs, std::vector<float>(frames * kFrame));
    std::vector<float> out(kFrame * outputs);
    std::vector<const void*> in(inputs.size());
    const void* outs[] = { out.data() };
    for (size_t f = 0; f < frames; ++f) {
        for (size_t i = 0; i < inputs.size(); ++i)
            in[i] = inputs[i].data() + f * kFrame;
        p->SetInputBuffer(in.data());
        p->SetOutputBuffer(outs);
        EXPECT_EQ(p->Process(), 0);
        for (size_t k = 0; k < kFrame; ++k)
            for (size_t ch = 0; ch < outputs; ++ch)
                result[ch][f * kFrame + k] = out[k * outputs + ch];
    }
    return result;
}

// Builds a plane wave from the given direction on the array's fixture and puts the channels into
// the processor's input order.
std::vector<std::vector<float>> wave(
    double azimuth, double elevation, size_t frames, MicArray array = MicArray::Trelk1)
{
    PlaneWave w;
    w.azimuth = azimuth;
    w.elevation = elevation;
    return inputOrder(array, planeWaveSlots(array, w, frames * kFrame));
}

double angleBetween(double a, double b)
{
    // The absolute difference is folded into 0 to 180 degrees; for example, 170 and -170 give 340,
    // which becomes 20.
    const double d = std::fmod(std::fabs(a - b), 360.0);
    return d > 180.0 ? 360.0 - d : d;
}

TEST(LsSpacProcessor, OutputCountsLayoutsAndDecorrelatedChannels)
{
    struct Case {
        const char* name;
        ProcessorConfig config;
        int result;
        int decorrelated;
    };
    std::vector<Case> cases;
    // These output counts have default layouts, and at most 8 channels are decorrelated, so 14
    // outputs give 8.
    for (int outputs : { 2, 4, 5, 7, 8, 10, 13, 14 })
        cases.push_back({ "default layout", lsConfig(outputs), 0, std::min(outputs, 8) });
    for (int outputs : { 1, 3, 6, 9, 11, 12, 16 })
        cases.push_back({ "no default layout", lsConfig(outputs), 1, 0 });
    ProcessorConfig wrongCount = lsConfig(6);
    wrongCount.layout = LoudspeakerConfig(5);
    cases.push_back({ "layout of the wrong count", wrongCount, 1, 0 });
    ProcessorConfig hexagon = lsConfig(6);
    hexagon.layout = layout({ { 0, 0 }, { 60, 0 }, { 120, 0 }, { 180, 0 }, { -120, 0 }, { -60, 0 } });
    cases.push_back({ "custom six", hexagon, 0, 6 });
    // The largest layouts VBAP pans over (with its zenith and nadir loudspeakers), and one more.
    for (int count : { 25, 26, 27 }) {
        std::vector<std::pair<double, double>> ring;
        for (int i = 0; i < count; ++i)
            ring.push_back({ -180.0 + 360.0 * i / count, i % 2 ? 30.0 : -30.0 });
        ProcessorConfig big = lsConfig(count);
        big.layout = layout(ring);
        cases.push_back(
            { count == 27 ? "27 loudspeakers" : "25 or 26 loudspeakers", big, count == 27 ? 1 : 0, 8 });
    }
    ProcessorConfig sevenInputs = lsConfig(5);
    sevenInputs.inputChannelCount = 7;
    // The array has eight microphones, so seven inputs are refused.
    cases.push_back({ "seven inputs", sevenInputs, 1, 0 });
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << ", " << c.config.outputChannelCount << " outputs");
        std::unique_ptr<Peek<vrprocessor::LsSpacProcessor>> p(new Peek<vrprocessor::LsSpacProcessor>);
        ASSERT_EQ(p->Init(c.config), c.result);
        if (c.result != 0) {
            // After a refused Init the output control is not available.
            EXPECT_EQ(p->GetOutputChannelControl(), nullptr);
            continue;
        }
        EXPECT_EQ(p->decorrelated(), c.decorrelated);
        // Four frames of a wave at 20 degrees; every sample must be finite.
        const Output out = run(p.get(), wave(20, 0, 4));
        for (const auto& channel : out)
            for (float v : channel)
                ASSERT_TRUE(std::isfinite(v));
    }
}

// A plane wave reaches the loudspeakers around its direction at least 6 dB above those more than
// 90 degrees away from it.
TEST(LsSpacProcessor, LoudspeakersAroundTheWaveCarryIt)
{
    struct Case {
        const char* name;
        std::vector<std::pair<double, double>> speakers;
        double azimuth;
        MicArray array;
    };
    const std::vector<std::pair<double, double>> five
        = { { 30, 0 }, { -30, 0 }, { 0, 0 }, { 110, 0 }, { -110, 0 } };
    const std::vector<std::pair<double, double>> seven
        = { { 30, 0 }, { 0, 0 }, { -30, 0 }, { 90, 0 }, { -90, 0 }, { 150, 0 }, { -150, 0 } };
    const std::vector<std::pair<double, double>> six
        = { { 20, 0 }, { 80, 0 }, { 150, 0 }, { -150, 0 }, { -90, 0 }, { -30, 0 } };
    const Case cases[] = {
        { "5.0, front left", five, 30, MicArray::Trelk1 },
        { "5.0, rear right", five, -110, MicArray::Trelk0 },
        { "7.0, right", seven, -90, MicArray::Trelk1 },
        { "7.0, rear left", seven, 150, MicArray::Trelk0 },
        { "custom six, back left", six, 130, MicArray::Trelk1 },
        { "custom six, front right", six, -50, MicArray::Trelk1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The device name must match the array that the fixture simulates.
        ProcessorConfig config
            = lsConfig(int(c.speakers.size()), c.array == MicArray::Trelk0 ? "trelk0" : "trelk1");
        config.layout = layout(c.speakers);
        ProcessorPtr p(vrprocessor::LsSpacProcessor::Create());
        ASSERT_EQ(p->Init(config), 0);
        const Output out = run(p.get(), wave(c.azimuth, 0, 16, c.array));
        double near = 0, far = 0;
        for (size_t s = 0; s < out.size(); ++s) {
            const double angle = angleBetween(c.speakers[s].first, c.azimuth);
            const double e = energy(out[s], kSettleFrames * kFrame);
            // Loudspeakers between 45 and 90 degrees away count as neither near nor far.
            if (angle <= 45.0)
                near += e;
            else if (angle > 90.0)
                far += e;
        }
        std::printf("%-24s around the wave %.1f dB over the far side\n", c.name, db(near / far));
        EXPECT_GT(db(near / far), 6.0);
    }
}

TEST(LsSpacProcessor, OutputMuteFadesToSilence)
{
    ProcessorPtr p(vrprocessor::LsSpacProcessor::Create());
    ASSERT_EQ(p->Init(lsConfig(5)), 0);
    const auto input = wave(30, 0, 16);
    // The 16 frames are split into 6 before the mute and 10 after it, so the renderer keeps
    // running continuously across the split.
    std::vector<std::vector<float>> first(8), second(8);
    for (size_t i = 0; i < 8; ++i) {
        first[i].assign(input[i].begin(), input[i].begin() + 6 * kFrame);
        second[i].assign(input[i].begin() + 6 * kFrame, input[i].end());
    }
    const Output before = run(p.get(), first);
    ControlFactory().GetControl<vrprocessor::IOutputChannelControl>(p.get())->SetMute(true);
    const Output after = run(p.get(), second);
    double level = 0, tail = 0, firstFrame = 0;
    for (size_t s = 0; s < 5; ++s) {
        level += energy(std::vector<float>(before[s].end() - kFrame, before[s].end()));
        // The first frame after the mute still carries sound, so the mute fades rather than
        // cutting off.
        firstFrame += energy(std::vector<float>(after[s].begin(), after[s].begin() + kFrame));
        // From frame 8 after the mute (frame 14 overall) every sample must be exactly zero.
        tail += energy(after[s], 8 * kFrame);
    }
    EXPECT_GT(firstFrame, 0.0); // the tails of the chain still sound
    EXPECT_EQ(tail, 0.0);
    EXPECT_GT(level, 0.0);
}

TEST(LsSpacShProcessor, ConfigurationsAndTheIntensityDirection)
{
    struct Refusal {
        const char* name;
        ProcessorConfig config;
    };
    ProcessorConfig mismatch = lsConfig(4);
    mismatch.layout = LoudspeakerConfig(5);
    // Refused: an empty device name, the analysis device, 2 or 5 outputs, and a layout whose count
    // does not match the outputs.
    const Refusal refusals[] = { { "no device", lsConfig(4, "") },
        { "analysis device", lsConfig(4, "trelk1AnalysisMicEq") }, { "two outputs", lsConfig(2) },
        { "five outputs", lsConfig(5) }, { "layout of the wrong count", mismatch } };
    for (const Refusal& r : refusals) {
        ProcessorPtr p(vrprocessor::LsSpacShProcessor::Create());
        EXPECT_EQ(p->Init(r.config), 1) << r.name;
    }
    for (double azimuth : { 40.0, -100.0, 165.0 }) {
        SCOPED_TRACE(azimuth);
        ProcessorConfig config = lsConfig(4, "trelk0");
        config.layout = LoudspeakerConfig(4);
        ProcessorPtr p(vrprocessor::LsSpacShProcessor::Create());
        ASSERT_EQ(p->Init(config), 0);
        const Output out = run(p.get(), wave(azimuth, 0, 16, MicArray::Trelk0));
        // W is out[0], Y is out[1] and X is out[3]; the sums of W·Y and W·X give the intensity
        // direction, so a wave at 90 degrees gives wx near 0 and atan2 near 90.
        double wy = 0, wx = 0;
        for (size_t k = kSettleFrames * kFrame; k < out[0].size(); ++k) {
            wy += double(out[0][k]) * out[1][k];
            wx += double(out[0][k]) * out[3][k];
        }
        const double direction = std::atan2(wy, wx) * 180.0 / M_PI;
        std::printf("wave at %6.1f: intensity from %6.1f\n", azimuth, direction);
        // The intensity direction must be within 20 degrees of the wave.
        EXPECT_LT(angleBetween(direction, azimuth), 20.0);
    }
}

// With one output the SH renderer writes g times the plain sum of its 14 loudspeakers: the
// loudspeaker renderer on the same default 14-loudspeaker layout, summed.
TEST(LsSpacShProcessor, OneOutputIsTheSumOfTheFourteenLoudspeakers)
{
    // One SH output and the 14-output loudspeaker renderer run on the same input.
    ProcessorPtr sh(vrprocessor::LsSpacShProcessor::Create()), ls(vrprocessor::LsSpacProcessor::Create());
    ASSERT_EQ(sh->Init(lsConfig(1)), 0);
    ASSERT_EQ(ls->Init(lsConfig(14)), 0);
    const auto input = wave(-60, 20, 8);
    const Output w = run(sh.get(), input), speakers = run(ls.get(), input);
    for (size_t k = 0; k < w[0].size(); ++k) {
        double sum = 0, magnitude = 0;
        for (const auto& s : speakers) {
            sum += s[k];
            magnitude += std::fabs(s[k]);
        }
        // The tolerance grows with the sum of magnitudes, so large samples of opposite sign that
        // cancel are judged relative to their size.
        ASSERT_NEAR(w[0][k], sum, 1e-5 * (1.0 + magnitude)) << k;
    }
}

// Every band of a time slot gets that slot's azimuth, elevation and ratio.
vrprocessor::metadatacontrol::DynamicMetadata directions(const std::vector<SpacEntry>& slots, int bands)
{
    vrprocessor::metadatacontrol::DynamicMetadata d(bands, int(slots.size()));
    for (size_t t = 0; t < slots.size(); ++t)
        for (int b = 0; b < bands; ++b) {
            d.azimuth[t][size_t(b)] = slots[t].azimuth;
            d.elevation[t][size_t(b)] = slots[t].elevation;
            d.ratio[t][size_t(b)] = slots[t].ratio;
        }
    return d;
}

// The loudest loudspeaker of the 5.0 layout once settled.
size_t loudest(const Output& out)
{
    // Ties keep the lower index.
    size_t best = 0;
    for (size_t s = 1; s < out.size(); ++s)
        if (energy(out[s], kSettleFrames * kFrame) > energy(out[best], kSettleFrames * kFrame))
            best = s;
    return best;
}

TEST(LsSpacSynthesisProcessor, TransmittedDirectionsPickTheLoudspeakers)
{
    // Converts degrees to the radians that SpacEntry holds.
    const float d = float(M_PI) / 180.0f;
    struct Case {
        const char* name;
        std::vector<SpacEntry> slots;
        int bands; // of the dynamic metadata
        size_t loudest;
    };
    const Case cases[] = {
        { "front left", { { 30 * d, 0, 1 } }, kSpatialBands, 0 },
        { "the third of three slots holds", { { 30 * d, 0, 1 }, { 0, 0, 1 }, { -110 * d, 0, 1 } },
            kSpatialBands, 4 },
        // Other band counts are ignored: the directions stay those of the record (all in front).
        { "16 bands are ignored", { { 110 * d, 0, 1 } }, 16, 2 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProcessorPtr p(vrprocessor::LsSpacSynthesisProcessor::Create());
        // This renderer accepts the empty device name that the analysis processors refuse.
        ProcessorConfig config = lsConfig(5, "");
        ASSERT_EQ(p->Init(config), 0);
        auto* control = ControlFactory().GetControl<vrprocessor::ISynthesisMetadataControl>(p.get());
        double gain = 0;
        bool mute = true;
        p->GetOutputChannelControl()->GetGain(gain);
        p->GetOutputChannelControl()->GetMute(mute);
        // A new renderer starts with output gain 1 and output mute off.
        EXPECT_EQ(gain, 1.0);
        EXPECT_FALSE(mute);
        control->SetDynamicMetadata(directions(c.slots, c.bands));
        // The microphones carry a wave from -30 degrees, while the expected indices follow the
        // transmitted directions.
        const Output out = run(p.get(), wave(-30, 0, 16));
        EXPECT_EQ(loudest(out), c.loudest);
    }
}

// Through the metadata decoder on loudspeaker output ("5.0"): transmitted metadata at 30 degrees
// with ratio 1 makes the front-left loudspeaker the loudest.
TEST(LsSpacSynthesisProcessor, TheMetadataDecoderRendersOntoFivePointZero)
{
    std::unique_ptr<vraudio::VRDecoder> decoder(
        vraudio::VRDecoder::create(vraudio::DecodingModeSpacMetadata));
    // The config payload carries the frame size and the eight channels; init reports the frame
    // back through frame.
    const std::vector<uint8_t> config = spacConfigPayload(kFrame, 8);
    vraudio::DecoderConfig c;
    c.sampleRate = kRate;
    c.inputChannelCount = 8;
    c.outputChannelCount = 5;
    c.outputMode = 1;
    c.layoutName = "5.0";
    c.payload = config.data();
    c.payloadLength = int(config.size());
    int frame = 0;
    ASSERT_EQ(decoder->init(c, frame), 0);
    ASSERT_EQ(frame, kFrame);
    // π/6 is 30 degrees, at elevation 0 with ratio 1.
    const std::vector<uint8_t> sample = spacSamplePayload({ float(M_PI / 6), 0.0f, 1.0f });
    // The microphones carry a wave from -100 degrees, so the front-left result comes from the
    // metadata and not from the sound.
    const auto channels = wave(-100, 0, 16);
    Output out(5, std::vector<float>(16 * kFrame));
    std::vector<float> in(8 * kFrame), frameOut(5 * kFrame);
    for (size_t f = 0; f < 16; ++f) {
        // The decoder takes interleaved input, eight values per sample.
        for (size_t k = 0; k < kFrame; ++k)
            for (size_t i = 0; i < 8; ++i)
                in[k * 8 + i] = channels[i][f * kFrame + k];
        // The same metadata sample is sent with every frame.
        ASSERT_EQ(decoder->decode(in.data(), frameOut.data(), sample.data(), int(sample.size())), 0);
        for (size_t k = 0; k < kFrame; ++k)
            for (size_t s = 0; s < 5; ++s)
                out[s][f * kFrame + k] = frameOut[k * 5 + s];
    }
    EXPECT_EQ(loudest(out), 0u);
    // Every other loudspeaker must be at least 3 dB below loudspeaker 0 once settled.
    for (size_t s = 1; s < 5; ++s)
        EXPECT_GT(db(energy(out[0], kSettleFrames * kFrame) / energy(out[s], kSettleFrames * kFrame)), 3.0)
            << s;
}

} // namespace
