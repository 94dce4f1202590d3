// A movie provider that plays a script instead of a file, installed where the provider front makes
// its providers. It reports its states on the threads a real provider does: the caller's for a new
// source, pause, resume and stop; its own thread for buffering and its end and for a failed load;
// the render thread (prepareTextures) for the end of the movie.
#pragma once

#include "VMFProvider.h"

#include <kvr/VideoMetadataContainer.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace mediatest {

struct Script {
    // Image sources the movie carries, and their textures (copied as they are).
    std::vector<KVR::ImageSourceMetadata0> sources;
    std::map<uint8_t, KVR::ImageSourceTexture> textures;
    // The load fails on the provider thread with this code (0: it succeeds).
    KVR::Error loadError = KVR::OK;
    // Reported on the provider thread during a load that goes on (a sound the engine refuses).
    KVR::Error soundError = KVR::OK;
    // prepareTextures reports the end of the movie after this many prepared frames.
    int framesUntilEnd = 1000000;
};

class ScriptedProvider : public KVR::VMFProvider {
public:
    // The script every new provider plays; the front's providers come from here until uninstall.
    static void install(const Script& script);
    static void uninstall();
    static int made();
    // The provider made last, while it lives; else null.
    static ScriptedProvider* latest();

    explicit ScriptedProvider(const Script& script);
    ~ScriptedProvider() override;

    KVR::CoreProvider::MetadataMap* getImageSourceMetadataMap() override;
    bool isImageSourceMetadataReady() override { return m_metadataReady; }
    bool isImageSourceMetadataChanged() override { return m_metadataChanged; }
    bool getImageSourceTexture(uint8_t sourceId, KVR::ImageSourceTexture& out) override;
    int64_t lastRenderedFrameTime() override { return int64_t(m_frames) * 33; }
    const KVR::CoreProvider::SourceList* getLatestSyncedImageSources() override { return &m_synced; }
    KVR::Error prepareTextures() override;
    void setSelectedSources(const KVR::CoreProvider::SelectedSources&) override { ++selections; }

    KVR::Error setAudioInputBuffer(KVR::AudioInputBuffer* input) override;
    KVR::Error setObserver(KVR::VideoProviderObserver* observer) override;
    void removeObserver() override { m_observer = nullptr; }
    KVR::VideoProviderState getState() override { return m_state; }
    KVR::Error setSource(const KVR::SourcePath& source) override;
    KVR::Error start() override;
    KVR::Error stop() override;
    KVR::Error resume() override;
    KVR::Error pause() override;
    KVR::Error seekToMs(uint64_t milliseconds) override;
    KVR::Error seekToFrame(uint64_t) override { return KVR::OK; }
    uint64_t durationMs() override { return 3000; }
    uint64_t elapsedTimeMs() override { return m_positionMs; }
    uint64_t currentFrame() override { return uint64_t(m_frames); }
    uint64_t numberOfFrames() override { return 90; }
    float fps() override { return 30.0f; }
    void setHeadTransform(const KVR::Quaternion&) override { }

    std::atomic<int> selections { 0 };
    KVR::AudioInputBuffer* audioInput = nullptr;

private:
    void enter(KVR::VideoProviderState state);
    void load();
    // Records a play asked for while the movie loads; false once buffering has ended.
    bool requestPlayWhileLoading();

    Script m_script;
    std::atomic<KVR::VideoProviderState> m_state { KVR::VideoProviderState::SourceSet };
    std::atomic<KVR::VideoProviderObserver*> m_observer { nullptr };
    KVR::SourcePath m_source;
    std::thread m_thread;
    std::mutex m_mutex;
    // Held while a play is asked for during the load and while buffering decides how it ends.
    std::mutex m_requestMutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    std::atomic<bool> m_playRequested { false };
    std::vector<std::unique_ptr<KVR::VideoMetadataContainer>> m_containers;
    KVR::CoreProvider::MetadataMap m_metadata;
    std::atomic<bool> m_metadataReady { false };
    std::atomic<bool> m_metadataChanged { false };
    std::atomic<bool> m_refreshed { false };
    KVR::CoreProvider::SourceList m_synced;
    std::atomic<int> m_frames { 0 };
    std::atomic<uint64_t> m_positionMs { 0 };
};

} // namespace mediatest
