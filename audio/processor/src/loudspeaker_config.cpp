// Processor-layer loudspeaker layout: positions in radians, defaults by channel count.
#include <processor/processor_config.h>

#include <dsp/spatial_metadata.h>

#include <utility>
#include <vector>

namespace vrprocessor {

namespace {

// The single-precision π widened to double, as the rest of the layer converts angles.
constexpr double kPi = double(3.1415927f);

} // namespace

// Holds the loudspeaker count and one radian position per loudspeaker; LoudspeakerConfig owns it
// and copies it by value.
class LoudspeakerConfigImpl {
public:
    // A non-positive count gives an empty layout. Otherwise the positions start as the defaults
    // for that count.
    explicit LoudspeakerConfigImpl(int count)
        : count(count > 0 ? count : 0)
        , positions(size_t(this->count))
    {
        if (this->count == 0)
            return;
        // The default-position routine writes floats, so it fills scratch vectors that are then
        // widened to double.
        std::vector<float> azimuths(positions.size()), elevations(positions.size());
        computeDefaultLoudspeakerPositions(azimuths.data(), elevations.data(), this->count);
        for (size_t i = 0; i < positions.size(); ++i)
            positions[i] = { double(azimuths[i]), double(elevations[i]) };
    }

    struct Position {
        double azimuth, elevation; // radians
    };
    int count;
    std::vector<Position> positions;
};

LoudspeakerConfig::LoudspeakerConfig(int count)
    : m_impl(std::make_unique<LoudspeakerConfigImpl>(count))
{
}

LoudspeakerConfig::~LoudspeakerConfig() = default;

// Copies deep-copy the layout, so editing a copy's positions leaves the source unchanged.
LoudspeakerConfig::LoudspeakerConfig(const LoudspeakerConfig& other)
    : m_impl(other.m_impl ? std::make_unique<LoudspeakerConfigImpl>(*other.m_impl) : nullptr)
{
}

LoudspeakerConfig& LoudspeakerConfig::operator=(const LoudspeakerConfig& other)
{
    if (this != &other)
        m_impl = other.m_impl ? std::make_unique<LoudspeakerConfigImpl>(*other.m_impl) : nullptr;
    return *this;
}

// Leaves other with no layout, which then reports zero channels.
LoudspeakerConfig& LoudspeakerConfig::operator=(LoudspeakerConfig&& other) noexcept
{
    m_impl = std::move(other.m_impl);
    return *this;
}

// With no layout, for example after a move, the count is 0 and every position index is refused.
int LoudspeakerConfig::ChannelCount() const
{
    return m_impl ? m_impl->count : 0;
}

// Returns 1 and leaves the outputs untouched for an index outside [0, count). Otherwise it returns
// the position in degrees: for example, π/2 rad gives 90.
int LoudspeakerConfig::GetLoudspeakerPosition(int index, double& azimuth, double& elevation) const
{
    if (index < 0 || index >= ChannelCount())
        return 1;
    const auto& p = m_impl->positions[size_t(index)];
    azimuth = p.azimuth * 180.0 / kPi;
    elevation = p.elevation * 180.0 / kPi;
    return 0;
}

int LoudspeakerConfig::SetLoudspeakerPosition(int index, double azimuth, double elevation)
{
    // Written to refuse NaN as well as angles out of range.
    if (index < 0 || index >= ChannelCount() || !(azimuth >= -180.0 && azimuth <= 180.0)
        || !(elevation >= -90.0 && elevation <= 90.0))
        return 1;
    // Stored in radians: 90° becomes π/2.
    m_impl->positions[size_t(index)] = { azimuth / 180.0 * kPi, elevation / 180.0 * kPi };
    return 0;
}

int LoudspeakerConfig::ValidatePositions() const
{
    return 0;
}

} // namespace vrprocessor
