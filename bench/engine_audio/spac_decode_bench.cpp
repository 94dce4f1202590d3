// The "spac" decoder (AAC transport channels plus SPAC metadata, rendered binaurally) against our
// AAC decoder alone on the same access units, one thread, in the same run: eight channels with
// two metadata blocks of 512 per packet (the full parametric chain) and four channels with one of
// 1024 (the low-complexity chain). Prints × real time of both and their ratio; for eight channels
// the chain's stages, timed one by one on states of their own.
#include "VexoAudioSpacDecoder.h"

#include "spac_chain.h"
#include "spatial_clip.h"

#include <aac/aac_decoder.h>

#include <spac/ambient_channels.h>
#include <spac/direction_analysis.h>
#include <spac/gain_smoothing.h>
#include <spac/spac_data.h>
#include <spac/spatial_synthesis.h>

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

using Clock = std::chrono::steady_clock;

// Times the binaural "spac" decoder against plain AAC decoding of the same clip on one thread.
// compare builds a clip of kSeconds and runs kPasses rounds. Each round runs aacPass and then
// spacPass, and compare keeps each side's fastest time. spacPass builds a fresh decoder every
// pass, hands each packet the same metadata sample once per block and turns the listener.
// timeStages then drives the eight-channel chain's stage functions directly on noise, timing each
// stage with a lap clock.
constexpr double kSeconds = 8.0;
constexpr int kPasses = 5;

double seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// One pass of our AAC decoder over every unit.
double aacPass(const audiotest::SpatialClip& clip)
{
    aac_decoder_handle* handle = nullptr;
    aac_decoder_config config { 0, 0 };
    aac_decoder_frame_info info {};
    if (aac_decoder_create(&handle, &config) != 0
        || aac_decoder_init(handle, clip.asc.data(), int32_t(clip.asc.size()), AAC_DECODER_MODE_CONFIG, &info)
            != 0)
        std::exit(1);
    // Only the decode loop is timed; creating and initialising the decoder from the clip's audio
    // specific config fall outside it.
    const auto start = Clock::now();
    for (const auto& unit : clip.units)
        aac_decoder_decode_stream(handle, unit.data(), int32_t(unit.size()), &info);
    const double s = seconds(start);
    aac_decoder_close(handle);
    return s;
}

// One pass of the "spac" decoder, the listener's yaw changed every packet.
double spacPass(const audiotest::SpatialClip& clip, int blockLength)
{
    // Both the decoder and the AAC codec it is given are created by name; a missing one or a
    // failed init exits with 1.
    auto* decoder = vexoaudiodecoder::VexoAudioDecoder::create("spac");
    auto* codec = kelaudiodecoder::KelAudioDecoder::create("aac");
    const std::vector<uint8_t> payload = audiotest::spatialConfig(clip, blockLength);
    vexoaudiodecoder::VexoAudioDecoderConfig config;
    config.outputChannelCount = 2;
    config.outputSampleFormat = vexoaudiocodec::SampleFormatInt16;
    config.outputKind = "binaural";
    config.codec = { clip.asc.data(), int32_t(clip.asc.size()) };
    config.spatialConfigs[0] = { payload.data(), int32_t(payload.size()) };
    vexoaudiodecoder::AudioFrameInfo info;
    if (!decoder || !codec || decoder->init(config, info, codec) != 0)
        std::exit(1);
    const std::vector<uint8_t> sample = vexotest::spacSamplePayload({ 1.0f, 0.2f, 0.6f });
    vexoaudiocodec::AudioDataContainer unit;
    // One metadata entry per block of the 1024-sample packet: blocks of 1024 give one entry,
    // blocks of 512 give two, all pointing at the same sample payload.
    unit.entryCount = int16_t(1024 / blockLength);
    for (int j = 0; j < unit.entryCount; ++j)
        unit.entries[j] = { sample.data(), uint32_t(sample.size()) };
    const auto start = Clock::now();
    for (size_t u = 0; u < clip.units.size(); ++u) {
        // Yaw steps one degree per packet and wraps after 360, so every packet asks for a new
        // rotation.
        decoder->setOrientation(double(u % 360), 0, 0);
        unit.data = clip.units[u].data();
        unit.size = uint32_t(clip.units[u].size());
        // Exit code 2 marks a decode failure, apart from the set-up failures that exit with 1.
        if (decoder->decode(unit, info) != 0)
            std::exit(2);
    }
    const double s = seconds(start);
    decoder->destroy();
    codec->destroy();
    return s;
}

// The eight-channel chain's stages per 512-sample frame, on a chain of its own fed with noise.
void timeStages()
{
    vrprocessor::SpacChain chain;
    // The chain is built separately from any decoder, so its state is never shared with spacPass.
    if (!vrprocessor::buildSpacChain(chain, 8, 1))
        std::exit(1);
    std::vector<std::vector<float>> in(8, std::vector<float>(512));
    uint32_t seed = 1;
    for (auto& channel : in)
        for (float& v : channel) {
            // Linear congruential step with a fixed seed, so every run gets the same noise; the
            // signed 32-bit value divided by 2^32 lies in [-0.5, 0.5).
            seed = seed * 1664525u + 1013904223u;
            v = float(int32_t(seed)) / 4294967296.0f;
        }
    // Every frame transforms the same 512 samples per channel, since the input pointers never
    // move.
    for (int i = 0; i < 8; ++i)
        chain.stft->input[i] = in[size_t(i)].data();
    // All 32 bands get the values that spacPass's metadata sample carries.
    for (int b = 0; b < 32; ++b) {
        chain.metadata->azimuth[b] = 1.0f;
        chain.metadata->elevation[b] = 0.2f;
        chain.metadata->ratio[b] = 0.6f;
    }
    enum { Stft, Analysis, Rotation, Parameters, Synthesis, Inverse, Decorrelation, Hrtf, StageCount };
    const char* names[StageCount] = { "STFT", "band energies and shifts at the directions", "rotation",
        "gain smoothing, ambient selection", "synthesis", "inverse STFT", "decorrelation",
        "HRTF conversion" };
    double best[StageCount];
    // Starts high so the first pass's averages always replace it.
    std::fill(best, best + StageCount, 1e30);
    const int frames = 200;
    CommonSpacData* c = chain.common;
    for (int pass = 0; pass < 3; ++pass) {
        double sum[StageCount] = {};
        for (int f = 0; f < frames; ++f) {
            auto t = Clock::now();
            // Charges the time since the previous lap to the given stage and restarts from now, so
            // Parameters covers both setGainSmoothing and selectAmbientCh.
            const auto lap = [&](int stage) {
                const auto now = Clock::now();
                sum[stage] += std::chrono::duration<double, std::micro>(now - t).count();
                t = now;
            };
            // Stage order matters: each stage reads the common buffers the one before wrote, from
            // inputSpectra through the speaker and ambient spectra and signals to leftOut and
            // rightOut.
            stft(chain.stft, c->inputSpectra, 8, 0, nullptr);
            lap(Stft);
            directionAnalysisDecoder(chain.analysis, chain.metadata, chain.fixed, c->inputSpectra);
            lap(Analysis);
            rotateDirections(chain.metadata, 32, &c->yaw, double(f % 360), 0, 0);
            lap(Rotation);
            setGainSmoothing(chain.smoothing, chain.metadata, c->newGainWeight, c->oldGainWeight, c->yaw);
            selectAmbientCh(chain.ambient, chain.decorrelation->targetMap,
                chain.decorrelation->previousTargetMap, chain.decorrelation->changeFlags, c->yaw);
            lap(Parameters);
            spatialSynth(chain.synthesis, chain.metadata, chain.fixed, c->inputSpectra, c->newGainWeight,
                c->oldGainWeight, c->speakerSpectra, c->ambientSpectra, chain.decorrelation->targetMap);
            lap(Synthesis);
            istft(chain.istft, c->speakerSpectra, c->speakerSignals, chain.speakers, c->ambientSpectra,
                c->ambientSignals, chain.decorrelated);
            lap(Inverse);
            decorrelateAndAdd(chain.decorrelation, c->speakerSignals, c->ambientSignals);
            lap(Decorrelation);
            convertToBinaural(chain.hrtf, c->speakerSignals, c->leftOut, c->rightOut);
            lap(Hrtf);
        }
        for (int k = 0; k < StageCount; ++k)
            best[k] = std::min(best[k], sum[k] / frames);
    }
    double total = 0;
    for (int k = 0; k < StageCount; ++k) {
        std::printf("    %-44s %7.1f us\n", names[k], best[k]);
        total += best[k];
    }
    // 10667 us is one 512-sample frame at 48 kHz: 512 / 48000 s = 10.667 ms.
    std::printf("    %-44s %7.1f us (of the 10667 us frame)\n", "sum of stages", total);
    vrprocessor::freeSpacChain(chain);
}

void compare(int channels, int blockLength)
{
    const audiotest::SpatialClip& clip = audiotest::spatialClip(channels, kSeconds);
    if (!clip.ok) {
        // A clip that is not ok is reported as possibly needing ffmpeg, and the run stops.
        std::fprintf(stderr, "no %d-channel clip (ffmpeg?)\n", channels);
        std::exit(1);
    }
    // Each unit holds 1024 samples at 48 kHz; for example, 375 units make 8.0 s.
    const double audio = double(clip.units.size()) * 1024.0 / 48000.0;
    double aac = 1e30, spac = 1e30;
    for (int pass = 0; pass < kPasses; ++pass) {
        // The two decoders alternate within a round, so both see similar machine conditions.
        aac = std::min(aac, aacPass(clip));
        spac = std::min(spac, spacPass(clip, blockLength));
    }
    std::printf("%d channels, metadata blocks of %d, %zu packets (%.1f s):\n", channels, blockLength,
        clip.units.size(), audio);
    // For example, 8 s of audio decoded in 0.1 s prints 80.0 x real time and 1.250 % of a core.
    std::printf("  \"spac\" %8.1f x real time (%.3f %% of a core)\n", audio / spac, 100.0 * spac / audio);
    std::printf("  AAC    %8.1f x real time\n", audio / aac);
    // The rendering share counts the spac time beyond the AAC time: spac 0.10 s and aac 0.04 s
    // give 60 %.
    std::printf("  ratio (spac time / AAC time) %.2f; rendering takes %.0f %% of the spac decoder's time\n",
        spac / aac, 100.0 * (spac - aac) / spac);
}

} // namespace

int main()
{
    // Four channels with blocks of 1024 run the low-complexity chain; eight channels with blocks
    // of 512 run the full chain.
    compare(4, 1024);
    compare(8, 512);
    std::printf("  eight-channel chain per 512-sample frame:\n");
    timeStages();
    return 0;
}
