// The H.264 decoding layer against ffmpeg: pictures in presentation order equal ffmpeg's NV12
// decode, in the session's memory or the client's, pictures of another size are scaled to the
// session's, every accepted sample ends in exactly one output (picture or dropped) through drains,
// flushes, garbage and samples left out behind the client's clock, and streams the layer cannot
// deliver are refused when the session is opened; the picture pool serves libavcodec at every
// size. Samples come from libavformat.
#include <videodecode/VideoDecode.h>

#include "platform/videodecode/src/PicturePool.h"

#include "support/frame_md5.h"
#include "support/run_command.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <gtest/gtest.h>

#include <dirent.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Sample {
    std::vector<uint8_t> bytes; // NAL units behind 4-byte lengths
    int64_t presentationTimeUs = 0;
    bool sync = false;
};

struct Movie {
    std::vector<uint8_t> sps, pps;
    int width = 0, height = 0; // of the coded pictures
    std::vector<Sample> samples; // decoding order
};

// The first video stream of a file: parameter sets out of its avcC and its samples.
Movie demux(const std::string& path)
{
    Movie movie;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0)
        return movie;
    avformat_find_stream_info(format, nullptr);
    const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index >= 0) {
        const AVStream* stream = format->streams[index];
        const uint8_t* avcc = stream->codecpar->extradata;
        const int size = stream->codecpar->extradata_size;
        if (size > 8 && (avcc[5] & 0x1F) == 1) {
            const int spsSize = avcc[6] << 8 | avcc[7];
            movie.sps.assign(avcc + 8, avcc + 8 + spsSize);
            const uint8_t* p = avcc + 8 + spsSize + 1;
            movie.pps.assign(p + 2, p + 2 + (p[0] << 8 | p[1]));
        }
        movie.width = stream->codecpar->width;
        movie.height = stream->codecpar->height;
        AVPacket* packet = av_packet_alloc();
        while (av_read_frame(format, packet) >= 0) {
            if (packet->stream_index == index) {
                Sample sample;
                sample.bytes.assign(packet->data, packet->data + packet->size);
                sample.presentationTimeUs
                    = av_rescale_q(packet->pts, stream->time_base, AVRational { 1, 1000000 });
                sample.sync = (packet->flags & AV_PKT_FLAG_KEY) != 0;
                movie.samples.push_back(std::move(sample));
            }
            av_packet_unref(packet);
        }
        av_packet_free(&packet);
    }
    avformat_close_input(&format);
    return movie;
}

std::string media(const char* name)
{
    return mediaDir() + "/" + name;
}

// A session's outputs, collected on its thread.
class Outputs {
public:
    struct Output {
        int64_t time;
        bool dropped;
        int width, height;
        std::string md5;
        bool late;
        bool inDestination; // the planes lie in the memory destination() gave
    };

    // Memory for one picture of that size, handed out by destination().
    void giveMemory(int width, int height)
    {
        m_memory.assign(
            size_t(width) * size_t(height) + 2 * size_t((width + 1) / 2) * size_t((height + 1) / 2), 0);
    }
    static uint8_t* destination(void* reference, int64_t)
    {
        auto* self = static_cast<Outputs*>(reference);
        ++self->m_conversions;
        return self->m_memory.data();
    }
    // Pictures converted into the memory destination() gave.
    int conversions() const { return m_conversions; }

    // The session's thread waits in the first callback until open() (with closed()).
    void close() { m_closed = true; }
    void open()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_closed = false;
        m_changed.notify_all();
    }

    static void callback(void* reference, const videodecode::Picture& picture)
    {
        auto* self = static_cast<Outputs*>(reference);
        {
            std::unique_lock<std::mutex> lock(self->m_mutex);
            self->m_changed.wait(lock, [self] { return !self->m_closed; });
        }
        Output out { picture.presentationTimeUs, picture.dropped, picture.width, picture.height, {},
            picture.late, false };
        if (!picture.dropped && !self->m_memory.empty()) {
            const uint8_t* start = self->m_memory.data();
            out.inDestination = picture.luma == start
                && picture.chroma == start + ptrdiff_t(picture.width) * picture.height;
        }
        if (!picture.dropped) {
            out.md5 = vexotest::nv12Md5(picture.luma, picture.lumaStride, picture.chroma,
                picture.chromaStride, picture.width, picture.height);
        }
        std::lock_guard<std::mutex> lock(self->m_mutex);
        self->m_outputs.push_back(out);
        self->m_changed.notify_all();
    }

    std::vector<Output> take()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_outputs;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Output> m_outputs;
    bool m_closed = false;
    std::vector<uint8_t> m_memory;
    std::atomic<int> m_conversions { 0 };
};

videodecode::SessionConfig configFor(const Movie& movie, Outputs& outputs)
{
    videodecode::SessionConfig config;
    config.sps = movie.sps.data();
    config.spsSize = movie.sps.size();
    config.pps = movie.pps.data();
    config.ppsSize = movie.pps.size();
    config.width = movie.width;
    config.height = movie.height;
    config.callback = &Outputs::callback;
    config.reference = &outputs;
    return config;
}

// Queues a sample, waiting while the session's queue is full.
videodecode::Status submit(videodecode::Session* session, const Sample& sample)
{
    for (;;) {
        const videodecode::Status status = videodecode::decodeFrame(
            session, sample.bytes.data(), sample.bytes.size(), sample.presentationTimeUs);
        if (status != videodecode::QueueFull)
            return status;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

struct SessionDeleter {
    void operator()(videodecode::Session* session) const { videodecode::destroySession(session); }
};
using SessionPtr = std::unique_ptr<videodecode::Session, SessionDeleter>;

SessionPtr open(const videodecode::SessionConfig& config)
{
    videodecode::Session* session = nullptr;
    EXPECT_EQ(videodecode::createSession(config, &session), videodecode::Ok);
    return SessionPtr(session);
}

// Submits every sample of the movie and waits for the session to deliver the last picture.
std::vector<Outputs::Output> decodeAll(
    const videodecode::SessionConfig& config, const std::vector<Sample>& samples)
{
    Outputs& outputs = *static_cast<Outputs*>(config.reference);
    SessionPtr session = open(config);
    if (!session)
        return {};
    for (const Sample& sample : samples)
        EXPECT_EQ(submit(session.get(), sample), videodecode::Ok);
    // The last frames come out only once the end of input is known.
    EXPECT_EQ(videodecode::waitForAsynchronousFrames(session.get()), videodecode::Ok);
    return outputs.take();
}

TEST(VideoDecode, PicturesInPresentationOrderEqualFfmpegsDecode)
{
    const struct {
        const char* file;
        int width; // of the session
        std::vector<std::string> filters; // that give ffmpeg's frames that size
    } cases[] = {
        { "plain.mp4", 384, {} },
        // Pixels twice as wide as high: the track header's 768 x 192 is the size to show.
        { "wide_sar.mp4", 768, { "-vf", "scale=768:192:flags=bilinear" } },
    };
    for (const auto& c : cases) {
        for (const bool clientMemory : { false, true }) {
            SCOPED_TRACE(std::string(c.file) + (clientMemory ? " into the client's memory" : ""));
            const Movie movie = demux(media(c.file));
            ASSERT_FALSE(movie.samples.empty());
            const std::vector<std::string> reference = vexotest::ffmpegFrameMd5s(media(c.file), 0, c.filters);
            ASSERT_EQ(reference.size(), movie.samples.size());
            Outputs outputs;
            videodecode::SessionConfig config = configFor(movie, outputs);
            config.width = c.width;
            if (clientMemory) {
                outputs.giveMemory(c.width, 192);
                config.destination = &Outputs::destination;
            }
            const std::vector<Outputs::Output> out = decodeAll(config, movie.samples);
            ASSERT_EQ(out.size(), reference.size());
            for (size_t i = 0; i < out.size(); ++i) {
                SCOPED_TRACE("frame " + std::to_string(i));
                EXPECT_FALSE(out[i].dropped);
                EXPECT_EQ(out[i].inDestination, clientMemory);
                EXPECT_EQ(out[i].width, c.width);
                EXPECT_EQ(out[i].height, 192);
                EXPECT_EQ(out[i].md5, reference[i]);
                if (i > 0) {
                    EXPECT_GT(out[i].time, out[i - 1].time);
                }
            }
        }
    }
}

TEST(VideoDecode, ADrainedSessionDecodesAgainFromASyncSample)
{
    const Movie movie = demux(media("plain.mp4"));
    ASSERT_GE(movie.samples.size(), 15u);
    const std::vector<std::string> reference = vexotest::ffmpegFrameMd5s(media("plain.mp4"));
    // The first group of pictures twice, with a drain after each.
    std::vector<Sample> twice(movie.samples.begin(), movie.samples.begin() + 15);
    twice.insert(twice.end(), movie.samples.begin(), movie.samples.begin() + 15);
    Outputs outputs;
    SessionPtr session = open(configFor(movie, outputs));
    ASSERT_TRUE(session);
    for (size_t i = 0; i < twice.size(); ++i) {
        ASSERT_EQ(submit(session.get(), twice[i]), videodecode::Ok);
        if (i == 14 || i == 29) {
            ASSERT_EQ(videodecode::waitForAsynchronousFrames(session.get()), videodecode::Ok);
        }
    }
    const std::vector<Outputs::Output> out = outputs.take();
    ASSERT_EQ(out.size(), 30u);
    for (size_t i = 0; i < out.size(); ++i)
        EXPECT_EQ(out[i].md5, reference[i % 15]) << i;
}

// Every sample the session accepted is answered exactly once, whatever ends its decode.
TEST(VideoDecode, EveryAcceptedSampleEndsInOneOutput)
{
    const Movie movie = demux(media("plain.mp4"));
    ASSERT_GE(movie.samples.size(), 60u);
    struct Case {
        const char* name;
        size_t count; // samples from the start
        size_t garbage; // random samples after them
        bool flush; // flush instead of draining
    };
    const Case cases[] = {
        { "drain after a B-frame", 17, 0, false },
        { "flush mid-stream", 40, 0, true },
        { "garbage then drain", 20, 12, false },
        { "garbage then flush", 10, 30, true },
    };
    std::mt19937 random(17);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Outputs outputs;
        SessionPtr session = open(configFor(movie, outputs));
        ASSERT_TRUE(session);
        std::map<int64_t, int> expected;
        for (size_t i = 0; i < c.count; ++i) {
            ASSERT_EQ(submit(session.get(), movie.samples[i]), videodecode::Ok);
            ++expected[movie.samples[i].presentationTimeUs];
        }
        for (size_t i = 0; i < c.garbage; ++i) {
            Sample junk;
            junk.bytes.resize(4 + random() % 300);
            for (uint8_t& b : junk.bytes)
                b = uint8_t(random());
            junk.presentationTimeUs = 10'000'000 + int64_t(i);
            ASSERT_EQ(submit(session.get(), junk), videodecode::Ok);
            ++expected[junk.presentationTimeUs];
        }
        ASSERT_EQ(c.flush ? videodecode::flush(session.get())
                          : videodecode::waitForAsynchronousFrames(session.get()),
            videodecode::Ok);
        std::map<int64_t, int> seen;
        size_t pictures = 0;
        for (const Outputs::Output& out : outputs.take()) {
            ++seen[out.time];
            pictures += out.dropped ? 0 : 1;
        }
        EXPECT_EQ(seen, expected);
        if (!c.flush && c.garbage == 0) {
            EXPECT_EQ(pictures, c.count); // drained, every sample shows
        }
    }
}

// Slices whose references are gone (the samples of a movie cut between key frames, a damaged
// start) give no picture. Each is reported dropped once libavcodec can no longer be holding it,
// not at the next picture or the end of input: a long run of them would otherwise keep every
// buffer of the client's and stop the stream.
TEST(VideoDecode, SamplesThatGiveNoPictureAreReportedWithoutADrain)
{
    const Movie movie = demux(media("cut_between_keys.mp4"));
    std::vector<Sample> broken;
    for (const Sample& sample : movie.samples) {
        if (sample.sync)
            break;
        broken.push_back(sample);
    }
    ASSERT_GE(broken.size(), 5u);
    for (const int threads : { 2, 8 }) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        Outputs outputs;
        videodecode::SessionConfig config = configFor(movie, outputs);
        config.threads = threads;
        SessionPtr session = open(config);
        ASSERT_TRUE(session);
        constexpr size_t kSamples = 120;
        for (size_t i = 0; i < kSamples; ++i) {
            Sample sample = broken[i % broken.size()];
            sample.presentationTimeUs = int64_t(i) * 33333;
            ASSERT_EQ(submit(session.get(), sample), videodecode::Ok);
        }
        // All but the last few, which libavcodec may still hold: its threads, a reorder depth of up
        // to 16 and the session's margin.
        const size_t mayHold = size_t(threads) + 16 + 8;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (outputs.take().size() < kSamples - mayHold && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const std::vector<Outputs::Output> out = outputs.take();
        EXPECT_GE(out.size(), kSamples - mayHold);
        for (const Outputs::Output& output : out)
            EXPECT_TRUE(output.dropped) << output.time;
    }
}

// Behind the clock the session goes straight to a due refresh sample and leaves out unreferenced
// pictures whose time has passed; the pictures it does decode are still exact.
TEST(VideoDecode, LeavesOutWhatTheClockHasPassed)
{
    const Movie movie = demux(media("plain.mp4")); // a refresh every 15 frames
    ASSERT_EQ(movie.samples.size(), 90u);
    const std::vector<std::string> reference = vexotest::ffmpegFrameMd5s(media("plain.mp4"));
    ASSERT_EQ(reference.size(), 90u);
    constexpr int64_t refreshUs = 2'000'000; // frame 60
    constexpr int64_t clockUs = 2'200'000;
    Outputs outputs;
    videodecode::SessionConfig config = configFor(movie, outputs);
    config.queueCapacity = 200;
    SessionPtr session = open(config);
    ASSERT_TRUE(session);
    // The session waits in its first output while the whole movie is queued behind the clock.
    outputs.close();
    for (const Sample& sample : movie.samples)
        ASSERT_EQ(submit(session.get(), sample), videodecode::Ok);
    ASSERT_EQ(videodecode::skipPicturesBefore(session.get(), clockUs), videodecode::Ok);
    outputs.open();
    ASSERT_EQ(videodecode::waitForAsynchronousFrames(session.get()), videodecode::Ok);

    // Presentation order: the reference's order.
    std::map<int64_t, size_t> frameAt;
    for (const Sample& sample : movie.samples)
        frameAt[sample.presentationTimeUs] = 0;
    size_t index = 0;
    for (auto& entry : frameAt)
        entry.second = index++;
    const std::vector<Outputs::Output> out = outputs.take();
    ASSERT_EQ(out.size(), 90u);
    size_t late = 0, earlier = 0;
    for (const Outputs::Output& o : out) {
        const auto frame = frameAt.find(o.time);
        ASSERT_NE(frame, frameAt.end());
        SCOPED_TRACE("frame " + std::to_string(frame->second));
        late += o.late ? 1 : 0;
        if (o.dropped) {
            EXPECT_TRUE(o.late);
            EXPECT_LT(o.time, clockUs);
            continue;
        }
        EXPECT_EQ(o.md5, reference[frame->second]);
        if (o.time < refreshUs)
            ++earlier;
    }
    // Only the few samples inside the decoder before it knew the clock show before the refresh.
    EXPECT_LE(earlier, 6u);
    EXPECT_GE(late, 54u);

    // A flush forgets the clock: the first group shows whole again.
    ASSERT_EQ(videodecode::flush(session.get()), videodecode::Ok);
    const size_t before = outputs.take().size();
    for (size_t i = 0; i < 15; ++i)
        ASSERT_EQ(submit(session.get(), movie.samples[i]), videodecode::Ok);
    ASSERT_EQ(videodecode::waitForAsynchronousFrames(session.get()), videodecode::Ok);
    const std::vector<Outputs::Output> again = outputs.take();
    ASSERT_EQ(again.size(), before + 15);
    for (size_t i = before; i < again.size(); ++i)
        EXPECT_FALSE(again[i].dropped) << i;
}

// A seek lands inside a group: the pictures before the landing are decoded only as references,
// never converted, and reported dropped (not late); the rest are exact.
TEST(VideoDecode, DiscardsWithoutConvertingWhatASeekPasses)
{
    const Movie movie = demux(media("plain.mp4")); // a refresh every 15 frames
    const std::vector<std::string> reference = vexotest::ffmpegFrameMd5s(media("plain.mp4"));
    ASSERT_EQ(movie.samples.size(), 90u);
    ASSERT_EQ(reference.size(), 90u);
    const std::vector<Sample> group(movie.samples.begin(), movie.samples.begin() + 30);
    std::vector<int64_t> times;
    for (const Sample& sample : group)
        times.push_back(sample.presentationTimeUs);
    std::sort(times.begin(), times.end());
    const int64_t landingUs = times[12];
    Outputs outputs;
    outputs.giveMemory(movie.width, movie.height);
    videodecode::SessionConfig config = configFor(movie, outputs);
    config.destination = &Outputs::destination;
    config.queueCapacity = 100;
    SessionPtr session = open(config);
    ASSERT_TRUE(session);
    outputs.close();
    for (const Sample& sample : group)
        ASSERT_EQ(submit(session.get(), sample), videodecode::Ok);
    ASSERT_EQ(videodecode::discardPicturesBefore(session.get(), landingUs), videodecode::Ok);
    outputs.open();
    ASSERT_EQ(videodecode::waitForAsynchronousFrames(session.get()), videodecode::Ok);

    const std::vector<Outputs::Output> out = outputs.take();
    ASSERT_EQ(out.size(), group.size());
    int shown = 0, dropped = 0;
    for (const Outputs::Output& o : out) {
        const size_t frame = size_t(std::lower_bound(times.begin(), times.end(), o.time) - times.begin());
        SCOPED_TRACE("frame " + std::to_string(frame));
        EXPECT_FALSE(o.late);
        if (o.dropped) {
            EXPECT_LT(o.time, landingUs);
            ++dropped;
            continue;
        }
        ++shown;
        EXPECT_EQ(o.md5, reference[frame]);
    }
    EXPECT_EQ(outputs.conversions(), shown);
    // Only the few pictures the decoder gave out before it knew the landing are converted.
    EXPECT_GE(dropped, 6);

    // A flush forgets the landing.
    ASSERT_EQ(videodecode::flush(session.get()), videodecode::Ok);
    const int before = outputs.conversions();
    for (size_t i = 0; i < 15; ++i)
        ASSERT_EQ(submit(session.get(), movie.samples[i]), videodecode::Ok);
    ASSERT_EQ(videodecode::waitForAsynchronousFrames(session.get()), videodecode::Ok);
    EXPECT_EQ(outputs.conversions() - before, 15);
}

TEST(VideoDecode, RefusesWhatItCannotDeliver)
{
    const Movie movie = demux(media("plain.mp4"));
    const Movie wide = demux(media("yuv422.mp4"));
    ASSERT_FALSE(movie.sps.empty());
    ASSERT_FALSE(wide.sps.empty());
    Outputs outputs;
    struct Case {
        const char* name;
        videodecode::Status expected;
        void (*change)(videodecode::SessionConfig&, const Movie& yuv422);
    };
    const Case cases[] = {
        { "plain 4:2:0", videodecode::Ok, [](videodecode::SessionConfig&, const Movie&) {} },
        { "4:2:2 sampling", videodecode::Unsupported,
            [](videodecode::SessionConfig& c, const Movie& m) {
                c.sps = m.sps.data();
                c.spsSize = m.sps.size();
                c.pps = m.pps.data();
                c.ppsSize = m.pps.size();
            } },
        { "2-byte NAL lengths", videodecode::BadParameter,
            [](videodecode::SessionConfig& c, const Movie&) { c.nalLengthSize = 2; } },
        { "no width", videodecode::BadParameter,
            [](videodecode::SessionConfig& c, const Movie&) { c.width = 0; } },
        { "wider than any level", videodecode::BadParameter,
            [](videodecode::SessionConfig& c, const Movie&) { c.width = 16384; } },
        { "no callback", videodecode::BadParameter,
            [](videodecode::SessionConfig& c, const Movie&) { c.callback = nullptr; } },
        { "SPS cut short", videodecode::Unsupported,
            [](videodecode::SessionConfig& c, const Movie&) { c.spsSize = 3; } },
        { "PPS given as SPS", videodecode::Unsupported,
            [](videodecode::SessionConfig& c, const Movie&) {
                c.sps = c.pps;
                c.spsSize = c.ppsSize;
            } },
        { "SPS given as PPS", videodecode::Unsupported,
            [](videodecode::SessionConfig& c, const Movie&) {
                c.pps = c.sps;
                c.ppsSize = c.spsSize;
            } },
        { "SPS longer than avcC holds", videodecode::Unsupported,
            [](videodecode::SessionConfig& c, const Movie&) {
                static std::vector<uint8_t> big;
                big.assign(c.sps, c.sps + c.spsSize);
                big.resize(70000, 0xFF);
                c.sps = big.data();
                c.spsSize = big.size();
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        videodecode::SessionConfig config = configFor(movie, outputs);
        c.change(config, wide);
        videodecode::Session* session = reinterpret_cast<videodecode::Session*>(1);
        EXPECT_EQ(videodecode::createSession(config, &session), c.expected);
        EXPECT_EQ(session != nullptr, c.expected == videodecode::Ok);
        videodecode::destroySession(session);
    }
}

TEST(VideoDecode, AnInvalidatedSessionTakesNothing)
{
    const Movie movie = demux(media("plain.mp4"));
    Outputs outputs;
    SessionPtr session = open(configFor(movie, outputs));
    ASSERT_TRUE(session);
    for (size_t i = 0; i < 8; ++i)
        ASSERT_EQ(submit(session.get(), movie.samples[i]), videodecode::Ok);
    videodecode::invalidate(session.get());
    const size_t delivered = outputs.take().size();
    EXPECT_EQ(submit(session.get(), movie.samples[8]), videodecode::Invalidated);
    EXPECT_EQ(videodecode::waitForAsynchronousFrames(session.get()), videodecode::Invalidated);
    EXPECT_EQ(videodecode::flush(session.get()), videodecode::Invalidated);
    EXPECT_EQ(outputs.take().size(), delivered); // no callback after invalidation
}

// Names of this process's threads, each as often as it occurs.
std::multiset<std::string> threadNames()
{
    std::multiset<std::string> names;
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks)
        return names;
    while (const dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string name;
        if (std::getline(comm, name))
            names.insert(name);
    }
    closedir(tasks);
    return names;
}

TEST(VideoDecode, DecodingThreadsCarryTheSessionsNameAndTheCallerKeepsItsOwn)
{
    const Movie movie = demux(media("plain.mp4"));
    Outputs outputs;
    videodecode::SessionConfig config = configFor(movie, outputs);
    config.threads = 2;
    char before[16] = {};
    ASSERT_EQ(pthread_getname_np(pthread_self(), before, sizeof(before)), 0);
    SessionPtr session = open(config);
    ASSERT_TRUE(session);
    char after[16] = {};
    ASSERT_EQ(pthread_getname_np(pthread_self(), after, sizeof(after)), 0);
    EXPECT_STREQ(after, before);
    // The worker names itself when it starts, and libavcodec's two threads got the name at the
    // open; a picture delivered means the worker runs.
    ASSERT_EQ(submit(session.get(), movie.samples[0]), videodecode::Ok);
    ASSERT_EQ(videodecode::waitForAsynchronousFrames(session.get()), videodecode::Ok);
    EXPECT_GE(threadNames().count("VideoDecode"), 3u);
}

// Frames libavcodec decodes from the file with its pictures from the pool (as a session does).
size_t decodeWithPool(const std::string& path, videodecode::PicturePool* pool)
{
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0)
        return 0;
    avformat_find_stream_info(format, nullptr);
    const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    AVCodecContext* codec = avcodec_alloc_context3(avcodec_find_decoder(AV_CODEC_ID_H264));
    avcodec_parameters_to_context(codec, format->streams[index]->codecpar);
    codec->thread_count = 4;
    codec->opaque = pool;
    codec->get_buffer2 = &videodecode::PicturePool::getBuffer;
    size_t frames = 0;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    const auto receive = [&] {
        while (avcodec_receive_frame(codec, frame) == 0) {
            ++frames;
            av_frame_unref(frame);
        }
    };
    if (avcodec_open2(codec, nullptr, nullptr) == 0) {
        while (av_read_frame(format, packet) >= 0) {
            if (packet->stream_index == index && avcodec_send_packet(codec, packet) == 0)
                receive();
            av_packet_unref(packet);
        }
        avcodec_send_packet(codec, nullptr);
        receive();
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
    return frames;
}

TEST(PicturePool, ServesEveryPictureOfAnySizeAndTheSessionsPicturesStayExact)
{
    // libavcodec pads a picture to whole macroblock pairs, two more lines and 32 pixels across:
    // narrower than that, cropped to part of a macroblock, and already aligned.
    char directory[] = "/tmp/vexo_pool_XXXXXX";
    ASSERT_NE(mkdtemp(directory), nullptr);
    const struct {
        int width, height;
    } sizes[] = { { 18, 10 }, { 200, 110 }, { 384, 192 } };
    for (const auto& size : sizes) {
        const std::string name = std::to_string(size.width) + "x" + std::to_string(size.height);
        SCOPED_TRACE(name);
        const std::string path = std::string(directory) + "/" + name + ".mp4";
        ASSERT_TRUE(vexotest::runCommand({ "ffmpeg", "-nostdin", "-v", "error", "-f", "lavfi", "-i",
            "testsrc2=size=" + name + ":rate=30", "-frames:v", "12", "-c:v", "libx264", "-bf", "2",
            "-pix_fmt", "yuv420p", "-y", path }));
        videodecode::PicturePool* pool = videodecode::PicturePool::create(size.width, size.height);
        ASSERT_NE(pool, nullptr);
        EXPECT_EQ(decodeWithPool(path, pool), 12u);
        EXPECT_EQ(pool->served(), 12u);
        pool->release();

        const Movie movie = demux(path);
        const std::vector<std::string> reference = vexotest::ffmpegFrameMd5s(path);
        Outputs outputs;
        const std::vector<Outputs::Output> out = decodeAll(configFor(movie, outputs), movie.samples);
        ASSERT_EQ(out.size(), reference.size());
        for (size_t i = 0; i < out.size(); ++i)
            EXPECT_EQ(out[i].md5, reference[i]) << "frame " << i;
        std::remove(path.c_str());
    }
    rmdir(directory);
}

TEST(PicturePool, MakesWhatItIsAskedBeforehandAndOutlivesItsOwnerWhilePicturesHoldBlocks)
{
    videodecode::PicturePool* pool = videodecode::PicturePool::create(64, 64);
    ASSERT_NE(pool, nullptr);
    pool->prefill(3, [] { return false; });
    EXPECT_EQ(pool->made(), 3u);
    int asked = 0;
    pool->prefill(10, [&asked] { return ++asked > 2; });
    EXPECT_EQ(pool->made(), 5u);

    AVCodecContext* codec = avcodec_alloc_context3(avcodec_find_decoder(AV_CODEC_ID_H264));
    codec->opaque = pool;
    AVFrame* frame = av_frame_alloc();
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = 64;
    frame->height = 64;
    ASSERT_EQ(videodecode::PicturePool::getBuffer(codec, frame, 0), 0);
    EXPECT_EQ(pool->served(), 1u);
    EXPECT_EQ(pool->made(), 5u);
    // Given up by its owner, the pool keeps the picture's block until the picture goes.
    pool->release();
    std::memset(frame->data[0], 0x80, size_t(frame->linesize[0]) * 64);
    std::memset(frame->data[2], 0x80, size_t(frame->linesize[2]) * 32);
    av_frame_free(&frame);
    avcodec_free_context(&codec);
}

// libavcodec's decoding threads ask the pool for pictures at the same time: threads taking blocks
// from an empty pool at once, each holding what it took, all get a block of their own (none finds
// the block it made taken by another thread first).
TEST(PicturePool, ThreadsTakingFromAnEmptyPoolAtOnceEachGetABlockOfTheirOwn)
{
    constexpr int kThreads = 8;
    constexpr int kPictures = 24;
    constexpr int kRounds = 40;
    const AVCodec* h264 = avcodec_find_decoder(AV_CODEC_ID_H264);
    ASSERT_NE(h264, nullptr);
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        videodecode::PicturePool* pool = videodecode::PicturePool::create(64, 64);
        ASSERT_NE(pool, nullptr);
        AVCodecContext* codec = avcodec_alloc_context3(h264);
        codec->opaque = pool;
        std::atomic<int> waiting { kThreads };
        std::vector<std::vector<AVFrame*>> taken(kThreads);
        std::vector<int> failed(kThreads, 0);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                // All start together.
                --waiting;
                while (waiting > 0)
                    std::this_thread::yield();
                for (int i = 0; i < kPictures; ++i) {
                    AVFrame* frame = av_frame_alloc();
                    frame->format = AV_PIX_FMT_YUV420P;
                    frame->width = 64;
                    frame->height = 64;
                    if (videodecode::PicturePool::getBuffer(codec, frame, 0) == 0)
                        taken[size_t(t)].push_back(frame);
                    else {
                        ++failed[size_t(t)];
                        av_frame_free(&frame);
                    }
                }
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        std::set<const uint8_t*> blocks;
        for (int t = 0; t < kThreads; ++t) {
            EXPECT_EQ(failed[size_t(t)], 0) << "thread " << t;
            for (AVFrame* frame : taken[size_t(t)])
                blocks.insert(frame->data[0]);
        }
        EXPECT_EQ(blocks.size(), size_t(kThreads) * kPictures);
        EXPECT_EQ(pool->served(), uint64_t(kThreads) * kPictures);
        EXPECT_EQ(pool->made(), size_t(kThreads) * kPictures);
        for (std::vector<AVFrame*>& frames : taken) {
            for (AVFrame*& frame : frames)
                av_frame_free(&frame);
        }
        avcodec_free_context(&codec);
        pool->release();
        if (::testing::Test::HasFailure())
            break;
    }
}

} // namespace
