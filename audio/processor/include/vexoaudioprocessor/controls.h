// Controls a spatial processor and its stream hand out. They hold no values: every call goes to
// the matching control of the processor running at that moment, and without one (or when that
// processor lacks the control) getters give defaults and setters do nothing. The processor or
// stream that created a control owns it. Angles in degrees, gains linear.
#pragma once

namespace vexoaudioprocessor {

// Listener orientation; 0 without a processor.
class IListenerControl {
public:
    virtual double GetYaw() = 0;
    virtual double GetPitch() = 0;
    virtual double GetRoll() = 0;
    virtual void SetYaw(double yaw) = 0;
    virtual void SetPitch(double pitch) = 0;
    virtual void SetRoll(double roll) = 0;

protected:
    virtual ~IListenerControl() = default;
};

// Overall and per-channel gain and mute of the outputs (defaults gain 0, unmuted) or of the
// stream's inputs (defaults gain 1, unmuted).
class IChannelControl {
public:
    virtual double GetChannelGain(unsigned channel) = 0;
    virtual bool GetChannelMute(unsigned channel) = 0;
    virtual void SetChannelGain(unsigned channel, double gain) = 0;
    virtual void SetChannelMute(unsigned channel, bool mute) = 0;
    virtual double GetGain() = 0;
    virtual bool GetMute() = 0;
    virtual void SetGain(double gain) = 0;
    virtual void SetMute(bool mute) = 0;

protected:
    virtual ~IChannelControl() = default;
};

// Automatic gain control mode 0 (off) to 3. Mode 3 only reaches the processor for an 8-channel
// microphone-array stream on headphones; other values are ignored.
class IAutomaticGainControl {
public:
    virtual int GetMode() = 0;
    virtual void SetMode(int mode) = 0;

protected:
    virtual ~IAutomaticGainControl() = default;
};

// Position of an input channel; nothing is written without a processor.
class IPositionControl {
public:
    virtual void GetChannelPosition(unsigned channel, double& azimuth, double& elevation, double& distance)
        = 0;
    virtual void SetChannelPosition(unsigned channel, double azimuth, double elevation, double distance) = 0;

protected:
    virtual ~IPositionControl() = default;
};

} // namespace vexoaudioprocessor
