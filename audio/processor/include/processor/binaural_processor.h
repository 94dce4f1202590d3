// Headphone renderer of channel-based input: each input channel is a source with a direction
// (and optionally a distance), panned onto 36 virtual loudspeakers and 12 decorrelated ambient
// channels in the STFT domain, then turned into the ear pair with HRTFs (rendered straight into
// the ears: the loudspeaker signals are never formed). Follows the listener's yaw, pitch and
// roll. 48 kHz, 512-sample frames, any number of inputs, 2 outputs.
#pragma once

#include <processor/base_processor.h>

#include <cstdint>

struct AgcData;
struct AmbSynthData;
struct BinauralEarsData;
struct ChannelGainData;
struct CommonBinauralData;
struct ConvToBinData;
struct DecorrData;
struct DistanceLowpassFilter;
struct PanData;
struct STFTData;
struct SpatialMetaData;

namespace vrprocessor {

class BinauralProcessor : public virtual BaseProcessor,
                          private IInputControlObserver,
                          private ISpatialControlObserver {
public:
    // A new, uninitialised processor; null when its aligned storage cannot be had.
    static IProcessor* Create();

    BinauralProcessor() = default;
    ~BinauralProcessor() override;

    void Uninit() override;
    bool SupportInputChannelControl() const override { return true; }
    bool SupportInputSpatialControl() const override { return true; }
    bool SupportOutputChannelControl() const override { return true; }
    bool SupportListenerControl() const override { return true; }
    bool SupportAgcControl() const override { return true; }
    // Keeps one pointer per configured input channel; the caller passes at least that many.
    void SetInputBuffer(const void** channels) override;
    void AddTraces(FIO_TRACE* trace) override;

protected:
    int DoValidateConfig(const ProcessorConfig& config) const override;
    // Builds every kernel state and loads the tables; 1 (with nothing left allocated) when any
    // of them cannot be had.
    int DoInit(const ProcessorConfig& config) override;
    // One frame; 1 with silence when no input or output buffer is held.
    int DoProcess() override;

private:
    // Input gains and mutes, reached through the input channel control.
    void GetChannelGain(int channel, double& gain) const override;
    void SetChannelGain(int channel, double gain) override;
    void GetChannelMute(int channel, bool& mute) const override;
    void SetChannelMute(int channel, bool mute) override;
    // Positions in degrees and distance kind, reached through the input spatial control.
    void GetChannelPosition(int channel, double& azimuth, double& elevation, double& distance) override;
    void SetChannelPosition(int channel, double azimuth, double elevation, double distance) override;
    void SetChannelMetadata(int channel, ChannelMetadata kind) override;

    // Frees the kernel states and the controls when initialised.
    void Reset();
    void freeState();
    bool buildState(const ProcessorConfig& config);
    bool inputsReady() const;
    void writeOutput(const float* left, const float* right, int frames);

    CommonBinauralData* m_common = nullptr;
    SpatialMetaData* m_metadata = nullptr;
    STFTData* m_stft = nullptr;
    PanData* m_pan = nullptr;
    AmbSynthData* m_ambient = nullptr;
    DecorrData* m_decorrelation = nullptr;
    ConvToBinData* m_hrtf = nullptr;
    DistanceLowpassFilter* m_lowpass = nullptr;
    BinauralEarsData* m_ears = nullptr;
    ChannelGainData* m_channelGains = nullptr;
    AgcData* m_agc = nullptr;
    int32_t m_traceInputCount = 0;
};

} // namespace vrprocessor
