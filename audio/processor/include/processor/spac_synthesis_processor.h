// Headphone renderer of a transmitted eight-channel spatial-audio stream: the parametric chain of
// the eight-microphone array with the transmitted per-band directions and ratios in place of the
// analysis (STFT 1024/512, 36 virtual loudspeakers, decorrelated ambience, HRTFs). The static
// metadata (bands, equalisers, channel directions) replaces the "trelk1" defaults when it comes.
// 48 kHz, 512-sample frames, 8 inputs, 2 outputs, no device name.
#pragma once

#include <processor/base_processor.h>

#include <memory>

namespace vrprocessor {

struct SpacChain;

class SpacSynthesisProcessor : public ISynthesisMetadataControlObserver, public virtual BaseProcessor {
public:
    // A new, uninitialised processor; null when its aligned storage cannot be had.
    static IProcessor* Create();

    SpacSynthesisProcessor();
    ~SpacSynthesisProcessor() override;

    // New static metadata in the control: applied for 32 bands and the configured channel count,
    // otherwise ignored.
    void StaticMetadataChanged(int bandCount, int channelCount) override;
    void Uninit() override;
    bool SupportInputChannelControl() const override { return false; }
    bool SupportInputSpatialControl() const override { return false; }
    bool SupportOutputChannelControl() const override { return true; }
    bool SupportListenerControl() const override { return true; }
    bool SupportSynthesisMetadataControl() const override { return true; }
    // Channel i to slot i; the caller passes the configured 8 pointers.
    void SetInputBuffer(const void** channels) override;

protected:
    int DoValidateConfig(const ProcessorConfig& config) const override;
    // Builds the chain with the "trelk1" tables; 1 (nothing left allocated) when it cannot.
    int DoInit(const ProcessorConfig& config) override;
    // One frame with the last time slot of the dynamic metadata; 1 with silence when no input or
    // output buffer is held.
    int DoProcess() override;

private:
    void Reset();

    std::unique_ptr<SpacChain> m_chain;
};

} // namespace vrprocessor
