// The ambient (decorrelated) channels of the parametric chain: which microphone feeds each, which
// virtual loudspeaker plays it while the listener turns (headphones), which real loudspeaker it
// feeds (loudspeaker layouts); the greedy microphone-to-direction matching behind both; and the
// creation of the fixed data's microphone selector.
#pragma once

#include <cstdint>

struct DecorrData;
struct FixedSpacData;
struct SynthesisData;

struct AmbChData {
    float* ringAzimuths1; // ringSize, radians: virtual loudspeakers 3 to 11
    float* ringAzimuths2; // ringSize, radians: virtual loudspeakers 24 to 32
    float* groupAzimuths1; // numPerGroup, radians: first group of ambient channels
    float* groupAzimuths2; // numPerGroup, radians: second group
    float* switchYaw1; // numPerGroup: yaw at each channel's last change, 100 at creation
    float* switchYaw2;
    int32_t* ringChoice1; // numPerGroup: chosen ring position, 0 at creation
    int32_t* ringChoice2;
    int32_t numPerGroup; // half the ambient channels
    int32_t ringSize;
    int32_t deviceType; // stored only
};

// numPerGroup >= 1, ringSize 1 to 12 (the rings start at virtual loudspeakers 3 and 24 of 36).
// Null through out otherwise or on exhaustion.
void initAmbChData(AmbChData** out, int numPerGroup, int ringSize, int deviceType);
// Null is accepted.
void freeAmbChData(AmbChData* data);
// Ring azimuths from the 36 virtual loudspeakers' azimuths (radians) and the group azimuths.
void computeFixedAmbChData(AmbChData* data, const float* speakerAzimuths);
// Per ambient channel (2 × numPerGroup entries): moves the channel to the ring position nearest
// its group direction turned by -yaw (radians) once the head has turned more than 10° since its
// last move; writes the target maps and change flags of the decorrelation state. Audio thread.
void selectAmbientCh(
    AmbChData* data, int32_t* targetMap, int32_t* previousTargetMap, uint8_t* changed, float yaw);
// Headphones: matches the microphones to the ambient channel directions (first group 35.26°
// below, second above the horizon) into the synthesis state's ambientMic.
void selectMicsForAmbientInBinaural(AmbChData* data, const FixedSpacData* fixed, SynthesisData* synth);
// Loudspeakers: matches microphones to loudspeakers for the ambient channels into the synthesis
// state's ambientMic and the decorrelation state's target map.
void matchMicLsForAmbient(const FixedSpacData* fixed, DecorrData* decorr, SynthesisData* synth);

// 0 when the fixed data's selector exists afterwards, -1 when it does not or fixed is null.
int initMicSelectorForSpac(FixedSpacData* fixed);
// Frees and nulls the selector; nothing for a null record or selector.
void unInitMicSelectorForSpac(FixedSpacData* fixed);

// order: the permutation of 0..n-1 listing the keys ascending, equal keys in index order.
void getIntSorter(const int32_t* keys, int32_t* order, int n);
// Greedy one-to-one pairing of microphones with targets (degrees), most similar first; wraps both
// azimuth arrays in place into (-180, 180]. Writes min(numPairs, numMics, numTargets) pairs as
// indices into the given arrays and returns that count.
int matchMicLs(float* micAzimuths, const float* micElevations, int numMics, float* targetAzimuths,
    const float* targetElevations, int numTargets, int32_t* micOut, int32_t* targetOut, int numPairs);
