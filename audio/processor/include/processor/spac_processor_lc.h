// Low-complexity headphone renderer of a microphone array: the camera array ("trelk0", "trelk1",
// 8 channels) analysed like the full parametric processor, or a compact device ("tarvik",
// "skolvane" with 4, "tarvik10" with 3 channels, or another device of the compact table)
// analysed per 1024 samples by its encoder; then per band the two microphones nearest the
// listener's ears are mixed onto the ear covariance the analysed directions call for. 48 kHz,
// 512 or 1024-sample frames, 2 outputs.
#pragma once

#include <processor/base_processor.h>

struct AnalysisData;
struct CommonSpacData;
struct CommonSynthesisData;
struct FixedSpacData;
struct MixingData;
struct NearestEarSelector;
struct OutputMixer;
struct STFTData;
struct SpacEncoder;
struct SpatialMetaData;
struct SynthesisFramesBuffer;

namespace vrprocessor {

class SpacProcessorLC : public virtual BaseProcessor {
public:
    // A new, uninitialised processor; null when its aligned storage cannot be had.
    static IProcessor* Create();

    SpacProcessorLC() = default;
    ~SpacProcessorLC() override;

    void Uninit() override;
    bool SupportInputChannelControl() const override { return true; }
    bool SupportInputSpatialControl() const override { return false; }
    bool SupportOutputChannelControl() const override { return true; }
    bool SupportListenerControl() const override { return true; }
    // The camera array's input i goes to the microphone slot its revision's order names; a
    // compact device's inputs keep their order. The caller passes the configured count.
    void SetInputBuffer(const void** channels) override;

protected:
    // Also refuses the camera array with fewer than 8 channels, a name outside the compact
    // device table and more channels than the compact device has microphones.
    int DoValidateConfig(const ProcessorConfig& config) const override;
    // Builds the kernel states; 1 (with nothing left allocated) when any of them or the
    // microphone selector cannot be had.
    int DoInit(const ProcessorConfig& config) override;
    // One frame; 1 with silence when no input or output buffer is held.
    int DoProcess() override;

private:
    // Frees the kernel states and the controls when initialised.
    void Reset();
    void freeState();
    bool buildState(const ProcessorConfig& config);
    bool buildCompact(
        const ProcessorConfig& config, float* limits, float* azimuths, float* elevations, float* eq);
    void analyseCompact(int frames);

    CommonSpacData* m_common = nullptr;
    FixedSpacData* m_fixed = nullptr;
    STFTData* m_stft = nullptr;
    SpatialMetaData* m_metadata = nullptr;
    AnalysisData* m_analysis = nullptr; // camera array only
    SpacEncoder* m_encoder = nullptr; // compact devices only
    NearestEarSelector* m_ears = nullptr;
    OutputMixer* m_mixer = nullptr;
    SynthesisFramesBuffer* m_frames = nullptr;
    CommonSynthesisData* m_synthesis = nullptr;
    MixingData* m_mixing = nullptr;
    // Compact devices at 512 samples: two frames of every channel make one encoder hop.
    float** m_hop = nullptr;
    int m_hopFill = 0;
    bool m_compact = false;
};

} // namespace vrprocessor
