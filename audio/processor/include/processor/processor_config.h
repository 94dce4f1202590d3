// What a processor is initialised with: channel counts, buffer format, frame size, rate, the
// capture-device name and the output loudspeaker layout.
#pragma once

#include <memory>
#include <string>

namespace vrprocessor {

class LoudspeakerConfigImpl;

// Output loudspeaker positions, held in radians and given in degrees.
class LoudspeakerConfig {
public:
    // count loudspeakers at the default layout for that count (all at (0, 0) for a count
    // without one); no positions for 0 or less.
    explicit LoudspeakerConfig(int count = 0);
    ~LoudspeakerConfig();
    LoudspeakerConfig(const LoudspeakerConfig& other);
    LoudspeakerConfig& operator=(const LoudspeakerConfig& other);
    LoudspeakerConfig& operator=(LoudspeakerConfig&& other) noexcept;

    int ChannelCount() const;
    // Degrees; 1 for an index outside 0..count-1.
    int GetLoudspeakerPosition(int index, double& azimuth, double& elevation) const;
    // Degrees; 1 for an index outside 0..count-1 or an angle outside -180..180 / -90..90 (NaN
    // included), else stored and 0.
    int SetLoudspeakerPosition(int index, double azimuth, double elevation);
    // Every layout is accepted: 0.
    int ValidatePositions() const;

private:
    std::unique_ptr<LoudspeakerConfigImpl> m_impl;
};

struct ProcessorConfig {
    int inputChannelCount = 0;
    int outputChannelCount = 0;
    int format = 1; // 1: one float buffer per channel, the only format
    int reserved = 1; // set to 0 by every builder
    int frameSize = 0; // samples per channel per Process call
    int sampleRate = 0; // Hz
    std::string deviceName; // capture device or variant, "" for none
    LoudspeakerConfig layout;
};

} // namespace vrprocessor
