// The platform H.264 decoder end to end on the surfaceless EGL context: every frame of a movie is
// decoded (one thread per core the process may use), converted to NV12 straight into its pixel
// buffer and uploaded into the textures, as fast as the decoder delivers, beside
// `ffmpeg -threads N -i movie -f null -` with the same thread count on the same file in the same run
// (frames per second and processor time per frame). Then our own share per frame, each part timed
// alone on the movie's frames: the conversion into a mapped buffer (luma copied, chroma interleaved)
// and the texture upload, each beside a memcpy of the same bytes.
//   engine_media_decode_bench [movie ...]     (taskset -c 0,1 ... compares on two cores)
//   (default: $VEXO_TEST_MEDIA/decode_1920x1080.mp4 and decode_3840x1920.mp4, made with
//    tools/make_test_media.sh --bench)
#include "DecoderTextures.h"
#include "MediaStreamManager.h"
#include "PictureConvert.h"

#include "gl_host.h"

#include <kvr/GLFunctions.h>
#include <kvr/RenderBackend.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

double now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double seconds(const timeval& t)
{
    return double(t.tv_sec) + double(t.tv_usec) * 1e-6;
}

// Processor time of this process (every thread) so far.
double processSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct Run {
    double wall = 0;
    double cpu = 0;
    size_t frames = 0;
};

// The cores this process may run on, as the decoder counts them.
int usableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    return sched_getaffinity(0, sizeof(set), &set) == 0 ? CPU_COUNT(&set) : 1;
}

// ffmpeg decoding the file to nothing; wall and processor time of the child.
Run ffmpegRun(const std::string& path, size_t frames, int threads)
{
    const std::string threadCount = std::to_string(threads);
    Run run;
    run.frames = frames;
    const double start = now();
    const pid_t pid = fork();
    if (pid == 0) {
        execlp("ffmpeg", "ffmpeg", "-nostdin", "-v", "error", "-threads", threadCount.c_str(), "-i", path.c_str(), "-f",
            "null", "-", static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage {};
    wait4(pid, &status, 0, &usage);
    run.wall = now() - start;
    run.cpu = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    return run;
}

// Our decoder: the provider's feeding and the render side's uploads, each frame in turn.
Run ourRun(const std::string& path)
{
    Run run;
    KVR::MediaStreamManager manager;
    const std::string uri = "file://" + path;
    if (manager.openInput(KVR::FixedString<1024>(uri.c_str())) != KVR::OK
        || manager.getVideoStreams().isEmpty())
        return run;
    KVR::VideoStream* stream = manager.getVideoStreams()[0];
    KVR::VideoDecoder* decoder = stream->getDecoder();
    int64_t shown = 0;
    uint64_t duration = 0;
    decoder->uploadTextures(0, shown, duration); // makes the textures
    std::multiset<int64_t> due;
    bool ended = false;
    const double start = now();
    const double cpu = processSeconds();
    for (;;) {
        // A render step: the buffers still to come first, as the provider makes them.
        decoder->makeBuffers();
        while (!ended) {
            KVR::VMFMediaPacket* packet = manager.getNextFrame(stream);
            if (!packet) {
                decoder->setInputEOS();
                ended = true;
                break;
            }
            const int64_t time = packet->getPresentationTimeUs();
            if (!decoder->addMediaPacket(packet))
                break;
            due.insert(time);
            stream->popFirstFilledPacket();
            stream->returnEmptyPacket(packet);
        }
        if (due.empty())
            break;
        if (decoder->uploadTextures(*due.begin(), shown, duration)) {
            due.erase(due.begin());
            decoder->updateFrameCache(shown);
            ++run.frames;
        } else {
            // The frame is still being decoded: wait as a render thread would, without spinning.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
    glFinish();
    run.wall = now() - start;
    run.cpu = processSeconds() - cpu;
    manager.resetStreams();
    KVR::VideoDecoder::releaseDecoders();
    return run;
}

// Up to count decoded frames of the file (libavcodec, planar 4:2:0), for timing the parts alone.
std::vector<AVFrame*> decodeFrames(const std::string& path, size_t count)
{
    std::vector<AVFrame*> frames;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0)
        return frames;
    avformat_find_stream_info(format, nullptr);
    const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const AVCodec* h264 = avcodec_find_decoder(AV_CODEC_ID_H264);
    AVCodecContext* codec = avcodec_alloc_context3(h264);
    avcodec_parameters_to_context(codec, format->streams[index]->codecpar);
    avcodec_open2(codec, h264, nullptr);
    AVPacket* packet = av_packet_alloc();
    while (frames.size() < count && av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == index && avcodec_send_packet(codec, packet) == 0) {
            AVFrame* frame = av_frame_alloc();
            while (frames.size() < count && avcodec_receive_frame(codec, frame) == 0) {
                frames.push_back(frame);
                frame = av_frame_alloc();
            }
            av_frame_free(&frame);
        }
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
    return frames;
}

struct Share {
    double convert = 0, upload = 0, memcpy = 0; // seconds per frame
};

Share ownShare(const std::string& path)
{
    Share share;
    std::vector<AVFrame*> frames = decodeFrames(path, 30);
    if (frames.empty())
        return share;
    const int w = frames[0]->width, h = frames[0]->height;
    videodecode::PictureConverter converter(w, h);
    KVR::DecoderTextures textures { uint32_t(w), uint32_t(h) };
    KVR::PBOPicture pictures[KVR::DecoderTextures::BufferCount];
    textures.create(pictures);
    const size_t bytes = textures.bufferSize();
    // The peer copies between as many rotating buffers as the upload reads from, so that neither
    // side works on bytes still in the cache from the frame before.
    std::vector<std::vector<uint8_t>> sources(KVR::DecoderTextures::BufferCount, std::vector<uint8_t>(bytes, 1));
    std::vector<std::vector<uint8_t>> targets(KVR::DecoderTextures::BufferCount, std::vector<uint8_t>(bytes, 0));
    const int rounds = 3;
    for (int round = 0; round < rounds; ++round) {
        for (size_t i = 0; i < frames.size(); ++i) {
            // As the session does: straight into the picture's mapped buffer.
            KVR::PBOPicture& buffer = pictures[i % KVR::DecoderTextures::BufferCount];
            videodecode::Picture picture;
            double t = now();
            converter.convert(frames[i], picture, buffer.mapped);
            share.convert += now() - t;
            t = now();
            textures.upload(buffer);
            glFinish();
            share.upload += now() - t;
            std::vector<uint8_t>& source = sources[i % KVR::DecoderTextures::BufferCount];
            std::vector<uint8_t>& target = targets[i % KVR::DecoderTextures::BufferCount];
            t = now();
            std::memcpy(target.data(), source.data(), bytes);
            share.memcpy += now() - t;
            source[i] = target[bytes - 1 - i]; // keeps the copy from being optimised away
        }
    }
    const double n = double(rounds * frames.size());
    share.convert /= n;
    share.upload /= n;
    share.memcpy /= n;
    textures.release(pictures, KVR::DecoderTextures::BufferCount);
    for (AVFrame*& frame : frames)
        av_frame_free(&frame);
    return share;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> movies;
    for (int i = 1; i < argc; ++i) {
        char* absolute = realpath(argv[i], nullptr);
        movies.push_back(absolute ? absolute : argv[i]);
        std::free(absolute);
    }
    if (movies.empty()) {
        const char* dir = std::getenv("VEXO_TEST_MEDIA");
        const std::string base = dir ? dir : "build/media";
        movies = { base + "/decode_1920x1080.mp4", base + "/decode_3840x1920.mp4" };
    }
    const int threads = usableCores();
    kvrtest::GLHost host;
    KVR::RenderBackendParameters parameters;
    if (!host.error().empty() || !KVR::RenderBackend::create(KVR::RendererType::OpenGL, parameters)) {
        std::fprintf(stderr, "no OpenGL context: %s\n", host.error().c_str());
        return 1;
    }
    KVR::RenderBackend::activate();
    for (const std::string& movie : movies) {
        const Run ours = ourRun(movie);
        if (ours.frames == 0) {
            std::fprintf(
                stderr, "cannot decode %s (make it with tools/make_test_media.sh --bench)\n", movie.c_str());
            return 1;
        }
        const Run peer = ffmpegRun(movie, ours.frames, threads);
        const Share share = ownShare(movie);
        const double ourFps = double(ours.frames) / ours.wall;
        const double peerFps = double(peer.frames) / peer.wall;
        std::printf("%s: %zu frames, %d decoding threads each\n", movie.c_str(), ours.frames, threads);
        std::printf("  decode+copy+upload   %7.1f fps  %6.2f ms CPU/frame\n", ourFps,
            1e3 * ours.cpu / double(ours.frames));
        std::printf("  ffmpeg -threads %-4d %7.1f fps  %6.2f ms CPU/frame\n", threads, peerFps,
            1e3 * peer.cpu / double(peer.frames));
        std::printf("  fps ratio ours/ffmpeg %.2f (goal >= 0.95), CPU ratio %.2f\n", ourFps / peerFps,
            ours.cpu / peer.cpu);
        std::printf("  own share per frame: convert into the buffer %.2f ms + upload %.2f ms = %.2f ms\n",
            1e3 * share.convert, 1e3 * share.upload, 1e3 * (share.convert + share.upload));
        std::printf("  conversion %.3f ms beside memcpy %.3f ms: ratio %.2f\n", 1e3 * share.convert,
            1e3 * share.memcpy, share.convert / share.memcpy);
        std::printf("  NV12 upload %.3f ms beside memcpy %.3f ms: ratio %.2f (goal <= 1.3)\n",
            1e3 * share.upload, 1e3 * share.memcpy, share.upload / share.memcpy);
    }
    KVR::RenderBackend::deactivate();
    KVR::RenderBackend::destroy();
    return 0;
}
