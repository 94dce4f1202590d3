/*
 * Keeps each property's value and emits its change signal only when a set actually changes it;
 * play, pause, resume and stop append their name to the call record and drive playing and paused
 * together through setPlaying, while script sets state without recording anything.
 */
#include "play_item_stand_in.h"

#include <cmath>

PlayItemStandIn::PlayItemStandIn(QQuickItem* parent)
    : QQuickItem(parent)
{
}

namespace {
// A NaN always differs, as in the real item.
bool differs(double a, double b)
{
    // With NaN on either side, even NaN set over NaN, the value counts as changed and the signal
    // is emitted again.
    return !(a == b) || std::isnan(a) || std::isnan(b);
}
} // namespace

void PlayItemStandIn::setYaw(double yaw)
{
    if (!differs(yaw, m_yaw))
        return;
    m_yaw = yaw;
    emit yawChanged();
}

void PlayItemStandIn::setPitch(double pitch)
{
    if (!differs(pitch, m_pitch))
        return;
    m_pitch = pitch;
    emit pitchChanged();
}

void PlayItemStandIn::setRoll(double roll)
{
    if (!differs(roll, m_roll))
        return;
    m_roll = roll;
    emit rollChanged();
}

void PlayItemStandIn::setSource(const QString& source)
{
    // Only a change is recorded: setting the same source again adds no "source ..." entry.
    if (source == m_source)
        return;
    m_source = source;
    record(QStringLiteral("source ") + source);
    emit sourceChanged();
}

void PlayItemStandIn::setMute(bool mute)
{
    if (mute == m_mute)
        return;
    m_mute = mute;
    emit muteChanged();
}

void PlayItemStandIn::setLoop(bool loop)
{
    if (loop == m_loop)
        return;
    m_loop = loop;
    emit loopChanged();
}

void PlayItemStandIn::setPlaying(bool playing)
{
    // Returns only when playing already matches and paused is its opposite; otherwise both flags
    // are set and both signals emitted, e.g. pause() with both false still sets paused.
    if (playing == m_playing && playing != m_paused)
        return;
    m_playing = playing;
    m_paused = !playing;
    emit isPlayingChanged();
    emit isPausedChanged();
}

void PlayItemStandIn::play()
{
    record(QStringLiteral("play"));
    setPlaying(true);
}

void PlayItemStandIn::pause()
{
    record(QStringLiteral("pause"));
    setPlaying(false);
}

void PlayItemStandIn::resume()
{
    record(QStringLiteral("resume"));
    // At or past the end, but not at 0, resume restarts from 0: elapsed 10000 of duration 10000
    // becomes 0 before playing.
    if (m_elapsed >= m_duration && m_elapsed != 0) {
        m_elapsed = 0;
        emit elapsedChanged();
    }
    setPlaying(true);
}

void PlayItemStandIn::stop()
{
    record(QStringLiteral("stop"));
    setPlaying(false);
}

void PlayItemStandIn::seekTo(qulonglong millis)
{
    // Recorded before clamping: seekTo(15000) on a 10000 ms movie records "seekTo 15000" and moves
    // to 10000.
    record(QStringLiteral("seekTo %1").arg(millis));
    const qulonglong target = std::min(millis, m_duration);
    if (target == m_elapsed)
        return;
    m_elapsed = target;
    emit elapsedChanged();
}

void PlayItemStandIn::enableHmd()
{
    record(QStringLiteral("enableHmd"));
}

void PlayItemStandIn::disableHmd()
{
    record(QStringLiteral("disableHmd"));
}

void PlayItemStandIn::centerHmd()
{
    record(QStringLiteral("centerHmd"));
}

void PlayItemStandIn::script(const QVariantMap& state)
{
    // Each key present is converted to its field's own type and assigned only when it differs,
    // then that field's signal is emitted; absent keys are left alone.
    auto set
        = [&state](const char* key, auto& field, void (PlayItemStandIn::*signal)(), PlayItemStandIn* item) {
              const auto name = QString::fromLatin1(key);
              if (!state.contains(name))
                  return;
              const auto value = state.value(name).value<std::remove_reference_t<decltype(field)>>();
              if (value == field)
                  return;
              field = value;
              emit(item->*signal)();
          };
    set("duration", m_duration, &PlayItemStandIn::durationChanged, this);
    set("fps", m_fps, &PlayItemStandIn::fpsChanged, this);
    set("deviceFound", m_deviceFound, &PlayItemStandIn::deviceFoundChanged, this);
    set("playing", m_playing, &PlayItemStandIn::isPlayingChanged, this);
    set("paused", m_paused, &PlayItemStandIn::isPausedChanged, this);
    set("buffering", m_buffering, &PlayItemStandIn::isBufferingChanged, this);
    set("elapsed", m_elapsed, &PlayItemStandIn::elapsedChanged, this);
    set("loaded", m_loaded, &PlayItemStandIn::loadedChanged, this);
}

void PlayItemStandIn::clearCalls()
{
    m_calls.clear();
    emit callsChanged();
}

void PlayItemStandIn::record(const QString& call)
{
    m_calls.append(call);
    emit callsChanged();
}
