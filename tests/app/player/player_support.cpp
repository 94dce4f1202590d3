/*
 * Swaps a scripted movie in for the engine's own movie provider and provides the application,
 * window and waiting helpers the player tests share. ScriptedMovie writes the script, the NV12
 * bytes and the frame size into file-scope state, resets both counters and installs
 * makeFrameProvider; its destructor puts the previous maker back. Each provider the engine then
 * asks for copies that state when it is built, so a script changed after a load affects only later
 * providers. A FrameProvider uploads its frame at its first texture preparation, counts every
 * preparation and passes each source it is given to the recorder, if one is set.
 */
#include "player_support.h"

#include "scene_support.h"

#include <player/PlayItem.h>
#include <player/VideoLayerPaintedItem.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QSurfaceFormat>

#include <atomic>
#include <cstdlib>
#include <mutex>

namespace playertest {

namespace {

// Guards the script, the bytes and the size between ScriptedMovie's constructor and
// makeFrameProvider.
std::mutex s_mutex;
mediatest::Script s_script;
std::vector<uint8_t> s_nv12;
int s_width = 2048;
int s_height = 1024;
// Atomic because the test thread polls these counters while providers update them.
std::atomic<int> s_made { 0 };
std::atomic<int> s_prepared { 0 };
// Atomic so a recorder can be set or cleared while providers are being given sources; null means
// none.
std::atomic<void (*)(const char*)> s_recorder { nullptr };
// The engine's movie provider, given back when the script ends.
KVR::VMFProviderMaker s_engineMaker = nullptr;

// Uploads its frame on the render thread at the first prepare and frees it with the provider,
// which the engine ends on the render thread too.
class FrameProvider final : public mediatest::ScriptedProvider {
public:
    // m_nv12 is a copy, so each provider keeps its own bytes whatever later ScriptedMovie objects
    // store.
    FrameProvider(const mediatest::Script& script, const std::vector<uint8_t>& nv12, int width, int height)
        : ScriptedProvider(script)
        , m_nv12(nv12)
        , m_width(width)
        , m_height(height)
    {
    }
    ~FrameProvider() override { m_frame.reset(); }

    KVR::Error prepareTextures() override
    {
        // Uploads once, and only if bytes were given: with empty bytes there is never a frame, and
        // source 0 then reports no texture.
        if (!m_frame && !m_nv12.empty())
            m_frame = std::make_unique<scenetest::NV12Frame>(m_width, m_height, m_nv12);
        // Counted on every call, frame or not, so the tests can wait for frames even on a movie
        // with no picture.
        ++s_prepared;
        return ScriptedProvider::prepareTextures();
    }
    KVR::Error setSource(const KVR::SourcePath& source) override
    {
        if (auto recorder = s_recorder.load())
            recorder(source.getData());
        return ScriptedProvider::setSource(source);
    }
    bool getImageSourceTexture(uint8_t sourceId, KVR::ImageSourceTexture& out) override
    {
        // Only image source 0 has a texture, and only after the first preparation.
        if (!m_frame || sourceId != 0)
            return false;
        out = m_frame->texture(0);
        return true;
    }

private:
    std::vector<uint8_t> m_nv12;
    int m_width;
    int m_height;
    std::unique_ptr<scenetest::NV12Frame> m_frame;
};

KVR::VMFProvider* makeFrameProvider(KVR::MemoryAllocator* allocator)
{
    // Built in place in the engine's allocator at 8-byte alignment; a failed allocation makes no
    // provider and is not counted.
    void* block = allocator->Allocate(sizeof(FrameProvider), 8);
    if (!block)
        return nullptr;
    std::lock_guard<std::mutex> lock(s_mutex);
    ++s_made;
    return new (block) FrameProvider(s_script, s_nv12, s_width, s_height);
}

} // namespace

// Must run before any QGuiApplication exists: the shared-context attribute and the default surface
// format only take effect for an application made after them.
std::unique_ptr<QGuiApplication> makeApp(int& argc, char** argv)
{
    // No session bus: Qt would start one, and libdbus keeps a buffer to the end (a leak report).
    qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts, true);
    QSurfaceFormat format;
    format.setMajorVersion(3);
    format.setMinorVersion(2);
    format.setProfile(QSurfaceFormat::CoreProfile);
    QSurfaceFormat::setDefaultFormat(format);
    auto app = std::make_unique<QGuiApplication>(argc, argv);
    qmlRegisterType<PlayItem>("PlayItem", 1, 0, "PlayItem");
    qmlRegisterType<VideoLayerPaintedItem>("VideoLayerItem", 1, 0, "VideoLayerItem");
    return app;
}

QGuiApplication& app()
{
    return *qobject_cast<QGuiApplication*>(QCoreApplication::instance());
}

// When time runs out the condition is asked once more, so a change during the last turn still
// counts; each turn runs events for at most 10 ms.
bool waitFor(const std::function<bool()>& condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return condition();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

std::string media(const std::string& name)
{
    // With VEXO_TEST_MEDIA unset, names are taken from the current directory: media("plain.mp4")
    // gives "./plain.mp4".
    const char* folder = std::getenv("VEXO_TEST_MEDIA");
    return std::string(folder ? folder : ".") + "/" + name;
}

QByteArray playerWindow(const QString& source, int width, int height, const char* more)
{
    // The source goes inside a QML string literal as given, and the extra lines go into the
    // PlayItem's body; the item starts playing as soon as it reports itself loaded.
    return QStringLiteral("import QtQuick 2.5\nimport QtQuick.Window 2.2\nimport PlayItem 1.0\n"
                          "Window { width: %1; height: %2\n"
                          "  PlayItem { objectName: \"player\"; anchors.fill: parent; source: \"%3\"\n"
                          "    onLoadedChanged: if (loaded) play()\n%4\n  }\n}\n")
        .arg(width)
        .arg(height)
        .arg(source, QString::fromUtf8(more))
        .toUtf8();
}

QByteArray loaderWindow(const QString& source)
{
    // The Loader starts inactive, so no PlayItem exists until a test sets active to true.
    return QStringLiteral("import QtQuick 2.5\nimport QtQuick.Window 2.2\nimport PlayItem 1.0\n"
                          "Window { width: 640; height: 320\n"
                          "  Loader { objectName: \"loader\"; anchors.fill: parent; active: false\n"
                          "    sourceComponent: PlayItem { source: \"%1\"; onLoadedChanged: if (loaded) play() } }\n}\n")
        .arg(source)
        .toUtf8();
}

QString movie(const char* name)
{
    return QString::fromStdString("file://" + media(name));
}

// An empty file name means no frame: providers then prepare without ever uploading a texture.
ScriptedMovie::ScriptedMovie(const mediatest::Script& script, const std::string& nv12)
    : ScriptedMovie(script, nv12.empty() ? std::vector<uint8_t>() : scenetest::readMedia(nv12), 2048, 1024)
{
}

ScriptedMovie::ScriptedMovie(const mediatest::Script& script, std::vector<uint8_t> nv12, int width, int height)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    s_script = script;
    // Source 0 is listed as synced; its texture comes from the frame.
    s_script.textures[0] = KVR::ImageSourceTexture();
    KVR::ImageSourceMetadata0 source;
    source.lensKind = KVR::LensType::Equirectangular;
    const float whole[4] = { 0, 0, 1, 1 };
    std::copy_n(whole, 4, source.sourceRect);
    // One image source covering the whole picture, the rectangle 0, 0, 1, 1.
    s_script.sources = { source };
    s_nv12 = std::move(nv12);
    s_width = width;
    s_height = height;
    // Counters start again at 0 for each ScriptedMovie, so made() counts only providers built
    // under this script.
    s_made = 0;
    s_prepared = 0;
    s_engineMaker = KVR::setVMFProviderMaker(&makeFrameProvider);
}

ScriptedMovie::~ScriptedMovie()
{
    KVR::setVMFProviderMaker(s_engineMaker);
}

int ScriptedMovie::made()
{
    return s_made;
}

int ScriptedMovie::framesPrepared()
{
    return s_prepared;
}

void ScriptedMovie::setSourceRecorder(void (*recorder)(const char*))
{
    s_recorder = recorder;
}

TestWindow::TestWindow(const QByteArray& qml)
    : m_component(&m_engine)
{
    app();
    m_component.setData(qml, QUrl(QStringLiteral("file:///player_test_window.qml")));
    // Null when the QML fails to build or its root is not a window; find() then returns null and
    // errors() says why.
    m_window.reset(qobject_cast<QQuickWindow*>(m_component.create()));
    if (m_window) {
        m_window->setPosition(0, 0);
        m_window->show();
    }
}

TestWindow::~TestWindow()
{
    close();
}

void TestWindow::close()
{
    // The window goes first; the events it posts are then run, with deferred deletions sent
    // explicitly, so the items and scene-graph resources are gone before close() returns.
    m_window.reset();
    // Deferred deletions of the window's items and the scene graph's clean-up.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace playertest
