// The analysis end of the parametric chain for one array revision, driven by whole frames of
// slot-ordered microphone signals: STFT, fixed data with its microphone selector, analysis state
// and per-band metadata. Tests only.
#pragma once

#include <spac/ambient_channels.h>
#include <spac/direction_analysis.h>
#include <spac/spac_data.h>

#include <dsp/spatial_metadata.h>
#include <dsp/stft.h>

#include <vector>

namespace vexotest {

class SpacChain {
public:
    static constexpr int kHop = 512;
    static constexpr int kBins = 513;
    static constexpr int kBands = 32;

    explicit SpacChain(int deviceType)
    {
        initSTFT(&stft, 1024, kHop, 8);
        initFixedSpatialData(&fixed, kBands, 8, 36, 20, 1024, deviceType);
        initAnalysisData(&analysis, 8, kBands, kBins, 13, 28, deviceType, 4);
        initSpatialMetaData(&metadata, kBands);
        if (fixed)
            initMicSelectorForSpac(fixed);
        re.assign(8, std::vector<float>(kBins));
        im.assign(8, std::vector<float>(kBins));
        for (int m = 0; m < 8; ++m)
            spectra[m] = { re[size_t(m)].data(), im[size_t(m)].data() };
    }
    ~SpacChain()
    {
        unInitMicSelectorForSpac(fixed);
        freeFixedSpatialData(fixed);
        freeAnalysisData(analysis);
        freeSpatialMetaData(metadata);
        freeSTFT(stft);
    }
    SpacChain(const SpacChain&) = delete;
    SpacChain& operator=(const SpacChain&) = delete;

    bool ready() const { return stft && fixed && fixed->micSelector && analysis && metadata; }

    // Transforms frame f of the slot signals into `spectra`.
    void transform(const std::vector<std::vector<float>>& slots, size_t f)
    {
        for (int m = 0; m < 8; ++m)
            stft->input[m] = const_cast<float*>(slots[size_t(m)].data()) + f * kHop;
        ::stft(stft, spectra, 8, 0, nullptr);
    }
    // Transforms and analyses frame f.
    void analyse(const std::vector<std::vector<float>>& slots, size_t f)
    {
        transform(slots, f);
        directionAnalysis(analysis, metadata, fixed, spectra);
    }

    STFTData* stft = nullptr;
    FixedSpacData* fixed = nullptr;
    AnalysisData* analysis = nullptr;
    SpatialMetaData* metadata = nullptr;
    std::vector<std::vector<float>> re, im;
    DSPSplitComplex spectra[8];
};

} // namespace vexotest
