// Loudspeaker renderer of a transmitted eight-channel spatial-audio stream: the loudspeaker
// renderer's chain with the transmitted per-band directions and ratios (synthesis metadata
// control) in place of the analysis. The static metadata (bands, equalisers, channel directions)
// is applied every frame when it has 32 bands and at most 8 channels, otherwise ignored; dynamic
// metadata likewise only with 32 bands. 48 kHz, 512-sample frames, 8 inputs; outputs as the
// loudspeaker renderer's.
#pragma once

#include <processor/base_processor.h>

#include <memory>

namespace vrprocessor {

struct LsSpacChain;

class LsSpacSynthesisProcessor : public ISynthesisMetadataControlObserver, public virtual BaseProcessor {
public:
    // A new, uninitialised processor; null when its aligned storage cannot be had.
    static IProcessor* Create();

    LsSpacSynthesisProcessor();
    ~LsSpacSynthesisProcessor() override;

    // New static metadata: its channel directions take effect, and the microphone selector and the
    // ambient pairing are rebuilt for them (when it is taken at all).
    void StaticMetadataChanged(int bandCount, int channelCount) override;
    void Uninit() override;
    // Offered, but nothing observes it: input gains and mutes do not reach the sound.
    bool SupportInputChannelControl() const override { return true; }
    bool SupportInputSpatialControl() const override { return false; }
    bool SupportOutputChannelControl() const override { return true; }
    bool SupportListenerControl() const override { return false; }
    bool SupportSynthesisMetadataControl() const override { return true; }
    // Channel i to slot i; the caller passes the configured 8 pointers.
    void SetInputBuffer(const void** channels) override;

protected:
    int DoValidateConfig(const ProcessorConfig& config) const override;
    // The chain with the "trelk1" tables (the device name is not examined) and an output gain of 1,
    // unmuted; 1 (nothing left allocated, no controls) when it cannot be built.
    int DoInit(const ProcessorConfig& config) override;
    // One frame with the last time slot of the dynamic metadata; 1 with nothing written without an
    // output array, 1 with silence without inputs or without a microphone selector.
    int DoProcess() override;

private:
    void Reset();

    std::unique_ptr<LsSpacChain> m_chain;
};

} // namespace vrprocessor
