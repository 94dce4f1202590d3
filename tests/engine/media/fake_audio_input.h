// A sound input that plays nothing: it records what the provider and the synchronizer ask of it,
// answers with the state, played time and fill the test sets, lets the test raise the audio
// thread's callbacks itself and step in where the provider changes its state.
#pragma once

#include <kvr/AudioInputBuffer.h>
#include <kvr/MediaFormat.h>
#include <kvr/VMFMediaPacket.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace mediatest {

class FakeAudioInput : public KVR::AudioInputBuffer {
public:
    KVR::Error initializeForEncodedInput(uint8_t, uint8_t*, size_t) override
    {
        record("aac");
        initialized = true;
        return KVR::OK;
    }
    KVR::Error initializePCM(uint8_t, uint32_t, uint32_t) override
    {
        record("pcm");
        initialized = true;
        return KVR::OK;
    }
    KVR::Error initializeForVexoInput(uint8_t, uint8_t*, size_t, uint8_t*, size_t) override
    {
        record("spatial");
        initialized = true;
        return KVR::OK;
    }
    KVR::Error initializeForNoAudio() override
    {
        record("none");
        initialized = false;
        return KVR::OK;
    }
    bool setMetadata(uint8_t, KVR::AudioMetadataMap&, uint64_t) override
    {
        record("metadata");
        return true;
    }
    // Refuses with BUFFER_FULL once full is set; otherwise keeps the packet's time.
    KVR::Error write(uint8_t, KVR::VMFMediaPacket* packet) override
    {
        if (!initialized)
            return KVR::NOT_INITIALIZED;
        if (full)
            return KVR::BUFFER_FULL;
        std::lock_guard<std::mutex> lock(m_mutex);
        written.push_back(packet->getPresentationTimeUs());
        return KVR::OK;
    }
    bool setState(KVR::AudioState value) override
    {
        if (onSetState)
            onSetState(value);
        if (value == state)
            return false;
        // As the renderer: the end of input while playing keeps it playing.
        if (value == KVR::AudioState::EndOfInput && state == KVR::AudioState::Playing)
            endOfInput = true;
        else
            state = value;
        return true;
    }
    KVR::AudioState getState() override
    {
        return state == KVR::AudioState::Playing && endOfInput ? KVR::AudioState::EndOfInput : state.load();
    }
    // As the renderer: the sound after a flush is another, not yet ended.
    KVR::Error flush() override
    {
        record("flush");
        endOfInput = false;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_flushedAt = written.size();
        return KVR::OK;
    }
    void setObserver(KVR::AudioInputBufferObserver* observer) override { observers.push_back(observer); }
    void removeObserver(KVR::AudioInputBufferObserver* observer) override
    {
        for (size_t i = 0; i < observers.size(); ++i) {
            if (observers[i] == observer) {
                observers.erase(observers.begin() + long(i));
                return;
            }
        }
    }
    bool isInitialized() override { return initialized; }
    bool hasPlayer() override { return player; }
    int64_t getElapsedTimeUs() override { return playedUs; }

    size_t writtenCount()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return written.size();
    }
    // Times of the packets written since the last flush.
    std::vector<int64_t> writtenSinceFlush()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return std::vector<int64_t>(written.begin() + long(m_flushedAt), written.end());
    }
    std::vector<std::string> calls()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_calls;
    }

    std::atomic<bool> initialized { false };
    std::atomic<bool> player { false };
    std::atomic<bool> full { false };
    std::atomic<bool> endOfInput { false };
    std::atomic<KVR::AudioState> state { KVR::AudioState::NotStarted };
    std::atomic<int64_t> playedUs { 0 };
    std::vector<KVR::AudioInputBufferObserver*> observers;
    std::vector<int64_t> written;
    // Called first in each setState, on the caller's thread (the provider's, inside its steps).
    std::function<void(KVR::AudioState)> onSetState;

private:
    void record(const char* call)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls.push_back(call);
    }

    std::mutex m_mutex;
    std::vector<std::string> m_calls;
    size_t m_flushedAt = 0;
};

} // namespace mediatest
