// The per-block calls of the audio post-processor through the spatial-processor API (input and
// output arrays, gain, mute, yaw, pitch and roll through the public controls, Process) beside
// the same work on the processor directly (processor-layer controls, SetInputBuffer,
// SetOutputBuffer, Process) on the very processor the API runs, so that only the API layer
// differs: same blocks, same run, one thread. BinauralProcessor on five inputs prints the
// ratio; BypassProcessor on six channels, where processing is tiny, prints the API's overhead
// per block.
#include "binaural_render.h"

#include "api/spatial_processor.h"

#include <vexoaudioprocessor/spatial_processor.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace vexoaudioprocessor;

constexpr int kSignalBlocks = 64;

struct Signals {
    explicit Signals(int channels)
    {
        for (int c = 0; c < channels; ++c)
            samples.push_back(vexotest::pinkNoise(size_t(kSignalBlocks) * vexotest::kFrame, uint32_t(7 + c)));
    }
    // The post-processor's input table for block b.
    const void** table(int b)
    {
        pointers.resize(samples.size());
        for (size_t c = 0; c < samples.size(); ++c)
            pointers[c] = samples[c].data() + size_t(b % kSignalBlocks) * vexotest::kFrame;
        return pointers.data();
    }
    std::vector<std::vector<float>> samples;
    std::vector<const void*> pointers;
};

// Control values of block b, as a head and a fader move.
struct Settings {
    double gain, yaw, pitch, roll;
    bool mute;
};

Settings settings(int b)
{
    return { 0.5 + 0.001 * (b % 100), double(b % 360) - 180.0, double(b % 60) - 30.0, double(b % 20) - 10.0,
        false };
}

// Gain, mute and orientation through either side's controls (no listener on loudspeakers).
template <typename Output, typename Listener>
void apply(const Settings& s, Output* output, Listener* listener)
{
    output->SetGain(s.gain);
    output->SetMute(s.mute);
    if (listener) {
        listener->SetYaw(s.yaw);
        listener->SetPitch(s.pitch);
        listener->SetRoll(s.roll);
    }
}

// Nanoseconds per block over one pass.
double perBlock(int blocks, const std::function<void(int)>& runBlock)
{
    const auto start = Clock::now();
    for (int b = 0; b < blocks; ++b)
        runBlock(b);
    return std::chrono::duration<double, std::nano>(Clock::now() - start).count() / blocks;
}

double median(std::vector<double> x)
{
    std::sort(x.begin(), x.end());
    return x[x.size() / 2];
}

struct Api {
    Api(const SpatialProcessorConfig& config, const StreamConfig& streamConfig)
    {
        if (SpatialProcessorInit() != Ok || !(processor = CreateProcessor()) || processor->Init(config) != Ok
            || !(stream = processor->CreateStream()) || stream->Init(streamConfig) != Ok)
            std::exit(1);
        listener = processor->CreateListenerControl();
        output = processor->CreateOutputChannelControl();
        if (IAutomaticGainControl* agc = processor->CreateAutomaticGainControl())
            agc->SetMode(1);
    }
    ~Api() { processor->DestroyProcessor(); }
    void block(Signals& in, std::vector<float>& out, int b)
    {
        const void* outs[] = { out.data() };
        apply(settings(b), output, listener);
        stream->SetInputBuffer(in.table(b));
        processor->SetOutputBuffer(outs);
        if (processor->Process() != Ok)
            std::exit(2);
    }
    ISpatialProcessor* processor = nullptr;
    IStream* stream = nullptr;
    IListenerControl* listener = nullptr;
    IChannelControl* output = nullptr;
};

// The processor behind the API, driven through its own interface and controls.
struct Direct {
    explicit Direct(Api& api)
        : processor(static_cast<spatialprocessorint::SpatialProcessor*>(api.processor)->Processor())
    {
        if (!processor)
            std::exit(1);
        listener = processor->GetListenerControl();
        output = processor->GetOutputChannelControl();
    }
    void block(Signals& in, std::vector<float>& out, int b)
    {
        const void* outs[] = { out.data() };
        apply(settings(b), output, listener);
        processor->SetInputBuffer(in.table(b));
        processor->SetOutputBuffer(outs);
        if (processor->Process() != 0)
            std::exit(2);
    }
    vrprocessor::IProcessor* processor; // the API's
    vrprocessor::IListenerControl* listener = nullptr;
    vrprocessor::IOutputChannelControl* output = nullptr;
};

// Passes in pairs, the order alternating, so drifting load on the shared machine hits both
// sides alike: the median of the pairs' ratios (or differences), and each side's best pass.
void compare(const char* label, int blocks, int pairs, Api& api, Direct& direct, Signals& in, int outputs,
    bool printRatio)
{
    std::vector<float> outApi(size_t(outputs) * vexotest::kFrame), outDirect(outApi.size());
    auto runApi = [&](int b) { api.block(in, outApi, b); };
    auto runDirect = [&](int b) { direct.block(in, outDirect, b); };
    perBlock(blocks / 4, runApi); // warm-up
    perBlock(blocks / 4, runDirect);
    std::vector<double> ratios, differences;
    double bestApi = 1e30, bestDirect = 1e30;
    for (int pair = 0; pair < pairs; ++pair) {
        double viaApi, viaProcessor;
        if (pair % 2) {
            viaApi = perBlock(blocks, runApi);
            viaProcessor = perBlock(blocks, runDirect);
        } else {
            viaProcessor = perBlock(blocks, runDirect);
            viaApi = perBlock(blocks, runApi);
        }
        ratios.push_back(viaApi / viaProcessor);
        differences.push_back(viaApi - viaProcessor);
        bestApi = std::min(bestApi, viaApi);
        bestDirect = std::min(bestDirect, viaProcessor);
    }
    if (printRatio)
        std::printf(
            "%s: API %.2f us per block, processor directly %.2f us (best passes), median ratio %.4f\n", label,
            bestApi / 1000.0, bestDirect / 1000.0, median(ratios));
    else
        std::printf(
            "%s: API %.0f ns per block, processor directly %.0f ns (best passes), median overhead %.0f ns "
            "per block\n",
            label, bestApi, bestDirect, median(differences));
}

void binaural()
{
    SpatialProcessorConfig config;
    config.playbackMode = PlaybackHeadphonesTracked;
    config.inputChannelCount = 5;
    config.outputChannelCount = 2;
    config.frameSize = vexotest::kFrame;
    config.sampleRate = vexotest::kRate;
    StreamConfig stream;
    stream.channelCount = 5;
    stream.layout.SetLayout("five_dot_0_vexo");
    Api api(config, stream);
    Direct direct(api);
    Signals in(5);
    compare("BinauralProcessor, 5 inputs", 10, 401, api, direct, in, 2, true);
}

void bypass()
{
    SpatialProcessorConfig config;
    config.playbackMode = PlaybackLoudspeakers;
    config.inputChannelCount = 6;
    config.outputChannelCount = 6;
    config.outputLayout.SetChannelCount(6);
    config.outputLayout.SetLayout("bypass");
    config.frameSize = vexotest::kFrame;
    config.sampleRate = vexotest::kRate;
    StreamConfig stream;
    stream.channelCount = 6;
    stream.layout = config.outputLayout;
    Api api(config, stream);
    Direct processor(api);
    Signals in(6);
    compare("BypassProcessor, 6 channels", 1000, 401, api, processor, in, 6, false);
}

} // namespace

int main()
{
    binaural();
    bypass();
    return 0;
}
