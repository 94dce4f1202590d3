// The public controls: each keeps only its spatial processor and forwards every call to the
// matching control of the processor running at that moment.
#pragma once

#include <processor/controls.h>
#include <vexoaudioprocessor/controls.h>

namespace spatialprocessorint {

class SpatialProcessor;

class ListenerControl final : public vexoaudioprocessor::IListenerControl {
public:
    explicit ListenerControl(SpatialProcessor* owner)
        : m_owner(owner)
    {
    }
    ~ListenerControl() override = default;
    double GetYaw() override;
    double GetPitch() override;
    double GetRoll() override;
    void SetYaw(double yaw) override;
    void SetPitch(double pitch) override;
    void SetRoll(double roll) override;

private:
    SpatialProcessor* m_owner;
};

// Gain and mute forwarding for the outputs or the inputs (Control is the processor-layer
// interface); kDefaultGain is what gains read without that control.
template <typename Control, int kDefaultGain>
class ChannelControl : public vexoaudioprocessor::IChannelControl {
public:
    explicit ChannelControl(SpatialProcessor* owner)
        : m_owner(owner)
    {
    }
    ~ChannelControl() override = default;
    double GetChannelGain(unsigned channel) override;
    bool GetChannelMute(unsigned channel) override;
    void SetChannelGain(unsigned channel, double gain) override;
    void SetChannelMute(unsigned channel, bool mute) override;
    double GetGain() override;
    bool GetMute() override;
    void SetGain(double gain) override;
    void SetMute(bool mute) override;

private:
    Control* control() const;

    SpatialProcessor* m_owner;
};

using OutputChannelControl = ChannelControl<vrprocessor::IOutputChannelControl, 0>;
using InputChannelControl = ChannelControl<vrprocessor::IInputChannelControl, 1>;

class AutomaticGainControl final : public vexoaudioprocessor::IAutomaticGainControl {
public:
    explicit AutomaticGainControl(SpatialProcessor* owner)
        : m_owner(owner)
    {
    }
    ~AutomaticGainControl() override = default;
    // The processor's mode when it is 1, 2 or 3, else 0.
    int GetMode() override;
    // 0, 1 and 2 pass; 3 only for an 8-channel microphone stream on headphones; others ignored.
    void SetMode(int mode) override;

private:
    SpatialProcessor* m_owner;
};

class InputPositionControl final : public vexoaudioprocessor::IPositionControl {
public:
    explicit InputPositionControl(SpatialProcessor* owner)
        : m_owner(owner)
    {
    }
    ~InputPositionControl() override = default;
    void GetChannelPosition(unsigned channel, double& azimuth, double& elevation, double& distance) override;
    void SetChannelPosition(unsigned channel, double azimuth, double elevation, double distance) override;

private:
    SpatialProcessor* m_owner;
};

} // namespace spatialprocessorint
