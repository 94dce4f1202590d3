// Capture side of a compact device ("tarvik" or "skolvane" with 4 microphones, "tarvik10" with
// 3): analyses a direction and a direct-to-total ratio per band into its analysis metadata
// control and passes its first two microphones through as the stereo output. 48 kHz,
// 1024-sample frames, 2 outputs.
#pragma once

#include <processor/base_processor.h>

#include <vector>

struct SpacEncoder;
struct SpatialMetaData;

namespace vrprocessor {

class MobileAnalysisProcessor : public virtual BaseProcessor {
public:
    // A new, uninitialised processor; null when its aligned storage cannot be had.
    static IProcessor* Create();

    MobileAnalysisProcessor() = default;
    ~MobileAnalysisProcessor() override;

    void Uninit() override;
    bool SupportInputChannelControl() const override { return true; }
    bool SupportInputSpatialControl() const override { return false; }
    bool SupportOutputChannelControl() const override { return true; }
    bool SupportListenerControl() const override { return false; }
    bool SupportAnalysisMetadataControl() const override { return true; }
    // Keeps one pointer per configured input, in input order.
    void SetInputBuffer(const void** channels) override;

protected:
    int DoValidateConfig(const ProcessorConfig& config) const override;
    // Builds the encoder and the static metadata; 1 (nothing left allocated) when it cannot.
    int DoInit(const ProcessorConfig& config) override;
    // One frame; 1 with silence when no input or output buffer is held.
    int DoProcess() override;

private:
    // Frees the kernel states and the controls when initialised.
    void Reset();
    void freeState();

    SpatialMetaData* m_metadata = nullptr;
    SpacEncoder* m_encoder = nullptr;
    std::vector<const float*> m_inputs;
};

} // namespace vrprocessor
