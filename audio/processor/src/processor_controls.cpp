// Control objects: stores, and the observable controls that forward to the processor.
#include <processor/processor_controls.h>

#include <spac/spac_data.h>
#include <spac/spac_equalizers.h>
#include <spac/spatial_synthesis.h>

#include <dsp/band_tables.h>
#include <dsp/spatial_metadata.h>

#include <algorithm>
#include <cmath>

namespace vrprocessor {

namespace {

// Turns a negative channel count into 0, so the vectors built from it are empty rather than huge.
size_t countOf(int n)
{
    return size_t(std::max(n, 0));
}

} // namespace

// OutputControl only stores values; nothing is forwarded. Each per-channel call returns 1 for an
// index valid() rejects.
int OutputControl::GetChannelGain(int channel, double& gain)
{
    if (!valid(channel))
        return 1;
    gain = m_gains[size_t(channel)];
    return 0;
}

int OutputControl::SetChannelGain(int channel, double gain)
{
    if (!valid(channel))
        return 1;
    m_gains[size_t(channel)] = gain;
    return 0;
}

int OutputControl::GetChannelMute(int channel, bool& mute)
{
    if (!valid(channel))
        return 1;
    mute = m_mutes[size_t(channel)];
    return 0;
}

int OutputControl::SetChannelMute(int channel, bool mute)
{
    if (!valid(channel))
        return 1;
    m_mutes[size_t(channel)] = mute;
    return 0;
}

// The observer's value is read, cached in m_gains and returned. The observer's return code is
// ignored, so if it fails the 0.0 default is what gets cached and returned.
int InputControl::GetChannelGain(int channel, double& gain)
{
    if (!ready(channel))
        return 1;
    double value = 0.0;
    m_observer->GetChannelGain(channel, value);
    m_gains[size_t(channel)] = value;
    gain = value;
    return 0;
}

int InputControl::SetChannelGain(int channel, double gain)
{
    if (!ready(channel))
        return 1;
    // The observer is told first, then the cache is updated.
    m_observer->SetChannelGain(channel, gain);
    m_gains[size_t(channel)] = gain;
    return 0;
}

int InputControl::GetChannelMute(int channel, bool& mute)
{
    if (!ready(channel))
        return 1;
    bool value = false;
    m_observer->GetChannelMute(channel, value);
    m_mutes[size_t(channel)] = value;
    mute = value;
    return 0;
}

int InputControl::SetChannelMute(int channel, bool mute)
{
    if (!ready(channel))
        return 1;
    m_observer->SetChannelMute(channel, mute);
    m_mutes[size_t(channel)] = mute;
    return 0;
}

void InputControl::SetObserver(IInputControlObserver* observer)
{
    m_observer = observer;
}

// The observer is cleared only when the caller removes the one currently set, so removing an old
// observer cannot detach a newer one.
void InputControl::RemoveObserver(IInputControlObserver* observer)
{
    if (observer == m_observer)
        m_observer = nullptr;
}

// Every channel starts as direction-only, with a default Position.
InputSpatialControl::InputSpatialControl(int channels)
    : m_positions(countOf(channels))
    , m_kinds(countOf(channels), ChannelMetadataDirectionOnly)
{
}

// The observer's position is filtered by the channel's kind. For example, (0.5, 0.1, 3.0) on a
// direction-only channel comes back as (0.5, 0.1, 0), while a no-position channel reports a
// default Position.
int InputSpatialControl::GetChannelPosition(int channel, double& azimuth, double& elevation, double& distance)
{
    if (!ready(channel))
        return 1;
    Position p;
    m_observer->GetChannelPosition(channel, p.azimuth, p.elevation, p.distance);
    const ChannelMetadata kind = m_kinds[size_t(channel)];
    if (kind == ChannelMetadataDirectionOnly)
        p.distance = 0.0;
    else if (kind == ChannelMetadataNoPosition)
        p = Position();
    m_positions[size_t(channel)] = p;
    azimuth = p.azimuth;
    elevation = p.elevation;
    distance = p.distance;
    return 0;
}

int InputSpatialControl::SetChannelPosition(int channel, double azimuth, double elevation, double distance)
{
    // A no-position channel refuses the call with 1 before the observer sees it.
    if (!ready(channel) || m_kinds[size_t(channel)] == ChannelMetadataNoPosition)
        return 1;
    if (m_kinds[size_t(channel)] == ChannelMetadataDirectionOnly)
        distance = 0.0;
    m_observer->SetChannelPosition(channel, azimuth, elevation, distance);
    m_positions[size_t(channel)] = { azimuth, elevation, distance };
    return 0;
}

int InputSpatialControl::GetChannelMetadata(int channel, ChannelMetadata& kind)
{
    if (!ready(channel))
        return 1;
    kind = m_kinds[size_t(channel)];
    return 0;
}

// The kind is forwarded, then stored. Later position calls are filtered by the new kind.
int InputSpatialControl::SetChannelMetadata(int channel, ChannelMetadata kind)
{
    if (!ready(channel))
        return 1;
    m_observer->SetChannelMetadata(channel, kind);
    m_kinds[size_t(channel)] = kind;
    return 0;
}

void InputSpatialControl::SetObserver(ISpatialControlObserver* observer)
{
    m_observer = observer;
}

void InputSpatialControl::RemoveObserver(ISpatialControlObserver* observer)
{
    if (observer == m_observer)
        m_observer = nullptr;
}

int ListenerControl::GetYaw(double& yaw)
{
    yaw = m_yaw;
    return 0;
}

int ListenerControl::GetPitch(double& pitch)
{
    pitch = m_pitch;
    return 0;
}

int ListenerControl::GetRoll(double& roll)
{
    roll = m_roll;
    return 0;
}

// Listener angles are stored as given, with no range check or wrapping, and every call succeeds.
int ListenerControl::SetYaw(double yaw)
{
    m_yaw = yaw;
    return 0;
}

int ListenerControl::SetPitch(double pitch)
{
    m_pitch = pitch;
    return 0;
}

int ListenerControl::SetRoll(double roll)
{
    m_roll = roll;
    return 0;
}

void AgcControl::SetMode(int mode)
{
    m_mode = mode;
}

int AgcControl::GetMode(int& mode)
{
    mode = m_mode;
    return 0;
}

int AgcControl::SetValue(double value)
{
    m_value = value;
    return 0;
}

int AgcControl::GetValue(double& value)
{
    value = m_value;
    return 0;
}

// Both records are replaced, so references taken earlier through GetStaticMetadata point at
// destroyed objects.
int AnalysisMetadataControl::Init(int bandCount, int timeSlotCount, int channelCount)
{
    m_static = std::make_unique<metadatacontrol::StaticMetadata>(bandCount, timeSlotCount, channelCount);
    m_dynamic = std::make_unique<metadatacontrol::DynamicMetadata>(bandCount, timeSlotCount);
    return 0;
}

int AnalysisMetadataControl::UpdateStaticMetadata(const FixedSpacData* fixed)
{
    if (!m_static || !fixed)
        return 1;
    metadatacontrol::StaticMetadata& s = *m_static;
    // Only as many bands are copied as the static record, the fixed state and the equaliser tables
    // all hold.
    const int bands = std::min({ int(s.bandUpperLimit.size()), fixed->numBands, kSpacEqualizerBands });
    for (int k = 0; k < bands; ++k)
        s.bandUpperLimit[size_t(k)] = fixed->bandFrequencies[k];
    // Device type 2 is already equalised on the way in; the others carry their revision's
    // microphone correction.
    const float* mic = fixed->deviceType == 0 ? PROCESSOR_EQ_MIC_TRELK0 : PROCESSOR_EQ_MIC_TRELK1;
    for (int k = 0; k < std::min(int(s.ambientGain.size()), kSpacEqualizerBands); ++k) {
        // For device type 2 the correction is 1, so its gains are the plain ambient and direct
        // equaliser values.
        const float correction = fixed->deviceType == 2 ? 1.0f : mic[k];
        s.ambientGain[size_t(k)] = PROCESSOR_EQ_AMBIENT[k] * correction;
        s.directGain[size_t(k)] = correction * PROCESSOR_EQ_DIRECT[k];
    }
    for (size_t j = 0; j < s.channelAzimuth.size(); ++j) {
        // Channel j takes its geometry from micSlots[j]. When j is at or beyond numMics, or the
        // slot is out of range, the channel's entry keeps its previous value.
        const int slot = int(j) < fixed->numMics ? fixed->micSlots[j] : -1;
        if (slot < 0 || slot >= fixed->numMics)
            continue;
        const float x = fixed->micX[slot], y = fixed->micY[slot], z = fixed->micZ[slot];
        // Cartesian to spherical: a microphone at (0, 1, 0) gives azimuth π/2, elevation 0 and
        // distance 1.
        s.channelAzimuth[j] = std::atan2(y, x);
        s.channelElevation[j] = std::atan2(z, std::sqrt(x * x + y * y));
        s.channelDistance[j] = std::sqrt(z * z + x * x + y * y);
    }
    return 0;
}

void AnalysisMetadataControl::UpdateDynamicMetadata(const SpatialMetaData* analysed)
{
    if (!m_dynamic || !analysed)
        return;
    // The same analysed frame is copied into every time slot, over the shorter of the two band
    // counts.
    for (int slot = 0; slot < int(m_dynamic->azimuth.size()); ++slot) {
        const int bands = std::min(int(m_dynamic->azimuth[size_t(slot)].size()), analysed->entries);
        for (int j = 0; j < bands; ++j) {
            m_dynamic->azimuth[size_t(slot)][size_t(j)] = analysed->azimuth[j];
            m_dynamic->elevation[size_t(slot)][size_t(j)] = analysed->elevation[j];
            m_dynamic->ratio[size_t(slot)][size_t(j)] = analysed->ratio[j];
        }
    }
}

void SynthesisMetadataControl::SetStaticMetadata(const metadatacontrol::StaticMetadata& metadata)
{
    // The metadata is copied, then the observer is notified on the caller's thread before this
    // call returns.
    m_static = std::make_unique<metadatacontrol::StaticMetadata>(metadata);
    if (m_observer)
        m_observer->StaticMetadataChanged(m_static->bandCount, m_static->channelCount);
}

void SynthesisMetadataControl::SetDynamicMetadata(const metadatacontrol::DynamicMetadata& metadata)
{
    // Set every frame: the copy reuses the storage of the last one.
    if (m_dynamic)
        *m_dynamic = metadata;
    else
        m_dynamic = std::make_unique<metadatacontrol::DynamicMetadata>(metadata);
}

// Every size is checked before anything is written, so a mismatch returns 1 and leaves both
// records untouched. The distances in the metadata are never used.
int SynthesisMetadataControl::UpdateStaticMetadata(FixedSpacData* fixed, SynthesisData* synthesis) const
{
    const metadatacontrol::StaticMetadata* s = m_static.get();
    if (!s || !fixed || !synthesis)
        return 1;
    const int bands = s->bandCount, channels = s->channelCount;
    // The records hold 32 bands and 8 microphones; the arrays are the caller's copies, read no
    // further than they reach.
    const bool fits = bands == kSpatialBands && bands <= fixed->numBands && bands <= synthesis->numBands
        && channels >= 0 && channels <= 8 && channels <= fixed->numMics
        && s->bandUpperLimit.size() >= size_t(bands) && s->ambientGain.size() >= size_t(bands)
        && s->directGain.size() >= size_t(bands) && s->channelAzimuth.size() >= size_t(channels)
        && s->channelElevation.size() >= size_t(channels) && s->channelDistance.size() >= size_t(channels);
    if (!fits)
        return 1;
    for (int b = 0; b < bands; ++b) {
        fixed->bandFrequencies[b] = s->bandUpperLimit[size_t(b)];
        synthesis->eqAmbient[b] = s->ambientGain[size_t(b)];
        synthesis->eqDirect[b] = s->directGain[size_t(b)];
    }
    // Directions only, as unit vectors: a distance of 0 or below would collapse or mirror them.
    for (int c = 0; c < channels; ++c)
        spherical2Cartesian(&fixed->micX[c], &fixed->micY[c], &fixed->micZ[c], s->channelAzimuth[size_t(c)],
            s->channelElevation[size_t(c)], 1.0f);
    return 0;
}

void SynthesisMetadataControl::SetObserver(ISynthesisMetadataControlObserver* observer)
{
    m_observer = observer;
}

void SynthesisMetadataControl::RemoveObserver(ISynthesisMetadataControlObserver* observer)
{
    if (observer == m_observer)
        m_observer = nullptr;
}

} // namespace vrprocessor
