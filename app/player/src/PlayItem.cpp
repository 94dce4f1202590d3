#include <player/PlayItem.h>

#include "PlayEngine.h"

#include <handoff/HandOff.h>
#include <handoff/QtHandOff.h>
#include <hmd/HMDDeviceDK2.h>
#include <hmd/HmdDiscovery.h>
#include <kvr/GLContext.h>

#include <QDebug>
#include <QFileInfo>
#include <QOpenGLContext>
#include <QQuaternion>
#include <QQuickWindow>
#include <QRunnable>
#include <QSGSimpleTextureNode>

#include <algorithm>

namespace {

constexpr QSize kTargetSize(2048, 1024);

KVR::GLContext::Proc resolveGL(const char* name, void* context)
{
    return static_cast<QOpenGLContext*>(context)->getProcAddress(name);
}

bool differs(double a, double b)
{
    return !(a == b); // NaN differs from everything
}

// The GUI thread's use of the engine between two frames. The scene graph's synchronisation orders
// it after what the render thread last did to the engine (the GUI thread waits for a frame's
// updatePaintNode and for the scene graph's invalidation) and before what the render thread does
// next; Qt's wait conditions make that order unseen by ThreadSanitizer, so it is stated here.
class GuiUse {
public:
    GuiUse(const char* fromRender, const char* toRender)
        : m_toRender(toRender)
    {
        VEXO_HANDOFF_ACQUIRE(fromRender);
    }
    GuiUse(const GuiUse&) = delete;
    GuiUse& operator=(const GuiUse&) = delete;
    ~GuiUse() { VEXO_HANDOFF_RELEASE(m_toRender); }

private:
    const char* m_toRender;
};

// Releases an engine on the render thread with the window's context current, at the next frame or
// when the window's scene graph goes, whichever comes first.
class ReleaseJob : public QRunnable {
public:
    explicit ReleaseJob(std::unique_ptr<PlayEngine> engine)
        : m_engine(std::move(engine))
    {
        VEXO_HANDOFF_RELEASE(this);
    }
    ~ReleaseJob() override
    {
        // Dropped unrun (the window never rendered again): without its context the engine cannot
        // be released, so it is left as it is rather than destroyed without one.
        (void)m_engine.release();
    }
    void run() override
    {
        VEXO_HANDOFF_ACQUIRE(this);
        m_engine->release();
        m_engine.reset();
    }

private:
    std::unique_ptr<PlayEngine> m_engine;
};

} // namespace

PlayItem::PlayItem(QQuickItem* parent)
    : QQuickItem(parent)
    , m_discovery(new HmdDiscovery(this))
    , m_relay(std::make_shared<PlaybackRelay>(this))
{
    setFlag(ItemHasContents, true);
    connect(m_discovery, &HmdDiscovery::hmdConnectedChanged, this, &PlayItem::deviceFoundChanged);
}

PlayItem::~PlayItem()
{
    m_relay->detach();
    scheduleRelease();
}

bool PlayItem::deviceFound() const
{
    return m_discovery->hmdConnected();
}

QString PlayItem::source() const
{
    std::lock_guard<std::mutex> lock(m_sourceMutex);
    return m_source;
}

void PlayItem::setYaw(double yaw)
{
    if (!differs(yaw, m_yaw))
        return;
    m_yaw = yaw;
    emit yawChanged();
    update();
}

void PlayItem::setPitch(double pitch)
{
    if (!differs(pitch, m_pitch))
        return;
    m_pitch = pitch;
    emit pitchChanged();
    update();
}

void PlayItem::setRoll(double roll)
{
    if (!differs(roll, m_roll))
        return;
    m_roll = roll;
    emit rollChanged();
    update();
}

void PlayItem::setSource(const QString& source)
{
    QString rewritten = source;
    if (!rewritten.isEmpty() && !rewritten.startsWith(QLatin1String("file://"))) {
        const QFileInfo file(rewritten);
        if (file.exists())
            rewritten = file.absoluteFilePath();
        rewritten.prepend(QLatin1String("file://"));
    }
    {
        std::lock_guard<std::mutex> lock(m_sourceMutex);
        // Compared as given: a plain path set twice is loaded twice.
        if (source == m_source)
            return;
        m_source = rewritten;
    }
    m_loadPending = true;
    emit sourceChanged();
    update();
}

void PlayItem::setMute(bool mute)
{
    if (mute == m_mute)
        return;
    m_mute = mute;
    const GuiUse use(&m_renderToGui, &m_guiToRender);
    if (VEXO::IAudio* audio = m_audio.load())
        audio->setGain(mute ? 0.0f : 1.0f);
    emit muteChanged();
}

void PlayItem::setLoop(bool loop)
{
    if (loop == m_loop)
        return;
    m_loop = loop;
    emit loopChanged();
}

void PlayItem::play()
{
    const GuiUse use(&m_renderToGui, &m_guiToRender);
    if (VEXO::IPlaybackControls* controls = m_controls.load())
        controls->play();
}

void PlayItem::pause()
{
    const GuiUse use(&m_renderToGui, &m_guiToRender);
    if (VEXO::IPlaybackControls* controls = m_controls.load())
        controls->pause();
}

void PlayItem::resume()
{
    const GuiUse use(&m_renderToGui, &m_guiToRender);
    VEXO::IPlaybackControls* controls = m_controls.load();
    if (!controls)
        return;
    if (m_elapsed >= controls->duration())
        controls->seekTo(0);
    controls->resume();
}

void PlayItem::stop()
{
    // Stopping releases the engine's renderers, which needs the render thread.
    if (m_controls.load()) {
        m_stopPending = true;
        update();
    }
}

void PlayItem::seekTo(qulonglong millis)
{
    const GuiUse use(&m_renderToGui, &m_guiToRender);
    VEXO::IPlaybackControls* controls = m_controls.load();
    if (!controls)
        return;
    const uint64_t target = std::min<uint64_t>(millis, controls->duration());
    if (controls->elapsedTime() == target)
        return;
    controls->seekTo(target);
    m_elapsed = target;
    emit elapsedChanged();
}

qulonglong PlayItem::duration() const
{
    const GuiUse use(&m_renderToGui, &m_guiToRender);
    VEXO::IPlaybackControls* controls = m_controls.load();
    return controls ? controls->duration() : 0;
}

void PlayItem::enableHmd()
{
    if (m_discovery->hmdConnected())
        m_hmdRequested = true;
}

void PlayItem::disableHmd()
{
    m_hmdRequested = false;
    m_hmdReleasePending = true;
    update();
}

void PlayItem::centerHmd()
{
    m_recenterPending = true;
    update();
}

void PlayItem::onVideoPlaybackStateChanged(VEXO::VideoPlaybackState state)
{
    using State = VEXO::VideoPlaybackState;
    // Decided here, in the order of the engine's reports: the item clears the flag before each
    // stop of its own, so a stop while a load is in flight is the engine giving the load up. A
    // sound the engine refuses is reported while loading too, but the load goes on to buffering.
    bool loadFailed = false;
    if (state == State::STOPPED)
        loadFailed = m_loadInFlight.exchange(false);
    else if (state == State::BUFFERING)
        m_loadInFlight = false;
    handoff::invokeQueued(this, [this, state, loadFailed] { handleState(state, loadFailed); });
}

void PlayItem::onErrorOccurred(VEXO::Result result)
{
    qDebug() << "PlayItem::onErrorOccurred: " << int(result);
    // Read now: by the time the GUI thread handles it the load may have buffered.
    const bool loading = m_loadInFlight;
    handoff::invokeQueued(this, [this, result, loading] { handleError(result, loading); });
}

void PlayItem::handleState(VEXO::VideoPlaybackState state, bool loadFailed)
{
    using State = VEXO::VideoPlaybackState;
    if (loadFailed)
        emit statusMessage(QStringLiteral("Error in loading file"));
    if (state == m_lastState)
        return;
    m_lastState = state;
    const GuiUse use(&m_renderToGui, &m_guiToRender);
    qDebug("------------------");
    qDebug() << "Stage changed to: " << int(state);

    VEXO::IPlaybackControls* controls = m_controls.load();
    const auto reportPosition = [controls] {
        qDebug() << "elapsed: " << controls->elapsedTime();
        qDebug() << "duration: " << controls->duration();
    };
    bool buffering = false;
    switch (state) {
    case State::BUFFERING:
        qDebug("BUFFERING");
        if (!m_loaded) {
            if (m_fps != 30) {
                m_fps = 30;
                emit fpsChanged();
            }
            m_loaded = true;
            emit loadedChanged();
        }
        emit durationChanged();
        emit isPausedChanged();
        buffering = true;
        break;
    case State::PAUSED:
        qDebug("PAUSED");
        if (controls) {
            reportPosition();
            // A pause that comes at the end of the movie loops like the end itself.
            if (m_loop && controls->elapsedTime() >= controls->duration()) {
                controls->seekTo(0);
                controls->resume();
            }
        }
        emit isPlayingChanged();
        emit isPausedChanged();
        break;
    case State::PLAYING:
        emit isPlayingChanged();
        emit isPausedChanged();
        break;
    case State::END_OF_FILE:
        qDebug("END_OF_FILE");
        if (controls) {
            reportPosition();
            if (m_loop) {
                controls->seekTo(0);
                controls->resume();
            }
        }
        break;
    case State::STOPPED:
        qDebug("STOPPED");
        m_loaded = false;
        emit loadedChanged();
        break;
    default:
        break;
    }
    if (buffering != m_buffering) {
        m_buffering = buffering;
        emit isBufferingChanged();
    }
    emit isPlayingChanged();
    emit isPausedChanged();
}

void PlayItem::handleError(VEXO::Result result, bool loading)
{
    // While a load is in flight only its end tells a failed load (the engine stops) from a sound
    // it refused and plays the movie without.
    if (result == VEXO::Result::NOT_AVAILABLE && !loading)
        emit statusMessage(QStringLiteral("Error in loading file"));
    else
        qDebug("Warning: Error not handled");
}

void PlayItem::emitQueued(void (PlayItem::*signal)())
{
    handoff::invokeQueued(this, [this, signal] { emit(this->*signal)(); });
}

QSGNode* PlayItem::updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData*)
{
    VEXO_HANDOFF_ACQUIRE(&m_guiToRender);
    QSGNode* node = paintNode(oldNode);
    VEXO_HANDOFF_RELEASE(&m_renderToGui);
    return node;
}

QSGNode* PlayItem::paintNode(QSGNode* oldNode)
{
    if (!m_engine)
        createEngine();
    if (!m_engine) {
        // Tried again at the next frame.
        delete oldNode;
        update();
        return nullptr;
    }
    PlayEngine& engine = *m_engine;

    if (m_stopPending.exchange(false)) {
        m_loadInFlight = false; // before the stop it reports
        engine.controls->stop();
    }
    if (m_hmdReleasePending.exchange(false) && engine.device) {
        engine.device.reset();
        // The device's release shut the runtime down; discovery joins it again.
        handoff::invokeQueued(m_discovery, [discovery = m_discovery] { discovery->restart(); });
    }
    if (m_recenterPending.exchange(false) && engine.device)
        engine.device->recenterPose();

    loadPendingSource();
    // Made after the load has begun: the engine's threads open the movie meanwhile.
    if (!engine.target.initialized())
        engine.target.initialize(kTargetSize, *engine.player);
    auto* node = static_cast<QSGSimpleTextureNode*>(oldNode);
    if (!node) {
        node = new QSGSimpleTextureNode;
        node->setTextureCoordinatesTransform(QSGSimpleTextureNode::MirrorVertically);
        node->setFiltering(QSGTexture::Linear);
        qDebug() << "Texture id: " << engine.target.texture();
    }
    if (QSGTexture* texture = engine.target.sgTexture(window()); node->texture() != texture)
        node->setTexture(texture);
    if (m_loaded)
        renderVideoFrame();

    node->markDirty(QSGNode::DirtyMaterial);
    node->setRect(boundingRect());

    if (m_loaded) {
        const uint64_t elapsed = engine.controls->elapsedTime();
        if (elapsed != m_lastElapsed) {
            if (elapsed != 0 && elapsed >= engine.controls->duration()) {
                qDebug("*** This shouldn't happen? ***");
                qDebug() << "elapsed " << elapsed << ", duration " << engine.controls->duration();
            }
            m_lastElapsed = elapsed;
            m_elapsed = elapsed;
            emitQueued(&PlayItem::elapsedChanged);
        }
    }
    update();
    return node;
}

void PlayItem::createEngine()
{
    // One table serves every context of the process; a table loaded earlier is kept.
    if (!KVR::GLContext::functionsLoaded())
        KVR::GLContext::loadFunctions(&resolveGL, QOpenGLContext::currentContext());
    VEXO::PlatformParameters parameters;
    VEXO::IVexoPlayer* player = VEXO::IVexoPlayer::create(VEXO::GraphicsAPI::OpenGL, &parameters);
    if (!player)
        return;
    auto engine = std::make_unique<PlayEngine>(m_relay);
    engine->player = player;
    engine->renderer = player->getRenderer();
    engine->controls = player->getPlaybackControls();
    engine->controls->setVideoPlaybackObserver(engine->relay.get());
    engine->audio = player->getAudio();
    engine->audio->initializeAudioWithDirectRouting();
    engine->audio->setGain(m_mute ? 0.0f : 1.0f);
    m_controls = engine->controls;
    m_audio = engine->audio;
    m_lastElapsed = 0;
    m_engine = std::move(engine);
}

void PlayItem::loadPendingSource()
{
    if (!m_loadPending.exchange(false))
        return;
    VEXO::IPlaybackControls* controls = m_engine->controls;
    // A movie still loading is stopped as well, or the new one would be refused.
    if (m_loaded || m_loadInFlight) {
        m_loadInFlight = false; // before the stop it reports
        controls->stop();
        if (m_loaded.exchange(false))
            emitQueued(&PlayItem::loadedChanged);
    }
    const QString source = this->source();
    if (source.isEmpty())
        return;
    // Set first: the engine's thread may give the load up before loadVideo returns.
    m_loadInFlight = true;
    const VEXO::Result result = controls->loadVideo(source.toUtf8().constData());
    if (result == VEXO::Result::OK)
        return;
    m_loadInFlight = false;
    qDebug() << "loadVideo refused " << source << ": " << int(result);
    const QString message = QStringLiteral("Error in loading: %1").arg(source);
    handoff::invokeQueued(this, [this, message] { emit statusMessage(message); });
}

void PlayItem::renderVideoFrame()
{
    PlayEngine& engine = *m_engine;
    if (m_hmdRequested && !engine.device) {
        engine.device = std::make_unique<VEXO::HMDDeviceDK2>(engine.player);
        // Not retried: a device that did not open shows empty eyes and submits nothing.
        engine.device->initialize(VEXO::GraphicsAPI::OpenGL);
    }

    VEXO::HMDHeadTransform head;
    if (engine.device) {
        engine.device->update();
        head = engine.device->getHeadTransform();
    } else {
        const QQuaternion q = QQuaternion::fromEulerAngles(float(m_pitch), float(m_yaw), float(m_roll));
        head.orientation = { q.x(), q.y(), q.z(), q.scalar() };
    }
    if (engine.audio)
        engine.audio->setHeadTransform(head);
    if (engine.renderer) {
        engine.renderer->prepareRenderFrame(head);
        engine.renderer->renderFrame(engine.target.eyeSurface());
        if (engine.device) {
            for (unsigned i = 0; i < engine.device->getEyeCount(); ++i)
                engine.renderer->renderFrame(*engine.device->getEyeSurface(i, 0));
        }
        engine.renderer->finishRenderFrame();
        if (engine.device)
            engine.device->submitFrame();
    }
    window()->resetOpenGLState();
}

void PlayItem::itemChange(ItemChange change, const ItemChangeData& value)
{
    if (change == ItemSceneChange) {
        disconnect(m_invalidated);
        disconnect(m_beforeSync);
        // Direct: the window's scene graph goes on the render thread with its context current.
        if (value.window) {
            m_invalidated = connect(value.window, &QQuickWindow::sceneGraphInvalidated, this,
                &PlayItem::onSceneGraphInvalidated, Qt::DirectConnection);
            // The GUI thread's last step before it waits for a frame's synchronisation.
            m_beforeSync = connect(value.window, &QQuickWindow::afterAnimating, this,
                [this] { VEXO_HANDOFF_RELEASE(&m_guiToRender); }, Qt::DirectConnection);
        }
    }
    QQuickItem::itemChange(change, value);
}

void PlayItem::onSceneGraphInvalidated()
{
    // The GUI thread waits meanwhile. A later frame (a new scene graph) makes a new engine and
    // loads the source again.
    VEXO_HANDOFF_ACQUIRE(&m_guiToRender);
    if (m_engine) {
        m_controls = nullptr;
        m_audio = nullptr;
        m_loadInFlight = false; // before the stop the release makes
        m_engine->release();
        m_engine.reset();
        if (m_loaded.exchange(false))
            emitQueued(&PlayItem::loadedChanged);
        if (!source().isEmpty())
            m_loadPending = true;
    }
    VEXO_HANDOFF_RELEASE(&m_renderToGui);
}

void PlayItem::releaseResources()
{
    scheduleRelease();
    if (!source().isEmpty())
        m_loadPending = true;
    QQuickItem::releaseResources();
}

void PlayItem::scheduleRelease()
{
    VEXO_HANDOFF_ACQUIRE(&m_renderToGui);
    if (!m_engine)
        return;
    m_controls = nullptr;
    m_audio = nullptr;
    if (m_loaded.exchange(false))
        emitQueued(&PlayItem::loadedChanged);
    m_loadInFlight = false;
    if (QQuickWindow* w = window()) {
        w->scheduleRenderJob(new ReleaseJob(std::move(m_engine)), QQuickWindow::BeforeSynchronizingStage);
        w->update();
    } else {
        ReleaseJob unrun(std::move(m_engine));
    }
}
