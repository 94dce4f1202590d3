// A loudspeaker layout of the public API: a named layout ("five_dot_0_vexo", ...), "custom"
// positions, the pass-through "bypass", or none. Angles in degrees: azimuth 0 ahead and positive
// to the left, elevation positive upwards. Results are ProcessorError codes.
#pragma once

namespace vexoaudioprocessor {

class LoudspeakerConfigImpl;

class LoudspeakerConfig {
public:
    // No layout: name "", count 0, no positions.
    LoudspeakerConfig();
    ~LoudspeakerConfig();
    // Deep copies.
    LoudspeakerConfig(const LoudspeakerConfig& other);
    LoudspeakerConfig& operator=(const LoudspeakerConfig& other);

    // Clears name and positions first (the count stays). "" (or null) leaves no layout: 0. A
    // named layout takes its own count and positions; "custom" and "bypass" keep the count with
    // every position (0, 0). 13 for an unknown name, which leaves no layout.
    int SetLayout(const char* name);
    // The layout name, "" when none.
    const char* Layout() const;
    int ChannelCount() const;
    // 11 for a count outside 0..32 (nothing changes). Otherwise the count is stored, and above 0
    // the layout becomes "custom" with every position (0, 0); 0 leaves no layout.
    int SetChannelCount(int count);
    // 15 for an index without a stored position.
    int LoudspeakerPosition(int index, double& azimuth, double& elevation) const;
    // 14 unless "custom", then 15 for an index outside the count, then 16 for an angle outside
    // -180..180 / -90..90 (the limits are accepted, NaN is not).
    int SetLoudspeakerPosition(int index, double azimuth, double elevation);

private:
    LoudspeakerConfigImpl* m_impl;
};

} // namespace vexoaudioprocessor
