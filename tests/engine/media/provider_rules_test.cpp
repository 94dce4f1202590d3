// The movie provider's rules over made movies, with a sound input that plays nothing and a decoder
// stand-in the test steers: its states and the threads they are reported on, its refusals, failed
// loads, the audio in-flight window, control requests from its own thread, seek landing, the head
// yaw and sound it cannot play. The test thread stands in for the render and audio threads.
#include "VMFProviderPrivate.h"

#include "fake_audio_input.h"
#include "movie_support.h"
#include "player_support.h"
#include "tests/vmf/reader/movie_builder.h"
#include "time_scale.h"

#include <kvr/MemorySystem.h>
#include <kvr/StringFunctions.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <functional>
#include <mutex>
#include <pthread.h>
#include <sstream>
#include <thread>
#include <vector>

namespace {

using KVR::VideoProviderState;
using mediatest::mediaUri;

// Takes every packet unless told to refuse, buffers while told to, and when uploads are on
// "uploads" a frame uploadOffsetUs after the time asked. Counts the provider's passes.
class ProbeDecoder : public KVR::VideoDecoder {
public:
    static inline std::atomic<int> passes { 0 };
    static inline std::atomic<int> taken { 0 };
    static inline std::atomic<int> resets { 0 };
    static inline std::atomic<bool> buffering { false };
    static inline std::atomic<bool> refuse { false };
    static inline std::atomic<bool> uploads { false };
    static inline std::atomic<int64_t> uploadOffsetUs { 0 };
    // The clock's time the provider thread last asked to keep frames from.
    static inline std::atomic<int64_t> keptFromUs { -1 };
    // The decoder has given out its last frame (a reset takes that back).
    static inline std::atomic<bool> drained { false };
    // Called on the provider thread in each reset, which a seek makes after taking its target.
    static inline std::function<void()> onReset;
    // Called on the provider thread for each decoder it makes while it opens a movie.
    static inline std::function<void()> onMake;

    static void rewind()
    {
        passes = taken = resets = 0;
        buffering = refuse = uploads = drained = false;
        uploadOffsetUs = 0;
        keptFromUs = -1;
        onReset = nullptr;
        onMake = nullptr;
    }
    static KVR::VideoDecoder* make(KVR::MediaFormat* format)
    {
        if (KVR::StringCompare(format->getMimeType(), KVR::MIMETYPE_VIDEO_AVC) != 1)
            return nullptr;
        if (onMake)
            onMake();
        return KVR::newStream<ProbeDecoder>();
    }

    void reset() override
    {
        ++resets;
        drained = false;
        if (onReset)
            onReset();
    }
    bool addMediaPacket(KVR::VMFMediaPacket*) override
    {
        if (refuse)
            return false;
        ++taken;
        return true;
    }
    void setInputEOS() override { }
    bool isOutputEOS() override
    {
        ++passes;
        return drained;
    }
    bool discardFrame(int64_t) override { return true; }
    void updateFrameCache(int64_t timeUs) override { keptFromUs = timeUs; }
    bool isByteStreamHeadersMode() override { return false; }
    bool isBuffering() override { return buffering; }
    bool uploadTextures(int64_t timeUs, int64_t& presentationTimeUs, uint64_t& durationUs) override
    {
        if (!uploads)
            return false;
        presentationTimeUs = timeUs + uploadOffsetUs;
        durationUs = 33333;
        return true;
    }
    KVR::ImageSourceTexture getSourceTexture() override { return KVR::ImageSourceTexture(); }
    bool selectFrameForRendering(int64_t) override { return false; }
};

class ProviderRecorder : public KVR::VideoProviderObserver {
public:
    struct Event {
        VideoProviderState state;
        std::string thread;
    };

    void onVideoProviderStateChanged(VideoProviderState state) override
    {
        char name[32] = {};
        pthread_getname_np(pthread_self(), name, sizeof(name));
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_events.push_back({ state, std::this_thread::get_id() == m_test ? "test" : name });
        }
        m_changed.notify_all();
        if (onState)
            onState(state);
    }
    void onErrorOccurred(KVR::Error error) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_errors.push_back(error);
    }

    // The thread that reported state after the n-th event; "none" when it did not come in 10 s.
    std::string waitFor(VideoProviderState state, size_t from = 0)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        std::string thread = "none";
        m_changed.wait_for(lock, std::chrono::seconds(10), [&] {
            for (size_t i = from; i < m_events.size(); ++i) {
                if (m_events[i].state == state) {
                    thread = m_events[i].thread;
                    return true;
                }
            }
            return false;
        });
        return thread;
    }
    size_t count()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_events.size();
    }
    std::vector<VideoProviderState> states()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<VideoProviderState> states;
        for (const Event& event : m_events)
            states.push_back(event.state);
        return states;
    }
    std::vector<KVR::Error> errors()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_errors;
    }
    void clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events.clear();
        m_errors.clear();
    }

    std::function<void(VideoProviderState)> onState;

private:
    std::thread::id m_test = std::this_thread::get_id();
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Event> m_events;
    std::vector<KVR::Error> m_errors;
};

// Waits up to 10 s for done.
bool eventually(const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

class ProviderRules : public ::testing::Test {
protected:
    void SetUp() override
    {
        KVR::MemorySystem::Create(nullptr, KVR::MemorySystem::DEFAULT_SCRATCH_ALLOCATOR_SIZE);
        ProbeDecoder::rewind();
    }
    void TearDown() override
    {
        destroy();
        KVR::MemorySystem::Destroy();
    }

    KVR::VMFProviderPrivate& make(bool withAudio = true, ProviderRecorder* observer = nullptr)
    {
        KVR::MemoryAllocator* heap = KVR::MemorySystem::DefaultHeapAllocator();
        m_provider = new (heap->Allocate(sizeof(KVR::VMFProviderPrivate), 8)) KVR::VMFProviderPrivate(heap);
        if (withAudio)
            m_provider->setAudioInputBuffer(&input);
        m_provider->setObserver(observer ? observer : &recorder);
        return *m_provider;
    }
    void destroy()
    {
        if (!m_provider)
            return;
        m_provider->~VMFProviderPrivate();
        KVR::MemorySystem::DefaultHeapAllocator()->Free(m_provider);
        m_provider = nullptr;
    }
    // Loaded and buffered: paused, or playing when started first.
    KVR::VMFProviderPrivate& loaded(const char* movie, bool start)
    {
        KVR::VMFProviderPrivate& provider = make();
        // Buffering lasts until the test has had its say.
        ProbeDecoder::buffering = true;
        EXPECT_EQ(provider.setSource(mediaUri(movie)), KVR::OK);
        if (start) {
            EXPECT_EQ(provider.start(), KVR::OK);
        }
        ProbeDecoder::buffering = false;
        EXPECT_NE(recorder.waitFor(start ? VideoProviderState::Playing : VideoProviderState::Paused), "none");
        return provider;
    }
    // At least n more passes of the provider's loop.
    static bool passes(int n)
    {
        const int target = ProbeDecoder::passes + n;
        return eventually([&] { return ProbeDecoder::passes >= target; });
    }

    // plain.mp4 played to its end.
    KVR::VMFProviderPrivate& atTheEnd()
    {
        KVR::VMFProviderPrivate& provider = loaded("plain.mp4", true);
        ProbeDecoder::uploads = true;
        ProbeDecoder::drained = true;
        EXPECT_TRUE(eventually([&] {
            provider.prepareTextures();
            return provider.getState() == VideoProviderState::EndOfFile;
        }));
        return provider;
    }

    // A resume (or a start) that comes while the provider thread carries out a seek to 0, as one
    // does right after playing a movie again, plays it once the seek lands.
    void playDuringASeekToTheStart(
        KVR::VMFProviderPrivate& provider, const std::function<KVR::Error(KVR::VMFProviderPrivate&)>& play)
    {
        std::atomic<int> resumed { -1 };
        ProbeDecoder::onReset = [&] {
            if (resumed < 0)
                resumed = play(provider);
        };
        const size_t mark = recorder.count();
        ASSERT_EQ(provider.seekToMs(0), KVR::OK);
        ASSERT_NE(recorder.waitFor(VideoProviderState::Buffering, mark), "none");
        EXPECT_EQ(resumed, KVR::OK);
        EXPECT_TRUE(eventually([&] {
            provider.prepareTextures();
            return provider.getState() == VideoProviderState::Playing;
        })) << int(provider.getState());
    }

    mediatest::MakerScope m_maker { &ProbeDecoder::make };
    mediatest::FakeAudioInput input;
    ProviderRecorder recorder;
    KVR::VMFProviderPrivate* m_provider = nullptr;
};

TEST_F(ProviderRules, StatesReachTheObserverOnTheThreadsThatCauseThem)
{
    KVR::VMFProviderPrivate& provider = make();
    EXPECT_EQ(provider.start(), KVR::INVALID_STATE); // no source yet
    ProbeDecoder::buffering = true;
    ASSERT_EQ(provider.setSource(mediaUri("plain.mp4")), KVR::OK);
    EXPECT_EQ(recorder.waitFor(VideoProviderState::SourceSet), "test");
    EXPECT_EQ(provider.setSource(mediaUri("plain.mp4")), KVR::NOT_CHANGED);
    EXPECT_EQ(provider.start(), KVR::OK); // plays as soon as buffering ends
    EXPECT_EQ(recorder.waitFor(VideoProviderState::Buffering), "VMFProvider");
    ProbeDecoder::buffering = false;
    EXPECT_EQ(recorder.waitFor(VideoProviderState::Playing), "VMFProvider");
    EXPECT_EQ(input.state, KVR::AudioState::Playing);
    EXPECT_EQ(provider.elapsedTimeMs(), 0u);
    EXPECT_EQ(provider.numberOfFrames(), 90u);
    EXPECT_EQ(provider.start(), KVR::NOT_CHANGED);

    size_t mark = recorder.count();
    EXPECT_EQ(provider.pause(), KVR::OK);
    EXPECT_EQ(recorder.waitFor(VideoProviderState::Paused, mark), "test");
    EXPECT_EQ(input.state, KVR::AudioState::Paused);
    mark = recorder.count();
    EXPECT_EQ(provider.resume(), KVR::OK);
    EXPECT_EQ(recorder.waitFor(VideoProviderState::Playing, mark), "test");
    EXPECT_EQ(provider.stop(), KVR::OK);
    EXPECT_EQ(recorder.waitFor(VideoProviderState::Stopped), "test");
    EXPECT_EQ(provider.stop(), KVR::NOT_CHANGED);
    EXPECT_TRUE(recorder.errors().empty());
}

TEST_F(ProviderRules, WithoutStartBufferingEndsPausedAndStopThenAnswersNotChanged)
{
    ProbeDecoder::buffering = true;
    KVR::VMFProviderPrivate& provider = make();
    ASSERT_EQ(provider.setSource(mediaUri("plain.mp4")), KVR::OK);
    ASSERT_NE(recorder.waitFor(VideoProviderState::Buffering), "none");
    // Decoders that have not buffered keep the provider buffering.
    ASSERT_TRUE(passes(5));
    EXPECT_EQ(provider.getState(), VideoProviderState::Buffering);
    ProbeDecoder::buffering = false;
    EXPECT_EQ(recorder.waitFor(VideoProviderState::Paused), "VMFProvider");
    EXPECT_NE(input.state, KVR::AudioState::Playing);
    // Buffering ended before the render thread showed anything: the first picture is still
    // shown once, and then nothing more while paused.
    EXPECT_EQ(provider.elapsedTimeMs(), 0u);
    ProbeDecoder::uploads = true;
    ProbeDecoder::uploadOffsetUs = 1000;
    EXPECT_NE(provider.prepareTextures(), KVR::NOT_CHANGED);
    EXPECT_EQ(provider.elapsedTimeMs(), 1u);
    EXPECT_EQ(provider.prepareTextures(), KVR::NOT_CHANGED);
    // The clock never ran: stopped all the same.
    EXPECT_EQ(provider.stop(), KVR::NOT_CHANGED);
    EXPECT_EQ(provider.getState(), VideoProviderState::Stopped);
}

TEST_F(ProviderRules, FailedLoadsReportTheirCodeThenStop)
{
    const struct {
        const char* name;
        std::string movie;
        bool audio;
        KVR::Error error;
    } cases[] = {
        { "missing file", "file:///nonexistent/x.mp4", true, KVR::FILE_NOT_FOUND },
        { "no H.264 video", mediaUri("hevc.mp4").getData(), true, KVR::NOT_AVAILABLE },
        { "not a movie", mediaUri("aac_mono_44100.m4a").getData(), true, KVR::NOT_AVAILABLE },
        { "no sound input", mediaUri("plain.mp4").getData(), false, KVR::INVALID_STATE },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProviderRecorder heard;
        KVR::VMFProviderPrivate& provider = make(c.audio, &heard);
        ASSERT_EQ(provider.setSource(KVR::SourcePath(c.movie.c_str())), KVR::OK);
        EXPECT_EQ(heard.waitFor(VideoProviderState::Stopped), "VMFProvider");
        EXPECT_EQ(heard.errors(), std::vector<KVR::Error> { c.error });
        EXPECT_EQ(provider.stop(), KVR::NOT_CHANGED);
        // Stays stopped, so that the front can replace it.
        EXPECT_EQ(provider.pause(), KVR::INVALID_STATE);
        destroy();
    }
}

// The window is filled from empty while playing. Buffering reads sound as well, and a start clears
// the hold: a window that buffering had filled would take one batch more at the start. So the
// renderer refuses the sound until a pass after the start has been refused and holds, and then
// runs out of samples.
TEST_F(ProviderRules, AudioHoldsAtOneHundredPacketsInFlightAndGoesOnAtNinetyFour)
{
    input.full = true;
    KVR::VMFProviderPrivate& provider = loaded("plain.mp4", true);
    ASSERT_TRUE(passes(2));
    ASSERT_EQ(input.writtenCount(), 0u);
    input.full = false;
    provider.onOutOfSamples(0);
    ASSERT_TRUE(eventually([&] { return input.writtenCount() == 100; }));
    ASSERT_TRUE(passes(10));
    EXPECT_EQ(input.writtenCount(), 100u);
    for (int i = 0; i < 5; ++i)
        provider.onSamplesConsumed(0);
    ASSERT_TRUE(passes(10));
    EXPECT_EQ(input.writtenCount(), 100u); // 95 in flight
    provider.onSamplesConsumed(0);
    // 94: five more per pass until 100 are in flight again.
    ASSERT_TRUE(eventually([&] { return input.writtenCount() == 110; }));
    ASSERT_TRUE(passes(10));
    EXPECT_EQ(input.writtenCount(), 110u);

    // A full input holds reading until the renderer runs out of samples.
    input.full = true;
    for (int i = 0; i < 20; ++i)
        provider.onSamplesConsumed(0);
    ASSERT_TRUE(passes(10));
    input.full = false;
    ASSERT_TRUE(passes(10));
    EXPECT_EQ(input.writtenCount(), 110u);
    provider.onOutOfSamples(0);
    ASSERT_TRUE(eventually([&] { return input.writtenCount() > 110; }));
}

// A decoder that was full and takes packets again is fed pass after pass, not one packet for each
// wait of the provider's thread: a decoder on many threads takes a dozen samples before its first
// picture, which a wait for every one of them held back by as many render steps.
TEST_F(ProviderRules, ADecoderWithRoomAgainIsFedWithoutWaitingBetweenPackets)
{
    ProbeDecoder::refuse = true;
    ProbeDecoder::buffering = true;
    KVR::VMFProviderPrivate& provider = make();
    ASSERT_EQ(provider.setSource(mediaUri("plain.mp4")), KVR::OK);
    ASSERT_NE(recorder.waitFor(VideoProviderState::Buffering), "none");
    // The sound held as well: nothing else keeps the thread from waiting.
    ASSERT_TRUE(eventually([&] { return input.writtenCount() == 100; }));
    ASSERT_TRUE(passes(3));
    ProbeDecoder::refuse = false;
    const auto start = std::chrono::steady_clock::now();
    constexpr int kPackets = 60;
    ASSERT_TRUE(eventually([&] { return ProbeDecoder::taken >= kPackets; }));
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    // A wait before every packet makes it at least kPackets - 1 idle waits.
    EXPECT_LT(took.count(), kPackets / 2 * int(KVR::VMFProviderPrivate::IdleWaitMs));
    EXPECT_EQ(provider.getState(), VideoProviderState::Buffering);
}

// An observer that pauses from inside the report of Playing gets its answer at once, not after the
// provider's 5 s wait for its thread: whether the report comes from the provider thread (a start
// asked for while the movie loads plays at the end of buffering) or from the caller's (a start after
// buffering has ended), no lock of the provider's is held while the observer runs.
TEST_F(ProviderRules, APauseFromThePlayingReportIsAnsweredAtOnce)
{
    const struct {
        const char* name;
        bool startWhileLoading;
        const char* reportedOn;
    } cases[] = {
        { "start while loading", true, "VMFProvider" },
        { "start after buffering has ended", false, "test" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProviderRecorder heard;
        std::atomic<int64_t> tookMs { -1 };
        std::atomic<int> paused { -1 };
        heard.onState = [&](VideoProviderState state) {
            if (state == VideoProviderState::SourceSet && c.startWhileLoading) {
                m_provider->start();
                return;
            }
            if (state != VideoProviderState::Playing || tookMs >= 0)
                return;
            const auto start = std::chrono::steady_clock::now();
            paused = m_provider->pause();
            const auto took = std::chrono::steady_clock::now() - start;
            tookMs = std::chrono::duration_cast<std::chrono::milliseconds>(took).count();
        };
        KVR::VMFProviderPrivate& provider = make(true, &heard);
        ASSERT_EQ(provider.setSource(mediaUri("plain.mp4")), KVR::OK);
        if (!c.startWhileLoading) {
            ASSERT_EQ(heard.waitFor(VideoProviderState::Paused), "VMFProvider");
            EXPECT_EQ(provider.start(), KVR::OK);
        }
        EXPECT_EQ(heard.waitFor(VideoProviderState::Playing), c.reportedOn);
        ASSERT_TRUE(eventually([&] { return tookMs >= 0; }));
        std::printf("[ provider ] %s: pause from the Playing report answered in %lld ms\n", c.name,
            static_cast<long long>(tookMs.load()));
        EXPECT_EQ(paused, KVR::OK);
        // The thread's pass (and a wait of up to 20 ms when it has nothing to do), well within the
        // 5 s a request waits for it.
        EXPECT_LT(tookMs, int64_t(testtime::ms(250)));
        // Reported in the order the states were entered: Paused after Playing.
        EXPECT_TRUE(eventually([&] {
            const std::vector<VideoProviderState> states = heard.states();
            return states.size() >= 2 && states[states.size() - 2] == VideoProviderState::Playing
                && states.back() == VideoProviderState::Paused;
        }));
        EXPECT_EQ(provider.getState(), VideoProviderState::Paused);
        // Its thread ends before the observer does.
        destroy();
    }
}

// Pause, resume and seeks that reach a provider still loading: before its thread has taken up the
// load (sent from the observer while setSource holds the provider, as a MIDI pause or Space during
// a load would come) or while the load runs. The load still buffers its first picture and then
// plays only when asked to.
TEST_F(ProviderRules, RequestsSentWhileItLoadsLeaveItToBufferItsFirstPicture)
{
    using Send = void (*)(KVR::VMFProviderPrivate&);
    const struct {
        const char* name;
        bool duringLoad; // else before the thread takes the load up
        Send send;
        VideoProviderState ends;
    } cases[] = {
        { "pause", false, [](KVR::VMFProviderPrivate& p) { p.pause(); }, VideoProviderState::Paused },
        { "start, then pause", false,
            [](KVR::VMFProviderPrivate& p) {
                p.start();
                p.pause();
            },
            VideoProviderState::Paused },
        { "seek to 0, then resume", false,
            [](KVR::VMFProviderPrivate& p) {
                p.seekToMs(0);
                p.resume();
            },
            VideoProviderState::Playing },
        { "seek to 1 s", false, [](KVR::VMFProviderPrivate& p) { p.seekToMs(1000); }, VideoProviderState::Paused },
        { "start, then pause, while loading", true,
            [](KVR::VMFProviderPrivate& p) {
                p.start();
                p.pause();
            },
            VideoProviderState::Paused },
        { "seek to 0, then resume, while loading", true,
            [](KVR::VMFProviderPrivate& p) {
                p.seekToMs(0);
                p.resume();
            },
            VideoProviderState::Playing },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProviderRecorder heard;
        KVR::VMFProviderPrivate* provider = nullptr;
        std::atomic<bool> sent { false };
        if (c.duringLoad) {
            // The decoder is made on the provider thread while it opens the movie; the request
            // comes from another thread meanwhile.
            ProbeDecoder::onMake = [&] {
                if (sent.exchange(true))
                    return;
                std::atomic<bool> done { false };
                std::thread sender([&] {
                    c.send(*provider);
                    done = true;
                });
                eventually([&] { return done.load(); });
                sender.join();
            };
        } else {
            heard.onState = [&](VideoProviderState state) {
                if (state == VideoProviderState::SourceSet && !sent.exchange(true))
                    c.send(*provider);
            };
        }
        provider = &make(true, &heard);
        ASSERT_EQ(provider->setSource(mediaUri("plain.mp4")), KVR::OK);
        EXPECT_NE(heard.waitFor(VideoProviderState::Buffering), "none");
        EXPECT_EQ(heard.waitFor(c.ends), "VMFProvider");
        EXPECT_EQ(provider->getState(), c.ends);
        EXPECT_TRUE(heard.errors().empty());
        // The thread reports until it ends.
        destroy();
        ProbeDecoder::onMake = nullptr;
    }
}

// ffprobe's packets of one stream in decoding order: presentation time and duration (ms).
std::vector<std::pair<double, double>> probePackets(const std::string& movie, const char* stream)
{
    std::istringstream rows(runProgram({ "ffprobe", "-v", "error", "-select_streams", stream, "-show_entries",
        "packet=pts_time,duration_time", "-of", "csv=p=0", mediaDir() + "/" + movie }));
    std::vector<std::pair<double, double>> packets;
    for (std::string row; std::getline(rows, row);) {
        const size_t comma = row.find(',');
        if (comma != std::string::npos)
            packets.emplace_back(std::strtod(row.c_str(), nullptr) * 1000.0,
                std::strtod(row.c_str() + comma + 1, nullptr) * 1000.0);
    }
    return packets;
}

// The clock counts from where the sound begins, read while it waits for the sound to start (the
// provider thread asks the decoders to keep the frames from its time). The renderer plays the
// frames it takes back to back: the sound's first sample sits one frame before the second frame
// ffprobe lists, where an edit list's priming frame (shown at the edit's start) and the first frame
// of a movie without one (stretched to the first picture) do not place it. Sound that begins
// before the first picture plays under it (a cut between key frames); sound that begins later
// leaves the clock at the picture (a delayed sound track). After a seek the sound starts at its
// first frame at or after the landing. A clock before 0 reads 0.
TEST_F(ProviderRules, TheClockCountsFromWhereTheSoundBegins)
{
    struct Case {
        const char* movie;
        int seekMs; // -1: none
    };
    const Case cases[] = { { "plain.mp4", -1 }, { "flash_beep_8s_no_edit_list.mp4", -1 },
        { "cut_between_keys.mp4", -1 }, { "edit_delayed.mp4", -1 }, { "plain.mp4", 1010 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.movie) + " seek " + std::to_string(c.seekMs));
        const auto sound = probePackets(c.movie, "a:0");
        const auto picture = probePackets(c.movie, "v:0");
        ASSERT_GE(sound.size(), 2u);
        ASSERT_FALSE(picture.empty());
        double pictureMs = picture[0].first, soundMs = sound[1].first - sound[1].second;
        if (c.seekMs >= 0) {
            std::vector<double> times;
            for (const auto& packet : picture)
                times.push_back(packet.first);
            std::sort(times.begin(), times.end());
            pictureMs = *std::lower_bound(times.begin(), times.end(), c.seekMs + picture[0].first);
            soundMs = std::find_if(sound.begin(), sound.end(), [&](const auto& p) {
                return p.first >= pictureMs;
            })->first;
        }
        const double expected = std::max(0.0, soundMs < pictureMs + sound[1].second ? soundMs : pictureMs);

        ProviderRecorder heard;
        input.player = true;
        KVR::VMFProviderPrivate& provider = make(true, &heard);
        ProbeDecoder::buffering = true;
        ASSERT_EQ(provider.setSource(mediaUri(c.movie)), KVR::OK);
        ASSERT_EQ(provider.start(), KVR::OK);
        ProbeDecoder::buffering = false;
        ASSERT_NE(heard.waitFor(VideoProviderState::Playing), "none");
        if (c.seekMs >= 0) {
            // The landing shows at the clock, which stands at it while buffering.
            ProbeDecoder::uploads = true;
            const size_t mark = heard.count();
            ASSERT_EQ(provider.seekToMs(uint64_t(c.seekMs)), KVR::OK);
            ASSERT_NE(heard.waitFor(VideoProviderState::Buffering, mark), "none");
            ASSERT_TRUE(eventually([&] {
                provider.prepareTextures();
                return provider.getState() == VideoProviderState::Playing;
            }));
        }
        ASSERT_TRUE(passes(3));
        std::printf("[ clock    ] %s: sound from %.1f ms, picture %.1f ms: clock at %.1f ms\n", c.movie,
            soundMs, pictureMs, double(ProbeDecoder::keptFromUs) / 1000.0);
        EXPECT_NEAR(double(ProbeDecoder::keptFromUs) / 1000.0, expected, 1.5);
        destroy();
        ProbeDecoder::rewind();
    }
}

// Each stream shows the first frame at or after the landing time; any such frame lands the seek,
// so buffering ends and frames are no longer prepared on every call.
TEST_F(ProviderRules, ASeekLandsOnTheFirstFrameAtOrAfterItsTime)
{
    KVR::VMFProviderPrivate& provider = loaded("plain.mp4", false);
    ProbeDecoder::uploads = true;
    ProbeDecoder::uploadOffsetUs = 1000;
    const int resets = ProbeDecoder::resets;
    const size_t mark = recorder.count();
    ASSERT_EQ(provider.seekToMs(1010), KVR::OK);
    ASSERT_EQ(recorder.waitFor(VideoProviderState::Buffering, mark), "VMFProvider");
    EXPECT_GT(ProbeDecoder::resets, resets);
    EXPECT_EQ(input.calls().back(), "flush");
    ASSERT_TRUE(eventually([&] {
        provider.prepareTextures();
        return provider.getState() == VideoProviderState::Paused;
    }));
    // The first frame at or after 1010 ms is plain.mp4's 31st, at 1033 ms.
    EXPECT_EQ(provider.elapsedTimeMs(), 1034u);
    // Landed: nothing is due on a stopped clock.
    const uint64_t shown = provider.elapsedTimeMs();
    EXPECT_EQ(provider.prepareTextures(), KVR::NOT_CHANGED); // paused
    EXPECT_EQ(provider.elapsedTimeMs(), shown);

    // Back: the frame shown before does not count as landed, so buffering lasts until a frame of
    // the new place is shown.
    ProbeDecoder::uploads = false;
    const size_t back = recorder.count();
    ASSERT_EQ(provider.seekToMs(100), KVR::OK);
    ASSERT_EQ(recorder.waitFor(VideoProviderState::Buffering, back), "VMFProvider");
    for (int i = 0; i < 5; ++i) {
        provider.prepareTextures();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(provider.getState(), VideoProviderState::Buffering);
    ProbeDecoder::uploads = true;
    ASSERT_TRUE(eventually([&] {
        provider.prepareTextures();
        return provider.getState() == VideoProviderState::Paused;
    }));
    EXPECT_EQ(provider.elapsedTimeMs(), 101u); // the 4th frame, at 100 ms
}

TEST_F(ProviderRules, AResumeDuringASeekFromTheEndPlaysOnceItLands)
{
    KVR::VMFProviderPrivate& provider = atTheEnd();
    ASSERT_EQ(provider.getState(), VideoProviderState::EndOfFile);
    playDuringASeekToTheStart(provider, &KVR::VMFProviderPrivate::resume);
}

// At the end of the movie a start, like a resume, plays again after a seek: one that comes while
// the seek is under way plays once it lands (it came to rest paused there). Without a seek the
// movie stays at its end: the start answers 0, the resume NOT_CHANGED.
TEST_F(ProviderRules, AStartDuringASeekFromTheEndPlaysOnceItLands)
{
    KVR::VMFProviderPrivate& provider = atTheEnd();
    ASSERT_EQ(provider.getState(), VideoProviderState::EndOfFile);
    EXPECT_EQ(provider.start(), KVR::OK);
    EXPECT_EQ(provider.resume(), KVR::NOT_CHANGED);
    EXPECT_EQ(provider.getState(), VideoProviderState::EndOfFile);
    playDuringASeekToTheStart(provider, &KVR::VMFProviderPrivate::start);
}

TEST_F(ProviderRules, AResumeDuringASeekFromAPausePlaysOnceItLands)
{
    KVR::VMFProviderPrivate& provider = loaded("plain.mp4", true);
    ProbeDecoder::uploads = true;
    ASSERT_TRUE(eventually([&] {
        provider.prepareTextures();
        return provider.getState() == VideoProviderState::Playing;
    }));
    ASSERT_EQ(provider.pause(), KVR::OK);
    ASSERT_EQ(provider.getState(), VideoProviderState::Paused);
    playDuringASeekToTheStart(provider, &KVR::VMFProviderPrivate::resume);
}

// Presentation times of a stream's packets from ffprobe (ms), in time order.
std::vector<double> probeTimes(const std::string& movie, const char* stream)
{
    std::vector<double> times;
    for (const auto& packet : probePackets(movie, stream))
        times.push_back(packet.first);
    std::sort(times.begin(), times.end());
    return times;
}

bool onProviderThread()
{
    char name[32] = {};
    pthread_getname_np(pthread_self(), name, sizeof(name));
    return std::string(name) == "VMFProvider";
}

// A seek past the end of the sound (eight seconds of picture, four of sound): the sound stream
// stands at its end, so nothing read before the seek is sent after it, and the clock counts from
// the landing. A seek back inside the sound sends it again from its first packet at or after the
// landing, and the clock counts from there (within one packet). Playing, the clock stands at its
// place while it waits for the sound; paused, it runs from there at the resume.
TEST_F(ProviderRules, ASeekPastTheSoundsEndSendsNothingOldAndTheClockCountsFromTheLanding)
{
    const char* movie = "flash_beep_8s_sound_4s.mp4";
    const auto sound = probePackets(movie, "a:0");
    const std::vector<double> pictures = probeTimes(movie, "v:0");
    ASSERT_GE(sound.size(), 2u);
    ASSERT_FALSE(pictures.empty());
    const double soundEndMs = sound.back().first + sound.back().second;
    const double packetMs = sound[1].second;
    for (const bool paused : { false, true }) {
        SCOPED_TRACE(paused ? "paused" : "playing");
        input.player = true;
        KVR::VMFProviderPrivate& provider = loaded(movie, true);
        ProbeDecoder::uploads = true;
        // Sound read ahead of the seek: a second and more of it.
        ASSERT_TRUE(eventually([&] { return input.writtenSinceFlush().size() >= 50; }));
        for (const int seekMs : { 5500, 2500 }) {
            SCOPED_TRACE(seekMs);
            if (paused && provider.getState() != VideoProviderState::Paused) {
                ASSERT_EQ(provider.pause(), KVR::OK);
            }
            const double landingMs = *std::lower_bound(pictures.begin(), pictures.end(), seekMs + pictures[0]);
            const size_t mark = recorder.count();
            ASSERT_EQ(provider.seekToMs(uint64_t(seekMs)), KVR::OK);
            ASSERT_NE(recorder.waitFor(VideoProviderState::Buffering, mark), "none");
            const VideoProviderState after = paused ? VideoProviderState::Paused : VideoProviderState::Playing;
            ASSERT_TRUE(eventually([&] {
                provider.prepareTextures();
                return provider.getState() == after;
            }));
            const auto resumed = std::chrono::steady_clock::now();
            if (paused) {
                ASSERT_EQ(provider.resume(), KVR::OK);
            }
            ASSERT_TRUE(passes(3));
            const double clockMs = double(ProbeDecoder::keptFromUs) / 1000.0;
            const double sinceResumeMs
                = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - resumed).count();
            const std::vector<int64_t> written = input.writtenSinceFlush();
            std::printf("[ clock    ] %s, seek to %d ms: %zu packets sent from %.1f ms, clock at %.1f ms, "
                        "landing %.1f ms\n",
                paused ? "paused" : "playing", seekMs, written.size(),
                written.empty() ? -1.0 : double(written[0]) / 1000.0, clockMs, landingMs);
            if (landingMs >= soundEndMs) {
                EXPECT_TRUE(written.empty());
            } else {
                ASSERT_FALSE(written.empty());
            }
            for (const int64_t us : written)
                ASSERT_GE(double(us) / 1000.0, landingMs - 1);
            const double expected = !written.empty() && double(written[0]) / 1000.0 < landingMs + packetMs
                ? double(written[0]) / 1000.0
                : landingMs;
            EXPECT_GE(clockMs, expected - 1.5);
            // Playing, the clock waits for the sound (which the input never starts); resumed, it
            // runs from its place.
            EXPECT_LE(clockMs, expected + 1.5 + (paused ? sinceResumeMs : 0.0));
        }
        destroy();
        ProbeDecoder::rewind();
        recorder.clear();
    }
}

// A seek to any time from the start to the end of the last frame lands, paused: where no frame
// starts at or after the time, on the last frame. That covers the viewer's seek bar at its end
// (one frame before the duration) at 25, 29.97 and 60 frames a second, and a movie of one frame.
// Past the last frame's end the seek is refused (101) and the movie stays where it was.
TEST_F(ProviderRules, ASeekInsideTheMovieLandsAndOnePastItsEndIsRefused)
{
    for (const char* movie : { "rate_25.mp4", "rate_30000_1001.mp4", "rate_60.mp4", "one_frame.mp4" }) {
        SCOPED_TRACE(movie);
        const auto packets = probePackets(movie, "v:0");
        ASSERT_FALSE(packets.empty());
        const auto last = *std::max_element(packets.begin(), packets.end());
        const double firstMs = std::min_element(packets.begin(), packets.end())->first;
        const double lastMs = last.first - firstMs, endMs = lastMs + last.second;
        KVR::VMFProviderPrivate& provider = loaded(movie, false);
        ProbeDecoder::uploads = true;
        const double frameMs = 1000.0 / provider.fps();
        const double barEndMs = std::round(double(provider.durationMs()) - frameMs);
        const struct {
            const char* name;
            double targetMs;
        } targets[] = {
            { "the last frame", lastMs },
            { "the seek bar's end", std::max(0.0, barEndMs) },
            { "inside the last frame", lastMs + last.second / 2 },
            { "the end", std::floor(endMs) },
            { "the start", 0 },
        };
        for (const auto& target : targets) {
            SCOPED_TRACE(target.name);
            const size_t mark = recorder.count();
            ASSERT_EQ(provider.seekToMs(uint64_t(target.targetMs)), KVR::OK);
            ASSERT_NE(recorder.waitFor(VideoProviderState::Buffering, mark), "none") << target.targetMs;
            ASSERT_TRUE(eventually([&] {
                provider.prepareTextures();
                return provider.getState() == VideoProviderState::Paused;
            }));
            // The state is set before its report reaches the observer.
            ASSERT_NE(recorder.waitFor(VideoProviderState::Paused, mark), "none");
            // On the first frame at or after the time, or the last.
            const double landedMs = double(provider.elapsedTimeMs());
            std::printf("[ seek     ] %s: %s (%.0f ms) landed at %.0f ms (last frame %.1f ms, end %.1f ms, "
                        "duration %llu ms, %.2f frames a second)\n",
                movie, target.name, target.targetMs, landedMs, lastMs, endMs,
                static_cast<unsigned long long>(provider.durationMs()), double(provider.fps()));
            EXPECT_GE(landedMs, std::min(target.targetMs, lastMs) - 1);
            EXPECT_LE(landedMs, std::min(target.targetMs + frameMs, lastMs) + 1);
        }
        EXPECT_TRUE(recorder.errors().empty());
        // Past the end (beyond the millisecond the file's whole milliseconds leave open): refused,
        // nothing moves.
        const uint64_t shown = provider.elapsedTimeMs();
        const size_t mark = recorder.count();
        ASSERT_EQ(provider.seekToMs(uint64_t(std::ceil(endMs)) + 2), KVR::OK);
        ASSERT_TRUE(eventually([&] { return !recorder.errors().empty(); }));
        // Reported once the seek has given up: it changed nothing.
        EXPECT_EQ(recorder.errors(), std::vector<KVR::Error> { KVR::UNKNOWN_ERROR });
        EXPECT_EQ(recorder.count(), mark);
        EXPECT_EQ(provider.getState(), VideoProviderState::Paused);
        EXPECT_EQ(provider.elapsedTimeMs(), shown);
        destroy();
        ProbeDecoder::rewind();
        recorder.clear();
    }
}

// The end of the movie comes only while it plays: a seek from the end to the last frame (or to the
// only frame of a movie of one) whose decoder has nothing more to give comes to rest paused there,
// and a start then plays to the end again.
TEST_F(ProviderRules, TheEndComesOnlyWhilePlaying)
{
    for (const char* movie : { "one_frame.mp4", "rate_25.mp4" }) {
        SCOPED_TRACE(movie);
        KVR::VMFProviderPrivate& provider = loaded(movie, true);
        ProbeDecoder::uploads = true;
        ProbeDecoder::drained = true;
        ASSERT_TRUE(eventually([&] {
            provider.prepareTextures();
            return provider.getState() == VideoProviderState::EndOfFile;
        }));
        const size_t mark = recorder.count();
        ASSERT_EQ(provider.seekToMs(provider.durationMs()), KVR::OK);
        ASSERT_NE(recorder.waitFor(VideoProviderState::Buffering, mark), "none");
        // Nothing more to come from the decoder (a reset took its end back).
        ProbeDecoder::drained = true;
        ASSERT_TRUE(eventually([&] {
            provider.prepareTextures();
            return provider.getState() != VideoProviderState::Buffering;
        }));
        for (int i = 0; i < 5; ++i) {
            provider.prepareTextures();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_EQ(provider.getState(), VideoProviderState::Paused);
        EXPECT_EQ(provider.start(), KVR::OK);
        EXPECT_TRUE(eventually([&] {
            provider.prepareTextures();
            return provider.getState() == VideoProviderState::EndOfFile;
        })) << int(provider.getState());
        destroy();
        ProbeDecoder::rewind();
        recorder.clear();
    }
}

// No play request outlives a seek that failed: a start sent while a seek past the end is pending,
// at the end of the movie, goes with it, so a later seek comes to rest paused. A pause during a seek
// from playing takes back the play that the seek kept (a later seek stays paused too). A resume
// during a failed seek from a pause plays from where it paused, as a failed seek while playing
// plays on.
TEST_F(ProviderRules, NoPlayRequestOutlivesASeekThatFailed)
{
    using Step = std::function<void(KVR::VMFProviderPrivate&)>;
    const struct {
        const char* name;
        bool atTheEnd; // else paused, or playing with a pause during the seek
        bool playing;
        uint64_t seekMs;
        Step during; // on the provider thread, inside the seek
        VideoProviderState then;
    } cases[] = {
        { "start during a seek past the end, at the end", true, false, 60000,
            [](KVR::VMFProviderPrivate& p) { p.start(); }, VideoProviderState::EndOfFile },
        { "resume during a seek past the end, at the end", true, false, 60000,
            [](KVR::VMFProviderPrivate& p) { p.resume(); }, VideoProviderState::EndOfFile },
        { "resume during a seek past the end, paused", false, false, 60000,
            [](KVR::VMFProviderPrivate& p) { p.resume(); }, VideoProviderState::Playing },
        { "pause during a seek, playing", false, true, 1000, [](KVR::VMFProviderPrivate& p) { p.pause(); },
            VideoProviderState::Paused },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KVR::VMFProviderPrivate& provider = c.atTheEnd ? atTheEnd() : loaded("plain.mp4", c.playing);
        ProbeDecoder::uploads = true;
        // In the seek: before it takes its target (a failing one) or where it resets the decoders.
        std::atomic<bool> armed { true };
        const auto during = [&] {
            if (onProviderThread() && armed.exchange(false))
                c.during(provider);
        };
        if (c.seekMs > 1000)
            input.onSetState = [&](KVR::AudioState) { during(); };
        else
            ProbeDecoder::onReset = during;
        ASSERT_EQ(provider.seekToMs(c.seekMs), KVR::OK);
        ASSERT_TRUE(eventually([&] {
            provider.prepareTextures();
            return !armed && provider.getState() == c.then
                && (c.seekMs <= 1000 || !recorder.errors().empty());
        })) << int(provider.getState());
        input.onSetState = nullptr;
        ProbeDecoder::onReset = nullptr;
        // Playing goes on (paused and at the end the thread has nothing to do until the next seek).
        if (c.then == VideoProviderState::Playing) {
            ASSERT_TRUE(passes(3));
        }
        EXPECT_EQ(provider.getState(), c.then);
        // A later seek plays only if it was playing.
        if (c.then == VideoProviderState::Playing) {
            ASSERT_EQ(provider.pause(), KVR::OK);
        }
        const size_t later = recorder.count();
        ASSERT_EQ(provider.seekToMs(500), KVR::OK);
        ASSERT_NE(recorder.waitFor(VideoProviderState::Buffering, later), "none");
        ASSERT_TRUE(eventually([&] {
            provider.prepareTextures();
            return provider.getState() != VideoProviderState::Buffering;
        }));
        EXPECT_EQ(provider.getState(), VideoProviderState::Paused);
        destroy();
        ProbeDecoder::rewind();
        recorder.clear();
    }
}

// The render thread prepares frames and reads the sources in step and the metadata an alternate
// brings, while the head turns through every alternate's view and movies are set one after another
// (its point is a clean run under ThreadSanitizer).
TEST_F(ProviderRules, RendersWhileAlternatesSwitchAndMoviesReload)
{
    KVR::VMFProviderPrivate& provider = make();
    ProbeDecoder::uploads = true;
    std::atomic<bool> done { false };
    std::atomic<int> frames { 0 };
    std::atomic<size_t> seen { 0 };
    struct Join {
        std::atomic<bool>& done;
        std::thread thread;
        ~Join()
        {
            done = true;
            thread.join();
        }
    };
    Join render { done, std::thread([&] {
        while (!done) {
            provider.prepareTextures();
            size_t ids = 0;
            for (uint8_t id : *provider.getLatestSyncedImageSources())
                ids += id < 8;
            seen = ids;
            KVR::ImageSourceTexture texture;
            provider.getImageSourceTexture(0, texture);
            ++frames;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }) };
    // Two movies: the decoders given up by the first stay in the pool of two until the provider
    // ends, so a third load would find none.
    for (const char* movie : { "cube_MRC.mp4", "plain.mp4" }) {
        SCOPED_TRACE(movie);
        const size_t mark = recorder.count();
        ASSERT_EQ(provider.setSource(mediaUri(movie)), KVR::OK);
        ASSERT_NE(recorder.waitFor(VideoProviderState::Buffering, mark), "none");
        provider.start();
        for (int degrees = 0; degrees < 360; degrees += 15) {
            const float half = float(degrees) * 3.14159265f / 360.0f;
            provider.setHeadTransform(KVR::Quaternion { 0.0f, std::sin(half), 0.0f, std::cos(half) });
            std::this_thread::sleep_for(std::chrono::milliseconds(4));
        }
    }
    EXPECT_TRUE(eventually([&] { return frames > 0; }));
}

TEST_F(ProviderRules, HeadYawFromOrientations)
{
    KVR::VMFProviderPrivate& provider = make();
    const auto about = [](float x, float y, float z, float degrees) {
        const float half = degrees * 3.14159265f / 360.0f;
        return KVR::Quaternion { x * std::sin(half), y * std::sin(half), z * std::sin(half), std::cos(half) };
    };
    const struct {
        const char* name;
        KVR::Quaternion orientation;
        float yaw;
    } cases[] = {
        { "straight ahead", KVR::QuaternionIdentity, 0.0f },
        { "90 degrees about y", about(0, 1, 0, 90), 90.0f },
        { "-90 degrees is stored as 270", about(0, 1, 0, -90), 270.0f },
        { "pitched 60 degrees keeps the last yaw", about(1, 0, 0, 60), 270.0f },
        { "pitched 50 degrees has a yaw again", about(1, 0, 0, 50), 0.0f },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        provider.setHeadTransform(c.orientation);
        EXPECT_NEAR(provider.headYaw(), c.yaw, 0.01f);
    }
}

// The suite's own files carry sound no decoder here plays: loaded without sound, said once.
TEST_F(ProviderRules, SoundItCannotPlayLoadsTheMovieWithout)
{
    TrackSpec video;
    video.id = 1;
    video.samples = samplesOf(1, 6, 400);
    video.syncSamples = std::vector<uint32_t> { 1, 4 };
    TrackSpec sound;
    sound.id = 2;
    sound.handler = "soun";
    sound.width = sound.height = 0;
    sound.entries = { mp4aEntry() };
    sound.samples = samplesOf(2, 6, 20);
    mediatest::ScratchFolder folder;
    const std::string path = folder.path() + "/suite.mp4";
    const Bytes bytes = movieFile({ video, sound }, false, false, { "vxvs", "iso6" });
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));

    KVR::VMFProviderPrivate& provider = make();
    ProbeDecoder::buffering = true;
    ASSERT_EQ(provider.setSource(mediatest::fileUri(path)), KVR::OK);
    ASSERT_EQ(provider.start(), KVR::OK);
    ProbeDecoder::buffering = false;
    EXPECT_EQ(recorder.waitFor(VideoProviderState::Playing), "VMFProvider");
    EXPECT_EQ(recorder.errors(), std::vector<KVR::Error> { KVR::CONTENT_NOT_SUPPORTED });
    const std::vector<std::string> calls = input.calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "pcm"), 0);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "none"), 1);
    EXPECT_EQ(input.writtenCount(), 0u);
}

} // namespace
