// The provider's clock: stopwatch, seeks, drift toward the audio's played time, frame due times.
#include "Synchronizer.h"

#include <kvr/Clock.h>
#include <kvr/MutexLock.h>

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
}

void Synchronizer::setSyncRunning(bool waitForAudio)
{
    MutexLock lock(m_clockLock, true);
    if (m_running)
        return;
    m_running = true;
    m_audioDriven = audioPlays();
    if (m_audioDriven && waitForAudio)
        return;
    restartStopwatch();
}

void Synchronizer::stopSyncRunning()
{
    MutexLock lock(m_clockLock, true);
    if (!m_running)
        return;
    m_running = false;
    if (audioPlays()) {
        m_audioDriven = true;
        m_carriedUs = m_audioSource.load()->getElapsedTimeUs();
        m_audioStarted = false;
    } else {
        m_audioDriven = false;
        m_carriedUs = elapsedLocked() - m_baseTimeUs;
    }
    m_stopwatchRunning = false;
}

void Synchronizer::seekTo(int64_t timeUs)
{
    {
        MutexLock lock(m_clockLock, true);
        if (m_stopwatchRunning)
            restartStopwatch();
        m_baseTimeUs = timeUs;
        m_carriedUs = 0;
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
    MutexLock lock(m_clockLock, true);
    return elapsedLocked();
}

int64_t Synchronizer::elapsedLocked()
{
    if (!m_stopwatchRunning)
        return m_baseTimeUs + m_carriedUs;
    const int64_t elapsed = m_time() - m_stopwatchStartUs + m_carriedUs;
    if (!m_driftCheckSet) {
        m_driftCheckSet = true;
        m_lastDriftCheckUs = elapsed;
    }
    AudioInputBuffer* source = m_audioSource.load();
    if (m_audioDriven && source && source->getState() == AudioState::Playing) {
        const int64_t sinceCheck = elapsed - m_lastDriftCheckUs;
        if (sinceCheck > DriftCheckUs || sinceCheck < -DriftCheckUs) {
            m_lastDriftCheckUs = elapsed;
            m_driftUs = elapsed - source->getElapsedTimeUs();
        }
    }
    const int64_t time = elapsed - m_driftUs + m_baseTimeUs - m_audioStartOffsetUs;
    return time < 0 ? 0 : time;
}

bool Synchronizer::shouldRender(int64_t& waitUs)
{
    if (m_audioDriven && !m_audioStarted)
        return false;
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

void Synchronizer::onPlaybackStarted(int64_t latencyUs)
{
    m_audioStartOffsetUs = latencyUs;
    m_audioStarted = true;
    MutexLock lock(m_clockLock, true);
    restartStopwatch();
}

void Synchronizer::onSamplesConsumed(uint8_t)
{
    MutexLock lock(m_clockLock, true);
    if (m_stopwatchRunning)
        m_audioStarted = true;
}

void Synchronizer::onOutOfSamples(uint8_t) { }

void Synchronizer::onAudioErrorOccurred(Error) { }

} // namespace KVR
