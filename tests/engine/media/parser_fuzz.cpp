// libFuzzer target over the MP4 parser and stream manager: the input is a movie file opened with a
// stand-in decoder; every stream is read to its end (metadata streams too), the video is sought
// by time and by frame, alternate groups are turned and switched, and the metadata maps are read.
#include "MediaStreamManager.h"
#include "VideoStreamAltGroup.h"

#include "movie_support.h"

#include <kvr/MemorySystem.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

constexpr uint32_t kMaxPackets = 20000;
// Names whose tags choose each default layout.
const char* const kNames[] = { "m.mp4", "m_TB.mp4", "m_BT.mp4", "m_LR.mp4", "m_RL.mp4", "m_2LR.mp4",
    "m_2RL.mp4", "m_M.mp4", "m_MC.mp4", "m_UDC.mp4", "m_UDL.mp4", "m_ML.mp4", "m_MRC.mp4", "m.vexoprw" };
constexpr size_t kNameCount = sizeof(kNames) / sizeof(kNames[0]);

int g_file = -1;
std::string g_folder;

// Takes every packet of the stream (and the metadata packets read alongside) until its end.
void drain(KVR::MediaStreamManager& manager, KVR::MediaStream* stream)
{
    KVR::MediaStream* metadata = stream->getMetadataStream();
    for (uint32_t n = 0; n < kMaxPackets; ++n) {
        KVR::VMFMediaPacket* packet = manager.getNextFrame(stream);
        if (!packet)
            break;
        volatile uint8_t sink = packet->getDataSize() > 0 ? packet->getData()[packet->getDataSize() - 1] : 0;
        (void)sink;
        stream->popFirstFilledPacket();
        stream->returnEmptyPacket(packet);
        while (metadata && metadata->hasFilledPackets())
            metadata->returnEmptyPacket(metadata->getNextFilledPacket());
    }
}

void exercise(KVR::MediaStreamManager& manager, uint32_t seed)
{
    for (auto& entry : manager.getImageSourceMetadata()) {
        volatile float sink = entry.second->getVexoPrwMetadata().sourceRect[2];
        (void)sink;
    }
    KVR::Array<KVR::VideoStream*>& video = manager.getVideoStreams();
    for (KVR::VideoStream* stream : video) {
        if (stream->hasAlternates()) {
            auto* group = static_cast<KVR::VideoStreamAltGroup*>(stream);
            const float yaw = float(seed % 360);
            if (group->setYaw(yaw)) {
                if (KVR::VideoStream* found = group->findStream(yaw)) {
                    const int64_t ms = manager.findAndSeekSyncFrameMs(
                        uint32_t(manager.getNextVideoTimestampUs() / 1000), found, KVR::SeekSyncFrame::NEXT);
                    group->switchStream(ms < 0 ? 0 : ms * 1000);
                    group->isMetadataUpdated(ms * 1000);
                }
            }
        }
        manager.updateVideoMetadata(stream);
        drain(manager, stream);
    }
    for (KVR::AudioStream* stream : manager.getAudioStreams())
        drain(manager, stream);
    int64_t timeUs = int64_t(seed) * 997;
    manager.seekToUs(timeUs, seed & 1 ? KVR::SeekSyncFrame::NEXT : KVR::SeekSyncFrame::PREVIOUS);
    int64_t frameUs = 0;
    manager.seekToFrame(int32_t(seed % 64), frameUs);
    for (KVR::VideoStream* stream : video)
        drain(manager, stream);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    KVR::MemorySystem::Create(nullptr, KVR::MemorySystem::DEFAULT_SCRATCH_ALLOCATOR_SIZE);
    KVR::VideoDecoder::setMaker(&mediatest::FakeVideoDecoder::make);
    // Every name is a link to one file in memory that each input replaces.
    g_file = memfd_create("movie", 0);
    char folder[] = "/tmp/vexo_parser_fuzz_XXXXXX";
    if (g_file < 0 || !mkdtemp(folder))
        return 1;
    g_folder = folder;
    const std::string target = "/proc/" + std::to_string(getpid()) + "/fd/" + std::to_string(g_file);
    for (const char* name : kNames) {
        if (symlink(target.c_str(), (g_folder + "/" + name).c_str()) != 0)
            return 1;
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (ftruncate(g_file, 0) != 0 || pwrite(g_file, data, size, 0) != ssize_t(size))
        return 0;
    uint32_t seed = 0;
    for (size_t i = 0; i < size && i < 64; ++i)
        seed = seed * 31 + data[size - 1 - i];
    const std::string path = "file://" + g_folder + "/" + kNames[seed % kNameCount];
    {
        KVR::MediaStreamManager manager;
        KVR::FixedString<1024> uri(path.c_str());
        manager.openInput(uri);
        exercise(manager, seed);
        manager.resetStreams();
    }
    KVR::VideoDecoder::releaseDecoders();
    return 0;
}
