// Where the sound written since a load or a seek begins, and the clock's time for it.
#include "SoundStart.h"

namespace KVR {

namespace {
// Packet times and lengths come from the file: held to a range whose products stay in 64 bits.
constexpr int64_t kTimeLimitUs = int64_t(1) << 52;

int64_t bounded(int64_t us)
{
    return us < -kTimeLimitUs ? -kTimeLimitUs : (us > kTimeLimitUs ? kTimeLimitUs : us);
}
} // namespace

void SoundStart::reset()
{
    *this = SoundStart();
}

void SoundStart::written(int64_t timeUs, int64_t durationUs)
{
    if (m_placed)
        return;
    timeUs = bounded(timeUs);
    durationUs = durationUs < 0 ? 0 : bounded(durationUs);
    if (m_count == 0) {
        m_firstUs = m_startUs = timeUs;
        m_packetUs = durationUs;
    } else if (timeUs != m_firstUs) {
        m_startUs = timeUs - m_count * durationUs;
        m_packetUs = durationUs;
        m_placed = true;
    }
    if (++m_count > MaxLeadingPackets)
        m_placed = true;
}

int64_t SoundStart::clockBaseUs(int64_t pictureUs) const
{
    if (!known() || m_startUs - m_packetUs >= pictureUs)
        return pictureUs;
    return m_startUs;
}

} // namespace KVR
