// Low-complexity parametric processor: direction analysis (camera array or compact device),
// nearest-ear selection, the frame ring, the mixing matrices and the output mixer per frame.
#include <processor/spac_processor_lc.h>

#include <processor/processor_tables.h>

#include "kernel_release.h"

#include <spac/ambient_channels.h>
#include <spac/direction_analysis.h>
#include <spac/mobile_analysis.h>
#include <spac/spac_data.h>
#include <spac/spac_encoder.h>
#include <spac/spac_equalizers.h>

#include <dsp/kernel_alloc.h>
#include <dsp/mixing.h>
#include <dsp/spatial_metadata.h>
#include <dsp/stft.h>
#include <dsp/synthesis_frames.h>

#include <cmath>
#include <cstring>

namespace vrprocessor {

namespace {

// Fixed rate: every band-limit conversion in buildState assumes 48 kHz, whose Nyquist frequency is
// 24000 Hz.
constexpr int kSampleRate = 48000;
constexpr int kBands = 32;
constexpr int kVirtualLoudspeakers = 36;
constexpr int kDecorrelated = 8;
constexpr int kDelays = 20;
// kLowBands and kLowBins go only to the camera analysis. Compact devices never build it.
constexpr int kLowBands = 13;
constexpr int kLowBins = 28;
constexpr int kComponents = 4;
constexpr int kCameraInputs = 8;
constexpr float kOutputScale = 0.7f;

// Device types 0 and 1 are the eight-microphone camera array. Every other type takes the compact
// path through the mobile encoder.
bool isCamera(int deviceType)
{
    return deviceType == 0 || deviceType == 1;
}

} // namespace

IProcessor* SpacProcessorLC::Create()
{
    SpacProcessorLC* processor = new SpacProcessorLC;
    return processor;
}

SpacProcessorLC::~SpacProcessorLC()
{
    Reset();
}

void SpacProcessorLC::Uninit()
{
    Reset();
}

void SpacProcessorLC::Reset()
{
    if (!IsInitialized())
        return;
    freeState();
    BaseProcessor::Reset();
    SetInitialized(false);
}

// Every member is released here, whether or not it was built. The hop buffers are freed with the
// same kSpacEncoderMaxChannels count they were allocated with, and m_hopFill is reset so a rebuilt
// processor starts collecting frame pairs from zero.
void SpacProcessorLC::freeState()
{
    release(m_stft, freeSTFT);
    release(m_metadata, freeSpatialMetaData);
    // The selector lives in the fixed data: released before it.
    unInitMicSelectorForSpac(m_fixed);
    release(m_fixed, freeFixedSpatialData);
    release(m_analysis, freeAnalysisData);
    release(m_encoder, freeAnalysisDataMobile);
    release(m_common, freeCommonSpacData);
    release(m_ears, freeNearestEarSelector);
    release(m_mixer, freeOutputMixer);
    release(m_frames, freeSynthesisFramesBuffer);
    release(m_synthesis, freeCommonSynthesisData);
    release(m_mixing, freeMixingData);
    dsp_internal::freeChannels(m_hop, kSpacEncoderMaxChannels);
    m_hop = nullptr;
    m_hopFill = 0;
    m_compact = false;
}

// Only the shape is checked here: frames of 512 or 1024 samples, and 3, 4 or 8 inputs. The device
// then narrows it further, so the camera needs exactly 8, and a compact device needs a known type
// with at least n microphones in its tuning.
int SpacProcessorLC::DoValidateConfig(const ProcessorConfig& c) const
{
    const int n = c.inputChannelCount;
    const bool shape = (c.frameSize == 512 || c.frameSize == 1024) && c.sampleRate == kSampleRate
        && !c.deviceName.empty() && (n == 3 || n == 4 || n == kCameraInputs) && c.outputChannelCount == 2
        && c.format == 1 && c.reserved == 0;
    if (!shape)
        return 1;
    if (isCamera(cDevType2iDevType(c.deviceName.c_str())))
        // The camera array's analysis reads eight microphone spectra.
        return n == kCameraInputs ? 0 : 1;
    // A compact device needs a tuning (without one its ratios are not numbers) and a position for
    // every channel.
    SpacTuning tuning {};
    // An unrecognised name yields type 0, which is rejected below whatever the tuning holds.
    const int type = mobileDeviceType(c.deviceName.c_str());
    init_ap_tunings(type, &tuning);
    return type != 0 && n <= tuning.numMics ? 0 : 1;
}

// The speaker and decorrelation counts are set before buildState because initCommonSpacData and
// initFixedSpatialData read them.
int SpacProcessorLC::DoInit(const ProcessorConfig& config)
{
    // A second Init rebuilds everything; nothing of the first may leak.
    freeState();
    m_outputScale = kOutputScale;
    m_virtualLoudspeakers = kVirtualLoudspeakers;
    m_decorrelatedChannels = kDecorrelated;
    if (!buildState(config)) {
        freeState();
        return 1;
    }
    return 0;
}

bool SpacProcessorLC::buildState(const ProcessorConfig& config)
{
    const int f = config.frameSize, n = config.inputChannelCount;
    const int device = cDevType2iDevType(config.deviceName.c_str());
    // A 2F-point transform with hop F. For F = 512 that is a 1024-point STFT advancing 512 samples
    // per frame; for F = 1024 it is 2048 points.
    initSTFT(&m_stft, 2 * f, f, n);
    initCommonSpacData(&m_common, n, m_virtualLoudspeakers, 2 * f, f, m_decorrelatedChannels, kBands);
    initFixedSpatialData(&m_fixed, kBands, n, m_virtualLoudspeakers, kDelays, 2 * f, device);
    if (!m_stft || !m_common || !m_fixed || initMicSelectorForSpac(m_fixed) != 0)
        return false;

    // Fixed at eight entries. DoValidateConfig never lets n exceed kCameraInputs.
    float azimuths[kCameraInputs], elevations[kCameraInputs], limits[kBands], eq[kBands];
    // Microphone directions come from the fixed data's Cartesian positions. For a compact device
    // buildCompact overwrites them with the encoder's own positions.
    for (int i = 0; i < n; ++i) {
        const float x = m_fixed->micX[i], y = m_fixed->micY[i], z = m_fixed->micZ[i];
        azimuths[i] = std::atan2(y, x);
        elevations[i] = std::atan2(z, std::sqrt(x * x + y * y));
    }
    // Device 0 takes the TRELK0 table and every other device the TRELK1 table. For compact devices
    // this product is replaced by getDeviceEqGains.
    const float* micEq = device == 0 ? PROCESSOR_EQ_MIC_TRELK0 : PROCESSOR_EQ_MIC_TRELK1;
    for (int k = 0; k < kBands; ++k) {
        // Half a bin above the band's last bin of the 2F-point transform.
        limits[k] = (float(m_fixed->bandLimits[k]) + 0.5f) / float(f) * 24000.0f;
        eq[k] = micEq[k] * PROCESSOR_EQ_AMBIENT[k];
    }
    m_compact = !isCamera(device);
    // For compact devices the encoder supplies the band limits, centre frequencies, mic positions
    // and equalisation that the synthesis below is built from.
    if (m_compact && !buildCompact(config, limits, azimuths, elevations, eq))
        return false;

    // Everything built from here on depends on m_synthesis, so this step must follow the compact
    // overrides.
    initCommonSynthesisData(&m_synthesis, n, f, kBands, limits, float(kSampleRate));
    if (!m_synthesis)
        return false;
    initMixingData(&m_mixing, m_synthesis, eq);
    initSynthesisFramesBuffer(&m_frames, m_synthesis, 1);
    initOutputMixer(&m_mixer, m_synthesis);
    initNearestEarSelector(&m_ears, n, azimuths, elevations, m_compact);
    // Only the camera path runs the STFT-based analysis. It reads f + 1 bins, which is the
    // non-negative half of the 2F-point spectrum.
    if (!m_compact)
        initAnalysisData(&m_analysis, n, kBands, f + 1, kLowBands, kLowBins, device, kComponents);
    initSpatialMetaData(&m_metadata, kBands);
    // Every allocation is attempted first and checked together here. On false, DoInit's freeState
    // releases whatever did get built.
    return m_mixing && m_frames && m_mixer && m_ears && (m_compact || m_analysis) && m_metadata;
}

bool SpacProcessorLC::buildCompact(
    const ProcessorConfig& config, float* limits, float* azimuths, float* elevations, float* eq)
{
    const int n = config.inputChannelCount;
    float distances[kSpacEncoderMaxChannels];
    initAnalysisDataMobile(&m_encoder, config.deviceName.c_str());
    // The getters run in this order because getDeviceEqGains reads the centre frequencies that
    // getBandCenterFrequencies has just written into m_fixed.
    if (!m_encoder || getFreqBandLimits(m_encoder, limits, kBands) != 0
        || getBandCenterFrequencies(m_encoder, m_fixed->bandCenterFrequencies, kBands) != 0
        || getMicPositions(m_encoder, azimuths, elevations, distances, n) != 0
        || getDeviceEqGains(m_encoder, eq, m_fixed->bandCenterFrequencies, kBands) != 0)
        return false;
    // Frames shorter than the encoder hop are collected in m_hop. With frames of at least that
    // length, m_hop stays null and analyseCompact feeds the inputs directly.
    if (config.frameSize < kMobileHop) {
        m_hop = dsp_internal::allocChannels(kSpacEncoderMaxChannels, kMobileHop);
        if (!m_hop)
            return false;
    }
    return true;
}

// Only pointers are stored, not sample copies. The caller's buffers must stay valid until Process
// returns.
void SpacProcessorLC::SetInputBuffer(const void** channels)
{
    if (!m_stft || !m_fixed || !channels)
        return;
    const int n = GetConfig().inputChannelCount;
    for (int i = 0; i < n && i < m_fixed->numMics; ++i) {
        // Camera channels are placed by micOrder, while compact channels keep their order. A slot
        // outside the STFT's channel range is skipped, which leaves that input null, so DoProcess
        // then refuses the frame.
        const int slot = m_compact ? i : m_fixed->micOrder[i];
        if (slot >= 0 && slot < m_stft->channels)
            m_stft->input[slot] = static_cast<float*>(const_cast<void*>(channels[i]));
    }
}

// The encoder takes 1024 new samples per call: a frame of 1024 goes straight in; frames of 512
// are collected in pairs, so the encoder runs every second frame and its metadata holds between.
void SpacProcessorLC::analyseCompact(int frames)
{
    const int n = m_stft->channels;
    float* const* in = m_stft->input;
    const float* source[kSpacEncoderMaxChannels];
    // With 512-sample frames, the first call copies samples 0–511 and returns, leaving the
    // metadata as it was. The second call fills 512–1023, resets m_hopFill to 0 and analyses the
    // full block.
    if (m_hop) {
        for (int c = 0; c < n; ++c)
            std::memcpy(m_hop[c] + m_hopFill, in[c], size_t(frames) * sizeof(float));
        m_hopFill += frames;
        if (m_hopFill < kMobileHop)
            return;
        m_hopFill = 0;
        for (int c = 0; c < n; ++c)
            source[c] = m_hop[c];
    } else {
        for (int c = 0; c < n; ++c)
            source[c] = in[c];
    }
    // The main pair second and third, the front/back reference first.
    if (n == 4) {
        const float* list[] = { source[2], source[1], source[0], source[3] };
        directionAnalysisMobile(m_encoder, m_metadata, list, 4);
    } else if (n == 3) {
        const float* list[] = { source[2], source[1], source[0] };
        directionAnalysisMobile(m_encoder, m_metadata, list, 3);
    }
}

int SpacProcessorLC::DoProcess()
{
    const ProcessorConfig& config = GetConfig();
    const int frames = config.frameSize, n = config.inputChannelCount;
    if (!m_outputBuffers || !m_outputBuffers[0])
        return 1;
    float* out = static_cast<float*>(const_cast<void*>(m_outputBuffers[0]));
    // Every STFT input must be set. One missing channel yields silence and return code 1.
    for (int c = 0; c < m_stft->channels; ++c)
        if (!m_stft->input[c]) {
            std::memset(out, 0, size_t(frames) * 2 * sizeof(float));
            return 1;
        }
    double gain = 1.0, yaw = 0, pitch = 0, roll = 0;
    bool mute = false;
    m_outputControl->GetGain(gain);
    m_outputControl->GetMute(mute);
    // Unlike the full processor, mute here zeroes the output gain itself. With a user gain of 1.0
    // the factor is 0.7.
    const float g = mute ? 0.0f : float(double(m_outputScale) * gain);
    m_listenerControl->GetYaw(yaw);
    m_listenerControl->GetPitch(pitch);
    m_listenerControl->GetRoll(roll);

    // The analysis reads the inputs before the frame intake cleans them in place.
    if (m_compact) {
        analyseCompact(frames);
    } else {
        // Compact devices skip the STFT: their metadata comes only from analyseCompact.
        stft(m_stft, m_common->inputSpectra, n, mute ? 1 : 0, nullptr);
        directionAnalysis(m_analysis, m_metadata, m_fixed, m_common->inputSpectra);
    }
    // The pair of microphones nearest the listener's ears follows the head orientation. It is
    // chosen before the frame enters the ring, which takes the ear indices with it.
    selectNearestEars(m_ears, float(yaw), float(pitch), float(roll));
    const int32_t ears[] = { m_ears->leftMic, m_ears->rightMic };
    // Pushes this frame's time-domain inputs and metadata into the ring.
    // getCurrentOutputAudioFrame then supplies the frame the mixer renders.
    inputOneSynthesisFrame(m_frames, m_synthesis, m_stft->input, m_metadata, ears);
    formulateMixingCoefficients(m_mixing, m_synthesis, m_frames, float(yaw), float(pitch), float(roll));
    float* outputs[] = { m_common->leftOut, m_common->rightOut };
    // The mixer writes into the common left and right buffers, which are then scaled into the
    // interleaved output.
    mixOutput(m_mixer, m_synthesis, &m_mixing->coefficients, getCurrentOutputAudioFrame(m_frames), outputs);
    for (int k = 0; k < frames; ++k) {
        out[2 * k] = g * m_common->leftOut[k];
        out[2 * k + 1] = g * m_common->rightOut[k];
    }
    return 0;
}

} // namespace vrprocessor
