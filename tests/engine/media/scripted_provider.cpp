// Scripted provider: a thread per source that "loads" and buffers, and the front's state rules.
#include "scripted_provider.h"

#include <kvr/MemorySystem.h>

#include <pthread.h>

#include <chrono>
#include <new>

namespace mediatest {

namespace {

// The movie provider, given back at uninstall.
KVR::VMFProviderMaker s_previousMaker = nullptr;

// Guards s_script, which install writes and makeScripted copies into each new provider.
std::mutex s_scriptLock;
Script s_script;
std::atomic<int> s_made { 0 };
// Set by makeScripted for each new provider and cleared by a provider's destructor, but only while
// it still points at that provider.
std::atomic<ScriptedProvider*> s_latest { nullptr };

// Takes the block from the front's allocator with 8-byte alignment and builds the provider in
// place with the current script. A failed allocation returns null, and s_made does not count it.
KVR::VMFProvider* makeScripted(KVR::MemoryAllocator* allocator)
{
    void* block = allocator->Allocate(sizeof(ScriptedProvider), 8);
    if (!block)
        return nullptr;
    std::lock_guard<std::mutex> lock(s_scriptLock);
    ++s_made;
    auto* provider = new (block) ScriptedProvider(s_script);
    s_latest = provider;
    return provider;
}

} // namespace

void ScriptedProvider::install(const Script& script)
{
    {
        std::lock_guard<std::mutex> lock(s_scriptLock);
        s_script = script;
    }
    s_made = 0;
    // setVMFProviderMaker hands back the maker it replaced. Skipping makeScripted here means a
    // second install keeps the first real maker, so uninstall does not leave the scripted maker in
    // place.
    const KVR::VMFProviderMaker previous = KVR::setVMFProviderMaker(&makeScripted);
    if (previous != &makeScripted)
        s_previousMaker = previous;
}

void ScriptedProvider::uninstall()
{
    KVR::setVMFProviderMaker(s_previousMaker);
}

int ScriptedProvider::made()
{
    return s_made;
}

ScriptedProvider* ScriptedProvider::latest()
{
    return s_latest;
}

ScriptedProvider::ScriptedProvider(const Script& script)
    : m_script(script)
    , m_metadata(KVR::MemorySystem::DefaultHeapAllocator())
{
    // Every texture id in the script is reported as a synced image source from the start, before
    // any load.
    for (const auto& entry : script.textures)
        m_synced.add(entry.first);
}

ScriptedProvider::~ScriptedProvider()
{
    ScriptedProvider* self = this;
    // Only clears s_latest if it still holds this provider, so a newer provider's entry survives
    // the end of an older one.
    s_latest.compare_exchange_strong(self, nullptr);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Setting the flag under m_mutex lets load's wait predicates see it, so the thread wakes
        // from either timed wait and returns before the join.
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void ScriptedProvider::enter(KVR::VideoProviderState state)
{
    // The state is stored before the observer hears of it, so an observer that calls getState sees
    // the new state.
    m_state = state;
    if (KVR::VideoProviderObserver* observer = m_observer.load())
        observer->onVideoProviderStateChanged(state);
}

KVR::CoreProvider::MetadataMap* ScriptedProvider::getImageSourceMetadataMap()
{
    // Reading the map clears the flag that load raises, so the change is reported once.
    m_metadataChanged = false;
    return &m_metadata;
}

bool ScriptedProvider::getImageSourceTexture(uint8_t sourceId, KVR::ImageSourceTexture& out)
{
    const auto found = m_script.textures.find(sourceId);
    if (found == m_script.textures.end())
        return false;
    out = found->second;
    return true;
}

KVR::Error ScriptedProvider::prepareTextures()
{
    const KVR::VideoProviderState state = m_state;
    // Before a load ends or after the end, every call reports END_OF_STREAM. Each Playing or
    // Buffering call counts a frame: with framesUntilEnd 3, the fourth call makes m_frames 4 and
    // ends the movie.
    if (state == KVR::VideoProviderState::SourceSet || state == KVR::VideoProviderState::EndOfFile)
        return KVR::END_OF_STREAM;
    if (state != KVR::VideoProviderState::Playing && state != KVR::VideoProviderState::Buffering)
        return KVR::NOT_CHANGED;
    if (++m_frames > m_script.framesUntilEnd) {
        enter(KVR::VideoProviderState::EndOfFile);
        return KVR::END_OF_STREAM;
    }
    // Thirty-three milliseconds per frame, so frame 3 sits at 99 ms.
    m_positionMs = uint64_t(m_frames) * 33;
    // Only the first prepare after metadata arrives returns OK; later ones return code 2.
    if (m_refreshed.exchange(false))
        return KVR::OK;
    return KVR::Error(2);
}

KVR::Error ScriptedProvider::setAudioInputBuffer(KVR::AudioInputBuffer* input)
{
    audioInput = input;
    return KVR::OK;
}

KVR::Error ScriptedProvider::setObserver(KVR::VideoProviderObserver* observer)
{
    // The observer can be set once until removeObserver clears it.
    if (m_observer.load())
        return KVR::ALREADY_SET;
    m_observer = observer;
    return KVR::OK;
}

KVR::Error ScriptedProvider::setSource(const KVR::SourcePath& source)
{
    if (KVR::StringCompare(source.getData(), m_source.getData()) == 1)
        return KVR::NOT_CHANGED;
    m_source = source;
    enter(KVR::VideoProviderState::SourceSet);
    m_thread = std::thread([this] { load(); });
    return KVR::OK;
}

void ScriptedProvider::load()
{
    pthread_setname_np(pthread_self(), "VMFProvider");
    std::unique_lock<std::mutex> lock(m_mutex);
    // Stands in for a 5 ms load; a stop during it ends the thread before anything is reported.
    if (m_wake.wait_for(lock, std::chrono::milliseconds(5), [this] { return m_stopping; }))
        return;
    if (m_script.loadError != KVR::OK) {
        lock.unlock();
        // As the movie provider: the code, then the stop.
        if (KVR::VideoProviderObserver* observer = m_observer.load())
            observer->onErrorOccurred(m_script.loadError);
        enter(KVR::VideoProviderState::Stopped);
        return;
    }
    // The map holds raw pointers; m_containers owns the containers for the provider's lifetime.
    for (const KVR::ImageSourceMetadata0& record : m_script.sources) {
        m_containers.push_back(std::make_unique<KVR::VideoMetadataContainer>());
        m_containers.back()->setMetadata(record);
        m_metadata.insert(record.sourceId, m_containers.back().get());
    }
    m_refreshed = true;
    m_metadataReady = true;
    m_metadataChanged = true;
    lock.unlock();
    if (m_script.soundError != KVR::OK) {
        if (KVR::VideoProviderObserver* observer = m_observer.load())
            observer->onErrorOccurred(m_script.soundError);
    }
    enter(KVR::VideoProviderState::Buffering);
    lock.lock();
    // Buffering lasts 20 ms unless stop wakes the thread first.
    if (m_wake.wait_for(lock, std::chrono::milliseconds(20), [this] { return m_stopping; }))
        return;
    lock.unlock();
    // Buffering ends: playing when play was asked for, else paused. The request and this decision
    // are taken under one lock, as a real provider does, or a play that comes now is lost.
    std::unique_lock<std::mutex> request(m_requestMutex);
    // A stop or pause during buffering has already moved the state, and load leaves that state as
    // it is.
    if (m_state != KVR::VideoProviderState::Buffering)
        return;
    const KVR::VideoProviderState next
        = m_playRequested ? KVR::VideoProviderState::Playing : KVR::VideoProviderState::Paused;
    m_state = next;
    request.unlock();
    if (KVR::VideoProviderObserver* observer = m_observer.load())
        observer->onVideoProviderStateChanged(next);
}

bool ScriptedProvider::requestPlayWhileLoading()
{
    std::lock_guard<std::mutex> request(m_requestMutex);
    const KVR::VideoProviderState state = m_state;
    if (state != KVR::VideoProviderState::SourceSet && state != KVR::VideoProviderState::Buffering)
        return false;
    m_playRequested = true;
    return true;
}

KVR::Error ScriptedProvider::start()
{
    // During SourceSet or Buffering, start only records the request. From Stopped or EndOfFile it
    // returns OK and changes nothing.
    if (requestPlayWhileLoading())
        return KVR::OK;
    switch (m_state.load()) {
    case KVR::VideoProviderState::Playing:
        return KVR::NOT_CHANGED;
    case KVR::VideoProviderState::Paused:
        return resume();
    default:
        return KVR::OK;
    }
}

KVR::Error ScriptedProvider::stop()
{
    if (m_state == KVR::VideoProviderState::Stopped)
        return KVR::NOT_CHANGED;
    enter(KVR::VideoProviderState::Stopped);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    // Stop can run on the provider thread through an observer callback; joining that thread from
    // itself would throw, so the join is skipped there.
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
    return KVR::OK;
}

KVR::Error ScriptedProvider::resume()
{
    // During buffering, resume records a play just as start does, and load then ends in Playing.
    if (m_state == KVR::VideoProviderState::Buffering && requestPlayWhileLoading())
        return KVR::OK;
    switch (m_state.load()) {
    case KVR::VideoProviderState::Paused:
    case KVR::VideoProviderState::EndOfFile:
        enter(KVR::VideoProviderState::Playing);
        return KVR::OK;
    default:
        return KVR::NOT_CHANGED;
    }
}

KVR::Error ScriptedProvider::pause()
{
    enter(KVR::VideoProviderState::Paused);
    return KVR::OK;
}

KVR::Error ScriptedProvider::seekToMs(uint64_t milliseconds)
{
    m_positionMs = milliseconds;
    // Seeking to 100 ms gives frame 3, so elapsedTimeMs reports 100 while lastRenderedFrameTime
    // reports 99.
    m_frames = int(milliseconds / 33);
    return KVR::OK;
}

} // namespace mediatest
