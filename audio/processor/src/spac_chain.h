// The parametric chain of the eight-microphone array that the parametric processors share: the
// kernel states from the STFT to the HRTF conversion, built with their tables in one step, and
// the synthesis half of a frame (gain smoothing to the ear pair).
#pragma once

struct AmbChData;
struct AnalysisData;
struct CommonSpacData;
struct ConvToBinData;
struct DecorrData;
struct FixedSpacData;
struct GainSmoothData;
struct ISTFTData;
struct STFTData;
struct SpatialMetaData;
struct SynthesisData;

namespace vrprocessor {

struct SpacChain {
    CommonSpacData* common = nullptr;
    FixedSpacData* fixed = nullptr; // holds the microphone selector
    STFTData* stft = nullptr;
    SpatialMetaData* metadata = nullptr; // 32 bands
    AnalysisData* analysis = nullptr;
    GainSmoothData* smoothing = nullptr;
    SynthesisData* synthesis = nullptr;
    AmbChData* ambient = nullptr;
    ISTFTData* istft = nullptr;
    DecorrData* decorrelation = nullptr;
    ConvToBinData* hrtf = nullptr;
    int speakers = 0; // virtual loudspeakers
    int decorrelated = 0; // ambient channels
};

// Builds every state for `inputs` microphones (6 to 8) of the device type, loads the HRTF, gain
// and decorrelator tables, selects the ambient channels and builds the microphone selector.
// False, with nothing left allocated, when any of it cannot be had.
bool buildSpacChain(SpacChain& chain, int inputs, int deviceType);
// Frees what was built; harmless on an empty chain.
void freeSpacChain(SpacChain& chain);
// True when input pointer i of the STFT is set for every microphone slot.
bool spacInputsReady(const SpacChain& chain);
// Input channel i to the microphone slot of the revision's order.
void setSpacInputs(SpacChain& chain, const void** channels, int count);

// The same on the states themselves, for every chain of the array: ready when the STFT holds a
// pointer in every slot (false without an STFT); channel i goes to slot micOrder[i] of the fixed
// data, or to slot i without the order.
bool micInputsReady(const STFTData* stft);
void setMicInputs(
    STFTData* stft, const FixedSpacData* fixed, const void** channels, int count, bool micOrder);
// From the rotated directions of the metadata to the left and right frames of the common state:
// gain smoothing, ambient selection, synthesis, inverse STFT, decorrelation, HRTF conversion.
void synthesiseSpacFrame(SpacChain& chain);

} // namespace vrprocessor
