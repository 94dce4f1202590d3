// Cost of a media stream's packet pool: every sample of every track of a movie is taken from the
// pool, read into the packet by the file reader, stored, peeked, popped and given back, as the
// provider thread moves it (samples in decoding order, as the bare loop walks them). Printed beside a bare
// reader loop into one buffer and beside `ffmpeg -map 0 -c copy -f null -` on the same file, in packets per
// second, with the pool's share and the allocator calls per packet after the first 100.
//   stream_pool_bench [movie ...]
//   (default: $VEXO_TEST_MEDIA/long_audio_2h.m4a and frag_100mb.mp4, made with
//    tools/make_test_media.sh --bench)
#include "AudioStream.h"
#include "MediaStream.h"
#include "VideoStream.h"

#include "engine/core/test_allocator.h"

#include <kvr/MemorySystem.h>

#include "vmf/reader/VMFFileReaderInterface.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

extern char** environ;

namespace {

double now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// This thread's processor time: the loops are timed by it, so other work on a busy machine counts less.
double threadSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

template <class Work> double cpuSeconds(Work work)
{
    const double start = threadSeconds();
    work();
    return threadSeconds() - start;
}

struct ReaderDeleter {
    void operator()(VMF::VMFFileReaderInterface* reader) const
    {
        reader->close();
        VMF::VMFFileReaderInterface::destroy(reader);
    }
};
using Reader = std::unique_ptr<VMF::VMFFileReaderInterface, ReaderDeleter>;

struct Opened {
    Reader reader;
    VMF::DynArray<VMF::TrackInformation> tracks;
    uint64_t samples = 0;
};

bool open(const std::string& path, Opened& opened)
{
    opened.reader.reset(VMF::VMFFileReaderInterface::create());
    if (!opened.reader || opened.reader->initialize(path.c_str()) != VMF::OK
        || opened.reader->getTrackInformations(opened.tracks) != VMF::OK)
        return false;
    for (const VMF::TrackInformation& track : opened.tracks)
        opened.samples += track.sampleProperties.size;
    return true;
}

// Every sample read into one buffer; the bytes read.
uint64_t bareLoop(Opened& opened)
{
    uint32_t largest = 0;
    for (const VMF::TrackInformation& track : opened.tracks)
        largest = std::max(largest, track.maxSampleSize);
    std::vector<char> buffer(largest);
    uint64_t bytes = 0;
    for (const VMF::TrackInformation& track : opened.tracks) {
        for (const VMF::SampleInformation& sample : track.sampleProperties) {
            uint32_t size = largest;
            if (opened.reader->getTrackSampleData(track.trackId, sample.sampleId, buffer.data(), size, false)
                == VMF::OK)
                bytes += size;
        }
    }
    return bytes;
}

struct PoolRun {
    uint64_t bytes = 0;
    uint64_t packets = 0;
    uint64_t packetsAfterWarmUp = 0; // of each stream, those after its first 100
    int allocationsAfterWarmUp = 0;
};

// Every sample through its track's stream and packet pool.
PoolRun poolLoop(Opened& opened, kvrtest::CountingAllocator& heap)
{
    PoolRun run;
    for (VMF::TrackInformation& track : opened.tracks) {
        KVR::MediaStream* stream = (track.features & VMF::IsAudioTrack)
            ? static_cast<KVR::MediaStream*>(KVR::newStream<KVR::AudioStream>(nullptr))
            : KVR::newStream<KVR::MediaStream>(nullptr);
        stream->setTrack(&track);
        uint64_t taken = 0;
        int warm = 0;
        for (const VMF::SampleInformation& sample : track.sampleProperties) {
            const uint32_t sampleId = sample.sampleId;
            KVR::VMFMediaPacket* packet = stream->getNextEmptyPacket();
            uint32_t size = uint32_t(packet->getCapacity());
            if (opened.reader->getTrackSampleData(
                    track.trackId, sampleId, reinterpret_cast<char*>(packet->getData()), size, false)
                == VMF::OK) {
                packet->setDataSize(size);
                packet->setSampleId(sampleId);
            }
            stream->storeFilledPacket(packet);
            KVR::VMFMediaPacket* next = stream->peekNextFilledPacket();
            run.bytes += next->getDataSize();
            stream->popFirstFilledPacket();
            stream->returnEmptyPacket(next);
            if (++taken == 100)
                warm = heap.allocations;
        }
        if (taken > 100) {
            run.allocationsAfterWarmUp += heap.allocations - warm;
            run.packetsAfterWarmUp += taken - 100;
        }
        run.packets += taken;
        KVR::deleteStream(stream);
    }
    return run;
}

// The pool's own operations for every sample, nothing read: seconds.
double poolAlone(Opened& opened)
{
    double seconds = 0;
    for (VMF::TrackInformation& track : opened.tracks) {
        KVR::MediaStream* stream = KVR::newStream<KVR::MediaStream>(nullptr);
        stream->setTrack(&track);
        seconds += cpuSeconds([&] {
            for (const VMF::SampleInformation& sample : track.sampleProperties) {
                KVR::VMFMediaPacket* packet = stream->getNextEmptyPacket();
                packet->setDataSize(1);
                packet->setSampleId(sample.sampleId);
                stream->storeFilledPacket(packet);
                KVR::VMFMediaPacket* next = stream->peekNextFilledPacket();
                stream->popFirstFilledPacket();
                stream->returnEmptyPacket(next);
            }
        });
        KVR::deleteStream(stream);
    }
    return seconds;
}

// ffmpeg copying every packet of the file to nowhere: (user + system seconds, real seconds).
bool ffmpegSeconds(const std::string& path, double& real)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const char* argv[] = { "ffmpeg", "-nostdin", "-hide_banner", "-nostats", "-v", "info", "-benchmark", "-i",
        path.c_str(), "-map", "0", "-c", "copy", "-f", "null", "-", nullptr };
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, "ffmpeg", &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    std::string output;
    char buffer[512];
    ssize_t n = 0;
    while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0)
        output.append(buffer, size_t(n));
    close(pipeFds[0]);
    if (rc != 0)
        return false;
    int status = 0;
    waitpid(pid, &status, 0);
    const size_t at = output.find("rtime=");
    if (at == std::string::npos)
        return false;
    real = std::atof(output.c_str() + at + 6);
    return true;
}

int benchFile(const std::string& path, kvrtest::CountingAllocator& heap)
{
    Opened opened;
    const double openStart = now();
    if (!open(path, opened)) {
        std::printf("%s: cannot be read (make it with tools/make_test_media.sh --bench)\n", path.c_str());
        return 1;
    }
    const double openSeconds = now() - openStart;
    const double packets = double(opened.samples);
    uint64_t bareBytes = 0;
    PoolRun pool;
    // The two loops alternate so both see the same page cache; the best of 7 runs each.
    double bare = 1e30, pooled = 1e30;
    for (int i = 0; i < 7; ++i) {
        bare = std::min(bare, cpuSeconds([&] { bareBytes = bareLoop(opened); }));
        pooled = std::min(pooled, cpuSeconds([&] { pool = poolLoop(opened, heap); }));
    }
    double alone = 1e30;
    for (int i = 0; i < 7; ++i)
        alone = std::min(alone, poolAlone(opened));
    double ffmpegReal = 0;
    const bool peer = ffmpegSeconds(path, ffmpegReal);

    std::printf("%s: %.0f packets, %.1f MB, reader open %.3f s\n", path.c_str(), packets,
        double(bareBytes) / 1e6, openSeconds);
    std::printf("  bare reader loop   %10.0f packets/s\n", packets / bare);
    std::printf("  stream packet pool %10.0f packets/s   pool adds %+.1f %%   allocator calls per packet "
                "after 100: %.4f\n",
        packets / pooled, (pooled / bare - 1.0) * 100.0,
        double(pool.allocationsAfterWarmUp) / std::max(1.0, double(pool.packetsAfterWarmUp)));
    std::printf("  per packet: reader %.1f ns, reader and pool %.1f ns, pool operations alone %.1f ns\n",
        bare / packets * 1e9, pooled / packets * 1e9, alone / packets * 1e9);
    if (peer) {
        std::printf(
            "  ffmpeg -c copy     %10.0f packets/s   (open included; ours with open: %.0f packets/s)   "
            "ratio pool/ffmpeg %.2f\n",
            packets / ffmpegReal, packets / (pooled + openSeconds), ffmpegReal / (pooled + openSeconds));
    } else {
        std::printf("  ffmpeg not run\n");
    }
    return bareBytes == pool.bytes ? 0 : 2;
}

} // namespace

int main(int argc, char** argv)
{
    kvrtest::CountingAllocator heap;
    KVR::MemorySystem::Create(&heap, KVR::MemorySystem::DEFAULT_SCRATCH_ALLOCATOR_SIZE);
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i)
        files.push_back(argv[i]);
    if (files.empty()) {
        const char* media = std::getenv("VEXO_TEST_MEDIA");
        const std::string dir = media ? media : "build/media";
        files = { dir + "/long_audio_2h.m4a", dir + "/frag_100mb.mp4" };
    }
    int result = 0;
    for (const std::string& file : files)
        result |= benchFile(file, heap);
    KVR::MemorySystem::Destroy();
    return result;
}
