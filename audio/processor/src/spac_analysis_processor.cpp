// Eight-microphone analysis: (equalised) microphone buffers, STFT, direction analysis into the
// metadata control, and either the microphones themselves or an equalised stereo pair out.
#include <processor/spac_analysis_processor.h>

#include <processor/processor_tables.h>

#include "kernel_release.h"

#include <spac/ambient_channels.h>
#include <spac/direction_analysis.h>
#include <spac/mic_eq_iir.h>
#include <spac/spac_data.h>
#include <spac/stereo_equalizer.h>

#include <dsp/kernel_alloc.h>
#include <dsp/spatial_metadata.h>
#include <dsp/stft.h>

#include <cstdlib>
#include <cstring>

namespace vrprocessor {

namespace {

// A 1024-point STFT with a 512 hop gives 513 bins; the hop is also the only accepted frame size.
constexpr int kFftSize = 1024;
constexpr int kHop = 512;
constexpr int kBins = kFftSize / 2 + 1;
constexpr int kSampleRate = 48000;
constexpr int kInputs = 8;
constexpr int kVirtualLoudspeakers = 36;
constexpr int kDecorrelated = 8;
constexpr int kBands = 32;
constexpr int kDelays = 20;
constexpr int kLowBands = 13;
constexpr int kLowBins = 28;
constexpr int kComponents = 4;
// Device type 2, as returned by cDevType2iDevType for "trelk1AnalysisMicEq", adds IIR microphone
// equalisation before the STFT.
constexpr int kEqualisedDevice = 2;
// The microphone slots of the stereo pair.
constexpr int kLeftSlot = 0;
// buildStereo also writes these two slots into the fixed data's micSlots.
constexpr int kRightSlot = 6;

} // namespace

// The caller owns the returned processor.
IProcessor* SpacAnalysisProcessor::Create()
{
    SpacAnalysisProcessor* processor = new SpacAnalysisProcessor;
    return processor;
}

SpacAnalysisProcessor::~SpacAnalysisProcessor()
{
    Reset();
}

void SpacAnalysisProcessor::Uninit()
{
    Reset();
}

// Does nothing unless initialised. Kernel state is freed before the base reset, and then the flag
// is cleared.
void SpacAnalysisProcessor::Reset()
{
    if (!IsInitialized())
        return;
    freeState();
    BaseProcessor::Reset();
    SetInitialized(false);
}

// The STFT's input buffers were allocated by buildState, not by initSTFT, so each is freed and
// nulled before the STFT itself. The stereo-only members are released too, whichever output layout
// was built.
void SpacAnalysisProcessor::freeState()
{
    release(m_metadata, freeSpatialMetaData);
    // The selector lives in the fixed data: released before it.
    unInitMicSelectorForSpac(m_fixed);
    release(m_fixed, freeFixedSpatialData);
    release(m_analysis, freeAnalysisData);
    if (m_stft)
        for (int c = 0; c < m_stft->channels; ++c) {
            std::free(m_stft->input[c]);
            m_stft->input[c] = nullptr;
        }
    release(m_stft, freeSTFT);
    release(m_common, freeCommonSpacData);
    release(m_micEq, micEqIIRfree);
    std::free(m_inputs);
    m_inputs = nullptr;
    release(m_stereo, freeStereoEqualizerData);
    release(m_pair[0], freeSpatialMetaData);
    release(m_pair[1], freeSpatialMetaData);
    release(m_istft, freeISTFT);
    for (int c = 0; c < 2; ++c) {
        dsp_internal::freeSplit(m_outSpectra[c]);
        std::free(m_outSignals[c]);
        m_outSignals[c] = nullptr;
    }
}

// Returns 0 to accept and 1 to reject. The device must be one of the three names, with eight
// inputs and either eight outputs (pass-through) or two (stereo pair).
int SpacAnalysisProcessor::DoValidateConfig(const ProcessorConfig& c) const
{
    const bool device
        = c.deviceName == "trelk0" || c.deviceName == "trelk1" || c.deviceName == "trelk1AnalysisMicEq";
    const bool outputs = c.outputChannelCount == kInputs || c.outputChannelCount == 2;
    const bool ok = c.frameSize == kHop && c.sampleRate == kSampleRate && device
        && c.inputChannelCount == kInputs && outputs && c.format == 1 && c.reserved == 0;
    return ok ? 0 : 1;
}

// The output gain is forced back to 1.0 on each Init. After a full build, the metadata control is
// set up with 32 bands, one time slot and the output channel count, then given the fixed data's
// static metadata.
int SpacAnalysisProcessor::DoInit(const ProcessorConfig& config)
{
    // A second Init rebuilds everything; nothing of the first may leak.
    freeState();
    m_outputScale = 1.0f;
    m_outputControl->SetGain(1.0);
    m_virtualLoudspeakers = kVirtualLoudspeakers;
    m_decorrelatedChannels = kDecorrelated;
    if (!buildState(config)) {
        freeState();
        return 1;
    }
    const int outputs = config.outputChannelCount;
    m_analysisMetadataControl->Init(kBands, 1, outputs);
    m_analysisMetadataControl->UpdateStaticMetadata(m_fixed);
    return 0;
}

// Returns false on the first missing piece and leaves the partial state for DoInit to free. Later
// states take the device type resolved here.
bool SpacAnalysisProcessor::buildState(const ProcessorConfig& config)
{
    const int n = config.inputChannelCount;
    m_deviceType = cDevType2iDevType(config.deviceName.c_str());
    if (m_deviceType == kEqualisedDevice) {
        micEqIIRcreate(&m_micEq, n, kHop);
        if (!m_micEq)
            return false;
    }
    m_inputs = dsp_internal::allocZeroed<const float*>(size_t(n));
    initCommonSpacData(&m_common, n, m_virtualLoudspeakers, kFftSize, kHop, m_decorrelatedChannels, kBands);
    initSTFT(&m_stft, kFftSize, kHop, n);
    if (!m_inputs || !m_common || !m_stft)
        return false;
    // Each STFT input slot gets its own hop-long buffer, because prepareInputs copies or equalises
    // the caller's samples into it.
    for (int c = 0; c < n; ++c)
        if (!(m_stft->input[c] = dsp_internal::allocZeroed<float>(kHop)))
            return false;
    initAnalysisData(&m_analysis, n, kBands, kBins, kLowBands, kLowBins, m_deviceType, kComponents);
    initFixedSpatialData(&m_fixed, kBands, n, m_virtualLoudspeakers, kDelays, kFftSize, m_deviceType);
    if (!m_analysis || !m_fixed)
        return false;
    // Two outputs build the alternating pair of records and the stereo equaliser; eight outputs
    // build a single record.
    if (config.outputChannelCount == 2) {
        if (!buildStereo(n))
            return false;
    } else {
        initSpatialMetaData(&m_metadata, kBands);
        if (!m_metadata)
            return false;
    }
    // Every frame's analysis looks up the selector: no frame runs without it.
    return initMicSelectorForSpac(m_fixed) == 0;
}

// Returns false on the first failure, leaving the cleanup to the caller.
bool SpacAnalysisProcessor::buildStereo(int inputs)
{
    initSpatialMetaData(&m_pair[0], kBands);
    initSpatialMetaData(&m_pair[1], kBands);
    initStereEqualizerData(&m_stereo, m_fixed, kBands, inputs, kLeftSlot, kRightSlot);
    initISTFT(&m_istft, kFftSize, kHop, 2, 0);
    if (!m_pair[0] || !m_pair[1] || !m_stereo || !m_istft)
        return false;
    // Only m_pair[0] is preset, with zero directions and a ratio of 1.
    for (int b = 0; b < kBands; ++b) {
        m_pair[0]->azimuth[b] = m_pair[0]->elevation[b] = 0.0f;
        m_pair[0]->ratio[b] = 1.0f;
    }
    m_pairIndex = 0;
    for (int c = 0; c < 2; ++c) {
        m_outSignals[c] = dsp_internal::allocZeroed<float>(kHop);
        if (!dsp_internal::allocSplit(m_outSpectra[c], kBins) || !m_outSignals[c])
            return false;
    }
    // The static metadata's two channels describe the pair's microphones.
    m_fixed->micSlots[0] = kLeftSlot;
    m_fixed->micSlots[1] = kRightSlot;
    return true;
}

// Input i goes to slot micOrder[i]. Inputs beyond numMics, and slots outside 0..n-1, are ignored.
// The pointers are borrowed until DoProcess.
void SpacAnalysisProcessor::SetInputBuffer(const void** channels)
{
    if (!m_inputs || !m_fixed || !channels)
        return;
    const int n = GetConfig().inputChannelCount;
    for (int i = 0; i < n && i < m_fixed->numMics; ++i) {
        const int slot = m_fixed->micOrder[i];
        if (slot >= 0 && slot < n)
            m_inputs[slot] = static_cast<const float*>(channels[i]);
    }
}

// With the equaliser, its output lands directly in the STFT's input buffers; otherwise the raw
// frame is copied there. Either way, those buffers are the source of the pass-through output too.
void SpacAnalysisProcessor::prepareInputs(int frames)
{
    if (m_micEq) {
        micEqIIRprocess(m_micEq, m_inputs, m_stft->input);
        return;
    }
    for (int c = 0; c < m_stft->channels; ++c)
        std::memcpy(m_stft->input[c], m_inputs[c], size_t(frames) * sizeof(float));
}

// The output is one interleaved buffer of `outputs` channels. If any slot lacks input, the frame
// is zeroed and 1 is returned.
int SpacAnalysisProcessor::DoProcess()
{
    const ProcessorConfig& config = GetConfig();
    const int frames = config.frameSize, n = config.inputChannelCount, outputs = config.outputChannelCount;
    if (!m_outputBuffers || !m_outputBuffers[0])
        return 1;
    float* out = static_cast<float*>(const_cast<void*>(m_outputBuffers[0]));
    for (int c = 0; c < n; ++c)
        if (!m_inputs[c]) {
            std::memset(out, 0, size_t(frames) * size_t(outputs) * sizeof(float));
            return 1;
        }
    double outputGain = 1.0;
    bool mute = false;
    m_outputControl->GetGain(outputGain);
    m_outputControl->GetMute(mute);
    // Mute does not touch this gain; it only reaches the STFT below.
    const float gain = float(1.0 * outputGain);

    prepareInputs(frames);
    // The mute silences what the analysis (and the stereo pair) reads, not the pass-through.
    stft(m_stft, m_common->inputSpectra, n, mute ? 1 : 0, nullptr);
    if (outputs == 2) {
        analyseStereo(gain, out, frames);
        return 0;
    }
    directionAnalysis(m_analysis, m_metadata, m_fixed, m_common->inputSpectra);
    m_analysisMetadataControl->UpdateDynamicMetadata(m_metadata);
    // Sample k of channel c goes to index 8k + c, taken from the (equalised) STFT input buffers,
    // scaled by the output gain.
    for (int k = 0; k < frames; ++k)
        for (int c = 0; c < kInputs; ++c)
            out[kInputs * k + c] = gain * m_stft->input[c][k];
    return 0;
}

// The two records alternate: each frame analyses into one record and publishes the other.
void SpacAnalysisProcessor::analyseStereo(float gain, float* out, int frames)
{
    SpatialMetaData* analysed = m_pair[m_pairIndex];
    directionAnalysis(m_analysis, analysed, m_fixed, m_common->inputSpectra);
    // Bins outside the bands (Nyquist) stay silent: the inverse STFT used its input as work space.
    for (int c = 0; c < 2; ++c) {
        std::memset(m_outSpectra[c].realp, 0, kBins * sizeof(float));
        std::memset(m_outSpectra[c].imagp, 0, kBins * sizeof(float));
    }
    processStereoEqualizer(m_stereo, analysed, m_common->inputSpectra, m_outSpectra);
    istft(m_istft, m_outSpectra, m_outSignals, 2, nullptr, nullptr, 0);
    // The pair's sound comes one frame late; so does its metadata: the record analysed last frame.
    m_pairIndex = 1 - m_pairIndex;
    m_analysisMetadataControl->UpdateDynamicMetadata(m_pair[m_pairIndex]);
    for (int k = 0; k < frames; ++k) {
        out[2 * k] = gain * m_outSignals[0][k];
        out[2 * k + 1] = gain * m_outSignals[1][k];
    }
}

} // namespace vrprocessor
