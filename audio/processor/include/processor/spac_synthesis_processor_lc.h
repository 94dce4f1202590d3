// Low-complexity headphone renderer of a transmitted spatial-audio stream of 2, 4 or 8 channels:
// the two channels nearest the listener's ears are mixed per band onto the ear covariance the
// transmitted directions and ratios call for, with an optional output limiter. Nothing is built
// until static metadata with 32 bands arrives. 48 kHz, 512 or 1024-sample frames, 2 outputs, no
// device name.
#pragma once

#include <processor/base_processor.h>

#include <cstdint>

struct AgcLimiterData;
struct CommonSynthesisData;
struct MixingData;
struct NearestEarSelector;
struct OutputMixer;
struct SpatialMetaData;
struct SynthesisFramesBuffer;

namespace vrprocessor {

class SpacSynthesisProcessorLC : public ISynthesisMetadataControlObserver, public virtual BaseProcessor {
public:
    // A new, uninitialised processor; null when its aligned storage cannot be had.
    static IProcessor* Create();

    SpacSynthesisProcessorLC() = default;
    ~SpacSynthesisProcessorLC() override;

    // Rebuilds the chain for the stored static metadata (nothing for other than 32 bands).
    void StaticMetadataChanged(int bandCount, int channelCount) override;
    void Uninit() override;
    bool SupportInputChannelControl() const override { return false; }
    bool SupportInputSpatialControl() const override { return false; }
    bool SupportOutputChannelControl() const override { return true; }
    bool SupportListenerControl() const override { return true; }
    bool SupportSynthesisMetadataControl() const override { return true; }
    bool SupportAgcControl() const override { return true; }
    // One pointer per channel of the chain built (the static metadata's count); nothing before.
    // The chain clears samples that are not finite in these buffers.
    void SetInputBuffer(const void** channels) override;
    void AddTraces(FIO_TRACE* trace) override;

protected:
    int DoValidateConfig(const ProcessorConfig& config) const override;
    // Registers for static metadata; builds nothing.
    int DoInit(const ProcessorConfig& config) override;
    // One frame; -1 with silence before the chain is built, 1 with silence when no input or
    // output buffer is held.
    int DoProcess() override;

private:
    // Builds every state for the stored static metadata; on any failure nothing stays built.
    void InitAlgorithms(int bandCount, int channelCount);
    void FreeAlgorithms();

    SpatialMetaData* m_metadata = nullptr;
    NearestEarSelector* m_ears = nullptr;
    OutputMixer* m_mixer = nullptr;
    SynthesisFramesBuffer* m_frames = nullptr;
    CommonSynthesisData* m_common = nullptr;
    MixingData* m_mixing = nullptr;
    AgcLimiterData* m_limiter = nullptr;
    float** m_inputs = nullptr; // channel pointers, not the samples
    float** m_outputPair = nullptr; // left and right frames
    bool m_built = false;
    int32_t m_channels = 0;
};

} // namespace vrprocessor
