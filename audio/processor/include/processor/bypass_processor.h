// Copies input channels to output channels, scaled by the output gain: input c to output c for
// the channels both sides have, silence on the outputs beyond the inputs. 48 kHz, 512-sample
// frames, no device name.
#pragma once

#include <processor/base_processor.h>

namespace vrprocessor {

class BypassProcessor : public virtual BaseProcessor {
public:
    // A new, uninitialised processor; null when its aligned storage cannot be had.
    static IProcessor* Create();

    BypassProcessor() = default;
    ~BypassProcessor() override;

    void Uninit() override;
    bool SupportInputChannelControl() const override { return true; }
    bool SupportInputSpatialControl() const override { return false; }
    bool SupportOutputChannelControl() const override { return true; }
    bool SupportListenerControl() const override { return false; }
    // Keeps the array itself: its entries are read at the next frame.
    void SetInputBuffer(const void** channels) override { m_inputs = channels; }

protected:
    int DoValidateConfig(const ProcessorConfig& config) const override;
    int DoInit(const ProcessorConfig& config) override;
    // One frame; 1 with nothing written without an output array, 1 with silence without inputs.
    int DoProcess() override;

private:
    const void** m_inputs = nullptr; // not owned
};

} // namespace vrprocessor
