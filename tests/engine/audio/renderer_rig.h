// The audio renderer tests' rig: a renderer whose owner and input observer record what it tells
// them, with no output device (the test pulls the samples itself), and a hold on its thread where
// its input has run dry.
#pragma once

#include "AudioRendererPrivate.h"

#include "aac_clip.h"
#include "audio_test_util.h"
#include "engine/core/test_allocator.h"
#include "spatial_clip.h"
#include "support/time_scale.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

namespace renderertest {

struct Rig {
    kvrtest::MemorySystemScope engine;
    audiotest::RendererEvents events;
    audiotest::InputEvents input;
    KVR::AudioRendererPrivate renderer { &events };

    Rig() { renderer.setObserver(&input); }
    KVR::Error initOutput()
    {
        return renderer.init(2, KVR::PlaybackMode::HeadphonesTracked, KVR::AudioOutputRange::Int16Scaled);
    }
    // AAC input of clip, made ready by its metadata.
    KVR::Error loadAac(const audiotest::AacClip& clip)
    {
        std::vector<uint8_t> asc = clip.asc;
        const KVR::Error result = renderer.initializeForEncodedInput(1, asc.data(), asc.size());
        ready();
        return result;
    }
    void ready()
    {
        auto plain = audiotest::MetadataMap::plainSource();
        renderer.setMetadata(1, plain->build(), 0);
    }
    KVR::Error write(const std::vector<int16_t>& samples)
    {
        return renderer.write(0, audiotest::packetOf(samples).get());
    }
    KVR::Error write(const std::vector<uint8_t>& bytes)
    {
        return renderer.write(0, audiotest::packetOf(bytes).get());
    }

    // Pulls exactly n samples (several calls when n spans blocks); fewer when none come in time.
    std::vector<int16_t> pull(size_t n)
    {
        std::vector<int16_t> out;
        std::vector<int16_t> chunk(n);
        audiotest::waitFor([&] {
            size_t written = 0;
            renderer.renderSamples(n - out.size(), chunk.data(), written, 0);
            out.insert(out.end(), chunk.begin(), chunk.begin() + long(written));
            return out.size() == n;
        });
        return out;
    }
    // Pulls until the renderer has drained after the end of input.
    std::vector<int16_t> pullToTheEnd() { return audiotest::pullToTheEnd(renderer, renderer); }
};

inline std::vector<int16_t> pattern(size_t n, int seed)
{
    std::vector<int16_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = int16_t((int(i) * 37 + seed * 1009) % 65536 - 32768);
    return v;
}

// Holds the audio thread, once armed, the next time it has found no input left to take and is about
// to act on it (pause at the end of input or report that it starves), until the test lets it go.
class DryInputHold {
public:
    static void probe(void* context) { static_cast<DryInputHold*>(context)->reached(); }
    void arm() { m_armed = true; }
    bool held() const { return m_held; }
    void letGo() { m_letGo = true; }

private:
    void reached()
    {
        if (!m_armed.exchange(false))
            return;
        m_held = true;
        audiotest::waitFor([this] { return m_letGo.load(); }, 60.0 * testtime::scale());
    }

    std::atomic<bool> m_armed { false };
    std::atomic<bool> m_held { false };
    std::atomic<bool> m_letGo { false };
};

// A rig whose audio thread can be held where its input has run dry; the thread is let go before
// the renderer ends it.
struct HeldRig {
    DryInputHold hold; // outlives the renderer
    Rig rig;

    HeldRig() { rig.renderer.setNoInputProbe(&DryInputHold::probe, &hold); }
    ~HeldRig() { hold.letGo(); }
};

// One kind of input the renderer takes: set up and made ready, and its packets, each of which
// plays as 1024 stereo frames (2048 samples) unless the renderer converts its rate.
struct InputKind {
    const char* name;
    bool ok; // its clip was made
    size_t packets;
    std::function<KVR::Error(Rig&)> load;
    std::function<KVR::Error(Rig&, size_t)> write;
};

// PCM, AAC and spatial-audio input, each a quarter of a second at 48 kHz.
inline std::vector<InputKind> inputKinds()
{
    const audiotest::AacClip& aac = audiotest::aacClip(2, 48000, 0.25);
    const audiotest::SpatialClip& spatial = audiotest::spatialClip(4, 0.25);
    static const std::vector<uint8_t> spac = vexotest::spacSamplePayload(vexotest::SpacEntry { 0, 0, 0.5f });
    return {
        { "PCM", true, 8,
            [](Rig& rig) {
                const KVR::Error result = rig.renderer.initializePCM(1, 2, 48000);
                rig.ready();
                return result;
            },
            [](Rig& rig, size_t p) { return rig.write(pattern(2048, int(p))); } },
        { "AAC", aac.ok, aac.units.size(), [&aac](Rig& rig) { return rig.loadAac(aac); },
            [&aac](Rig& rig, size_t p) { return rig.write(aac.units[p]); } },
        { "spatial", spatial.ok, spatial.units.size(),
            [&spatial](Rig& rig) {
                std::vector<uint8_t> asc = spatial.asc, config = audiotest::spatialConfig(spatial, 1024);
                return rig.renderer.initializeForVexoInput(
                    1, asc.data(), asc.size(), config.data(), config.size());
            },
            [&spatial](Rig& rig, size_t p) {
                audiotest::SpatialPacket packet(spatial.units[p], { spac });
                return rig.renderer.write(0, packet.packet.get());
            } },
    };
}

} // namespace renderertest
