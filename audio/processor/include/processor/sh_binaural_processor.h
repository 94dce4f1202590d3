// Headphone renderer of a first-order SH sound field (W, Y, Z, X): per frame the field is turned
// by the listener's yaw, pitch and roll and filtered to the two ears with the fixed SH-to-binaural
// filters. 48 kHz, 512-sample frames, 4 inputs, 2 outputs, no device name.
#pragma once

#include <processor/base_processor.h>

struct RotateShData;
struct ShBinauralFFTFilterData;

namespace vrprocessor {

class ShBinauralProcessor : public virtual BaseProcessor {
public:
    // A new, uninitialised processor; null when its aligned storage cannot be had.
    static IProcessor* Create();

    ShBinauralProcessor() = default;
    ~ShBinauralProcessor() override;

    void Uninit() override;
    bool SupportInputChannelControl() const override { return false; }
    bool SupportInputSpatialControl() const override { return false; }
    bool SupportOutputChannelControl() const override { return true; }
    bool SupportListenerControl() const override { return true; }
    // The four channel pointers (W, Y, Z, X) are kept; their samples are read at each frame.
    void SetInputBuffer(const void** channels) override;

protected:
    int DoValidateConfig(const ProcessorConfig& config) const override;
    // 1, with nothing left allocated, when a state cannot be had.
    int DoInit(const ProcessorConfig& config) override;
    // One frame; 1 with nothing written without an output array, 1 with silence without inputs.
    int DoProcess() override;

private:
    // Frees the states and the controls when initialised.
    void Reset();
    void freeState();

    RotateShData* m_rotation = nullptr;
    ShBinauralFFTFilterData* m_filter = nullptr;
    const float** m_inputs = nullptr; // 4 entries, owned array of the caller's pointers
    float** m_ears = nullptr; // left and right, frame-size samples each
};

} // namespace vrprocessor
