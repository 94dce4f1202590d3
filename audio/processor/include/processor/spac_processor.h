// Headphone renderer of the eight-microphone camera array ("trelk0" or "trelk1"): per band of the
// STFT it estimates a direction and a direct-to-total ratio, turns them with the listener's head,
// and resynthesises the scene over 36 virtual loudspeakers and 8 decorrelated ambient channels
// before the HRTFs. 48 kHz, 512-sample frames, 8 inputs, 2 outputs.
#pragma once

#include <processor/base_processor.h>

#include <memory>

struct AgcData;

namespace vrprocessor {

struct SpacChain;

class SpacProcessor : public virtual BaseProcessor {
public:
    // A new, uninitialised processor; null when its aligned storage cannot be had.
    static IProcessor* Create();

    SpacProcessor();
    ~SpacProcessor() override;

    void Uninit() override;
    bool SupportInputChannelControl() const override { return true; }
    bool SupportInputSpatialControl() const override { return false; }
    bool SupportOutputChannelControl() const override { return true; }
    bool SupportListenerControl() const override { return true; }
    bool SupportAgcControl() const override { return true; }
    // Input channel i goes to the microphone slot the revision's order gives it; the caller passes
    // the configured 8 pointers.
    void SetInputBuffer(const void** channels) override;
    void AddTraces(FIO_TRACE* trace) override;

protected:
    int DoValidateConfig(const ProcessorConfig& config) const override;
    // Builds every kernel state and loads the tables; 1 (with nothing left allocated) for fewer
    // than 6 inputs or when any state, table or the microphone selector cannot be had.
    int DoInit(const ProcessorConfig& config) override;
    // One frame; 1 with silence when no input or output buffer is held.
    int DoProcess() override;

private:
    // Frees the kernel states and the controls when initialised.
    void Reset();
    void freeState();

    std::unique_ptr<SpacChain> m_chain; // the kernel states from the STFT to the HRTFs
    AgcData* m_agc = nullptr;
};

} // namespace vrprocessor
