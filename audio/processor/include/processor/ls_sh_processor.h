// Channel-based sound encoded into first-order SH (4 outputs: W, Y, Z, X) or its omnidirectional
// part (1 output: W): each input channel is a plane wave from its position, with its own gain and
// mute; a change crossfades over the next frame. 48 kHz, any positive frame size, no device name.
#pragma once

#include <processor/base_processor.h>

struct ChannelGainData;
struct ShtData;
struct SpatialMetaData;

namespace vrprocessor {

class LsShProcessor : public BaseProcessor, private IInputControlObserver, private ISpatialControlObserver {
public:
    // A new, uninitialised processor; null when its aligned storage cannot be had.
    static IProcessor* Create();

    LsShProcessor() = default;
    ~LsShProcessor() override;

    void Uninit() override;
    // Input channel pointers are kept; their samples are read at each frame.
    void SetInputBuffer(const void** channels) override;
    bool SupportInputChannelControl() const override { return true; }
    bool SupportInputSpatialControl() const override { return true; }
    bool SupportOutputChannelControl() const override { return true; }
    bool SupportListenerControl() const override { return false; }

protected:
    int DoValidateConfig(const ProcessorConfig& config) const override;
    // Input i starts at entry i of the configuration's layout (else the default layout for the
    // input count); inputs past the layout's count start at the default layout for the input
    // count, as the spatial metadata reports them. 1, with nothing left allocated, when a state
    // cannot be had.
    int DoInit(const ProcessorConfig& config) override;
    // One frame; 1 with nothing written without an output array, 1 with silence without inputs.
    int DoProcess() override;

private:
    // Channel observers: each does nothing before DoInit. Every change re-encodes the channel.
    void GetChannelGain(int channel, double& gain) const override;
    void SetChannelGain(int channel, double gain) override;
    void GetChannelMute(int channel, bool& mute) const override;
    void SetChannelMute(int channel, bool mute) override;
    void GetChannelPosition(int channel, double& azimuth, double& elevation, double& distance) override;
    void SetChannelPosition(int channel, double azimuth, double elevation, double distance) override;
    void SetChannelMetadata(int channel, ChannelMetadata kind) override;

    // Frees the states and the controls when initialised.
    void Reset();
    void freeState();
    void encodeChannel(int channel);

    ShtData* m_sht = nullptr;
    const float** m_inputs = nullptr; // N entries, the caller's pointers
    float** m_outputs = nullptr; // O buffers of frame-size samples
    SpatialMetaData* m_metadata = nullptr; // N entries
    ChannelGainData* m_channelGains = nullptr; // N entries
    int m_outputCount = 0; // of m_outputs
};

} // namespace vrprocessor
