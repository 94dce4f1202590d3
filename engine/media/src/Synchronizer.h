// The presentation clock of one provider: the playback time and whether the next video frame is
// due. With sound the clock starts when the output really sounds, is held back by the output's
// latency and is pulled to the audio renderer's played time as the sound starts and then at most
// once a second; without sound it is a plain stopwatch.
//
// Callers: the provider thread (start, stop, seek), the render thread (time, shouldRender,
// setVideoFrameInfo), the audio thread (the observer callbacks) and the provider's control callers.
// The clock lock guards the stopwatch, times and drift; the frame-info lock the last frame; the
// flags the audio thread writes are atomic. The sound is never asked while the clock lock is held.
#pragma once

#include <kvr/AudioInputBuffer.h>
#include <kvr/AudioInputBufferObserver.h>
#include <kvr/Mutex.h>

#include <atomic>
#include <cstdint>

namespace KVR {

class Synchronizer : public AudioInputBufferObserver {
public:
    // Monotonic microseconds.
    using TimeSource = int64_t (*)();
    // A frame due within this many microseconds is rendered now.
    static constexpr int64_t RenderAheadUs = 16666;
    // The clock is compared with the audio's played time once this many microseconds have passed.
    static constexpr int64_t DriftCheckUs = 1000000;

    // time: the engine's clock unless a test gives its own.
    explicit Synchronizer(TimeSource time = nullptr);
    ~Synchronizer() override = default;

    Synchronizer(const Synchronizer&) = delete;
    Synchronizer& operator=(const Synchronizer&) = delete;

    // The provider's audio input (not owned); may be null.
    void setAudioSource(AudioInputBuffer* source);
    // Starts the clock; with playing sound and waitForAudio, only at onPlaybackStarted.
    void setSyncRunning(bool waitForAudio);
    void stopSyncRunning();
    bool isSyncRunning() const { return m_running; }
    // Places the clock at a presentation time (microseconds); the frame at it is due at once. A
    // time before 0 reads 0 until the clock passes 0.
    void seekTo(int64_t timeUs);
    // The frame just shown and its duration (microseconds).
    void setVideoFrameInfo(int64_t timeUs, int64_t durationUs);
    // Presentation time in microseconds, never below 0.
    int64_t getElapsedTimeUs();
    // True when the next frame is due; else false with the microseconds left in waitUs (untouched
    // while the clock waits for the sound to start or before any frame was shown).
    bool shouldRender(int64_t& waitUs);

    void onPlaybackStarted(int64_t latencyUs) override;
    void onSamplesConsumed(uint8_t streamId) override;
    void onOutOfSamples(uint8_t streamId) override;
    void onAudioErrorOccurred(Error error) override;

private:
    bool audioPlays();
    void runWithoutSound();
    // Clock lock held.
    void restartStopwatch();
    // The stopwatch's microseconds and the carried time.
    int64_t elapsedLocked() const;
    // The presentation time of an elapsed reading.
    int64_t timeLocked(int64_t elapsedUs) const;

    Mutex m_frameInfoLock;
    Mutex m_clockLock;
    int64_t m_lastFrameTimeUs = -1;
    int64_t m_frameDurationUs = 33333;
    TimeSource m_time;
    std::atomic<bool> m_stopwatchRunning { false };
    // Counts stopwatch restarts, so that a drift reading taken across one is dropped.
    uint64_t m_epoch = 0;
    int64_t m_stopwatchStartUs = 0;
    int64_t m_carriedUs = 0;
    std::atomic<int64_t> m_audioStartOffsetUs { 0 };
    int64_t m_baseTimeUs = 0;
    std::atomic<bool> m_running { false };
    std::atomic<bool> m_audioDriven { false };
    std::atomic<bool> m_audioStarted { false };
    std::atomic<AudioInputBuffer*> m_audioSource { nullptr };
    // Each clock keeps its own correction: two movies never share one.
    bool m_driftCheckSet = false;
    int64_t m_lastDriftCheckUs = 0;
    int64_t m_driftUs = 0;
    // The sound has just started: the next reading checks the drift.
    bool m_driftCheckDue = false;
};

} // namespace KVR
