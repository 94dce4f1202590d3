// The parametric chain the loudspeaker processors of the eight-microphone array share: the kernel
// states from the STFT to the decorrelation, built onto a loudspeaker layout in one step, and the
// synthesis half of a frame (unrotated directions to the loudspeaker signals).
#pragma once

struct AnalysisData;
struct CommonSpacData;
struct DecorrData;
struct FixedSpacData;
struct GainSmoothData;
struct ISTFTData;
struct STFTData;
struct SpatialMetaData;
struct SynthesisData;

namespace vrprocessor {

class LoudspeakerConfig;
struct ProcessorConfig;

struct LsSpacChain {
    CommonSpacData* common = nullptr;
    FixedSpacData* fixed = nullptr; // holds the microphone selector
    STFTData* stft = nullptr;
    SpatialMetaData* metadata = nullptr; // 32 bands
    AnalysisData* analysis = nullptr;
    GainSmoothData* smoothing = nullptr;
    SynthesisData* synthesis = nullptr; // holds the VBAP set-up
    ISTFTData* istft = nullptr;
    DecorrData* decorrelation = nullptr;
    int speakers = 0; // V: the layout's loudspeakers
    int decorrelated = 0; // D: min(microphones, V), at most 12
};

// 0 for the configurations the loudspeaker renderers take (48 kHz, 512-sample frames, 8 inputs, a
// layout of the output count or, without one, an output count with a default layout, format 1,
// reserved 0), else 1. The device name is not examined.
int validateLsSpacConfig(const ProcessorConfig& config);
// Builds every state for the configuration's microphones and device type onto its layout (without
// one, the default layout of the output count), loads the decorrelators, pairs microphones with
// loudspeakers for the ambience and sets up VBAP and the microphone selector. False, with nothing
// left allocated, when any of it cannot be had (a layout VBAP cannot serve included).
bool buildLsSpacChain(LsSpacChain& chain, const ProcessorConfig& config);
// Frees what was built, VBAP and the selector before the records that hold them; harmless on an
// empty chain.
void freeLsSpacChain(LsSpacChain& chain);
// True when every STFT input slot holds a pointer.
bool lsSpacInputsReady(const LsSpacChain& chain);
// Input channel i to STFT slot micOrder[i] (the revision's order) or, without it, to slot i.
void setLsSpacInputs(LsSpacChain& chain, const void** channels, int count, bool micOrder);
// From the directions of the metadata (used unrotated) to the loudspeaker signals of the common
// state: gain smoothing, synthesis, inverse STFT, decorrelation.
void synthesiseLsSpacFrame(LsSpacChain& chain);
// out[k·outputs + c] = gain × signals[c][k] for k below frames and c below outputs.
void writeLoudspeakerFrame(float* out, float* const* signals, int outputs, int frames, float gain);

} // namespace vrprocessor
