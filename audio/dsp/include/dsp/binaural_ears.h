// Headphone rendering of every input's direct and ambient parts straight into the ear pair. It
// gives what panSources, synthesizeAmbient, istft, decorrelateAndAdd and convertToBinaural give in
// a row (equal up to rounding) with far fewer transforms, by linearity:
// - all loudspeakers of a source take its one band-weighted spectrum, each with its table gain:
//   the source runs through one inverse STFT and then through the gain-weighted sum of its
//   loudspeakers' HRTFs;
// - each ambient channel mixes the inputs' ambient parts with one weight per input: the inputs
//   are synthesised once and mixed as signals;
// - each decorrelator feeds one loudspeaker that never changes: its filter and that
//   loudspeaker's HRTFs are merged into one partitioned filter per ear.
#pragma once

#include <dsp/fft.h>

#include <cstdint>

struct AmbSynthData;
struct ConvToBinData;
struct DecorrData;
struct PanData;

// The sources of one frame, one entry per input.
struct EarSources {
    const DSPSplitComplex* spectra; // STFT spectra, N/2 + 1 bins
    int count;
    const float* azimuths; // rotated, radians
    const float* elevations;
    const float* x; // rotated unit vectors
    const float* y;
    const float* z;
    const float* directGains;
    const float* ambientGains;
    const float* bandGains; // per pan band, shared by all inputs
};

// One spectrum times a left and a right filter, added into the ears.
struct EarTerm {
    const float* re;
    const float* im;
    const float* leftRe;
    const float* leftIm;
    const float* rightRe;
    const float* rightIm;
};

struct EarAmbient; // the ambient part's state, private to the kernel

struct BinauralEarsData {
    int numInputs;
    int numAmbient;
    int fftSize; // N
    int hop; // N/2
    int spectrumBins; // N/2 + 1 rounded up to whole vectors: the terms' spectra are 0 past N/2 + 1
    FFTData* fft;
    float* window; // N synthesis window values, 1/(2N) included
    float* frame; // N work samples
    float* padded; // N samples; only the first hop is ever written
    DSPSplitComplex work;

    // Tables, not owned; set by prepareBinauralEars.
    PanData* pan;
    const ConvToBinData* hrtf;
    const AmbSynthData* ambient;

    // Direct parts, per input.
    float** directOverlap; // windowed second half of the last frame, hop samples
    uint8_t* directLive; // the overlap holds sound
    // Two slots per input: the gain-weighted HRTF sum of a direction's loudspeakers, its key
    // (direction and loudspeaker set, -1 none), and which slot the last frame used.
    DSPSplitComplex* combinedLeft;
    DSPSplitComplex* combinedRight;
    int64_t* slotKeys;
    uint8_t* lastSlot;
    DSPSplitComplex* directSpectra; // two per input: this frame's transformed parts
    // Scratch of one sum: the loudspeakers' filter arrays (left re, left im, right re, right im,
    // numSpeakers each) and gains; allocated by prepareBinauralEars.
    const float** combineSources;
    const float** combineWeights;
    float* combineGains;

    EarAmbient* ambientPart;

    // Ears.
    DSPSplitComplex left;
    DSPSplitComplex right;
    float* leftOverlap;
    float* rightOverlap;
    EarTerm* terms;
    int maxTerms;
};

// Creates the record for numInputs inputs and numAmbient decorrelators of filters on an FFT of
// decorrelatorFftSize points, on an N-point STFT (N = 2·hop, a power of two). Null through out on
// bad sizes or exhaustion.
void initBinauralEarsData(
    BinauralEarsData** out, int numInputs, int numAmbient, int fftSize, int hop, int decorrelatorFftSize);
// Keeps the tables and merges each decorrelator with its target loudspeaker's HRTFs. Load the
// gain, HRTF and decorrelator tables and the ambient directions first; the targets must not change
// afterwards. Returns 0, or 1 when the records' sizes do not match. Not on the audio thread.
int prepareBinauralEars(BinauralEarsData* data, PanData* pan, const ConvToBinData* hrtf,
    const AmbSynthData* ambient, DecorrData* decorrelators);
// Renders one frame of the sources (at most numInputs) into hop samples per ear (overwritten).
// Audio thread; allocates nothing.
void renderBinauralEars(BinauralEarsData* data, const EarSources& sources, float* left, float* right);
void freeBinauralEarsData(BinauralEarsData* data);
