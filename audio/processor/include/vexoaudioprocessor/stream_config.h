// The one input stream of a spatial processor: channel count, buffer format, what the channels
// carry, their layout and the capture device or renderer variant.
#pragma once

#include <vexoaudioprocessor/loudspeaker_config.h>

#include <string>

namespace vexoaudioprocessor {

// Values of StreamConfig::inputType.
enum InputType {
    InputMicrophoneArray = 0, // raw microphones of the device named by the stream
    InputObjects = 1, // channels with their own position (azimuth, elevation, distance)
    InputLoudspeakers = 2, // loudspeaker channels described by the layout
    InputSphericalHarmonics = 3, // four first-order spherical-harmonic channels
};

class StreamConfig {
public:
    int channelCount = 0; // at most 32
    int sampleFormat = 1; // 1: one buffer of floats per channel, the only format
    int inputType = InputLoudspeakers; // an InputType value
    LoudspeakerConfig layout; // loudspeaker channels only

    // Stores a copy; null stores "".
    void SetDeviceName(const char* name);
    const char* GetDeviceName() const { return m_deviceName.c_str(); }
    // Exact, case-sensitive; null compares as "".
    bool DeviceNameMatches(const char* name) const;

private:
    std::string m_deviceName;
};

} // namespace vexoaudioprocessor
