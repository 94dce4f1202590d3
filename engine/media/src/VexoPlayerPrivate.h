// The player facade: owns the video provider front, the rendering manager, the audio renderer, the
// optional engine audio output and the launch log, and only forwards. It holds no lock and no thread;
// the observers and the output it forwards to are read from the provider, render, audio and
// application threads, so those pointers are atomic, and each call into the output is counted so
// that resetAudio destroys it only once no thread is inside one.
#pragma once

#include <kvr/AudioBackend.h>
#include <kvr/AudioRenderer.h>
#include <kvr/RenderingManager.h>
#include <kvr/VideoProvider.h>
#include <vexo/IVexoPlayer.h>

#include <atomic>
#include <thread>

namespace KVR {
class LaunchLog;
}

namespace VEXO {

class VexoPlayerPrivate : public IVexoPlayer,
                          public IRenderer,
                          public IPlaybackControls,
                          public IAudio,
                          public KVR::VideoProviderObserver,
                          public KVR::AudioRendererObserver {
public:
    explicit VexoPlayerPrivate(KVR::MemoryAllocator* allocator);
    ~VexoPlayerPrivate() override;

    VexoPlayerPrivate(const VexoPlayerPrivate&) = delete;
    VexoPlayerPrivate& operator=(const VexoPlayerPrivate&) = delete;

    // False when one of the owned parts could not be made.
    bool isComplete() const;

    // IVexoPlayer
    VersionNumber getVersionNumber() override;
    IAudio* getAudio() override;
    IPlaybackControls* getPlaybackControls() override;
    IRenderer* getRenderer() override;
    uint32_t createNativeRenderTarget(void* nativeHandle, uint16_t width, uint16_t height) override;
    void destroyNativeRenderTarget(uint32_t handle) override;
    void* getNativeRenderTargetHandle(uint32_t handle) override;

    // IRenderer
    void prepareRenderFrame(const HMDHeadTransform& head) override;
    void renderFrame(const HMDEyeSurface& surface) override;
    void finishRenderFrame() override;

    // IPlaybackControls
    void setVideoPlaybackObserver(VideoPlaybackObserver* observer) override;
    VideoPlaybackState getVideoPlaybackState() override;
    Result loadVideo(const char* path) override;
    Result play() override;
    Result pause() override;
    Result resume() override;
    Result stop() override;
    Result seekTo(uint64_t milliseconds) override;
    uint64_t elapsedTime() override;
    uint64_t duration() override;

    // IAudio
    Result initializeAudioWithDirectRouting() override;
    Result initializeAudio(
        AudioObserver* observer, int8_t channels, AudioPlaybackMode mode, AudioOutputRange range) override;
    Result resetAudio() override;
    Result setGain(float gain) override;
    Result setAudioLatency(int64_t microseconds) override;
    AudioResult renderSamples(size_t count, float* out, size_t& produced) override;
    AudioResult renderSamples(size_t count, int16_t* out, size_t& produced) override;
    void firstSamplesConsumed() override;
    void setHeadTransform(const HMDHeadTransform& head) override;

    // KVR::VideoProviderObserver; onErrorOccurred also serves the audio renderer.
    void onVideoProviderStateChanged(KVR::VideoProviderState state) override;
    void onErrorOccurred(KVR::Error error) override;

    // KVR::AudioRendererObserver
    void onRendererReady() override;
    void onNewSamplesAvailable() override;
    void onFlush() override;
    int64_t onGetPlayedTimeUs() override;
    void onRendererPaused() override;
    bool onHasOutput() override;

private:
    // Calls call with the engine's output while it plays the sound; false without (call not made).
    // The output is not destroyed while a call is in progress.
    template <typename Call> bool withBackend(Call call);

    KVR::MemoryAllocator* m_allocator;
    KVR::VideoProvider* m_provider = nullptr;
    KVR::RenderingManager* m_renderingManager = nullptr;
    KVR::AudioRenderer* m_audioRenderer = nullptr;
    std::atomic<KVR::AudioBackend*> m_audioBackend { nullptr };
    KVR::LaunchLog* m_launchLog = nullptr;
    std::atomic<AudioObserver*> m_audioObserver { nullptr };
    std::atomic<VideoPlaybackObserver*> m_playbackObserver { nullptr };
    std::atomic<bool> m_audioInitialized { false };
    std::atomic<bool> m_directRouting { false };
    // Threads inside withBackend.
    std::atomic<int> m_backendUsers { 0 };
    // The thread that made the facade or drew its last frame: its OpenGL context is current there.
    std::atomic<std::thread::id> m_renderThread { std::this_thread::get_id() };
};

} // namespace VEXO
