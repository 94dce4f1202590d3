// Public loudspeaker layouts: a name, a count and one position per loudspeaker, in degrees.
#include <vexoaudioprocessor/loudspeaker_config.h>
#include <vexoaudioprocessor/processor_error.h>

#include "named_layouts.h"

#include <string>
#include <vector>

namespace vexoaudioprocessor {

namespace {

// Upper bound of SetChannelCount; 33 or -1 return 11 and leave everything unchanged.
constexpr int kMaxChannels = 32;
// SetChannelCount gives this name to any count above 0, and only under this name are positions
// writable.
constexpr const char* kCustom = "custom";

} // namespace

// State behind LoudspeakerConfig; the copy constructor and assignment copy it member by member, so
// copies share nothing.
class LoudspeakerConfigImpl {
public:
    struct Position {
        double azimuth, elevation;
    };

    // The named layout's count, or the current count for "custom" and "bypass"; 13 for an unknown
    // name.
    int ValidateLayoutAndSetChannelCount(const char* name)
    {
        const NamedLayout* layout = findNamedLayout(name);
        if (!layout)
            return ErrorLayoutUnknown;
        // The "custom" and "bypass" entries have 0 channels, so the count set before them stays:
        // count 4, then SetLayout("bypass"), keeps 4.
        if (layout->channels > 0)
            channelCount = layout->channels;
        return Ok;
    }

    // Stores the name and one position per channel.
    void Init(const char* layoutName)
    {
        name = layoutName;
        const NamedLayout* layout = findNamedLayout(layoutName);
        // Rebuilt from scratch so that positions.size() ends equal to channelCount. A table layout
        // supplies its own entries (at most 14, the table's size); zero-count entries get (0, 0)
        // for each channel.
        positions.clear();
        for (int i = 0; i < channelCount; ++i)
            positions.push_back(layout && layout->channels > 0
                    ? Position { layout->positions[i].azimuth, layout->positions[i].elevation }
                    : Position { 0.0, 0.0 });
    }

    int channelCount = 0;
    std::vector<Position> positions;
    std::string name;
};

LoudspeakerConfig::LoudspeakerConfig()
    : m_impl(new LoudspeakerConfigImpl)
{
}

LoudspeakerConfig::~LoudspeakerConfig()
{
    delete m_impl;
}

LoudspeakerConfig::LoudspeakerConfig(const LoudspeakerConfig& other)
    : m_impl(new LoudspeakerConfigImpl(*other.m_impl))
{
}

LoudspeakerConfig& LoudspeakerConfig::operator=(const LoudspeakerConfig& other)
{
    if (this != &other) {
        // Copy first, then delete: if the allocation throws, the old state is kept.
        LoudspeakerConfigImpl* copy = new LoudspeakerConfigImpl(*other.m_impl);
        delete m_impl;
        m_impl = copy;
    }
    return *this;
}

int LoudspeakerConfig::SetLayout(const char* name)
{
    // Cleared before the lookup so that an unknown name also leaves no layout, while channelCount
    // is kept for a later "custom" or "bypass".
    m_impl->name.clear();
    m_impl->positions.clear();
    if (!name || !*name)
        return Ok;
    const int result = m_impl->ValidateLayoutAndSetChannelCount(name);
    if (result != Ok)
        return result;
    m_impl->Init(name);
    return Ok;
}

const char* LoudspeakerConfig::Layout() const
{
    return m_impl->name.c_str();
}

int LoudspeakerConfig::ChannelCount() const
{
    return m_impl->channelCount;
}

int LoudspeakerConfig::SetChannelCount(int count)
{
    if (count < 0 || count > kMaxChannels)
        return ErrorCountMismatch;
    m_impl->channelCount = count;
    m_impl->name.clear();
    m_impl->positions.clear();
    if (count > 0)
        m_impl->Init(kCustom);
    return Ok;
}

int LoudspeakerConfig::LoudspeakerPosition(int index, double& azimuth, double& elevation) const
{
    // Both bounds are needed: SetLayout("") clears positions but keeps the count, so with count 5,
    // index 0 returns 15.
    if (index < 0 || index >= m_impl->channelCount || size_t(index) >= m_impl->positions.size())
        return ErrorIndex;
    azimuth = m_impl->positions[size_t(index)].azimuth;
    elevation = m_impl->positions[size_t(index)].elevation;
    return Ok;
}

int LoudspeakerConfig::SetLoudspeakerPosition(int index, double azimuth, double elevation)
{
    // Only "custom" accepts writes; SetChannelCount above 0 or SetLayout("custom") makes the name
    // "custom".
    if (m_impl->name != kCustom)
        return ErrorLayoutNotCustom;
    if (index < 0 || index >= m_impl->channelCount || size_t(index) >= m_impl->positions.size())
        return ErrorIndex;
    // Written so that NaN fails too.
    if (!(azimuth >= -180.0 && azimuth <= 180.0) || !(elevation >= -90.0 && elevation <= 90.0))
        return ErrorAngle;
    m_impl->positions[size_t(index)] = { azimuth, elevation };
    return Ok;
}

} // namespace vexoaudioprocessor
