// The provider's clock: stopwatch, seeks, drift toward the audio's played time, frame due times.
#include "Synchronizer.h"

#include <kvr/Clock.h>
#include <kvr/MutexLock.h>

#include <algorithm>

namespace KVR {

Synchronizer::Synchronizer(TimeSource time)
    : m_time(time ? time : &Clock::getMicroseconds)
{
}

void Synchronizer::setAudioSource(AudioInputBuffer* source)
{
    m_audioSource = source;
}

bool Synchronizer::audioPlays()
{
    AudioInputBuffer* source = m_audioSource.load();
    return source && source->isInitialized() && source->hasPlayer();
}

void Synchronizer::restartStopwatch()
{
    m_stopwatchStartUs = m_time();
    m_stopwatchRunning = true;
    ++m_epoch;
}

// The sound is asked outside the clock lock: its output holds its own lock while it calls back
// into this clock (onPlaybackStarted, onSamplesConsumed).
void Synchronizer::setSyncRunning(bool waitForAudio)
{
    if (m_running)
        return;
    const bool driven = audioPlays();
    MutexLock lock(m_clockLock, true);
    if (m_running)
        return;
    m_running = true;
    m_audioDriven = driven;
    if (driven && waitForAudio)
        return;
    restartStopwatch();
}

void Synchronizer::stopSyncRunning()
{
    if (!m_running)
        return;
    const bool driven = audioPlays();
    const int64_t playedUs = driven ? m_audioSource.load()->getElapsedTimeUs() : 0;
    MutexLock lock(m_clockLock, true);
    if (!m_running)
        return;
    m_running = false;
    m_audioDriven = driven;
    if (driven) {
        m_carriedUs = playedUs;
        m_audioStarted = false;
    } else if (m_stopwatchRunning) {
        m_carriedUs = timeLocked(elapsedLocked()) - m_baseTimeUs;
    }
    m_stopwatchRunning = false;
    ++m_epoch;
}

void Synchronizer::seekTo(int64_t timeUs)
{
    {
        MutexLock lock(m_clockLock, true);
        if (m_stopwatchRunning)
            restartStopwatch();
        m_baseTimeUs = timeUs;
        m_carriedUs = 0;
        ++m_epoch;
    }
    MutexLock lock(m_frameInfoLock, true);
    m_lastFrameTimeUs = timeUs - m_frameDurationUs;
}

void Synchronizer::setVideoFrameInfo(int64_t timeUs, int64_t durationUs)
{
    MutexLock lock(m_frameInfoLock, true);
    m_lastFrameTimeUs = timeUs;
    m_frameDurationUs = durationUs;
}

int64_t Synchronizer::getElapsedTimeUs()
{
    int64_t elapsed = 0;
    uint64_t epoch = 0;
    {
        MutexLock lock(m_clockLock, true);
        // A clock placed before 0 (sound that begins before the movie's first sample) reads 0.
        if (!m_stopwatchRunning)
            return std::max<int64_t>(0, m_baseTimeUs + m_carriedUs);
        elapsed = elapsedLocked();
        if (!m_driftCheckSet) {
            m_driftCheckSet = true;
            m_lastDriftCheckUs = elapsed;
        }
        const int64_t sinceCheck = elapsed - m_lastDriftCheckUs;
        if (!m_audioDriven || (!m_driftCheckDue && sinceCheck <= DriftCheckUs && sinceCheck >= -DriftCheckUs))
            return timeLocked(elapsed);
        epoch = m_epoch;
    }
    // Once a second while the sound plays: the clock takes the sound's played time. The sound
    // plays on after its last packet was handed in (a short movie, or one at a low rate, hands in
    // all of it before it starts); only once it has played out does its time stand still.
    AudioInputBuffer* source = m_audioSource.load();
    const AudioState state = source ? source->getState() : AudioState::NotStarted;
    const bool playing = state == AudioState::Playing || state == AudioState::EndOfInput;
    const int64_t playedUs = playing ? source->getElapsedTimeUs() : 0;
    MutexLock lock(m_clockLock, true);
    // A seek, start or stop meanwhile makes the reading stale.
    if (playing && epoch == m_epoch) {
        m_lastDriftCheckUs = elapsed;
        m_driftUs = elapsed - playedUs;
        m_driftCheckDue = false;
    }
    return timeLocked(m_stopwatchRunning ? elapsedLocked() : elapsed);
}

int64_t Synchronizer::elapsedLocked() const
{
    return m_time() - m_stopwatchStartUs + m_carriedUs;
}

int64_t Synchronizer::timeLocked(int64_t elapsedUs) const
{
    const int64_t time = elapsedUs - m_driftUs + m_baseTimeUs - m_audioStartOffsetUs;
    return time < 0 ? 0 : time;
}

bool Synchronizer::shouldRender(int64_t& waitUs)
{
    if (m_audioDriven && !m_audioStarted) {
        if (audioPlays())
            return false;
        runWithoutSound();
    }
    const int64_t now = getElapsedTimeUs();
    MutexLock lock(m_frameInfoLock, true);
    if (m_lastFrameTimeUs < 0)
        return true;
    const int64_t remaining = m_lastFrameTimeUs + m_frameDurationUs - now;
    if (remaining < RenderAheadUs) {
        waitUs = 0;
        return true;
    }
    waitUs = remaining;
    return false;
}

// The sound the clock waits for can no longer play (its output found no device): the stopwatch
// runs from here, as for a movie without sound.
void Synchronizer::runWithoutSound()
{
    MutexLock lock(m_clockLock, true);
    if (!m_running || !m_audioDriven || m_audioStarted)
        return;
    m_audioDriven = false;
    restartStopwatch();
}

// The output tells of its start once it has played its first buffer, and the stopwatch starts
// then: the next reading takes the sound's played time, instead of running that much behind it
// until the next check (the first second after a load, and after a seek with the last play's).
void Synchronizer::onPlaybackStarted(int64_t latencyUs)
{
    m_audioStartOffsetUs = latencyUs;
    m_audioStarted = true;
    MutexLock lock(m_clockLock, true);
    restartStopwatch();
    m_driftCheckDue = true;
}

void Synchronizer::onSamplesConsumed(uint8_t)
{
    if (m_stopwatchRunning)
        m_audioStarted = true;
}

void Synchronizer::onOutOfSamples(uint8_t) { }

void Synchronizer::onAudioErrorOccurred(Error) { }

} // namespace KVR
