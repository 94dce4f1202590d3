// A renderer that gives a set number of 16-bit samples on demand, for the backend tests.
#pragma once

#include <kvr/AudioRenderer.h>

#include <atomic>
#include <cstdint>
#include <mutex>

namespace audiotest {

// Hands out only as many int16 samples as supply() has added. Each pull gets the smaller of the
// count asked for and what is left. The float pull never renders anything.
class FakeRenderer : public KVR::AudioRenderer {
public:
    // Makes n more samples available to pulls.
    void supply(size_t n)
    {
        // supply, available and the int16 pull share m_mutex, so a test can add samples while a
        // backend pulls on another thread.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_available += n;
    }
    size_t available()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_available;
    }

    KVR::Error init(int8_t, KVR::PlaybackMode, KVR::AudioOutputRange) override { return KVR::OK; }
    KVR::Error reset() override { return KVR::OK; }
    KVR::AudioReturnValue renderSamples(size_t, float*, size_t& written, int) override
    {
        written = 0;
        return KVR::AudioReturnValue::NotReady;
    }
    KVR::AudioReturnValue renderSamples(size_t count, int16_t* out, size_t& written, int) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // With 1500 available, a pull of 1024 writes 1024 and leaves 476. The next pull writes
        // 476, and a third writes 0 and returns NoSamples.
        written = count < m_available ? count : m_available;
        for (size_t i = 0; i < written; ++i)
            out[i] = int16_t(m_next++ % 2000);
        m_available -= written;
        return written ? KVR::AudioReturnValue::Rendered : KVR::AudioReturnValue::NoSamples;
    }
    // started counts the calls, so tests can check how many playback runs told the renderer.
    void playbackStarted() override { ++started; }
    bool setGain(double) override { return false; }
    double getGain() override { return 1.0; }
    bool setMute(bool) override { return false; }
    bool getMute() override { return false; }
    uint32_t getInputSampleRate() override { return rate; }
    bool isReady() override { return true; }
    KVR::AudioInputBuffer* getAudioInputBuffer() override { return nullptr; }
    // latency keeps the last value the backend set, so tests can compare it with the device's
    // latency.
    KVR::Error setAudioLatency(int64_t microseconds) override
    {
        latency = microseconds;
        return KVR::OK;
    }
    void setHeadTransform(const KVR::Quaternion&) override { }

    // rate starts at 48000; changing it makes the next onRendererReady see a new rate.
    std::atomic<uint32_t> rate { 48000 };
    std::atomic<int64_t> latency { 0 };
    std::atomic<int> started { 0 };

private:
    std::mutex m_mutex;
    size_t m_available = 0;
    uint32_t m_next = 0;
};

} // namespace audiotest
