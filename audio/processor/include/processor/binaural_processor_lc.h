// Low-complexity headphone renderer of channel-based input: every input channel is a point source
// of the discrete binaural renderer at its listener-rotated direction, with a direct path through
// its HRTF pair and a send to the shared reverb (no STFT of its own, virtual loudspeakers,
// decorrelation or gain control). 48 kHz, 512-sample frames, any number of inputs, 2 outputs.
#pragma once

#include <processor/base_processor.h>

struct ChannelGainData;
struct CommonBinauralData;
struct DiscreteBinaural;
struct SpatialMetaData;

namespace vrprocessor {

class BinauralProcessorLC : public virtual BaseProcessor,
                            private IInputControlObserver,
                            private ISpatialControlObserver {
public:
    // A new, uninitialised processor; null when its aligned storage cannot be had.
    static IProcessor* Create();

    BinauralProcessorLC() = default;
    ~BinauralProcessorLC() override;

    void Uninit() override;
    bool SupportInputChannelControl() const override { return true; }
    bool SupportInputSpatialControl() const override { return true; }
    bool SupportOutputChannelControl() const override { return true; }
    bool SupportListenerControl() const override { return true; }
    // Keeps one pointer per configured input channel; the caller passes at least that many.
    void SetInputBuffer(const void** channels) override;

protected:
    int DoValidateConfig(const ProcessorConfig& config) const override;
    // Builds the kernel states; 1 (with nothing left allocated) when any cannot be had.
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

    CommonBinauralData* m_common = nullptr;
    SpatialMetaData* m_metadata = nullptr;
    DiscreteBinaural* m_renderer = nullptr;
    ChannelGainData* m_channelGains = nullptr;
};

} // namespace vrprocessor
