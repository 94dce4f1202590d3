// Movies opened through the stream manager in tests: "file://" URIs of the made media, a scope that
// gives streams, decoders and the engine's memory back in that order, and a decoder stand-in for
// tests without OpenGL.
#pragma once

#include "MediaStreamManager.h"
#include "VideoDecoder.h"

#include "tests/vmf/boxes/ffprobe.h"

#include <kvr/MemorySystem.h>

#include <atomic>
#include <new>
#include <string>

namespace mediatest {

inline KVR::FixedString<1024> fileUri(const std::string& path)
{
    return KVR::FixedString<1024>(("file://" + path).c_str());
}

inline KVR::FixedString<1024> mediaUri(const std::string& name)
{
    return fileUri(mediaDir() + "/" + name);
}

// Takes every packet, shows nothing and has shown its last frame; made for H.264 formats only, as
// the platform decoder.
class FakeVideoDecoder : public KVR::VideoDecoder {
public:
    static inline std::atomic<int> live { 0 };
    FakeVideoDecoder() { ++live; }
    ~FakeVideoDecoder() override { --live; }
    void reset() override { }
    bool addMediaPacket(KVR::VMFMediaPacket*) override { return true; }
    void setInputEOS() override { }
    bool isOutputEOS() override { return true; }
    bool discardFrame(int64_t) override { return false; }
    void updateFrameCache(int64_t) override { }
    bool isByteStreamHeadersMode() override { return false; }
    bool isBuffering() override { return false; }
    bool uploadTextures(int64_t, int64_t&, uint64_t&) override { return false; }
    KVR::ImageSourceTexture getSourceTexture() override { return KVR::ImageSourceTexture(); }
    bool selectFrameForRendering(int64_t) override { return false; }

    static KVR::VideoDecoder* make(KVR::MediaFormat* format)
    {
        if (KVR::StringCompare(format->getMimeType(), KVR::MIMETYPE_VIDEO_AVC) != 1)
            return nullptr;
        return KVR::newStream<FakeVideoDecoder>();
    }
};

// Installs a decoder maker for its lifetime.
class MakerScope {
public:
    explicit MakerScope(KVR::VideoDecoder::Maker maker)
        : m_previous(KVR::VideoDecoder::setMaker(maker))
    {
    }
    ~MakerScope() { KVR::VideoDecoder::setMaker(m_previous); }
    MakerScope(const MakerScope&) = delete;
    MakerScope& operator=(const MakerScope&) = delete;

private:
    KVR::VideoDecoder::Maker m_previous;
};

// A stream manager (made again after close) and, unless someone else keeps it, the engine's memory
// system; the end destroys the streams, the manager, every pooled decoder and the memory system,
// in that order.
class ManagerScope {
public:
    explicit ManagerScope(bool ownMemory = true)
        : m_ownMemory(ownMemory)
    {
        if (m_ownMemory)
            KVR::MemorySystem::Create(nullptr, KVR::MemorySystem::DEFAULT_SCRATCH_ALLOCATOR_SIZE);
    }
    ~ManagerScope()
    {
        close();
        if (m_ownMemory)
            KVR::MemorySystem::Destroy();
    }
    ManagerScope(const ManagerScope&) = delete;
    ManagerScope& operator=(const ManagerScope&) = delete;

    KVR::MediaStreamManager& manager()
    {
        if (!m_manager)
            m_manager = new KVR::MediaStreamManager();
        return *m_manager;
    }
    KVR::Error open(const KVR::FixedString<1024>& uri) { return manager().openInput(uri); }
    // Ends the movie: streams, manager and decoders.
    void close()
    {
        if (!m_manager)
            return;
        m_manager->resetStreams();
        delete m_manager;
        m_manager = nullptr;
        KVR::VideoDecoder::releaseDecoders();
    }

private:
    bool m_ownMemory;
    KVR::MediaStreamManager* m_manager = nullptr;
};

} // namespace mediatest
