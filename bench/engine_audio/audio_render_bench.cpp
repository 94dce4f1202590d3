// CPU cost of the audio renderer: an AAC track goes through the renderer (its thread decodes into
// the sample buffer and post-processes) and is pulled as 16-bit samples on its thread, as the output
// backend pulls them, with no output device.
// Prints process CPU time as x real time beside ffmpeg decoding the same track on one thread
// (its user time), the ratio (ours / ffmpeg, >= 1 means we are faster), and the split into
// decoding, post-processing and the renderer's queues and thread.
//   audio_render_bench [track.m4a]   (default: $VEXO_TEST_MEDIA/surround_5_1_90s.m4a)
#include "AudioPostProcessor.h"
#include "AudioRendererPrivate.h"

#include <aac/aac_decoder.h>

#include <kvr/MemorySystem.h>
#include <kvr/VMFMediaPacket.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

// posix_spawnp passes this environment on to ffmpeg.
extern char** environ;

namespace {

// CPU time of the whole process across all its threads, so the renderer's own thread is counted
// too.
double cpuSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// units holds the demuxed packets of the chosen audio stream in file order. asc holds that
// stream's extradata, which the decoder takes as its configuration.
struct Track {
    std::vector<std::vector<uint8_t>> units;
    std::vector<uint8_t> asc;
};

// Returns false when the file cannot be opened, has no audio stream, or yields no packets of that
// stream.
bool readTrack(const std::string& path, Track* track)
{
    AVFormatContext* fmt = nullptr;
    if (avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) < 0)
        return false;
    const int stream = avformat_find_stream_info(fmt, nullptr) >= 0
        ? av_find_best_stream(fmt, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0)
        : -1;
    if (stream >= 0) {
        const AVCodecParameters* par = fmt->streams[stream]->codecpar;
        // An empty range leaves asc empty when the stream has no extradata.
        track->asc.assign(par->extradata, par->extradata + par->extradata_size);
        AVPacket* pkt = av_packet_alloc();
        while (av_read_frame(fmt, pkt) >= 0) {
            // Packets of every other stream are unreferenced and dropped.
            if (pkt->stream_index == stream)
                track->units.emplace_back(pkt->data, pkt->data + pkt->size);
            av_packet_unref(pkt);
        }
        av_packet_free(&pkt);
    }
    avformat_close_input(&fmt);
    return stream >= 0 && !track->units.empty();
}

// ffmpeg's user time decoding the track on one thread; negative when it cannot run.
double ffmpegUserSeconds(const std::string& path)
{
    // Runs ffmpeg with stderr into a pipe and stdin and stdout on /dev/null, and reads all of
    // stderr. Returns -1 when the pipe or the spawn fails or no utime value appears.
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // -benchmark reports at the info level.
    const char* argv[] = { "ffmpeg", "-nostdin", "-hide_banner", "-nostats", "-v", "info", "-threads", "1",
        "-benchmark", "-i", path.c_str(), "-f", "null", "-", nullptr };
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, "ffmpeg", &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes its write end so the read loop sees EOF once ffmpeg exits, or at once when
    // the spawn failed.
    close(pipeFds[1]);
    std::string output;
    char buffer[512];
    ssize_t n = 0;
    while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0)
        output.append(buffer, size_t(n));
    close(pipeFds[0]);
    if (rc != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    // atof reads the number and stops at the first character that cannot belong to it. For
    // example, "utime=1.234s" gives 1.234.
    const size_t at = output.find("utime=");
    return at == std::string::npos ? -1 : std::atof(output.c_str() + at + 6);
}

// Pulls on the renderer's own thread when it announces samples, as the output backend does, and
// lets the writer wait for consumed frames and for the end of the drain.
struct Observer : KVR::AudioRendererObserver, KVR::AudioInputBufferObserver {
    // The writer is woken after this many consumed frames, not after every one.
    static constexpr uint64_t WakeEvery = 64; // consumed frames between writer wake-ups

    void onRendererReady() override { }
    // Pulls in buffers of 1024 int16 values until renderSamples writes nothing. pulled counts
    // interleaved samples, not frames.
    void onNewSamplesAvailable() override
    {
        size_t written = 0;
        do {
            written = 0;
            renderer->renderSamples(out.size(), out.data(), written, 0);
            pulled += written;
        } while (written > 0);
    }
    void onFlush() override { }
    int64_t onGetPlayedTimeUs() override { return 0; }
    void onErrorOccurred(KVR::Error) override { }
    // The flag is set under the mutex, so waitForPause cannot check it and then miss the
    // notification.
    void onRendererPaused() override
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            paused = true;
        }
        wake.notify_one();
    }

    void onPlaybackStarted(int64_t) override { }
    void onSamplesConsumed(uint8_t) override
    {
        // With WakeEvery = 64, the 64th, 128th and so on consumed frame wakes the writer.
        if (++consumed % WakeEvery == 0) {
            std::lock_guard<std::mutex> lock(mutex);
            wake.notify_one();
        }
    }
    void onOutOfSamples(uint8_t) override { }
    void onAudioErrorOccurred(KVR::Error) override { }

    // Until a batch of frames was consumed (or a short time passed).
    void waitForRoom()
    {
        const uint64_t seen = consumed.load();
        std::unique_lock<std::mutex> lock(mutex);
        // The 5 ms limit bounds the wait when a notification comes between the load and the wait.
        // Either way, the writer retries its write afterwards.
        wake.wait_for(
            lock, std::chrono::milliseconds(5), [&] { return consumed.load() >= seen + WakeEvery; });
    }
    // Waits for onRendererPaused, with a 30 s limit so a renderer that never pauses cannot hang
    // the benchmark.
    void waitForPause()
    {
        std::unique_lock<std::mutex> lock(mutex);
        wake.wait_for(lock, std::chrono::seconds(30), [&] { return paused; });
    }

    KVR::AudioRenderer* renderer = nullptr;
    std::vector<int16_t> out = std::vector<int16_t>(1024);
    size_t pulled = 0; // the renderer's thread only
    std::atomic<uint64_t> consumed { 0 };
    std::mutex mutex;
    std::condition_variable wake;
    bool paused = false;
};

// The whole renderer; returns the CPU seconds and sets frames to the frames pulled.
double runRenderer(const Track& track, size_t* frames)
{
    // Returns -1 when the renderer rejects the configuration or the track's channels. Otherwise it
    // returns the CPU seconds from Playing until the drain has paused.
    Observer observer;
    KVR::AudioRendererPrivate renderer(&observer);
    observer.renderer = &renderer;
    renderer.setObserver(&observer);
    renderer.init(2, KVR::PlaybackMode::HeadphonesTracked, KVR::AudioOutputRange::Int16Scaled);
    // The copy gives initializeForEncodedInput a non-const buffer while track stays const.
    std::vector<uint8_t> asc = track.asc;
    if (renderer.initializeForEncodedInput(1, asc.data(), asc.size()) != KVR::OK)
        return -1;
    KVR::AudioMetadataContainer source;
    source.setMetadata(KVR::AudioSourceMetadata0 {});
    KVR::AudioMetadataMap map(KVR::MemorySystem::DefaultHeapAllocator());
    map.insert(0, &source);
    renderer.setMetadata(1, map, 0);
    // For example, a channel layout the renderer cannot take leaves it not ready, and the
    // benchmark stops here.
    if (!renderer.isReady()) {
        std::fprintf(
            stderr, "the renderer refused the track's %d channels\n", int(renderer.inputChannelCount()));
        return -1;
    }
    // CPU timing starts only here, so setup and metadata are left out of the figure.
    const double start = cpuSeconds();
    renderer.setState(KVR::AudioState::Playing);
    // The packet starts at 6144 * 8 = 49152 bytes and grows only for a larger unit.
    KVR::VMFMediaPacket packet(6144 * 8, nullptr);
    for (const auto& unit : track.units) {
        if (unit.size() > packet.getCapacity())
            packet.resizeBuffer(unit.size());
        std::memcpy(packet.getData(), unit.data(), unit.size());
        packet.setDataSize(unit.size());
        // A full buffer is not an error: the unit is written again after the renderer has consumed
        // a batch or 5 ms have passed.
        while (renderer.write(0, &packet) == KVR::BUFFER_FULL)
            observer.waitForRoom();
    }
    renderer.setState(KVR::AudioState::EndOfInput);
    observer.waitForPause();
    const double cpu = cpuSeconds() - start;
    // The thread is waiting now: its count is settled.
    *frames = observer.pulled / 2;
    return cpu;
}

// Decoding alone, and the post-processing of the decoded sound alone.
void split(const Track& track, double* decode, double* process)
{
    aac_decoder_config config { 0, 0 };
    aac_decoder_handle* handle = nullptr;
    aac_decoder_create(&handle, &config);
    aac_decoder_frame_info info {};
    aac_decoder_init(handle, track.asc.data(), int32_t(track.asc.size()), AAC_DECODER_MODE_CONFIG, &info);
    const int channels = info.channels;
    const int rate = info.sampleRate;
    std::vector<int16_t> pcm;
    pcm.reserve(track.units.size() * 1024 * size_t(channels));
    double start = cpuSeconds();
    for (const auto& unit : track.units) {
        // Units that fail to decode add no samples.
        if (aac_decoder_decode_stream(handle, unit.data(), int32_t(unit.size()), &info) == AAC_DECODER_OK)
            pcm.insert(pcm.end(), info.pcm, info.pcm + info.samples);
    }
    *decode = cpuSeconds() - start;
    aac_decoder_close(handle);

    KVR::AudioPostProcessor post;
    *process = -1;
    // If init fails, process stays -1.
    if (post.init(nullptr, false, KVR::PlaybackMode::HeadphonesTracked, channels, 2, rate,
            KVR::AudioOutputRange::Int16Scaled)
        != KVR::OK)
        return;
    size_t capacity = 0;
    int16_t* block = post.getInputBuffer(capacity);
    std::vector<int16_t> out(2048);
    start = cpuSeconds();
    // Only whole blocks of capacity samples are processed; a shorter remainder at the end is
    // skipped.
    for (size_t at = 0; at + capacity <= pcm.size(); at += capacity) {
        std::memcpy(block, pcm.data() + at, capacity * sizeof(int16_t));
        post.process(capacity);
        size_t got = 0;
        // Drains the processed output until getNextProcessed returns false, so no output piles up
        // between blocks.
        while (post.getNextProcessed(out.data(), out.size(), got)) { }
    }
    *process = cpuSeconds() - start;
}

} // namespace

int main(int argc, char** argv)
{
    std::string path;
    if (argc > 1) {
        path = argv[1];
    } else {
        const char* media = std::getenv("VEXO_TEST_MEDIA");
        path = std::string(media ? media : "build/media") + "/surround_5_1_90s.m4a";
    }
    Track track;
    if (!readTrack(path, &track)) {
        std::fprintf(
            stderr, "cannot read %s (make it with tools/make_test_media.sh --bench)\n", path.c_str());
        return 1;
    }
    // The memory system exists only while the renderer and the post-processor run.
    KVR::MemorySystem::Create(nullptr, KVR::MemorySystem::DEFAULT_SCRATCH_ALLOCATOR_SIZE);
    size_t frames = 0;
    const double ours = runRenderer(track, &frames);
    double decode = 0, process = 0;
    split(track, &decode, &process);
    KVR::MemorySystem::Destroy();
    if (ours <= 0)
        return 1;
    // A second decoder instance reads the sample rate and channel count from the configuration,
    // for the duration and the report line.
    aac_decoder_config config { 0, 0 };
    aac_decoder_handle* probe = nullptr;
    aac_decoder_create(&probe, &config);
    aac_decoder_frame_info info {};
    aac_decoder_init(probe, track.asc.data(), int32_t(track.asc.size()), AAC_DECODER_MODE_CONFIG, &info);
    aac_decoder_close(probe);
    // For example, 4,320,000 frames at 48000 Hz give 90 s.
    const double seconds = double(frames) / double(info.sampleRate);
    const double peer = ffmpegUserSeconds(path);

    std::printf("track %s: %d channels at %d Hz, %.1f s\n", path.c_str(), int(info.channels),
        int(info.sampleRate), seconds);
    std::printf("renderer  %8.1f x real time (%.3f s CPU)\n", seconds / ours, ours);
    // The ratio is ffmpeg's user time over our CPU time, so 1.5 means the renderer used two thirds
    // of ffmpeg's time.
    if (peer > 0)
        std::printf(
            "ffmpeg    %8.1f x real time (%.3f s user)   ratio %.3f\n", seconds / peer, peer, peer / ours);
    else
        std::printf("ffmpeg    not run\n");
    // Whatever part of the renderer's CPU time is not decoding or post-processing is reported as
    // queues and thread.
    std::printf(
        "split     decode %.3f s (%.0f %%), processor %.3f s (%.0f %%), queues and thread %.3f s (%.0f %%)\n",
        decode, 100 * decode / ours, process, 100 * process / ours, ours - decode - process,
        100 * (ours - decode - process) / ours);
    return 0;
}
