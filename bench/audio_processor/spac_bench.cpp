// SpacProcessor::Process per 512-sample frame of a plane wave on the eight-microphone array
// (tests/support's fixture), the yaw changed every frame, beside BinauralProcessor rendering eight
// channels at their default layout ("eight_dot_0_vexo") on the same frames in the same run. Then
// the chain's stages timed one by one on their own kernel states, and Init.
#include "binaural_render.h"
#include "frame_timing.h"

#include "support/plane_wave.h"

#include <processor/processor_tables.h>
#include <processor/spac_processor.h>

#include <spac/ambient_channels.h>
#include <spac/direction_analysis.h>
#include <spac/gain_smoothing.h>
#include <spac/spac_data.h>
#include <spac/spatial_synthesis.h>

#include <dsp/agc.h>
#include <dsp/conv_to_bin.h>
#include <dsp/decorrelation.h>
#include <dsp/spatial_metadata.h>
#include <dsp/stft.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using namespace vexotest;
using vexobench::Clock;
using vexobench::microseconds;

// Each pass over the fixture processes kFrames frames of kFrame samples, so every slot of the
// fixture holds kFrames * kFrame samples.
constexpr int kFrames = 256; // a power of two for the fixture
// The real-time budget of one 512-sample frame at 48 kHz is 512 / 48000 s, about 10666.7 us. It is
// the denominator of the printed percentages, and main divides it by 1000 to print 10.67 ms.
constexpr double kFrameUs = 512.0 / 48000.0 * 1e6;

// Builds the input once for every benchmark in the run: a plane wave from azimuth 60 and elevation
// 15 on the Trelk1 array, passed through inputOrder for that array.
std::vector<std::vector<float>> fixture()
{
    PlaneWave wave;
    wave.azimuth = 60;
    wave.elevation = 15;
    // The size_t cast keeps the product of frame count and frame length out of int arithmetic.
    return inputOrder(MicArray::Trelk1, planeWaveSlots(MicArray::Trelk1, wave, size_t(kFrames) * kFrame));
}

// The processor's chain on kernel states of its own, so each stage can be timed.
struct Stages {
    // Each init call fills its state through an out pointer. The check after the last init exits
    // the program if any pointer is still null, so the steps after it can assume every state
    // exists.
    Stages()
    {
        initSTFT(&stft, 1024, 512, 8);
        initISTFT(&istft, 1024, 512, 36, 8);
        initCommonSpacData(&common, 8, 36, 1024, 512, 8, 32);
        initSpatialSynthData(&synth, 36, 8, 8, 32, 15, 513, true, true, 1);
        initFixedSpatialData(&fixed, 32, 8, 36, 20, 1024, 1);
        initAnalysisData(&analysis, 8, 32, 513, 13, 28, 1, 4);
        initGainSmoothData(&smoothing, 32);
        initAmbChData(&ambient, 4, 9, 1);
        initSpatialMetaData(&metadata, 32);
        initDecorrData(&decorr, 512, 4096, 8, 1);
        initConvToBinData(&hrtf, 36, 1024, 512);
        // initAgc reads fixed->bandLimits, so it runs only when fixed was created. Otherwise agc
        // stays null and the check below exits.
        if (fixed)
            initAgc(&agc, 1024, 512, 48000, 8, 2, 32, fixed->bandLimits, 0);
        if (!agc || !stft || !istft || !common || !synth || !fixed || !analysis || !smoothing || !ambient
            || !metadata || !decorr || !hrtf)
            std::exit(1);
        std::vector<float> azimuths(36), elevations(36);
        // A nonzero return from any reader exits. The HRTF reader also fills the 36 azimuths and
        // elevations, and computeFixedAmbChData needs those azimuths, so it has to run after the
        // reads.
        if (ReadHrtfFilters(
                hrtf->leftFilters, hrtf->rightFilters, kHrtfBins, 36, azimuths.data(), elevations.data())
            || ReadDecorrFilters(decorr->filters, kDecorrelatorBins, 8)
            || ReadGainTables(synth->gainTable, 36, kGainTableDirections))
            std::exit(1);
        computeFixedAmbChData(ambient, azimuths.data());
        selectMicsForAmbientInBinaural(ambient, fixed, synth);
        if (initMicSelectorForSpac(fixed) != 0)
            std::exit(1);
    }
    // The microphone selector is released before the fixed spatial data that
    // initMicSelectorForSpac was given.
    ~Stages()
    {
        freeSTFT(stft);
        freeISTFT(istft);
        unInitMicSelectorForSpac(fixed);
        freeSpatialMetaData(metadata);
        freeConvToBinData(hrtf);
        freeSpatialSynthData(synth);
        freeFixedSpatialData(fixed);
        freeAmbChData(ambient);
        freeDecorrData(decorr);
        freeAnalysisData(analysis);
        freeCommonSpacData(common);
        freeGainSmoothData(smoothing);
        freeAgc(agc);
    }

    STFTData* stft = nullptr;
    ISTFTData* istft = nullptr;
    CommonSpacData* common = nullptr;
    SynthesisData* synth = nullptr;
    FixedSpacData* fixed = nullptr;
    AnalysisData* analysis = nullptr;
    GainSmoothData* smoothing = nullptr;
    AmbChData* ambient = nullptr;
    SpatialMetaData* metadata = nullptr;
    DecorrData* decorr = nullptr;
    ConvToBinData* hrtf = nullptr;
    AgcData* agc = nullptr;
};

// Runs the whole chain three times over all frames and sums each stage's time per pass. For each
// stage it keeps the lowest per-frame mean of the three passes, so the printed sum adds minima
// that may come from different passes.
void timeStages(const std::vector<std::vector<float>>& in)
{
    Stages s;
    enum { Stft, Analysis, Parameters, Synthesis, Inverse, Decorrelation, Hrtf, StageCount };
    const char* names[StageCount] = { "STFT", "analysis", "rotation, gain control, smoothing, ambient",
        "synthesis", "inverse STFT", "decorrelation", "HRTF conversion" };
    double best[StageCount];
    std::fill(best, best + StageCount, 1e30);
    // The array maps fixture channels to STFT input slots. It is the identity for this array.
    const int order[8] = { 0, 1, 2, 3, 4, 5, 6, 7 }; // "trelk1": channel i is slot i
    for (int pass = 0; pass < 3; ++pass) {
        double sum[StageCount] = {};
        for (int f = 0; f < kFrames; ++f) {
            CommonSpacData* c = s.common;
            for (int i = 0; i < 8; ++i)
                s.stft->input[order[i]] = const_cast<float*>(in[size_t(i)].data()) + size_t(f) * kFrame;
            auto t = Clock::now();
            // Charges the time since the previous lap to the given stage and restarts the clock
            // from now, so the stages split one frame's time with no gaps.
            auto lap = [&](int stage) {
                const auto now = Clock::now();
                sum[stage] += std::chrono::duration<double, std::micro>(now - t).count();
                t = now;
            };
            stft(s.stft, c->inputSpectra, 8, 0, nullptr);
            lap(Stft);
            directionAnalysis(s.analysis, s.metadata, s.fixed, c->inputSpectra);
            lap(Analysis);
            // Yaw advances one degree per frame and wraps at 360, so the 256 frames sweep yaw from
            // 0 to 255.
            rotateDirections(s.metadata, 32, &c->yaw, double(f % 360), 0, 0);
            ProcessAgc(s.agc, s.analysis->micBandPower, s.synth->micEq, s.metadata->rotatedAzimuth,
                s.synth->agcGains, 1.0f, 0.7f);
            setGainSmoothing(s.smoothing, s.metadata, c->newGainWeight, c->oldGainWeight, c->yaw);
            selectAmbientCh(
                s.ambient, s.decorr->targetMap, s.decorr->previousTargetMap, s.decorr->changeFlags, c->yaw);
            lap(Parameters);
            // Synthesis writes speaker and ambient spectra into the common state. The inverse
            // STFT, decorrelation and HRTF conversion then consume them in that order.
            spatialSynth(s.synth, s.metadata, s.fixed, c->inputSpectra, c->newGainWeight, c->oldGainWeight,
                c->speakerSpectra, c->ambientSpectra, s.decorr->targetMap);
            lap(Synthesis);
            istft(s.istft, c->speakerSpectra, c->speakerSignals, 36, c->ambientSpectra, c->ambientSignals, 8);
            lap(Inverse);
            decorrelateAndAdd(s.decorr, c->speakerSignals, c->ambientSignals);
            lap(Decorrelation);
            convertToBinaural(s.hrtf, c->speakerSignals, c->leftOut, c->rightOut);
            lap(Hrtf);
        }
        // Divides by kFrames to get the mean per frame for this pass, then keeps the smallest mean
        // seen so far.
        for (int k = 0; k < StageCount; ++k)
            best[k] = std::min(best[k], sum[k] / kFrames);
    }
    double total = 0;
    for (int k = 0; k < StageCount; ++k) {
        std::printf("  %-40s %7.1f us\n", names[k], best[k]);
        total += best[k];
    }
    std::printf("  %-40s %7.1f us\n", "sum of stages", total);
}

} // namespace

// Three rounds alternate SpacProcessor and BinauralProcessor over the same frames. Each figure
// keeps its best of three, and the Init time keeps its best of the three creations.
int main()
{
    const auto in = fixture();
    double spac = 1e30, binaural = 1e30, init = 1e30;
    for (int round = 0; round < 3; ++round) { // interleaved so load drifts hit both
        const auto start = Clock::now();
        ProcessorPtr p(vrprocessor::SpacProcessor::Create());
        if (!p || p->Init(spacConfig("trelk1")) != 0)
            return 1;
        // The time is measured from before Create to after Init, so it includes construction.
        // Dividing microseconds by 1000 gives milliseconds.
        init = std::min(init, microseconds(start) / 1000.0);
        spac = std::min(spac, vexobench::processorPerFrame(p.get(), in, kFrames));
        ProcessorPtr b = makeBinaural(8);
        if (!b)
            return 1;
        binaural = std::min(binaural, vexobench::processorPerFrame(b.get(), in, kFrames));
    }
    // Percentages are taken against kFrameUs. For example, 1066.7 us per frame prints 10.0% of
    // 10.67 ms. A ratio above 1 means SpacProcessor took longer than BinauralProcessor.
    std::printf(
        "SpacProcessor %.1f us per frame (%.1f%% of %.2f ms), BinauralProcessor on 8 channels %.1f us "
        "(%.1f%%), ratio %.2f\n",
        spac, 100.0 * spac / kFrameUs, kFrameUs / 1000.0, binaural, 100.0 * binaural / kFrameUs,
        spac / binaural);
    std::printf("SpacProcessor Init %.1f ms (with the microphone selector's 65160 VBAP look-ups)\n", init);
    std::printf("Stages per frame:\n");
    // The stage timings run last, on their own Stages instance, so they share no kernel state with
    // the processors timed above.
    timeStages(in);
    return 0;
}
