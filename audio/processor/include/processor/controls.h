// Control interfaces through which callers adjust a processor, and the observer interfaces through
// which three of them forward changes to the processor at once. Results are 0 on success and 1
// for a refused call (channel index out of range, or no observer where one is needed).
#pragma once

#include <processor/processor_metadata.h>

namespace vrprocessor {

// How an input channel's position is used.
enum ChannelMetadata {
    ChannelMetadataPositionWithDistance = 0, // azimuth, elevation and distance
    ChannelMetadataDirectionOnly = 1, // distance forced to 0 (the default)
    ChannelMetadataNoPosition = 2, // positions read as (0, 0, 0) and cannot be set
};

// Gains are linear factors; the overall values and one value per channel.
class IChannelControl {
public:
    virtual int GetGain(double& gain) = 0;
    virtual int SetGain(double gain) = 0;
    virtual int GetChannelGain(int channel, double& gain) = 0;
    virtual int SetChannelGain(int channel, double gain) = 0;
    virtual int GetMute(bool& mute) = 0;
    virtual int SetMute(bool mute) = 0;
    virtual int GetChannelMute(int channel, bool& mute) = 0;
    virtual int SetChannelMute(int channel, bool mute) = 0;
    virtual ~IChannelControl() = default;
};

class IInputChannelControl : public IChannelControl { };
class IOutputChannelControl : public IChannelControl { };

// Channel positions in degrees (azimuth to the left, elevation up) and distance.
class IInputSpatialControl {
public:
    virtual int GetChannelPosition(int channel, double& azimuth, double& elevation, double& distance) = 0;
    virtual int SetChannelPosition(int channel, double azimuth, double elevation, double distance) = 0;
    virtual int GetChannelMetadata(int channel, ChannelMetadata& kind) = 0;
    virtual int SetChannelMetadata(int channel, ChannelMetadata kind) = 0;
    virtual ~IInputSpatialControl() = default;
};

// Listener orientation in degrees; the processor reads it at every frame.
class IListenerControl {
public:
    virtual int GetYaw(double& yaw) = 0;
    virtual int GetPitch(double& pitch) = 0;
    virtual int GetRoll(double& roll) = 0;
    virtual int SetYaw(double yaw) = 0;
    virtual int SetPitch(double pitch) = 0;
    virtual int SetRoll(double roll) = 0;
    virtual ~IListenerControl() = default;
};

// Gain-control mode 0..3 (0 off); the value is stored for the caller alone.
class IAgcControl {
public:
    virtual void SetMode(int mode) = 0;
    virtual int GetMode(int& mode) = 0;
    virtual int SetValue(double value) = 0;
    virtual int GetValue(double& value) = 0;
    virtual ~IAgcControl() = default;
};

// What an analysis processor produced at its last frame; null before it has any. The control
// owns the records.
class IAnalysisMetadataControl {
public:
    virtual metadatacontrol::StaticMetadata* GetStaticMetadata() = 0;
    virtual metadatacontrol::DynamicMetadata* GetDynamicMetadata() = 0;
    virtual ~IAnalysisMetadataControl() = default;
};

// Metadata for a synthesis processor; the control keeps deep copies.
class ISynthesisMetadataControl {
public:
    virtual void SetStaticMetadata(const metadatacontrol::StaticMetadata& metadata) = 0;
    virtual void SetDynamicMetadata(const metadatacontrol::DynamicMetadata& metadata) = 0;
    virtual ~ISynthesisMetadataControl() = default;
};

// Observers, implemented by the processors that keep the state behind a control. Called on the
// thread that calls the control, never during a frame.
class IInputControlObserver {
public:
    virtual ~IInputControlObserver() = default;
    virtual void GetChannelGain(int channel, double& gain) const = 0;
    virtual void SetChannelGain(int channel, double gain) = 0;
    virtual void GetChannelMute(int channel, bool& mute) const = 0;
    virtual void SetChannelMute(int channel, bool mute) = 0;
};

class ISpatialControlObserver {
public:
    virtual ~ISpatialControlObserver() = default;
    virtual void SetChannelPosition(int channel, double azimuth, double elevation, double distance) = 0;
    virtual void GetChannelPosition(int channel, double& azimuth, double& elevation, double& distance) = 0;
    virtual void SetChannelMetadata(int channel, ChannelMetadata kind) = 0;
};

class ISynthesisMetadataControlObserver {
public:
    virtual ~ISynthesisMetadataControlObserver() = default;
    virtual void StaticMetadataChanged(int bandCount, int channelCount) = 0;
};

// One observer per control: SetObserver replaces it, RemoveObserver clears it only when given
// the stored one.
class IInputControlObservable {
public:
    virtual ~IInputControlObservable() = default;
    virtual void SetObserver(IInputControlObserver* observer) = 0;
    virtual void RemoveObserver(IInputControlObserver* observer) = 0;
};

class ISpatialControlObservable {
public:
    virtual ~ISpatialControlObservable() = default;
    virtual void SetObserver(ISpatialControlObserver* observer) = 0;
    virtual void RemoveObserver(ISpatialControlObserver* observer) = 0;
};

class ISynthesisMetadataControlObservable {
public:
    virtual ~ISynthesisMetadataControlObservable() = default;
    virtual void SetObserver(ISynthesisMetadataControlObserver* observer) = 0;
    virtual void RemoveObserver(ISynthesisMetadataControlObserver* observer) = 0;
};

} // namespace vrprocessor
