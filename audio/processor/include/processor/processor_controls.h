// The control objects a processor creates in Init for the kinds it offers. Plain stores except
// the input channel, input spatial and synthesis metadata controls, which forward every change
// to their observer (the processor) and cache what passed through.
#pragma once

#include <processor/controls.h>

#include <memory>
#include <vector>

struct FixedSpacData;
struct SynthesisData;
struct SpatialMetaData;

namespace vrprocessor {

// The overall gain and mute of a channel control, and one gain and mute per channel (the values
// themselves for outputs, a cache of what passed through for inputs).
template <typename Interface> class ChannelControlBase : public Interface {
public:
    explicit ChannelControlBase(int channels)
        : m_gains(size_t(channels > 0 ? channels : 0), 1.0)
        , m_mutes(size_t(channels > 0 ? channels : 0), false)
    {
    }

    int GetGain(double& gain) override
    {
        gain = m_gain;
        return 0;
    }
    int SetGain(double gain) override
    {
        m_gain = gain;
        return 0;
    }
    int GetMute(bool& mute) override
    {
        mute = m_mute;
        return 0;
    }
    int SetMute(bool mute) override
    {
        m_mute = mute;
        return 0;
    }

protected:
    bool valid(int channel) const { return channel >= 0 && channel < int(m_gains.size()); }

    double m_gain = 1.0;
    bool m_mute = false;
    std::vector<double> m_gains;
    std::vector<bool> m_mutes;
};

// Per-channel gain and mute for the outputs; the processor reads them at every frame.
class OutputControl : public ChannelControlBase<IOutputChannelControl> {
public:
    explicit OutputControl(int channels)
        : ChannelControlBase(channels)
    {
    }

    int GetChannelGain(int channel, double& gain) override;
    int SetChannelGain(int channel, double gain) override;
    int GetChannelMute(int channel, bool& mute) override;
    int SetChannelMute(int channel, bool mute) override;
};

// Input gains and mutes: the overall values are stored here, the per-channel ones live in the
// observer (1 without one).
class InputControl : public ChannelControlBase<IInputChannelControl>, public IInputControlObservable {
public:
    explicit InputControl(int channels)
        : ChannelControlBase(channels)
    {
    }

    int GetChannelGain(int channel, double& gain) override;
    int SetChannelGain(int channel, double gain) override;
    int GetChannelMute(int channel, bool& mute) override;
    int SetChannelMute(int channel, bool mute) override;
    void SetObserver(IInputControlObserver* observer) override;
    void RemoveObserver(IInputControlObserver* observer) override;

private:
    bool ready(int channel) const { return m_observer && valid(channel); }

    IInputControlObserver* m_observer = nullptr;
};

// Input positions and how each is used; the positions live in the observer (1 without one).
class InputSpatialControl : public IInputSpatialControl, public ISpatialControlObservable {
public:
    explicit InputSpatialControl(int channels);

    int GetChannelPosition(int channel, double& azimuth, double& elevation, double& distance) override;
    int SetChannelPosition(int channel, double azimuth, double elevation, double distance) override;
    int GetChannelMetadata(int channel, ChannelMetadata& kind) override;
    int SetChannelMetadata(int channel, ChannelMetadata kind) override;
    void SetObserver(ISpatialControlObserver* observer) override;
    void RemoveObserver(ISpatialControlObserver* observer) override;

private:
    struct Position {
        double azimuth = 0, elevation = 0, distance = 0;
    };
    bool ready(int channel) const { return m_observer && channel >= 0 && channel < int(m_kinds.size()); }

    std::vector<Position> m_positions; // cache
    std::vector<ChannelMetadata> m_kinds;
    ISpatialControlObserver* m_observer = nullptr;
};

class ListenerControl : public IListenerControl {
public:
    int GetYaw(double& yaw) override;
    int GetPitch(double& pitch) override;
    int GetRoll(double& roll) override;
    int SetYaw(double yaw) override;
    int SetPitch(double pitch) override;
    int SetRoll(double roll) override;

private:
    double m_yaw = 0, m_pitch = 0, m_roll = 0;
};

class AgcControl : public IAgcControl {
public:
    void SetMode(int mode) override;
    int GetMode(int& mode) override;
    int SetValue(double value) override;
    int GetValue(double& value) override;

private:
    int m_mode = 0;
    double m_value = 1.0;
};

// Filled by an analysis processor, read by its caller after a frame.
class AnalysisMetadataControl : public IAnalysisMetadataControl {
public:
    metadatacontrol::StaticMetadata* GetStaticMetadata() override { return m_static.get(); }
    metadatacontrol::DynamicMetadata* GetDynamicMetadata() override { return m_dynamic.get(); }
    // Replaces both records by zeroed ones of the given counts; 0.
    int Init(int bandCount, int timeSlotCount, int channelCount);
    // Band limits, the device's equaliser gains and the geometry of the microphones the static
    // channels describe (the fixed data's micSlots), as far as the fixed data reaches; 0, or 1
    // without a record or fixed data.
    int UpdateStaticMetadata(const FixedSpacData* fixed);
    // Every time slot gets the analysed azimuth, elevation and ratio of each band.
    void UpdateDynamicMetadata(const SpatialMetaData* analysed);

private:
    std::unique_ptr<metadatacontrol::StaticMetadata> m_static;
    std::unique_ptr<metadatacontrol::DynamicMetadata> m_dynamic;
};

// Keeps copies for a synthesis processor; new static metadata is announced to the observer.
class SynthesisMetadataControl : public ISynthesisMetadataControl,
                                 public ISynthesisMetadataControlObservable {
public:
    void SetStaticMetadata(const metadatacontrol::StaticMetadata& metadata) override;
    void SetDynamicMetadata(const metadatacontrol::DynamicMetadata& metadata) override;
    void SetObserver(ISynthesisMetadataControlObserver* observer) override;
    void RemoveObserver(ISynthesisMetadataControlObserver* observer) override;

    // The stored copies for the processor; null until set.
    const metadatacontrol::StaticMetadata* StoredStaticMetadata() const { return m_static.get(); }
    const metadatacontrol::DynamicMetadata* StoredDynamicMetadata() const { return m_dynamic.get(); }
    // Copies the stored static metadata into a parametric chain's records: the band frequencies
    // into the fixed data, the ambient and direct equaliser gains into the synthesis state, each
    // channel's direction and distance as its microphone vector. Only static metadata of 32 bands
    // and at most 8 channels, as many as the records hold, is taken (0); otherwise nothing changes
    // (1).
    int UpdateStaticMetadata(FixedSpacData* fixed, SynthesisData* synthesis) const;

private:
    std::unique_ptr<metadatacontrol::StaticMetadata> m_static;
    std::unique_ptr<metadatacontrol::DynamicMetadata> m_dynamic;
    ISynthesisMetadataControlObserver* m_observer = nullptr;
};

} // namespace vrprocessor
