// Capture side of the eight-microphone camera array ("trelk0", "trelk1", "trelk1AnalysisMicEq"):
// analyses a direction and a direct-to-total ratio per band into its analysis metadata control
// and passes the eight microphones through (8 outputs) or makes a stereo pair of microphone slots
// 0 and 6 (2 outputs, one frame later, with the metadata delayed to match). 48 kHz, 512-sample
// frames, 8 inputs.
#pragma once

#include <processor/base_processor.h>

#include <vdsp/vdsp.h>

struct AnalysisData;
struct CommonSpacData;
struct FixedSpacData;
struct ISTFTData;
struct MicEqIIR;
struct STFTData;
struct SpatialMetaData;
struct StereoEqualizerData;

namespace vrprocessor {

class SpacAnalysisProcessor : public virtual BaseProcessor {
public:
    // A new, uninitialised processor; null when its aligned storage cannot be had.
    static IProcessor* Create();

    SpacAnalysisProcessor() = default;
    ~SpacAnalysisProcessor() override;

    void Uninit() override;
    bool SupportInputChannelControl() const override { return true; }
    bool SupportInputSpatialControl() const override { return false; }
    bool SupportOutputChannelControl() const override { return true; }
    bool SupportListenerControl() const override { return false; }
    bool SupportAnalysisMetadataControl() const override { return true; }
    // Input channel i is the microphone at the slot the revision's order gives it; the caller
    // passes the configured 8 pointers.
    void SetInputBuffer(const void** channels) override;

protected:
    int DoValidateConfig(const ProcessorConfig& config) const override;
    // Builds the kernel states and fills the static metadata; 1 (with nothing left allocated)
    // when any of them or the microphone selector cannot be had.
    int DoInit(const ProcessorConfig& config) override;
    // One frame; 1 with silence when no input or output buffer is held.
    int DoProcess() override;

private:
    // Frees the kernel states and the controls when initialised.
    void Reset();
    void freeState();
    bool buildState(const ProcessorConfig& config);
    bool buildStereo(int inputs);
    void prepareInputs(int frames);
    void analyseStereo(float gain, float* out, int frames);

    CommonSpacData* m_common = nullptr;
    FixedSpacData* m_fixed = nullptr;
    STFTData* m_stft = nullptr;
    SpatialMetaData* m_metadata = nullptr; // eight outputs
    SpatialMetaData* m_pair[2] = {}; // two outputs: analysed into alternately
    int m_pairIndex = 0;
    AnalysisData* m_analysis = nullptr;
    MicEqIIR* m_micEq = nullptr; // device type 2 only
    StereoEqualizerData* m_stereo = nullptr;
    ISTFTData* m_istft = nullptr;
    DSPSplitComplex m_outSpectra[2] = {};
    float* m_outSignals[2] = {};
    const float** m_inputs = nullptr; // by microphone slot
    int m_deviceType = 0;
};

} // namespace vrprocessor
