// The headphone chain of channel-based input as separate kernels in a row (panning onto the
// virtual loudspeakers, ambient spreading, inverse STFT, decorrelation, HRTF conversion), as the
// binaural processor first ran it: the reference its own rendering must equal. Tests only.
#pragma once

#include <processor/processor_tables.h>

#include <dsp/agc.h>
#include <dsp/amb_synth.h>
#include <dsp/binaural_common.h>
#include <dsp/channel_gain.h>
#include <dsp/conv_to_bin.h>
#include <dsp/decorrelation.h>
#include <dsp/distance_lowpass.h>
#include <dsp/pan_data.h>
#include <dsp/spatial_metadata.h>
#include <dsp/stft.h>

#include <vector>

namespace vexotest {

// What the processor's controls hold for one block.
struct ChainControls {
    double yaw = 0, pitch = 0, roll = 0;
    double outputGain = 1.0;
    bool outputMute = false;
    int agcMode = 0; // public mode
};

class ReferenceChain {
public:
    explicit ReferenceChain(int inputs)
        : m_inputs(inputs)
    {
        // The STFT reads kN-sample frames every kHop samples for each input, and the ISTFT turns
        // both the kSpeakers loudspeaker spectra and the kAmbient ambient spectra back into
        // signals.
        initSTFT(&m_stft, kN, kHop, inputs);
        initISTFT(&m_istft, kN, kHop, kSpeakers, kAmbient);
        initCommonBinauralData(&m_common, inputs, kSpeakers, kN, kHop, kAmbient);
        initChannelGainData(&m_gains, inputs);
        initSpatialMetaData(&m_metadata, inputs);
        // The pan data must be set up before the AGC at the next calls, because initAgc, and later
        // ProcessAgcBinaural and synthesizeAmbient, read its bandLimits.
        initPanData(&m_pan, kSpeakers, kN, 32, 15, kGainTableDirections);
        initAmbSynthData(&m_ambient, kN, kAmbient);
        initDecorrData(&m_decorrelation, kHop, 4096, kAmbient, 1);
        initConvToBinData(&m_hrtf, kSpeakers, kN, kHop);
        initDistanceLowpassFilter(&m_lowpass, kN, 48000);
        // The m_pan bandLimits passed here are only valid because initPanData ran above.
        initAgc(&m_agc, kN, kHop, 48000, inputs, 2, 32, m_pan->bandLimits, 1);
        // ReadHrtfFilters fills these with one direction per virtual loudspeaker, and
        // computeFixedAmbSynthData reads them further down, so the two calls must stay in this
        // order.
        std::vector<float> azimuths(kSpeakers), elevations(kSpeakers);
        ReadHrtfFilters(m_hrtf->leftFilters, m_hrtf->rightFilters, kHrtfBins, kSpeakers, azimuths.data(),
            elevations.data());
        // The table readers fill buffers that the init calls allocated, so they can only run after
        // those calls.
        ReadGainTables(m_pan->gainTable, kSpeakers, kGainTableDirections);
        ReadDecorrFilters(m_decorrelation->filters, kDecorrelatorBins, kAmbient);
        computeFixedSpatialMetaData(m_metadata, inputs);
        computeFixedAmbSynthData(m_ambient, m_decorrelation, kAmbient, azimuths.data(), elevations.data());
    }
    // Each kernel's state is freed with its own free function; every pointer was set by the
    // constructor.
    ~ReferenceChain()
    {
        freeSTFT(m_stft);
        freeISTFT(m_istft);
        freeCommonBinauralData(m_common);
        freeChannelGainData(m_gains);
        freeSpatialMetaData(m_metadata);
        freePanData(m_pan);
        freeAmbSynthData(m_ambient);
        freeDecorrData(m_decorrelation);
        freeConvToBinData(m_hrtf);
        freeDistanceLowpassFilter(m_lowpass);
        freeAgc(m_agc);
    }
    // A copy would hold the same raw pointers and free each of them a second time, so copying is
    // deleted.
    ReferenceChain(const ReferenceChain&) = delete;
    ReferenceChain& operator=(const ReferenceChain&) = delete;

    // Degrees and metres, as the processor's spatial control takes them.
    void setPosition(int channel, float azimuth, float elevation, float distance, bool withDistance)
    {
        setChannelPosition(m_metadata, channel, azimuth, elevation, distance);
        // The per-channel flag lives in the common data, where computeDirAmbGains and the distance
        // lowpass read it on every block.
        m_common->distanceEnabled[channel] = withDistance ? 1 : 0;
    }
    void setGain(int channel, double gain) { setChannelGain(m_gains, channel, gain); }
    // Mute is stored as an int16_t 1 or 0, beside the gain; getChannelGains reads both once per
    // block in process.
    void setMute(int channel, bool mute) { setChannelMute(m_gains, channel, int16_t(mute ? 1 : 0)); }

    // One block of kHop samples per input into the two ears.
    void process(
        const std::vector<const float*>& inputs, const ChainControls& controls, float* left, float* right)
    {
        // The STFT's input slots take the caller's pointers directly on each call, so each input
        // must hold kHop samples and stay alive through the call.
        const int n = m_inputs;
        for (int i = 0; i < n; ++i)
            m_stft->input[i] = const_cast<float*>(inputs[size_t(i)]);
        // The AGC is re-initialised only when the mapped mode changes, so its state otherwise
        // carries over from one block to the next.
        const int mode = agcInternalMode(controls.agcMode);
        if (mode != m_agc->mode)
            InitAgcMode(m_agc, m_pan->bandLimits, 1, mode);
        CommonBinauralData* c = m_common;
        const float* channelGains = getChannelGains(m_gains);
        // Rotation has to come first: the AGC and the panning below read rotatedAzimuth, and
        // panning also reads rotatedElevation.
        rotateDirections(m_metadata, n, &c->yaw, controls.yaw, controls.pitch, controls.roll);
        // The output mute reaches the chain here, as a flag to the STFT, together with the
        // per-channel gains.
        stft(m_stft, c->inputSpectra, n, controls.outputMute ? 1 : 0, channelGains);
        // Splits each channel into direct and ambient gains from its ratio and distance, using the
        // distance flags set by setPosition.
        computeDirAmbGains(m_metadata->ratio, m_metadata->distance, c->distanceEnabled, c->directGains,
            c->ambientGains, kAmbient, n, channelGains);
        // Filters the input spectra in place, so the direct path and the ambient path both hear
        // the distance lowpass.
        applyDistanceLowpassFilter(m_lowpass, c->inputSpectra, m_metadata->distance, c->distanceEnabled, n);
        // Sets m_agc->bandGains, which both panSources and synthesizeAmbient then apply, so it
        // must run before either of them.
        ProcessAgcBinaural(m_agc, c->inputSpectra, m_pan->bandLimits, c->directGains, c->ambientGains,
            m_metadata->rotatedAzimuth, float(controls.outputGain), 0.5f);
        panSources(m_pan, c->inputSpectra, n, c->speakerSpectra, m_metadata->rotatedAzimuth,
            m_metadata->rotatedElevation, c->directGains, m_agc->bandGains);
        // Ambient synthesis works from the same input spectra as the direct path, but into
        // kAmbient channels.
        synthesizeAmbient(m_ambient, c->inputSpectra, n, c->ambientSpectra, m_metadata->x, m_metadata->y,
            m_metadata->z, c->ambientGains, m_agc->bandGains, m_pan->bandLimits, m_pan->numBands);
        istft(m_istft, c->speakerSpectra, c->speakerSignals, kSpeakers, c->ambientSpectra, c->ambientSignals,
            kAmbient);
        // The decorrelated ambient signals are added onto the loudspeaker signals, so the HRTF
        // stage sees direct and ambient sound together.
        decorrelateAndAdd(m_decorrelation, c->speakerSignals, c->ambientSignals);
        convertToBinaural(m_hrtf, c->speakerSignals, left, right);
        // The second AGC stage runs on the ear signals for every internal mode except 3.
        if (mode != 3)
            ProcessAgc2(m_agc, left, right, kHop);
    }

private:
    // With kN = 1024 and kHop = 512, frames overlap by half, and each process call consumes 512
    // samples per input.
    static constexpr int kN = 1024, kHop = 512, kSpeakers = 36, kAmbient = 12;
    int m_inputs;
    // Every state pointer stays null until the constructor sets it.
    STFTData* m_stft = nullptr;
    ISTFTData* m_istft = nullptr;
    CommonBinauralData* m_common = nullptr;
    ChannelGainData* m_gains = nullptr;
    SpatialMetaData* m_metadata = nullptr;
    PanData* m_pan = nullptr;
    AmbSynthData* m_ambient = nullptr;
    DecorrData* m_decorrelation = nullptr;
    ConvToBinData* m_hrtf = nullptr;
    DistanceLowpassFilter* m_lowpass = nullptr;
    AgcData* m_agc = nullptr;
};

} // namespace vexotest
