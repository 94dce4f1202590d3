// Records of one raw data block's syntax: individual channel streams, TNS and dynamic range
// side information, channel elements, and the frame error codes.
#pragma once

#include <cstdint>

namespace aac {

enum ElementId { ID_SCE = 0, ID_CPE, ID_CCE, ID_LFE, ID_DSE, ID_PCE, ID_FIL, ID_END };
enum WindowSequence { ONLY_LONG_SEQUENCE = 0, LONG_START_SEQUENCE, EIGHT_SHORT_SEQUENCE, LONG_STOP_SEQUENCE };
enum Codebook { ZERO_HCB = 0, ESC_HCB = 11, RESERVED_HCB = 12, NOISE_HCB = 13, INTENSITY_HCB2 = 14,
                INTENSITY_HCB = 15, NOISE_HCB_CORRELATED = 113 };

// Frame error codes (the error field of the frame info).
enum FrameError {
    kErrNone = 0,
    kErrGainControl = 1,
    kErrPulseInShort = 2,  // also: channel count differs from the configuration
    kErrCodebook12 = 3,
    kErrNegativeScalefactor = 4,
    kErrNoSync = 5,
    kErrCoupling = 6,
    kErrMainProfile = 7,
    kErrAdif = 8,
    // Element structure beyond the limits, and every violation of the input's bounds
    // (read past the end, bands, sections, pulses or escapes out of range).
    kErrBitstream = 666,
};

constexpr int kMaxGroups = 8;
constexpr int kMaxBands = 51;
constexpr int kMaxSections = 120;

struct TNSINFO {
    uint8_t nFilt[8];
    uint8_t coefRes[8];  // bits: 3 or 4
    uint8_t length[8][4];
    uint8_t order[8][4];
    uint8_t direction[8][4];
    uint8_t coefCompress[8][4];
    float coef[8][4][32];
};

struct DRCINFO {
    float cutFactor;
    float boostFactor;
    int enabled;
    int received;
    int numBands;
    int pceInstanceTag;
    int excludedChnsPresent;
    int drcBandTop[17];
    int progRefLevel;
    int dynRngSgn[17];
    int dynRngCtl[17];
    int excludeMask[64];
    int additionalExcludedChns[64];
};

struct INDIVIDUALCHANNELSTREAM {
    int maxSfb;
    int maxSfbCopy;
    int numSwb;
    int numWindowGroups;
    int numWindows;
    int windowSequence;
    int windowShape;
    int scaleFactorGrouping;
    int windowGroupLength[8];
    uint16_t sectSfbOffset[kMaxGroups][kMaxBands + 1];  // band starts within a group's lines
    const uint16_t* swbOffset;                          // band starts within one window
    uint8_t sectCb[kMaxGroups][kMaxSections];
    uint8_t sectStart[kMaxGroups][kMaxSections];
    uint8_t sectEnd[kMaxGroups][kMaxSections];
    int numSec[kMaxGroups];
    uint8_t sfbCb[kMaxGroups][kMaxBands];
    int globalGain;
    int msMaskPresent;
    uint8_t msUsed[kMaxGroups][kMaxBands];
    int intensityUsed;
    int noiseUsed;
    int pulseDataPresent;
    int tnsDataPresent;
    int gainControlDataPresent;
    int predictorDataPresent;
    int scaleFactors[kMaxGroups][kMaxBands];
    int numberPulse;
    int pulseStartSfb;
    int pulseOffset[4];
    int pulseAmp[4];
    TNSINFO tns;
    int ltpDataPresent;  // read for profile 3 only, never used
};

struct ChannelElement {
    int id;
    int firstSlot;
    int secondSlot;
    int elementInstanceTag;
    int commonWindow;
    INDIVIDUALCHANNELSTREAM ics[2];
};

}  // namespace aac
