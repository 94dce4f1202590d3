// Loudspeaker renderer of the eight-microphone camera array ("trelk0" or "trelk1"): per band of
// the STFT a direction and a direct-to-total ratio are analysed and the scene resynthesised onto
// the layout's loudspeakers by VBAP, with decorrelated ambience; the sound field is not turned.
// 48 kHz, 512-sample frames, 8 inputs; outputs: the configuration's layout, or without one the
// default layout of 2, 4, 5, 7, 8, 10, 13 or 14 loudspeakers.
#pragma once

#include <processor/base_processor.h>

#include <memory>

namespace vrprocessor {

struct LsSpacChain;

class LsSpacProcessor : public virtual BaseProcessor {
public:
    // A new, uninitialised processor; null when its aligned storage cannot be had.
    static IProcessor* Create();

    LsSpacProcessor();
    ~LsSpacProcessor() override;

    void Uninit() override;
    // Offered, but nothing observes it: input gains and mutes do not reach the sound.
    bool SupportInputChannelControl() const override { return true; }
    bool SupportInputSpatialControl() const override { return false; }
    bool SupportOutputChannelControl() const override { return true; }
    bool SupportListenerControl() const override { return false; }
    // Input channel i goes to the microphone slot the revision's order gives it; the caller passes
    // the configured 8 pointers.
    void SetInputBuffer(const void** channels) override;

protected:
    int DoValidateConfig(const ProcessorConfig& config) const override;
    // 1 (nothing left allocated, no controls) when a state cannot be had or VBAP cannot serve the
    // layout.
    int DoInit(const ProcessorConfig& config) override;
    // One frame; 1 with nothing written without an output array, 1 with silence without inputs.
    // The output mute silences the input spectra, so the output fades over the chain's tails.
    int DoProcess() override;
    // Writes the output frame from the V loudspeaker signals of frame-size samples.
    virtual void ProcessOutput(float** signals);

    // Loudspeaker s of the chain, radians.
    float GetAziRad(int s) const;
    float GetEleRad(int s) const;
    // Frees the chain and the controls when initialised.
    void Reset();

private:
    std::unique_ptr<LsSpacChain> m_chain;
};

} // namespace vrprocessor
