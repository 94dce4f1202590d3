// Helpers of the audio renderer and backend tests: packets, metadata maps, observers that record
// what the renderer tells them, and direct routing of renderer events to a backend.
#pragma once

#include <kvr/AudioBackend.h>
#include <kvr/AudioInputBuffer.h>
#include <kvr/AudioInputBufferObserver.h>
#include <kvr/AudioMetadataContainer.h>
#include <kvr/AudioRenderer.h>
#include <kvr/AudioRendererObserver.h>
#include <kvr/MemorySystem.h>
#include <kvr/VMFMediaPacket.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace audiotest {

// A media packet holding a copy of bytes.
inline std::unique_ptr<KVR::VMFMediaPacket> packetOf(const void* bytes, size_t size)
{
    auto packet = std::make_unique<KVR::VMFMediaPacket>(size, nullptr);
    if (size)
        std::memcpy(packet->getData(), bytes, size);
    packet->setDataSize(size);
    return packet;
}

inline std::unique_ptr<KVR::VMFMediaPacket> packetOf(const std::vector<int16_t>& samples)
{
    return packetOf(samples.data(), samples.size() * sizeof(int16_t));
}

inline std::unique_ptr<KVR::VMFMediaPacket> packetOf(const std::vector<uint8_t>& bytes)
{
    return packetOf(bytes.data(), bytes.size());
}

// A metadata map that owns its containers, as the parser's maps do.
class MetadataMap {
public:
    MetadataMap()
        : map(KVR::MemorySystem::DefaultHeapAllocator())
    {
    }
    // One stream-level source without a capture device: the map of a plain movie.
    static std::unique_ptr<MetadataMap> plainSource()
    {
        auto m = std::make_unique<MetadataMap>();
        KVR::AudioSourceMetadata0 record {};
        m->add().setMetadata(record);
        return m;
    }
    KVR::AudioMetadataContainer& add()
    {
        containers.push_back(std::make_unique<KVR::AudioMetadataContainer>());
        return *containers.back();
    }
    // Inserts every container added so far under its channel index.
    KVR::AudioMetadataMap& build()
    {
        map.clear();
        for (auto& c : containers)
            map.insert(c->getVRMetadata().channelIndex, c.get());
        return map;
    }

    std::vector<std::unique_ptr<KVR::AudioMetadataContainer>> containers;
    KVR::AudioMetadataMap map;
};

// Polls until done() or the time runs out (seconds of margin for loaded machines).
inline bool waitFor(const std::function<bool()>& done, double seconds = 10.0)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Pulls 16-bit samples until the renderer has drained after the end of input (or the time runs
// out).
inline std::vector<int16_t> pullToTheEnd(KVR::AudioRenderer& renderer, KVR::AudioInputBuffer& input)
{
    std::vector<int16_t> out, chunk(1024);
    waitFor([&] {
        size_t written = 0;
        renderer.renderSamples(chunk.size(), chunk.data(), written, 0);
        out.insert(out.end(), chunk.begin(), chunk.begin() + long(written));
        return written == 0 && input.getState() == KVR::AudioState::Paused;
    });
    return out;
}

// Records the input observer callbacks, in order.
class InputEvents : public KVR::AudioInputBufferObserver {
public:
    enum Kind { Started, Consumed, OutOfSamples, AudioError };
    struct Event {
        Kind kind;
        int64_t value;
    };

    void onPlaybackStarted(int64_t latencyUs) override { record(Started, latencyUs); }
    void onSamplesConsumed(uint8_t streamId) override { record(Consumed, streamId); }
    void onOutOfSamples(uint8_t streamId) override { record(OutOfSamples, streamId); }
    void onAudioErrorOccurred(KVR::Error error) override { record(AudioError, error); }

    int count(Kind kind)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        int n = 0;
        for (const Event& e : m_events)
            n += e.kind == kind;
        return n;
    }
    std::vector<Event> events()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_events;
    }
    std::vector<int64_t> errors()
    {
        std::vector<int64_t> codes;
        for (const Event& e : events()) {
            if (e.kind == AudioError)
                codes.push_back(e.value);
        }
        return codes;
    }

private:
    void record(Kind kind, int64_t value)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events.push_back({ kind, value });
    }

    std::mutex m_mutex;
    std::vector<Event> m_events;
};

// Stands in for the player facade: counts renderer events and, with direct routing, forwards
// each to the backend's slot of the same name.
class RendererEvents : public KVR::AudioRendererObserver {
public:
    void onRendererReady() override
    {
        ++ready;
        if (backend)
            backend->onRendererReady();
    }
    void onNewSamplesAvailable() override
    {
        ++newSamples;
        if (backend)
            backend->onNewSamplesAvailable();
    }
    void onFlush() override
    {
        ++flushes;
        if (flushHook)
            flushHook();
        if (backend)
            backend->onFlush();
    }
    int64_t onGetPlayedTimeUs() override { return backend ? backend->onGetPlayedTimeUs() : 0; }
    void onErrorOccurred(KVR::Error) override { ++errors; }
    void onRendererPaused() override
    {
        if (backend)
            backend->onRendererPaused();
        ++paused;
    }

    KVR::AudioBackend* backend = nullptr;
    std::function<void()> flushHook;
    std::atomic<int> ready { 0 };
    std::atomic<int> newSamples { 0 };
    std::atomic<int> flushes { 0 };
    std::atomic<int> errors { 0 };
    std::atomic<int> paused { 0 };
};

} // namespace audiotest
