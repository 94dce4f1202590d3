// The player facade without a display: code conversions, the engine's lifetime across facades,
// audio set-up rules, movie paths, states reported on the threads that cause them (scripted
// provider), and the idle launch log.
#include "LaunchLog.h"
#include "engine/audio/audio_test_util.h"
#include "player_support.h"
#include "scripted_provider.h"
#include "support/time_scale.h"

#include <kvr/Engine.h>
#include <vexo/IVexoPlayer.h>
#include <vexo/PlayerConversions.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

namespace {

using mediatest::PlaybackRecorder;
using mediatest::ScriptedProvider;
using VEXO::Result;
using VEXO::VideoPlaybackState;

TEST(PlayerConversions, ResultsStatesAndAudioCodes)
{
    // Each row pairs an engine error code with the result code the conversion is expected to give,
    // and the streamed input names the failing row. Codes in the gaps and out of range, such as 5,
    // 150, 204, 302, 405, -5 and 99, are all expected to give 101, while neighbours like 202 and
    // 203 shift down to 201 and 202.
    const std::pair<int32_t, int32_t> results[] = { { 0, 0 }, { 1, 1 }, { 2, 1 }, { 3, 3 }, { 4, 2 },
        { 5, 101 }, { 100, 100 }, { 101, 101 }, { 150, 101 }, { 199, 101 }, { 200, 200 }, { 201, 200 },
        { 202, 201 }, { 203, 202 }, { 204, 101 }, { 300, 300 }, { 301, 301 }, { 302, 101 }, { 400, 400 },
        { 401, 401 }, { 402, 402 }, { 403, 402 }, { 404, 402 }, { 405, 101 }, { -5, 101 }, { 99, 101 } };
    for (const auto& r : results)
        EXPECT_EQ(int32_t(VEXO::convertResult(KVR::Error(r.first))), r.second) << r.first;

    // The state mapping is not a plain shift: -1 and 0 both expect 0, 1 and 2 both expect 1, 8 and
    // 11 fall out like -2 and 99 with -1, and 9 and 10 close the gap as 7 and 8.
    const std::pair<int32_t, int32_t> states[]
        = { { -1, 0 }, { 0, 0 }, { 1, 1 }, { 2, 1 }, { 3, 2 }, { 4, 3 }, { 5, 4 }, { 6, 5 }, { 7, 6 },
              { 8, -1 }, { 9, 7 }, { 10, 8 }, { 11, -1 }, { -2, -1 }, { 99, -1 } };
    for (const auto& s : states)
        EXPECT_EQ(int32_t(VEXO::convertVideoPlaybackState(KVR::VideoProviderState(s.first))), s.second)
            << s.first;

    // Audio modes keep 0 and 1, turn 2 into 3, and give -1 for 3 and for every negative except -1
    // itself.
    const std::pair<int32_t, int32_t> modes[]
        = { { -1, -1 }, { 0, 0 }, { 1, 1 }, { 2, 3 }, { 3, -1 }, { -2, -1 } };
    for (const auto& m : modes)
        EXPECT_EQ(int32_t(VEXO::convertAudioPlaybackMode(VEXO::AudioPlaybackMode(m.first))), m.second)
            << m.first;
    // Output ranges pass through unchanged from -1 to 3; the loop's ends, -2 and 4, lie one step
    // outside and must give -1.
    for (int32_t r = -2; r <= 4; ++r) {
        const int32_t expected = r >= -1 && r <= 3 ? r : -1;
        EXPECT_EQ(int32_t(VEXO::convertAudioOutputRange(VEXO::AudioOutputRange(r))), expected) << r;
    }
    // Audio results pass through unchanged from -1 to 5, with -2 and 6 checked as the out-of-range
    // ends that give -1.
    for (int32_t v = -2; v <= 6; ++v) {
        const int32_t expected = v >= -1 && v <= 5 ? v : -1;
        EXPECT_EQ(int32_t(VEXO::convertAudioResult(KVR::AudioReturnValue(v))), expected) << v;
    }
}

TEST(PlayerLifetime, TheEngineRunsWhileAnyFacadeLives)
{
    VEXO::PlatformParameters parameters;
    // Every API in this list, including the raw value 3, must give no facade and leave the engine
    // uninitialized, so a failed create starts nothing that a destroy would have to end.
    for (VEXO::GraphicsAPI api : { VEXO::GraphicsAPI::Vulkan, VEXO::GraphicsAPI::Metal,
             VEXO::GraphicsAPI::Direct3D9, VEXO::GraphicsAPI::Direct3D11, VEXO::GraphicsAPI(3) }) {
        EXPECT_EQ(VEXO::IVexoPlayer::create(api, &parameters), nullptr);
        EXPECT_FALSE(KVR::isInitialized());
    }
    // Two rounds check that the engine can start again after the last facade has ended it.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        VEXO::IVexoPlayer* first = VEXO::IVexoPlayer::create(VEXO::GraphicsAPI::OpenGL, &parameters);
        // The second facade is created with no parameters and is still expected to succeed.
        VEXO::IVexoPlayer* second = VEXO::IVexoPlayer::create(VEXO::GraphicsAPI::OpenGLES, nullptr);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        const VEXO::VersionNumber version = first->getVersionNumber();
        EXPECT_EQ(version.major, 1);
        EXPECT_EQ(version.minor, 0);
        EXPECT_EQ(version.patch, 1);
        EXPECT_EQ(version.build, 0);
        // Destroying null must neither fail nor count as the last facade going away.
        VEXO::IVexoPlayer::destroy(nullptr); // others are alive: nothing stops
        EXPECT_TRUE(KVR::isInitialized());
        VEXO::IVexoPlayer::destroy(first);
        EXPECT_TRUE(KVR::isInitialized());
        // The second facade keeps working after the first is destroyed, and reports IDLE because
        // nothing was loaded.
        EXPECT_EQ(second->getPlaybackControls()->getVideoPlaybackState(), VideoPlaybackState::IDLE);
        VEXO::IVexoPlayer::destroy(second);
        // Only when the last live facade is destroyed does the engine stop.
        EXPECT_FALSE(KVR::isInitialized());
        VEXO::IVexoPlayer::destroy(nullptr);
    }
}

// Does nothing and reports zero played time; it only gives initializeAudio a non-null observer.
class AudioObserverStub : public VEXO::AudioObserver {
public:
    void onNewSamplesAvailable() override { }
    int64_t onGetPlayedTimeUs() override { return 0; }
    void onFlush() override { }
    void onRendererReady(uint32_t) override { }
};

// Installs a scripted provider with one equirectangular source before creating an OpenGL facade,
// so loads reach the script instead of a real parser; the recorder collects each reported state
// with the thread it arrived on. TearDown destroys the facade before uninstalling the provider it
// may still use.
class PlayerFacade : public ::testing::Test {
protected:
    void SetUp() override
    {
        KVR::ImageSourceMetadata0 source;
        source.sourceId = 0;
        source.lensKind = KVR::LensType::Equirectangular;
        m_script.sources.push_back(source);
        ScriptedProvider::install(m_script);
        VEXO::PlatformParameters parameters;
        m_player = VEXO::IVexoPlayer::create(VEXO::GraphicsAPI::OpenGL, &parameters);
        ASSERT_NE(m_player, nullptr);
        m_controls = m_player->getPlaybackControls();
        m_audio = m_player->getAudio();
        m_controls->setVideoPlaybackObserver(&m_recorder);
    }
    void TearDown() override
    {
        VEXO::IVexoPlayer::destroy(m_player);
        ScriptedProvider::uninstall();
    }

    // Kept as a member so a test can change it and install it again before loading.
    mediatest::Script m_script;
    mediatest::ScratchFolder m_folder;
    PlaybackRecorder m_recorder;
    VEXO::IVexoPlayer* m_player = nullptr;
    VEXO::IPlaybackControls* m_controls = nullptr;
    VEXO::IAudio* m_audio = nullptr;
};

TEST_F(PlayerFacade, AudioIsSetUpOnceEitherWay)
{
    float samples[64];
    int16_t shorts[64];
    size_t produced = 0;
    // Before any audio set-up, float rendering reports NOT_READY while 16-bit rendering is
    // refused, gain is an invalid state, and loading a movie is refused.
    EXPECT_EQ(m_audio->renderSamples(64, samples, produced), VEXO::AudioResult::NOT_READY);
    EXPECT_EQ(m_audio->renderSamples(64, shorts, produced), VEXO::AudioResult::REFUSED);
    EXPECT_EQ(m_audio->setGain(0.5f), Result::INVALID_STATE);
    EXPECT_EQ(m_controls->loadVideo(m_folder.file("movie.mp4").c_str()), Result::INVALID_STATE);

    // Direct routing and initializeAudio exclude each other: once either is set, the other and a
    // second call of the same give INVALID_STATE until resetAudio.
    ASSERT_EQ(m_audio->initializeAudioWithDirectRouting(), Result::OK);
    EXPECT_EQ(m_audio->initializeAudioWithDirectRouting(), Result::INVALID_STATE); // the first output stays
    AudioObserverStub observer;
    EXPECT_EQ(m_audio->initializeAudio(
                  &observer, 2, VEXO::AudioPlaybackMode::HEADPHONES, VEXO::AudioOutputRange::UNIT),
        Result::INVALID_STATE);
    // With direct routing the app may not pull samples in either format nor set latency, but gain
    // works, and the same gain twice reports NOT_CHANGED.
    EXPECT_EQ(m_audio->renderSamples(64, samples, produced), VEXO::AudioResult::REFUSED);
    EXPECT_EQ(m_audio->renderSamples(64, shorts, produced), VEXO::AudioResult::REFUSED);
    EXPECT_EQ(m_audio->setAudioLatency(1000), Result::INVALID_STATE);
    EXPECT_EQ(m_audio->setGain(0.5f), Result::OK);
    EXPECT_EQ(m_audio->setGain(0.5f), Result::NOT_CHANGED);

    EXPECT_EQ(m_audio->resetAudio(), Result::OK);
    // After a reset, a null observer is an invalid argument and one channel is not available; two
    // channels in headphone mode succeed.
    EXPECT_EQ(m_audio->initializeAudio(
                  nullptr, 2, VEXO::AudioPlaybackMode::HEADPHONES, VEXO::AudioOutputRange::UNIT),
        Result::INVALID_ARGUMENT);
    EXPECT_EQ(m_audio->initializeAudio(
                  &observer, 1, VEXO::AudioPlaybackMode::HEADPHONES, VEXO::AudioOutputRange::UNIT),
        Result::NOT_AVAILABLE);
    ASSERT_EQ(m_audio->initializeAudio(
                  &observer, 2, VEXO::AudioPlaybackMode::HEADPHONES, VEXO::AudioOutputRange::UNIT),
        Result::OK);
    EXPECT_EQ(m_audio->setAudioLatency(1000), Result::OK);
    EXPECT_EQ(m_audio->renderSamples(64, samples, produced), VEXO::AudioResult::NOT_READY); // no input yet
    EXPECT_EQ(m_audio->initializeAudioWithDirectRouting(), Result::INVALID_STATE);
}

TEST_F(PlayerFacade, MoviePathsAreCheckedNeverCut)
{
    ASSERT_EQ(m_audio->initializeAudioWithDirectRouting(), Result::OK);
    // 1024 bytes would be cut to 1023 by the engine's path text: refused whole.
    const std::string prefix = "file://" + m_folder.path() + "/";
    // The filler is 1023 minus the prefix minus the four bytes of ".mp4", so a 30-byte prefix
    // gives 30 + 989 + 4 = 1023 bytes in all.
    std::string longest = prefix + std::string(1023 - prefix.size() - 4, 'a') + ".mp4";
    ASSERT_EQ(longest.size(), 1023u);
    // At 1023 bytes the path is checked in full and the file is not there; one byte more is
    // refused as INVALID_ARGUMENT instead of being shortened to a different path.
    EXPECT_EQ(m_controls->loadVideo(longest.c_str()), Result::FILE_NOT_FOUND);
    const std::string tooLong = prefix + std::string(1024 - prefix.size() - 4, 'a') + ".mp4";
    EXPECT_EQ(m_controls->loadVideo(tooLong.c_str()), Result::INVALID_ARGUMENT);
    // Null and an unknown extension are not supported and a non-file scheme is not available; none
    // of these refused loads may create a provider.
    EXPECT_EQ(m_controls->loadVideo(nullptr), Result::FILE_NOT_SUPPORTED);
    EXPECT_EQ(m_controls->loadVideo(m_folder.file("movie.mkv").c_str()), Result::FILE_NOT_SUPPORTED);
    EXPECT_EQ(m_controls->loadVideo("http://example.invalid/x.mp4"), Result::NOT_AVAILABLE);
    EXPECT_EQ(ScriptedProvider::made(), 0);
}

TEST_F(PlayerFacade, StatesArriveOnTheThreadsThatCauseThem)
{
    const std::thread::id caller = std::this_thread::get_id();
    ASSERT_EQ(m_audio->initializeAudioWithDirectRouting(), Result::OK);
    // The upper-case extension must be accepted like the lower-case one.
    ASSERT_EQ(m_controls->loadVideo(m_folder.file("movie.MP4").c_str()), Result::OK);
    EXPECT_EQ(m_controls->play(), Result::OK);
    // IDLE from the load arrives on the caller's thread, while BUFFERING and PLAYING arrive
    // together on one other thread.
    const PlaybackRecorder::Event loaded = m_recorder.waitFor(VideoPlaybackState::IDLE);
    const PlaybackRecorder::Event buffering = m_recorder.waitFor(VideoPlaybackState::BUFFERING);
    const PlaybackRecorder::Event playing = m_recorder.waitFor(VideoPlaybackState::PLAYING);
    ASSERT_EQ(playing.state, VideoPlaybackState::PLAYING);
    EXPECT_EQ(loaded.thread, caller);
    EXPECT_NE(buffering.thread, caller);
    EXPECT_EQ(playing.thread, buffering.thread);
    // A second load is refused while a movie plays.
    EXPECT_EQ(m_controls->loadVideo(m_folder.file("other.mp4").c_str()), Result::INVALID_STATE);

    // Clearing first leaves only the states reported by the control calls below.
    m_recorder.clear();
    EXPECT_EQ(m_controls->pause(), Result::OK);
    EXPECT_EQ(m_controls->getVideoPlaybackState(), VideoPlaybackState::PAUSED);
    EXPECT_EQ(m_controls->resume(), Result::OK);
    // Seeking reports no state of its own, so three events are expected: pause, resume and stop,
    // each reported on the caller's thread.
    EXPECT_EQ(m_controls->seekTo(1500), Result::OK);
    EXPECT_EQ(m_controls->elapsedTime(), 1500u);
    EXPECT_EQ(m_controls->duration(), 3000u);
    EXPECT_EQ(m_controls->stop(), Result::OK);
    const std::vector<PlaybackRecorder::Event> events = m_recorder.events();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].state, VideoPlaybackState::PAUSED);
    EXPECT_EQ(events[1].state, VideoPlaybackState::PLAYING);
    EXPECT_EQ(events[2].state, VideoPlaybackState::STOPPED);
    for (const PlaybackRecorder::Event& e : events)
        EXPECT_EQ(e.thread, caller);
    // After stop the state reads IDLE rather than STOPPED, a second stop is refused and a new load
    // is allowed.
    EXPECT_EQ(m_controls->getVideoPlaybackState(), VideoPlaybackState::IDLE);
    EXPECT_EQ(m_controls->stop(), Result::INVALID_STATE);
    EXPECT_EQ(m_controls->loadVideo(m_folder.file("other.mp4").c_str()), Result::OK);
}

TEST_F(PlayerFacade, LoadErrorsReachTheObserverConverted)
{
    // SetUp already installed the script, so it is changed and installed again before this facade
    // loads.
    m_script.loadError = KVR::FILE_OPEN_FAILED;
    ScriptedProvider::install(m_script);
    ASSERT_EQ(m_audio->initializeAudioWithDirectRouting(), Result::OK);
    // The load itself succeeds; the failure arrives later as STOPPED on another thread.
    ASSERT_EQ(m_controls->loadVideo(m_folder.file("broken.vexoprw").c_str()), Result::OK);
    const PlaybackRecorder::Event stopped = m_recorder.waitFor(VideoPlaybackState::STOPPED);
    ASSERT_EQ(stopped.state, VideoPlaybackState::STOPPED);
    EXPECT_NE(stopped.thread, std::this_thread::get_id());
    // The error may trail the state, so the errors are polled for up to 500 × 2 ms, about one
    // second.
    for (int i = 0; i < 500 && m_recorder.errors().empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(m_recorder.errors(), std::vector<Result> { Result::FILE_OPEN_FAILED });
}

// Stands in for the engine's output. The first call of the slot chosen is held inside until
// released, and the output's destruction records whether a call was still inside it.
class HeldOutput : public KVR::AudioBackend {
public:
    // Chooses which of the three callbacks holds its first caller.
    enum Slot { Stop, RendererReady, NewSamples };

    // Static so the test can read them after the output is destroyed; held starts at -1, matching
    // no slot, until rewind sets one.
    static inline std::atomic<int> held { -1 };
    static inline std::atomic<bool> entered { false };
    static inline std::atomic<bool> release { false };
    static inline std::atomic<int> inside { 0 };
    static inline std::atomic<bool> destroyed { false };
    static inline std::atomic<bool> destroyedInsideACall { false };

    // Run before each case's facade exists so every flag starts clear.
    static void rewind(Slot slot)
    {
        held = slot;
        entered = release = destroyed = destroyedInsideACall = false;
        inside = 0;
    }
    // Built with placement new in the engine's default heap; a failed allocation yields null.
    static KVR::AudioBackend* make()
    {
        void* block = KVR::MemorySystem::DefaultHeapAllocator()->Allocate(sizeof(HeldOutput), 8);
        return block ? new (block) HeldOutput() : nullptr;
    }

    ~HeldOutput() override
    {
        // Records whether any call was still waiting in hold when the destructor ran.
        destroyedInsideACall = inside > 0;
        destroyed = true;
    }
    void init(KVR::AudioRenderer*) override { }
    void shutdown() override { }
    void play() override { }
    void pause() override { }
    void stop() override { hold(Stop); }
    void onRendererReady() override { hold(RendererReady); }
    void onNewSamplesAvailable() override { hold(NewSamples); }
    void onFlush() override { }
    int64_t onGetPlayedTimeUs() override { return 0; }
    void onErrorOccurred(KVR::Error) override { }
    void onRendererPaused() override { }

private:
    // Touches nothing of the object: with the old order it is gone while the call waits here.
    static void hold(Slot slot)
    {
        // Only the first call into the chosen slot waits; the exchange lets just one caller
        // through even when threads race, and every later call returns at once.
        if (held != slot || entered.exchange(true))
            return;
        ++inside;
        // The 60-second bound ends a stuck case instead of hanging the run.
        audiotest::waitFor([] { return release.load(); }, 60.0);
        --inside;
    }
};

// resetAudio destroys the engine's output only once no thread is inside a call of it: not while
// the provider thread stops it for a failed load or hands it a renderer that became ready, and not
// before the renderer's thread, which hands it new samples, has ended (the old order destroyed it
// first).
TEST(PlayerAudioReset, TheOutputOutlivesEveryCallMadeIntoIt)
{
    const struct {
        const char* name;
        HeldOutput::Slot slot;
    } cases[] = {
        { "a stop reported by the provider thread", HeldOutput::Stop },
        { "a renderer ready on the provider thread", HeldOutput::RendererReady },
        { "new samples from the renderer's thread", HeldOutput::NewSamples },
    };
    // The engine's maker is kept and restored after the loop so later tests get its own output.
    const KVR::AudioBackendMaker kept = KVR::setAudioBackendMaker(&HeldOutput::make);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HeldOutput::rewind(c.slot);
        mediatest::Script script;
        // Only the Stop case scripts a failed load, which makes the provider thread stop the
        // output.
        if (c.slot == HeldOutput::Stop)
            script.loadError = KVR::FILE_OPEN_FAILED;
        ScriptedProvider::install(script);
        mediatest::ScratchFolder folder;
        VEXO::PlatformParameters parameters;
        VEXO::IVexoPlayer* player = VEXO::IVexoPlayer::create(VEXO::GraphicsAPI::OpenGL, &parameters);
        ASSERT_NE(player, nullptr);
        ASSERT_EQ(player->getAudio()->initializeAudioWithDirectRouting(), Result::OK);
        ASSERT_EQ(player->getPlaybackControls()->loadVideo(folder.file("movie.mp4").c_str()), Result::OK);
        // The sound a provider thread would hand the renderer: stereo PCM, ready at its metadata.
        std::thread producer;
        std::unique_ptr<audiotest::MetadataMap> metadata = audiotest::MetadataMap::plainSource();
        // For the other cases a thread feeds the provider's audio input with four packets of 2048
        // zero samples at 48000 Hz and then sets it playing, which leads to the held
        // renderer-ready or new-samples call.
        if (c.slot != HeldOutput::Stop) {
            ScriptedProvider* provider = ScriptedProvider::latest();
            ASSERT_NE(provider, nullptr);
            KVR::AudioInputBuffer* input = provider->audioInput;
            ASSERT_NE(input, nullptr);
            producer = std::thread([input, &metadata] {
                input->initializePCM(1, 2, 48000);
                input->setMetadata(1, metadata->build(), 0);
                const std::vector<int16_t> silence(2048, 0);
                for (int packet = 0; packet < 4; ++packet)
                    input->write(0, audiotest::packetOf(silence).get());
                input->setState(KVR::AudioState::Playing);
            });
        }
        // The reset must start only once a call is held inside the output.
        ASSERT_TRUE(audiotest::waitFor([] { return HeldOutput::entered.load(); }));
        std::atomic<bool> reset { false };
        // The reset runs on its own thread because one that waits would block the test.
        std::thread resetter([&] {
            EXPECT_EQ(player->getAudio()->resetAudio(), Result::OK);
            reset = true;
        });
        // Long enough for a reset that does not wait to destroy the output; one that waits is
        // still waiting after it.
        audiotest::waitFor([&] { return reset || HeldOutput::destroyed; }, testtime::scale() * 0.3);
        // After release the reset must finish and destroy the output, with no call left inside it.
        EXPECT_FALSE(HeldOutput::destroyed) << "destroyed while a call was inside it";
        HeldOutput::release = true;
        resetter.join();
        if (producer.joinable())
            producer.join();
        metadata.reset(); // from the engine's heap, which goes with the facade
        EXPECT_TRUE(reset);
        EXPECT_TRUE(HeldOutput::destroyed);
        EXPECT_FALSE(HeldOutput::destroyedInsideACall);
        VEXO::IVexoPlayer::destroy(player);
        ScriptedProvider::uninstall();
    }
    KVR::setAudioBackendMaker(kept);
}

TEST(LaunchLog, AFacadesLifeStoresNothing)
{
    mediatest::ScratchFolder storage;
    VEXO::PlatformParameters parameters;
    // The scratch folder starts empty, so any file written by the facade would show up in it.
    parameters.storagePath = storage.path().c_str();
    VEXO::IVexoPlayer* player = VEXO::IVexoPlayer::create(VEXO::GraphicsAPI::OpenGL, &parameters);
    ASSERT_NE(player, nullptr);
    {
        // A record made while the facade lives reports an empty user and no launch entry, and
        // removing that entry fails.
        KVR::RegistrationData record;
        ASSERT_NE(record.getUser(), nullptr);
        EXPECT_STREQ(record.getUser(), "");
        EXPECT_FALSE(record.exists("launch"));
        EXPECT_FALSE(record.remove("launch"));
    }
    VEXO::IVexoPlayer::destroy(player);
    EXPECT_TRUE(storage.entries().empty());
}

} // namespace
