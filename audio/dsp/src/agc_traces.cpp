// Trace groups of the gain control and of the limiter: one WAV per quantity, one value set per
// frame of 512 samples at 48000 Hz (94 per second).
#include <dsp/agc.h>

#include <dsp/trace_file.h>

#include <cstdint>
#include <vector>

namespace {

// Type tag passed with every add and open call in this file, so all gain-control and limiter trace
// groups share it.
constexpr char kAgcTraceType = 'g';
// 48000 / 512 = 93.75 frames per second, rounded up to 94; openTraces multiplies it by a trace's
// values per frame, e.g. 32 band powers give 94 * 32 = 3008.
constexpr uint32_t kFramesPerSecond = 94;

struct Trace {
    const char* suffix;
    float* data;
    uint64_t values;
};

// Opens the traces in array order and stops at the first nonzero result, returning it with the
// later traces left unopened; 0 means every trace opened, and also comes back when count is 0.
int openTraces(FIO_GROUP* group, const Trace* traces, int count)
{
    for (int i = 0; i < count; ++i) {
        const Trace& t = traces[i];
        if (int r = group->open(kAgcTraceType, t.suffix, t.data, t.values,
                uint32_t(kFramesPerSecond * t.values), group->value))
            return r;
    }
    return 0;
}

int openAgcTraces(FIO_GROUP* group)
{
    // The object at group->item is cast to AgcData, so this opener only works for groups that
    // AddAgcTraces built from an AgcData pointer.
    auto* agc = static_cast<AgcData*>(group->objects[size_t(group->item)]);
    const Trace traces[] = {
        { ".pwFrameWeighted.wav", &agc->frameWeightedPower, 1 },
        { ".fast.pwEst.wav", &agc->fastPowerEstimate, 1 },
        { ".fast.gain.wav", &agc->fastGain, 1 },
        { ".slow.pwEst.wav", &agc->slowPowerEstimate, 1 },
        { ".slow.gain.wav", &agc->slowGain, 1 },
        { ".bass.pwEstThreshold.wav", &agc->bassThreshold, 1 },
        { ".bass.pwEst.wav", &agc->bassPowerEstimate, 1 },
        { ".bass.gain.wav", &agc->bassGain, 1 },
        { ".sat.pwEst.wav", agc->groupPowerEstimates, kAgcGroups },
        { ".sat.gain.wav", agc->groupGains, kAgcGroups },
        { ".sat.pwEstThreshold.wav", agc->groupThresholds, kAgcGroups },
    };
    return openTraces(group, traces, int(sizeof(traces) / sizeof(traces[0])));
}

// One channel per input: item i traces the band powers of input i.
int openBandPowerTraces(FIO_GROUP* group)
{
    auto* agc = static_cast<AgcData*>(group->objects[size_t(group->item)]);
    // The objects vector repeats the same AgcData pointer once per input, so group->item both
    // picks the object and selects input item's row of bandPowers, which holds agc->bands values
    // per frame.
    const Trace trace = { ".pwBand.wav", agc->bandPowers[group->item], uint64_t(agc->bands) };
    return openTraces(group, &trace, 1);
}

int openLimiterTraces(FIO_GROUP* group)
{
    auto* limiter = static_cast<AgcLimiterData*>(group->objects[size_t(group->item)]);
    const Trace traces[] = {
        { ".maxAmp.wav", limiter->peaks, uint64_t(limiter->channels) },
        { ".out.gain.wav", &limiter->gain, 1 },
    };
    // The count matches the two entries above and has to be changed with them.
    return openTraces(group, traces, 2);
}

} // namespace

void AddAgcTraces(AgcData* agc, FIO_TRACE* trace)
{
    // The main group holds a single object, so its item is 0 and openAgcTraces reads that one
    // AgcData.
    trace->add(".agc", kAgcTraceType, openAgcTraces, { agc }, FIO_MODE_WRITE);
    // The band-power group is added only when there is at least one input, so no group is
    // registered with an empty object list.
    if (agc->inputChannels > 0)
        trace->add(".agc", kAgcTraceType, openBandPowerTraces,
            std::vector<void*>(size_t(agc->inputChannels), agc), FIO_MODE_WRITE);
    // The limiter owned by this gain control gets its own trace group as well.
    AddAgcLimiterTraces(agc->limiter, trace);
}

void AddAgcLimiterTraces(AgcLimiterData* limiter, FIO_TRACE* trace)
{
    trace->add(".limiter", kAgcTraceType, openLimiterTraces, { limiter }, FIO_MODE_WRITE);
}
