// The capture-side processors: the eight-microphone analysis on plane waves of noise (directions,
// the stereo pair's one-frame delay, static metadata per device, pass-through) and the compact
// devices' analysis; the configurations both refuse.
#include "binaural_render.h"

#include "support/plane_wave.h"
#include "support/spac_payload.h"

#include <processor/control_factory.h>
#include <processor/mobile_analysis_processor.h>
#include <processor/spac_analysis_processor.h>
#include <processor/vr_decoder.h>

#include <spac/mic_eq_iir.h>
#include <spac/mobile_analysis.h>
#include <spac/spac_encoder.h>
#include <spac/spac_equalizers.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace vrprocessor;
using vexotest::kFrame;
using vexotest::MicArray;
using vexotest::PlaneWave;
using vexotest::ProcessorPtr;

constexpr double kRadToDeg = 180.0 / M_PI;

// Smallest angle between two azimuths in degrees: for 170 and -170, fmod(340, 360) = 340, which is
// above 180, so the error is 20.
double azimuthError(double a, double b)
{
    double d = std::fmod(std::fabs(a - b), 360.0);
    return d > 180.0 ? 360.0 - d : d;
}

// The SPAC test config for the device with the output count overridden; Init decides whether that
// count is accepted.
ProcessorConfig analysisConfig(const char* device, int outputs)
{
    ProcessorConfig c = vexotest::spacConfig(device);
    c.outputChannelCount = outputs;
    return c;
}

// The binaural test config reused for the compact analysis: the given input count, the device
// name, and kMobileHop as frame size.
ProcessorConfig mobileConfig(const char* device, int inputs)
{
    ProcessorConfig c = vexotest::binauralConfig(inputs);
    c.deviceName = device;
    c.frameSize = kMobileHop;
    return c;
}

// Returns a null pointer when Create fails or Init returns nonzero, so callers check it with
// ASSERT_TRUE.
template <typename T> ProcessorPtr make(const ProcessorConfig& config)
{
    ProcessorPtr p(T::Create());
    if (p && p->Init(config) != 0)
        p.reset();
    return p;
}

IAnalysisMetadataControl* metadataOf(IProcessor* p)
{
    return p->GetAnalysisMetadataControl();
}

// Runs frame f of the input channels; returns the interleaved output.
std::vector<float> runFrame(IProcessor* p, const std::vector<std::vector<float>>& inputs, size_t f)
{
    const ProcessorConfig& c = p->GetConfig();
    // The output starts as NaN, so any sample Process leaves unwritten fails the exact
    // comparisons.
    std::vector<float> out(size_t(c.frameSize) * size_t(c.outputChannelCount), NAN);
    std::vector<const void*> in(inputs.size());
    // Frame f of each channel starts f frame lengths in; the caller keeps f within the signals'
    // length.
    for (size_t i = 0; i < inputs.size(); ++i)
        in[i] = inputs[i].data() + f * size_t(c.frameSize);
    const void* outs[] = { out.data() };
    p->SetInputBuffer(in.data());
    // A single interleaved buffer holds all output channels.
    p->SetOutputBuffer(outs);
    EXPECT_EQ(p->Process(), 0);
    return out;
}

MicArray arrayOf(const char* device)
{
    // Every name other than "trelk0", including "trelk1AnalysisMicEq", uses the Trelk1 geometry.
    return std::string(device) == "trelk0" ? MicArray::Trelk0 : MicArray::Trelk1;
}

std::vector<std::vector<float>> arrayWave(const char* device, double azimuth, double elevation)
{
    const MicArray array = arrayOf(device);
    PlaneWave wave;
    wave.azimuth = azimuth;
    wave.elevation = elevation;
    // Sixteen frames of the wave at each microphone slot, reordered into the order of the
    // processor's inputs.
    return vexotest::inputOrder(array, vexotest::planeWaveSlots(array, wave, 16 * kFrame));
}

TEST(SpacAnalysisProcessor, PlaneWavesReadTheirDirectionInBandsFiveToThirty)
{
    for (const char* device : { "trelk0", "trelk1", "trelk1AnalysisMicEq" })
        for (int outputs : { 8, 2 })
            for (double azimuth : { -120.0, -30.0, 45.0, 150.0 }) {
                SCOPED_TRACE(testing::Message() << device << ", " << outputs << " outputs, " << azimuth);
                ProcessorPtr p = make<SpacAnalysisProcessor>(analysisConfig(device, outputs));
                ASSERT_TRUE(p);
                const auto inputs = arrayWave(device, azimuth, 10.0);
                for (size_t f = 0; f < 8; ++f) {
                    runFrame(p.get(), inputs, f);
                    const metadatacontrol::DynamicMetadata* d = metadataOf(p.get())->GetDynamicMetadata();
                    if (f < 2)
                        continue; // silence before the wave, and the pair's delay
                    // Only bands 5 to 30 are checked, each within 15 degrees.
                    for (int b = 5; b <= 30; ++b)
                        EXPECT_LE(azimuthError(d->azimuth[0][size_t(b)] * kRadToDeg, azimuth), 15.0)
                            << "frame " << f << " band " << b;
                }
            }
}

TEST(SpacAnalysisProcessor, StereoPairCarriesThePreviousFramesAnalysis)
{
    // Both processors get the same input. The two-output one must report at frame f exactly what
    // the eight-output one reported at frame f - 1.
    ProcessorPtr eight = make<SpacAnalysisProcessor>(analysisConfig("trelk1", 8));
    ProcessorPtr pair = make<SpacAnalysisProcessor>(analysisConfig("trelk1", 2));
    ASSERT_TRUE(eight && pair);
    const auto inputs = arrayWave("trelk1", 60.0, 0.0);
    // Holds the previous frame's metadata; it is compared only from frame 1, after the first copy.
    metadatacontrol::DynamicMetadata previous(32, 1);
    for (size_t f = 0; f < 4; ++f) {
        runFrame(eight.get(), inputs, f);
        runFrame(pair.get(), inputs, f);
        const metadatacontrol::DynamicMetadata* d = metadataOf(pair.get())->GetDynamicMetadata();
        for (size_t b = 0; b < 32; ++b) {
            SCOPED_TRACE(testing::Message() << "frame " << f << " band " << b);
            // At frame 0 the pair reports azimuth 0, elevation 0 and ratio 0.83 in every band.
            if (f == 0) {
                EXPECT_EQ(d->azimuth[0][b], 0.0f);
                EXPECT_EQ(d->elevation[0][b], 0.0f);
                EXPECT_FLOAT_EQ(d->ratio[0][b], 0.83f);
                continue;
            }
            EXPECT_EQ(d->azimuth[0][b], previous.azimuth[0][b]);
            EXPECT_EQ(d->elevation[0][b], previous.elevation[0][b]);
            EXPECT_EQ(d->ratio[0][b], previous.ratio[0][b]);
        }
        // Copied after the comparison, so it holds frame f when frame f + 1 is checked.
        previous = *metadataOf(eight.get())->GetDynamicMetadata();
    }
}

// The analysis's metadata written as payloads and decoded again drives the synthesis of its own
// microphone signals: the wave comes out on its side.
TEST(SpacAnalysisProcessor, PayloadRoundTripRendersTheWaveOnItsSide)
{
    for (double azimuth : { 70.0, -70.0 }) {
        SCOPED_TRACE(azimuth);
        ProcessorPtr analysis = make<SpacAnalysisProcessor>(analysisConfig("trelk1", 8));
        ASSERT_TRUE(analysis);
        // The bands and channels of the config payload come from the analysis's own static
        // metadata.
        const metadatacontrol::StaticMetadata& s = *metadataOf(analysis.get())->GetStaticMetadata();
        std::vector<vexotest::SpacBand> bands;
        for (size_t b = 0; b < size_t(s.bandCount); ++b)
            bands.push_back({ s.bandUpperLimit[b], s.ambientGain[b], s.directGain[b] });
        std::vector<vexotest::SpacChannel> channels;
        for (size_t c = 0; c < size_t(s.channelCount); ++c)
            channels.push_back({ s.channelAzimuth[c], s.channelElevation[c], s.channelDistance[c] });
        // The configuration payload gets kFrame as its frame length, the bands, and a single
        // channel set.
        const std::vector<uint8_t> config = vexotest::spacConfigPayload(kFrame, 1, bands, { channels });

        std::unique_ptr<vraudio::VRDecoder> decoder(
            vraudio::VRDecoder::create(vraudio::DecodingModeSpacMetadata));
        ASSERT_TRUE(decoder);
        vraudio::DecoderConfig c;
        c.sampleRate = vexotest::kRate;
        c.inputChannelCount = 8;
        c.outputChannelCount = 2;
        c.payload = config.data();
        c.payloadLength = int(config.size());
        int frameSize = 0;
        // init reports the decoder's frame size, which must equal the analysis frame so that one
        // sample payload goes with each frame.
        ASSERT_EQ(decoder->init(c, frameSize), 0);
        ASSERT_EQ(frameSize, kFrame);

        const auto inputs = arrayWave("trelk1", azimuth, 0.0);
        vexotest::Ears ears;
        std::vector<float> out(2 * kFrame);
        for (size_t f = 0; f < inputs[0].size() / kFrame; ++f) {
            // With eight outputs the analysis passes its microphones through, and those become the
            // decoder's input.
            const std::vector<float> microphones = runFrame(analysis.get(), inputs, f);
            const metadatacontrol::DynamicMetadata& d = *metadataOf(analysis.get())->GetDynamicMetadata();
            std::vector<vexotest::SpacEntry> entries;
            for (size_t b = 0; b < 32; ++b)
                entries.push_back({ d.azimuth[0][b], d.elevation[0][b], d.ratio[0][b] });
            // Each frame's 32 bands of metadata go into one sample payload.
            const std::vector<uint8_t> sample = vexotest::spacSamplePayload({ entries });
            ASSERT_EQ(decoder->decode(microphones.data(), out.data(), sample.data(), int(sample.size())), 0);
            for (size_t k = 0; k < size_t(kFrame); ++k) {
                ears.left.push_back(out[2 * k]);
                ears.right.push_back(out[2 * k + 1]);
            }
        }
        // Positive azimuths must give an ild of at least 3 and negative ones at most -3, so the
        // sign follows the wave's side.
        const double ild = vexotest::ild(ears, 6 * kFrame);
        if (azimuth > 0)
            EXPECT_GE(ild, 3.0);
        else
            EXPECT_LE(ild, -3.0);
    }
}

TEST(SpacAnalysisProcessor, StaticMetadataFollowsTheDevice)
{
    // atan(1/√2) is about 35.26 degrees.
    const double elevation = std::atan(1.0 / std::sqrt(2.0)) * kRadToDeg; // of a cube corner
    struct Case {
        const char* device;
        int outputs;
        const float* micEq; // null: the plain tables
        double azimuth1, elevation1; // channel 1 in degrees
    };
    // "trelk1AnalysisMicEq", whose pass-through is filtered by the mic EQ in the next test, gets
    // the plain tables. The other cases scale both tables by their device's mic EQ, band by band.
    const Case cases[] = {
        { "trelk1AnalysisMicEq", 8, nullptr, 135.0, -elevation },
        { "trelk1", 8, PROCESSOR_EQ_MIC_TRELK1, 135.0, -elevation },
        { "trelk1", 2, PROCESSOR_EQ_MIC_TRELK1, -135.0, elevation }, // slot 6
        { "trelk0", 8, PROCESSOR_EQ_MIC_TRELK0, 90.0, -elevation },
        { "trelk0", 2, PROCESSOR_EQ_MIC_TRELK0, 180.0, elevation },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.device << ", " << c.outputs << " outputs");
        ProcessorPtr p = make<SpacAnalysisProcessor>(analysisConfig(c.device, c.outputs));
        ASSERT_TRUE(p);
        const metadatacontrol::StaticMetadata* s = metadataOf(p.get())->GetStaticMetadata();
        ASSERT_EQ(s->bandCount, 32);
        ASSERT_EQ(s->channelCount, c.outputs);
        // The 32 band limits run from 47 up to 23953.
        EXPECT_EQ(s->bandUpperLimit[0], 47.0f);
        EXPECT_EQ(s->bandUpperLimit[31], 23953.0f);
        for (size_t k = 0; k < 32; ++k) {
            const float mic = c.micEq ? c.micEq[k] : 1.0f;
            EXPECT_FLOAT_EQ(s->ambientGain[k], PROCESSOR_EQ_AMBIENT[k] * mic) << k;
            EXPECT_FLOAT_EQ(s->directGain[k], PROCESSOR_EQ_DIRECT[k] * mic) << k;
        }
        // Channel 1 is checked in degrees to within 0.01 and must lie at about unit distance.
        EXPECT_NEAR(s->channelAzimuth[1] * kRadToDeg, c.azimuth1, 0.01);
        EXPECT_NEAR(s->channelElevation[1] * kRadToDeg, c.elevation1, 0.01);
        EXPECT_GT(s->channelDistance[1], 0.99f);
    }
}

TEST(SpacAnalysisProcessor, EightOutputsPassTheMicrophonesThroughEvenWhenMuted)
{
    for (const char* device : { "trelk0", "trelk1AnalysisMicEq" }) {
        SCOPED_TRACE(device);
        const auto inputs = arrayWave(device, 20.0, 0.0);
        ProcessorPtr p = make<SpacAnalysisProcessor>(analysisConfig(device, 8));
        ASSERT_TRUE(p);
        // Gain and mute are set before any frame; the eight outputs must still carry half the
        // input, so mute does not silence this pass-through.
        p->GetOutputChannelControl()->SetGain(0.5);
        p->GetOutputChannelControl()->SetMute(true);
        // The mic-equalised device hands on what its equaliser makes of each slot.
        MicEqIIR* eq = nullptr;
        // The reference filter keeps its own state, so it must run every frame in order, as the
        // processor's does, for the outputs to match exactly.
        micEqIIRcreate(&eq, 8, kFrame);
        const MicArray array = arrayOf(device);
        std::vector<std::vector<float>> slotInputs(8), expected(8, std::vector<float>(kFrame));
        for (int i = 0; i < 8; ++i)
            slotInputs[size_t(vexotest::micGeometry(array).order[i])] = inputs[size_t(i)];
        for (size_t f = 0; f < 3; ++f) {
            const std::vector<float> out = runFrame(p.get(), inputs, f);
            std::vector<const float*> in(8);
            std::vector<float*> filtered(8);
            for (size_t m = 0; m < 8; ++m) {
                in[m] = slotInputs[m].data() + f * kFrame;
                filtered[m] = expected[m].data();
            }
            if (std::string(device) == "trelk0")
                for (size_t m = 0; m < 8; ++m)
                    std::copy(in[m], in[m] + kFrame, expected[m].begin());
            else
                micEqIIRprocess(eq, in.data(), filtered.data());
            // Outputs are interleaved by slot: sample k of slot m is at 8k + m, and it must match
            // exactly.
            for (size_t k = 0; k < size_t(kFrame); ++k)
                for (size_t m = 0; m < 8; ++m)
                    ASSERT_EQ(out[8 * k + m], 0.5f * expected[m][k]) << "frame " << f << " slot " << m;
            // The analysis heard silence.
            const metadatacontrol::DynamicMetadata* d = metadataOf(p.get())->GetDynamicMetadata();
            for (size_t b = 0; b < 32; ++b)
                EXPECT_EQ(d->elevation[0][b], 0.0f);
        }
        micEqIIRfree(eq);
    }
}

TEST(AnalysisProcessors, RefuseConfigurationsOutsideTheirSet)
{
    struct Case {
        const char* name;
        IProcessor* (*create)();
        ProcessorConfig config;
    };
    // Each refused config starts from a helper config and changes one field or the device.
    ProcessorConfig sixInputs = analysisConfig("trelk1", 8);
    sixInputs.inputChannelCount = 6;
    ProcessorConfig mobile512 = mobileConfig("tarvik", 4);
    mobile512.frameSize = 512;
    ProcessorConfig mobileThreeOutputs = mobileConfig("skolvane", 4);
    mobileThreeOutputs.outputChannelCount = 3;
    const Case cases[] = {
        { "four outputs", SpacAnalysisProcessor::Create, analysisConfig("trelk1", 4) },
        { "no device", SpacAnalysisProcessor::Create, analysisConfig("", 8) },
        { "compact device", SpacAnalysisProcessor::Create, analysisConfig("tarvik", 2) },
        { "six inputs", SpacAnalysisProcessor::Create, sixInputs },
        { "512 samples", MobileAnalysisProcessor::Create, mobile512 },
        { "tarvik10 with four", MobileAnalysisProcessor::Create, mobileConfig("tarvik10", 4) },
        { "tarvik with three", MobileAnalysisProcessor::Create, mobileConfig("tarvik", 3) },
        { "three outputs", MobileAnalysisProcessor::Create, mobileThreeOutputs },
        { "camera array", MobileAnalysisProcessor::Create, mobileConfig("trelk1", 4) },
    };
    for (const Case& c : cases) {
        ProcessorPtr p(c.create());
        // Init must return exactly 1; Create's result is used without a null check.
        EXPECT_EQ(p->Init(c.config), 1) << c.name;
    }
}

TEST(MobileAnalysisProcessor, PlaneWaveGivesItsAzimuthAndTheFirstTwoMicrophonesOut)
{
    struct Case {
        const char* device;
        int inputs;
        double azimuth; // "tarvik" reads its azimuths only near the front
    };
    const Case cases[] = { { "tarvik", 4, -12.0 }, { "tarvik10", 3, -40.0 }, { "skolvane", 4, 25.0 } };
    for (const auto& [device, inputs, azimuth] : cases) {
        {
            SCOPED_TRACE(testing::Message() << device << " at " << azimuth);
            ProcessorPtr p = make<MobileAnalysisProcessor>(mobileConfig(device, inputs));
            ASSERT_TRUE(p);
            float az[4], el[4], dist[4];
            SpacEncoder* encoder = nullptr;
            // The device's encoder supplies the microphone positions and is freed at the end of
            // the case.
            initAnalysisDataMobile(&encoder, device);
            getMicPositions(encoder, az, el, dist, inputs);
            std::vector<vexotest::MicPoint> points;
            // Converts each spherical position to Cartesian: x = d cos az cos el, y = d sin az cos
            // el, z = d sin el.
            for (int i = 0; i < inputs; ++i)
                points.push_back({ dist[i] * std::cos(az[i]) * std::cos(el[i]),
                    dist[i] * std::sin(az[i]) * std::cos(el[i]), dist[i] * std::sin(el[i]) });
            PlaneWave wave;
            wave.azimuth = azimuth;
            wave.directivity = false;
            const auto signals = vexotest::planeWaveAt(points, wave, 4 * kMobileHop);

            const metadatacontrol::StaticMetadata* s = metadataOf(p.get())->GetStaticMetadata();
            // The static metadata has a first band limit of 35.15625, an ambient gain of 1 in band
            // 7, and channel positions equal to the encoder's.
            EXPECT_FLOAT_EQ(s->bandUpperLimit[0], 35.15625f);
            EXPECT_EQ(s->ambientGain[7], 1.0f);
            EXPECT_EQ(s->channelAzimuth[1], az[1]);
            EXPECT_EQ(s->channelDistance[0], dist[0]);

            p->GetOutputChannelControl()->SetGain(2.0);
            for (size_t f = 0; f < 4; ++f) {
                const std::vector<float> out = runFrame(p.get(), signals, f);
                // Every 97th sample of the first two inputs must appear exactly doubled on the two
                // interleaved outputs.
                for (size_t k = 0; k < size_t(kMobileHop); k += 97) {
                    EXPECT_EQ(out[2 * k], 2.0f * signals[0][f * kMobileHop + k]);
                    EXPECT_EQ(out[2 * k + 1], 2.0f * signals[1][f * kMobileHop + k]);
                }
                if (f == 0)
                    continue;
                const metadatacontrol::DynamicMetadata* d = metadataOf(p.get())->GetDynamicMetadata();
                int estimates = 0;
                // Only bands 9 to 29 with a positive ratio count, and more than 15 of those 21
                // bands must give an estimate in each frame.
                for (size_t b = 9; b <= 29; ++b)
                    if (d->ratio[0][b] > 0.0f) {
                        ++estimates;
                        EXPECT_LE(azimuthError(d->azimuth[0][b] * kRadToDeg, azimuth), 15.0) << b;
                    }
                EXPECT_GT(estimates, 15);
            }
            // Unlike the eight-output SPAC pass-through, mute here zeroes every output sample.
            p->GetOutputChannelControl()->SetMute(true);
            for (float v : runFrame(p.get(), signals, 0))
                ASSERT_EQ(v, 0.0f);
            freeAnalysisDataMobile(encoder);
        }
    }
}

} // namespace
