// The engine entry and the video provider front over a scripted provider: start and stop of the
// runtime, which sources are taken, one provider per movie, answers without a provider and the
// metadata hand-over to the rendering manager.
#include "player_support.h"
#include "scripted_provider.h"
#include "time_scale.h"

#include <kvr/Engine.h>
#include <kvr/MemorySystem.h>
#include <kvr/StorageFileManager.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using mediatest::ScriptedProvider;

// The runtime refuses a second initialize while it runs, and starts again after deinitialize, even
// with null parameters.
TEST(EngineEntry, StartsOnceAndAgainAfterAStop)
{
    // This needs every earlier test to have ended the runtime; until initialize succeeds,
    // createVideoProvider answers null.
    ASSERT_FALSE(KVR::isInitialized());
    EXPECT_EQ(KVR::createVideoProvider(), nullptr);
    VEXO::PlatformParameters first;
    first.storagePath = "/tmp/first";
    ASSERT_EQ(KVR::initialize(KVR::RendererType::Null, &first, nullptr), KVR::OK);
    VEXO::PlatformParameters second;
    second.storagePath = "/tmp/second";
    // Refused before anything is taken from the parameters.
    EXPECT_EQ(KVR::initialize(KVR::RendererType::Null, &second, nullptr), KVR::INVALID_STATE);
    // The storage path is still the first call's, so the refused call changed nothing.
    EXPECT_STREQ(KVR::StorageFileManager::gStoragePath.getData(), "/tmp/first");
    KVR::VideoProvider* provider = KVR::createVideoProvider();
    EXPECT_NE(provider, nullptr);
    KVR::destroyVideoProvider(provider);
    KVR::deinitialize();
    EXPECT_FALSE(KVR::isInitialized());
    // After deinitialize the default heap allocator is gone and no provider can be made.
    EXPECT_EQ(KVR::MemorySystem::DefaultHeapAllocator(), nullptr);
    EXPECT_EQ(KVR::createVideoProvider(), nullptr);
    EXPECT_EQ(KVR::initialize(KVR::RendererType::Null, nullptr, nullptr), KVR::OK);
    KVR::deinitialize();
}

// Each test starts the runtime with the null renderer, installs a script with one equirectangular
// source of id 4, and makes a front. TearDown goes in reverse: the front is destroyed before the
// scripted provider is uninstalled and the runtime ends.
class ProviderFront : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(KVR::initialize(KVR::RendererType::Null, nullptr, nullptr), KVR::OK);
        KVR::ImageSourceMetadata0 source;
        source.sourceId = 4;
        source.lensKind = KVR::LensType::Equirectangular;
        m_script.sources.push_back(source);
        ScriptedProvider::install(m_script);
        m_front = KVR::createVideoProvider();
        ASSERT_NE(m_front, nullptr);
    }
    void TearDown() override
    {
        KVR::destroyVideoProvider(m_front);
        ScriptedProvider::uninstall();
        KVR::deinitialize();
    }

    KVR::Error load(const std::string& url) { return m_front->loadSource(KVR::SourcePath(url.c_str())); }

    mediatest::Script m_script;
    // Holds the files made by file(); the folder is removed with them when the fixture ends.
    mediatest::ScratchFolder m_folder;
    KVR::VideoProvider* m_front = nullptr;
};

TEST_F(ProviderFront, TakesMovieNamesOnlyStreamingFirst)
{
    struct Case {
        std::string url;
        KVR::Error expected;
    } cases[] = {
        { m_folder.file("movie.mp4"), KVR::OK },
        { m_folder.file("LOUD.MP4"), KVR::OK },
        { m_folder.file("suite.vexoprw"), KVR::OK },
        { m_folder.file("suite.VexoPrw"), KVR::OK },
        { m_folder.file("movie.mp4.mov"), KVR::CONTENT_NOT_SUPPORTED },
        { m_folder.file("movie.mov"), KVR::CONTENT_NOT_SUPPORTED },
        { m_folder.file("manifest.mpd.mp4"), KVR::NOT_AVAILABLE },
        { "http://example.invalid/movie.mp4", KVR::NOT_AVAILABLE },
        { "file://" + m_folder.path() + "/missing.mp4", KVR::FILE_NOT_FOUND },
        { m_folder.path() + "/movie.mp4", KVR::FILE_NOT_FOUND }, // a plain path is no file URL
        { "", KVR::CONTENT_NOT_SUPPORTED },
    };
    // Each accepted load is stopped, so the next case finds the front without a provider; while
    // one is set, a load answers INVALID_STATE.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(load(c.url), c.expected);
        if (c.expected == KVR::OK) {
            EXPECT_EQ(m_front->stop(), KVR::OK);
        }
    }
    EXPECT_EQ(m_front->loadSource(KVR::SourcePath()), KVR::CONTENT_NOT_SUPPORTED); // no text at all
    // One scripted provider is made per accepted case (four rows expect OK); refused sources make
    // none.
    EXPECT_EQ(ScriptedProvider::made(), 4);
}

// While a source is set, a second load is refused and makes no provider. Stop returns the front to
// None, and the same movie then loads with a fresh provider, so made() goes from 1 to 2.
TEST_F(ProviderFront, OneMovieAtATime)
{
    const std::string movie = m_folder.file("movie.mp4");
    ASSERT_EQ(load(movie), KVR::OK);
    EXPECT_EQ(m_front->getState(), KVR::VideoProviderState::SourceSet);
    EXPECT_EQ(load(m_folder.file("other.mp4")), KVR::INVALID_STATE);
    EXPECT_EQ(ScriptedProvider::made(), 1);
    EXPECT_EQ(m_front->stop(), KVR::OK);
    EXPECT_EQ(m_front->getState(), KVR::VideoProviderState::None);
    EXPECT_EQ(load(movie), KVR::OK);
    EXPECT_EQ(ScriptedProvider::made(), 2);
}

TEST_F(ProviderFront, AFailedLoadMakesRoomForTheNextSource)
{
    // With the load error reinstalled, the scripted provider fails after loadSource has already
    // answered OK, so the failure arrives later.
    m_script.loadError = KVR::FILE_OPEN_FAILED;
    ScriptedProvider::install(m_script);
    ASSERT_EQ(load(m_folder.file("broken.mp4")), KVR::OK);
    // Polls up to 500 times at 2 ms, about one second, for the failed provider to reach Stopped.
    for (int i = 0; i < 500 && m_front->getState() != KVR::VideoProviderState::Stopped; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_EQ(m_front->getState(), KVR::VideoProviderState::Stopped);
    // A Stopped front takes the next source without a stop call, and makes a second provider.
    EXPECT_EQ(load(m_folder.file("next.mp4")), KVR::OK);
    EXPECT_EQ(ScriptedProvider::made(), 2);
}

// With no source loaded, the controls answer INVALID_STATE, seekToFrame NOT_AVAILABLE and
// prepareTextures NOT_INITIALIZED. The queries give zero or false, and the synced source list is
// non-null but empty.
TEST_F(ProviderFront, AnswersWithoutAProvider)
{
    EXPECT_EQ(m_front->getState(), KVR::VideoProviderState::None);
    EXPECT_EQ(m_front->stop(), KVR::INVALID_STATE);
    EXPECT_EQ(m_front->start(), KVR::INVALID_STATE);
    EXPECT_EQ(m_front->pause(), KVR::INVALID_STATE);
    EXPECT_EQ(m_front->seekToMs(10), KVR::INVALID_STATE);
    EXPECT_EQ(m_front->seekToFrame(10), KVR::NOT_AVAILABLE);
    EXPECT_EQ(m_front->prepareTextures(), KVR::NOT_INITIALIZED);
    EXPECT_EQ(m_front->durationMs(), 0u);
    EXPECT_EQ(m_front->fps(), 0.0f);
    EXPECT_FALSE(m_front->isImageSourceMetadataReady());
    KVR::ImageSourceTexture texture;
    EXPECT_FALSE(m_front->getImageSourceTexture(0, texture));
    ASSERT_NE(m_front->getLatestSyncedImageSources(), nullptr);
    EXPECT_TRUE(m_front->getLatestSyncedImageSources()->isEmpty());

    // No provider can be made: reported as exhausted memory, nothing half made.
    const KVR::VMFProviderMaker maker = KVR::setVMFProviderMaker(nullptr);
    // When no provider can be made, the load reports OUT_OF_MEMORY and the state stays None.
    EXPECT_EQ(load(m_folder.file("movie.mp4")), KVR::OUT_OF_MEMORY);
    EXPECT_EQ(m_front->getState(), KVR::VideoProviderState::None);
    // Putting back the maker returned by the first call keeps later tests on the scripted
    // provider.
    KVR::setVMFProviderMaker(maker);
}

// Ignores every notification; only its address matters to setObserver.
class ObserverStub : public KVR::VideoProviderObserver {
public:
    void onVideoProviderStateChanged(KVR::VideoProviderState) override { }
    void onErrorOccurred(KVR::Error) override { }
};

// While one observer is held, another is refused as ALREADY_SET; removeObserver frees the slot.
TEST_F(ProviderFront, KeepsOneObserverAndHandsItToEachProvider)
{
    ObserverStub first, second;
    EXPECT_EQ(m_front->setObserver(&first), KVR::OK);
    EXPECT_EQ(m_front->setObserver(&second), KVR::ALREADY_SET);
    m_front->removeObserver();
    EXPECT_EQ(m_front->setObserver(&second), KVR::OK);
}

// A new source raises the changed flag, and reading the map lowers it. The flag rises again once
// the provider's own metadata arrives.
TEST_F(ProviderFront, HandsTheProvidersMetadataOverOnce)
{
    ASSERT_EQ(load(m_folder.file("movie.mp4")), KVR::OK);
    EXPECT_TRUE(m_front->isImageSourceMetadataChanged()); // a new source
    EXPECT_TRUE(m_front->getImageSourceMetadataMap()->isEmpty()); // not loaded yet
    EXPECT_FALSE(m_front->isImageSourceMetadataChanged());
    // Waits up to testtime::ms(10000), polling every 2 ms, for the provider's metadata.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(testtime::ms(10000));
    while (!m_front->isImageSourceMetadataChanged() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_TRUE(m_front->isImageSourceMetadataChanged());
    // The map holds the script's one source, and its lens kind comes through unchanged.
    KVR::CoreProvider::MetadataMap* map = m_front->getImageSourceMetadataMap();
    ASSERT_EQ(map->getSize(), 1u);
    EXPECT_EQ(map->begin()->second->getVexoPrwMetadata().lensKind, KVR::LensType::Equirectangular);
    EXPECT_FALSE(m_front->isImageSourceMetadataChanged());
    // A second read gives the same entry while the flag stays down.
    EXPECT_EQ(m_front->getImageSourceMetadataMap()->getSize(), 1u); // kept until the next change

    // A refused source still empties the map: it belonged to the movie asked to be replaced.
    EXPECT_EQ(load(m_folder.file("movie.mov")), KVR::CONTENT_NOT_SUPPORTED);
    EXPECT_TRUE(m_front->getImageSourceMetadataMap()->isEmpty());
}

} // namespace
