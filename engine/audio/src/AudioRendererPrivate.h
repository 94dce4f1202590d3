// The engine's audio renderer: takes packets from the producer, decodes and post-processes them
// on its own thread "AudioRenderer", and hands rendered samples to the output side.
//
// Threads: the producer ("VMFProvider": initialisations, setMetadata, write, setState, flush,
// observers), the output side (renderSamples, playbackStarted, gain and mute), the render thread
// (setHeadTransform) and the audio thread. Parts are created and destroyed by the producer while
// the audio thread is stopped; the parts lock keeps the output side off parts being destroyed.
// Flags shared between threads are atomics; conditions carry the hand-overs.
#pragma once

#include "AudioPostProcessor.h"
#include "AudioSampleBuffer.h"
#include "AudioSampleBufferObserver.h"
#include "KeltoAACDecoder.h"
#include "VexoAudioDecoder.h"

#include <kvr/Array.h>
#include <kvr/AudioInputBuffer.h>
#include <kvr/AudioRenderer.h>
#include <kvr/Condition.h>
#include <kvr/MemoryAllocator.h>
#include <kvr/Mutex.h>
#include <kvr/Thread.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <pthread.h>

namespace KVR {

class AudioRendererPrivate : public AudioRenderer, public AudioSampleBufferObserver, public AudioInputBuffer {
public:
    // Input kinds.
    enum Input : int32_t { NoInput = -1, PCMInput = 0, AACInput = 1, SpatialInput = 2 };

    static constexpr uint32_t HandOverTimeoutMs = 5000;
    // Observers called per event at most; later registrations are refused.
    static constexpr size_t MaxObservers = 16;

    // observer: the owner, not owned; may be null.
    explicit AudioRendererPrivate(AudioRendererObserver* observer);
    ~AudioRendererPrivate() override;
    AudioRendererPrivate(const AudioRendererPrivate&) = delete;
    AudioRendererPrivate& operator=(const AudioRendererPrivate&) = delete;

    // AudioRenderer
    Error init(int8_t channels, PlaybackMode mode, AudioOutputRange range) override;
    Error reset() override;
    AudioReturnValue renderSamples(size_t count, float* out, size_t& written, int player) override;
    AudioReturnValue renderSamples(size_t count, int16_t* out, size_t& written, int player) override;
    void playbackStarted() override;
    bool setGain(double gain) override;
    double getGain() override;
    bool setMute(bool mute) override;
    bool getMute() override;
    uint32_t getInputSampleRate() override;
    bool isReady() override;
    AudioInputBuffer* getAudioInputBuffer() override;
    Error setAudioLatency(int64_t microseconds) override;
    void setHeadTransform(const Quaternion& orientation) override;

    // AudioSampleBufferObserver
    void onMetadataAvailable() override;

    // AudioInputBuffer
    Error initializeForEncodedInput(uint8_t streamId, uint8_t* config, size_t configSize) override;
    Error initializePCM(uint8_t streamId, uint32_t channels, uint32_t sampleRate) override;
    Error initializeForVexoInput(uint8_t streamId, uint8_t* aacConfig, size_t aacConfigSize,
        uint8_t* spatialConfig, size_t spatialConfigSize) override;
    Error initializeForNoAudio() override;
    bool setMetadata(uint8_t streamId, AudioMetadataMap& metadata, uint64_t timestampUs) override;
    Error write(uint8_t streamId, VMFMediaPacket* packet) override;
    bool setState(AudioState state) override;
    AudioState getState() override;
    Error flush() override;
    void setObserver(AudioInputBufferObserver* observer) override;
    void removeObserver(AudioInputBufferObserver* observer) override;
    bool isInitialized() override;
    bool hasPlayer() override;
    int64_t getElapsedTimeUs() override;

    // Introspection for tests and the benchmark.
    int16_t inputChannelCount() const { return m_inputChannels.load(); }
    uint64_t frameSize() const { return m_frameSize.load(); }
    uint64_t consumedAccumulator();
    int64_t audioLatency() const { return m_audioLatency.load(); }
    int32_t inputKind() const { return m_inputKind.load(); }
    // Tests only: probe(context) is called on the audio thread whenever it has last found nothing
    // left to decode or process and is about to act on it (pause at the end of input, or report
    // that it starves), so that a test can hold the thread there. Set before the input is
    // initialised.
    using NoInputProbe = void (*)(void* context);
    void setNoInputProbe(NoInputProbe probe, void* context)
    {
        m_noInputProbe = probe;
        m_noInputContext = context;
    }

private:
    class AudioThread : public Thread {
    public:
        explicit AudioThread(AudioRendererPrivate* renderer)
            : Thread("AudioRenderer")
            , m_renderer(renderer)
        {
        }
        ~AudioThread() override { stopJoin(); }

    protected:
        void run() override { m_renderer->threadLoop(); }

    private:
        AudioRendererPrivate* m_renderer;
    };

    enum Pending { PendingAAC, PendingPCM, PendingSpatial, PendingCount };

    // Thread side.
    void threadLoop();
    // False when the loop is to end (it then counts as ended); true when an init came after the
    // reset that asked it to end.
    bool loopGoesOn();
    bool playingPass();
    void decodeAAC();
    bool processNextPCMFrame();
    bool processNextVexoFrame();
    void endOfInputOrStarved();
    bool pauseAtTheEnd(uint64_t end);
    bool inputWaiting();
    size_t processedWaiting();
    void doFlush();

    // Input side helpers.
    Error createParts(uint8_t streamId, bool postProcessing);
    void resetInstance();
    bool partsExist();
    // Starts the thread, or keeps a loop a reset on its own thread let go of and that has not
    // yet ended.
    void startThread();
    bool onAudioThread() const;

    // Helpers.
    void addPending(Pending counter, int32_t delta);
    void clearPending();
    int32_t pendingSum();
    void reportConsumed(uint64_t played, uint64_t stream = 0, uint64_t units = 0);
    size_t snapshotObservers(AudioInputBufferObserver** observers);
    void notifySamplesConsumed(int times);
    void notifyOutOfSamples();
    void notifyAudioError(Error error);
    void notifyNewSamples();
    void notifyPaused();
    template <typename Sample> AudioReturnValue pull(size_t count, Sample* out, size_t& written);
    AudioState storedState() const { return static_cast<AudioState>(m_state.load()); }

    MemoryAllocator* m_allocator;
    AudioPostProcessor* m_postProcessor = nullptr;
    VexoAudioDecoder* m_vexoDecoder = nullptr;
    AudioSampleBuffer* m_sampleBuffer = nullptr;
    AudioThread* m_thread = nullptr;
    AudioRendererObserver* m_observer;
    std::atomic<int16_t> m_inputChannels { 2 };
    std::atomic<int16_t> m_outputChannels { 2 };
    std::atomic<int32_t> m_sampleRate { 48000 };
    std::atomic<PlaybackMode> m_mode { PlaybackMode::HeadphonesTracked };
    std::atomic<bool> m_ready { false };
    std::atomic<bool> m_initialized { false };
    std::atomic<uint8_t> m_lastStreamId { 0 };
    std::atomic<int64_t> m_audioLatency { 0 };
    std::atomic<bool> m_running { false };
    std::atomic<bool> m_threadStarted { false };
    // reset ended the thread; init starts it again.
    std::atomic<bool> m_restartThread { false };
    // The loop runs (loop lock); its thread, for a reset called on it.
    std::mutex m_loopLock;
    bool m_loopAlive = false;
    std::atomic<pthread_t> m_loopThread {};
    std::atomic<bool> m_loopThreadKnown { false };
    Condition m_work { false, false };
    int32_t m_pending[PendingCount] = {};
    Mutex m_counterLock;
    std::atomic<bool> m_mute { false };
    std::atomic<double> m_gain { 1.0 };
    std::atomic<AudioOutputRange> m_range { AudioOutputRange::Unset };
    Array<AudioInputBufferObserver*> m_observers;
    // Held through every notification of the input observers, so that removeObserver waits for
    // one in progress: an observer being destroyed is not called back afterwards.
    Mutex m_observerLock;
    KeltoAACDecoder* m_aacDecoder = nullptr;
    AacChannelLayout m_aacLayout; // of the AAC stream, set with the decoder
    std::atomic<int32_t> m_state { int32_t(AudioState::NotStarted) };
    // The input's number: a flush starts another. The end of input holds the number of the input
    // whose end the producer announced, 0 for none: an end the thread read before a flush never
    // applies to the sound after it.
    std::atomic<uint64_t> m_inputNumber { 1 };
    std::atomic<uint64_t> m_endOfInput { 0 };
    // Orders the producer's state changes and flushes against the thread's pause at the end of
    // input (the state and the end of input together).
    std::mutex m_endLock;
    std::atomic<bool> m_drained { false };
    std::atomic<uint64_t> m_frameSize { 0 };
    // Consumed samples in units of which a sample of the stream is m_unitsPerStream and a sample the
    // output side plays (in the post-processor's input count) m_unitsPerPlayed: 1 and 1 unless the
    // post-processor converts the rate. Under m_consumedLock.
    uint64_t m_consumed = 0;
    uint64_t m_unitsPerStream = 1;
    uint64_t m_unitsPerPlayed = 1;
    Mutex m_consumedLock;
    std::atomic<bool> m_flushRequested { false };
    Condition m_flushDone { false, false };
    Condition m_stateAcknowledged { false, false };
    std::atomic<int32_t> m_inputKind { NoInput };
    Mutex m_partsLock;
    NoInputProbe m_noInputProbe = nullptr;
    void* m_noInputContext = nullptr;
};

} // namespace KVR
