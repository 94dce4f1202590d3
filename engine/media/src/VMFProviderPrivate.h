// The provider that plays one movie file. Its thread "VMFProvider" loads the file through the stream
// manager, feeds audio packets to the audio renderer's input and video packets to the decoders,
// carries out seeks and alternate-track switches and ends buffering; the render thread takes the
// due frames (VMFProviderRender.cpp); the facade's callers drive it through the front.
//
// Locks, all recursive, always taken in this order: stream, texture, provider, metadata. The
// stream lock is held by the thread for a whole loading, reading or processing step and by a
// control request before it touches streams; the texture lock guards the texture map, the synced
// sources and the stream lists' replacement; the provider lock the state, requests, selection and
// times. Flags read across threads without a common lock are atomic. Reports to the observer are
// queued in the order of the changes and delivered once the reporting thread holds none of these
// locks, so that an observer may call any control from a report.
#pragma once

#include "MediaStreamManager.h"
#include "SoundStart.h"
#include "Synchronizer.h"
#include "VMFProvider.h"

#include <kvr/Condition.h>
#include <kvr/HashMap.h>
#include <kvr/Mutex.h>
#include <kvr/Thread.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <pthread.h>
#include <thread>

namespace KVR {

class VMFProviderPrivate final : public VMFProvider, public AudioInputBufferObserver {
public:
    // Longest wait of a control request for the thread, and of the thread for work.
    static constexpr uint32_t ControlWaitMs = 5000;
    static constexpr uint32_t IdleWaitMs = 20;
    // Audio reading holds at this many packets in flight and goes on at HoldReleasePackets.
    static constexpr uint32_t HoldPackets = 100;
    static constexpr uint32_t HoldReleasePackets = 94;
    static constexpr int AudioPacketsPerPass = 5;

    // time: the synchronizer's clock (null: the engine's). Starts the thread.
    explicit VMFProviderPrivate(MemoryAllocator* allocator, Synchronizer::TimeSource time = nullptr);
    // Ends the thread, the streams and every pooled decoder.
    ~VMFProviderPrivate() override;

    VMFProviderPrivate(const VMFProviderPrivate&) = delete;
    VMFProviderPrivate& operator=(const VMFProviderPrivate&) = delete;

    // Render side (render thread; the loader also assigns metadata).
    CoreProvider::MetadataMap* getImageSourceMetadataMap() override;
    bool isImageSourceMetadataReady() override;
    bool isImageSourceMetadataChanged() override;
    bool getImageSourceTexture(uint8_t sourceId, ImageSourceTexture& out) override;
    int64_t lastRenderedFrameTime() override;
    const CoreProvider::SourceList* getLatestSyncedImageSources() override;
    Error prepareTextures() override;
    void setSelectedSources(const CoreProvider::SelectedSources& sources) override;
    // True for an empty list; false when nothing is synced; else every id of list is synced.
    bool latestSyncedImageSourcesContains(const CoreProvider::SourceList& list);
    // The container of sourceId, or null when the movie has none.
    VideoMetadataContainer* getImageSourceMetadata(uint8_t sourceId);

    // Player side.
    Error setAudioInputBuffer(AudioInputBuffer* input) override;
    Error setObserver(VideoProviderObserver* observer) override;
    void removeObserver() override;
    VideoProviderState getState() override;
    Error setSource(const SourcePath& source) override;
    Error start() override;
    Error stop() override;
    Error resume() override;
    Error pause() override;
    Error seekToMs(uint64_t milliseconds) override;
    Error seekToFrame(uint64_t frame) override;
    uint64_t durationMs() override;
    uint64_t elapsedTimeMs() override;
    uint64_t currentFrame() override;
    uint64_t numberOfFrames() override;
    float fps() override;
    void setHeadTransform(const Quaternion& orientation) override;
    // Degrees in [0, 360).
    float headYaw();

    // Audio thread.
    void onPlaybackStarted(int64_t latencyUs) override;
    void onSamplesConsumed(uint8_t streamId) override;
    void onOutOfSamples(uint8_t streamId) override;
    void onAudioErrorOccurred(Error error) override;

private:
    class ProviderThread : public Thread {
    public:
        explicit ProviderThread(VMFProviderPrivate* provider)
            : Thread("VMFProvider")
            , m_provider(provider)
        {
        }
        ~ProviderThread() override { stopJoin(); }

    protected:
        void run() override;

    private:
        VMFProviderPrivate* m_provider;
    };

    // VMFProviderPrivate.cpp
    // Hands the thread a request: state 11, then waits for its acknowledgement (not on the thread
    // itself, which would wait for its own answer).
    void beginControlRequest(bool wakeThread);
    bool onProviderThread() const;
    // Provider lock held where a state changes, so that reports queue in the order of the changes.
    void enterState(VideoProviderState state);
    void report(VideoProviderState state);
    void reportError(Error error);
    // Delivers the queued reports in order; the caller holds none of the provider's locks. Each
    // thread delivers its own, and those another thread has left to whoever delivers next; one
    // thread at a time. A report queued from inside a report goes out after it. With waitForOwn
    // the caller returns once its reports are delivered; without (the provider, render and audio
    // threads, whom an observer may be waiting for) it leaves them to the next delivery when it
    // cannot deliver them now.
    void deliverReports(bool waitForOwn);
    // Report lock held: the next report is self's or left to anyone; self has reports queued.
    bool mayDeliverNext(std::thread::id self) const;
    bool hasReports(std::thread::id self) const;
    // Provider lock held: starts the clock (at once, or when the sound starts), plays the sound
    // (or holds audio reading without one) and enters playing.
    void startPlayback(bool waitForAudio);
    // Provider lock held.
    Error resumeLocked();
    // Provider lock held: a seek asked for while playing keeps the play for its landing.
    void keepPlayingAfterSeekLocked();

    // VMFProviderThread.cpp
    void threadLoop();
    VideoProviderState readState();
    bool seekPending();
    // False while the streams of an earlier source are still being reset.
    bool loadWhenRequested();
    Error load();
    Error initializeAudio();
    void finishLoad(Error result);
    // Packets written to the audio input.
    int readAudio();
    // Packets taken by the decoders.
    int processVideo();
    void followHeadYaw();
    // A packet the sound input took while buffering: where the sound begins.
    void soundWritten(const VMFMediaPacket& packet);
    // False when the seek failed (reported).
    bool seek();
    void endBuffering();

    // VMFProviderRender.cpp
    // prepareTextures without delivering what it reports.
    Error prepareFrame();
    void assignMetadata();
    void endOfFile();
    void storeTextures(VideoStream& stream, VideoDecoder& decoder, CoreProvider::SourceList& synced);

    MemoryAllocator* m_allocator;
    ProviderThread m_thread;
    Synchronizer m_synchronizer;
    MediaStreamManager m_streamManager;
    Condition m_wake;
    std::atomic<bool> m_audioHold { false };
    std::atomic<bool> m_decoderFull { false };

    Mutex m_providerLock;
    std::atomic<VideoProviderState> m_state { VideoProviderState::SourceSet };
    bool m_playRequested = false;
    CoreProvider::SelectedSources m_selected;
    SourcePath m_source;
    bool m_loadRequested = false;
    std::atomic<int64_t> m_seekTargetUs { -1 };
    std::atomic<int64_t> m_seekLandingUs { -1 };
    std::atomic<int32_t> m_seekFrame { -1 };
    // From taking a seek's target until it has begun buffering (provider lock): a resume then
    // still waits for its landing.
    bool m_seeking = false;
    bool m_firstPacketSeen = false;
    // Provider lock: the sound written since the load or the last seek; the picture the clock
    // stands at while buffering (the first picture's sample, -1 until read; a seek's landing);
    // and whether the next start of playback first places the clock where the sound begins.
    SoundStart m_soundStart;
    int64_t m_clockPictureUs = -1;
    bool m_placeClock = false;
    // The picture is a seek's landing: sound written after the seek starts at or after it, so the
    // clock never counts from before it.
    bool m_clockFromLanding = false;
    std::atomic<int64_t> m_firstPtsUs { 0 };
    std::atomic<uint64_t> m_frameCount { 0 };
    std::atomic<int64_t> m_durationUs { 0 };

    std::atomic<bool> m_metadataReady { false };
    std::atomic<bool> m_metadataChanged { false };
    Mutex m_metadataLock;
    CoreProvider::MetadataMap m_metadata;
    std::atomic<bool> m_metadataRefreshed { false };
    Mutex m_textureLock;
    std::atomic<int64_t> m_lastRenderedUs { 0 };
    // No picture has given the position since the load or the last seek: the first one does,
    // also when it is shown ahead of the clock.
    std::atomic<bool> m_positionOwed { false };
    HashMap<uint8_t, ImageSourceTexture> m_textures;
    CoreProvider::SourceList m_latestSynced;
    // Render thread: what getLatestSyncedImageSources last handed out.
    CoreProvider::SourceList m_latestSyncedForRenderer;

    Mutex m_streamLock;
    // The stream whose packets in flight the audio thread counts down; null while none is loaded.
    std::atomic<AudioStream*> m_firstAudio { nullptr };
    std::atomic<AudioInputBuffer*> m_audioInput { nullptr };
    std::atomic<VideoProviderObserver*> m_observer { nullptr };
    Condition m_acknowledged;

    struct Report {
        std::thread::id owner;
        bool released; // its thread leaves it to whoever delivers next
        bool isState;
        VideoProviderState state;
        Error error;
    };
    std::mutex m_reportLock;
    std::condition_variable m_reportsGone;
    std::deque<Report> m_reports;
    // The thread delivering reports now (none: the default id).
    std::thread::id m_deliverer;
    std::atomic<pthread_t> m_threadId {};
    std::atomic<bool> m_threadIdSet { false };
    float m_headYaw = 0.0f;
    int64_t m_altSwitchUs = -1;
    Quaternion m_head {};
};

} // namespace KVR
