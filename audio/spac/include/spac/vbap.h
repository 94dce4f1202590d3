// Vector base amplitude panning over loudspeaker triplets: the triplets are chosen once and the
// gains of a grid of directions (2° azimuth steps, 5° elevation steps) precomputed, so a look-up
// is one table read. Angles in degrees: azimuth counter-clockwise from the front towards the
// left, elevation upwards.
#pragma once

struct VBAPData {
    float** tripletGains; // per grid entry (azimuth-major): 3 gains (2 used for a pair layout)
    int** tripletSpeakers; // per grid entry: the 3 loudspeaker indices of those gains
    int twoDimensional; // 1 for a two-loudspeaker layout
    int numSpeakers; // real loudspeakers (or microphones)
    int topMode, bottomMode; // 0 no virtual loudspeaker, 1 shared out by the weights, 2 dropped
    int topIndex, bottomIndex; // index of the zenith/nadir virtual loudspeaker, else 0
    float* topWeights; // per real loudspeaker (3D only)
    float* bottomWeights;
    float maxElevation, minElevation; // range of the look-up
    int numAzimuths, numElevations; // 180 × 37 (3D) or 180 × 1 (pair)
};

// Largest layout the public set-up and check accept.
constexpr int kVbapMaxSpeakers = 26;

// 0 when the layout suits VBAP, else the first failing rule: 1 fewer than 2 loudspeakers, 2 more
// than 26, 3 too few horizontal loudspeakers / a horizontal gap over 160° / a pair wider than 80°
// a side, 4 a loudspeaker between 0° and 20° up, 5 between 0° and -20° down, 6 a pair that is not
// horizontal left-then-right, 7 two loudspeakers closer than about 10°.
int VBAPcheckSetup(const float* azimuths, const float* elevations, int count);

// Loudspeaker panning; virtualSpeakers allows the zenith and nadir virtual loudspeakers. Stores
// the new record through handle, or null for a count outside 2..26, a refused pair or a layout
// without any usable triplet.
void VBAPinit(
    VBAPData** handle, const float* azimuths, const float* elevations, int count, int virtualSpeakers);
// Microphone-selection set-up: no virtual loudspeakers, full elevation range, triplets may cross
// the horizontal plane. Same failure rules.
void VBAPinitMicSelectMode(VBAPData** handle, const float* azimuths, const float* elevations, int count);
// The common set-up without the 2..26 limit of the public entry points (tools that pan onto
// larger arrays call it directly); micSelectMode as above. Null on failure.
void VBAPinitInternal(VBAPData** handle, const float* azimuths, const float* elevations, int count,
    int virtualSpeakers, int micSelectMode);
// Clears numSpeakers gains and adds those of the nearest grid entry. Any azimuth is wrapped; a
// NaN angle reads as 0.
void VBAPgetAll(const VBAPData* data, float* gains, float azimuth, float elevation);
// Null is accepted.
void VBAPfree(VBAPData* data);
