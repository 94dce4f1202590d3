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

// Builds every state for `inputs` microphones of the device type onto the layout's loudspeakers,
// loads the decorrelators, pairs microphones with loudspeakers for the ambience and sets up VBAP
// and the microphone selector. False, with nothing left allocated, when any of it cannot be had
// (a layout VBAP cannot serve included).
bool buildLsSpacChain(LsSpacChain& chain, int inputs, int deviceType, const LoudspeakerConfig& layout);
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

} // namespace vrprocessor
