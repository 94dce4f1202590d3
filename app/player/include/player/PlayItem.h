// The Qt Quick item through which the viewer's QML plays a VR movie. It makes the player engine at
// its first frame on Qt Quick's render thread, renders the view (QML's yaw, pitch and roll, or the
// headset's head pose) into a 2048 x 1024 off-screen target shown as its texture, and reports the
// engine's playback state as properties.
//
// Threads: properties, signals and methods belong to the GUI thread; every engine and OpenGL call
// is made on the render thread, during the frame's synchronisation or in a job the window runs
// there (load, stop, headset changes and the final release all wait for the next frame). Reports
// of the engine's threads reach the item as queued calls on the GUI thread.
#pragma once

#include <vexo/IAudio.h>
#include <vexo/IPlaybackControls.h>

#include <QQuickItem>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>

class HmdDiscovery;
class PlaybackRelay;
struct PlayEngine;

class PlayItem : public QQuickItem, public VEXO::VideoPlaybackObserver {
    Q_OBJECT
    Q_PROPERTY(double yaw READ yaw WRITE setYaw NOTIFY yawChanged)
    Q_PROPERTY(double pitch READ pitch WRITE setPitch NOTIFY pitchChanged)
    Q_PROPERTY(double roll READ roll WRITE setRoll NOTIFY rollChanged)
    Q_PROPERTY(bool deviceFound READ deviceFound NOTIFY deviceFoundChanged)
    Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY isPlayingChanged)
    Q_PROPERTY(bool isPaused READ isPaused NOTIFY isPausedChanged)
    Q_PROPERTY(bool isBuffering READ isBuffering NOTIFY isBufferingChanged)
    Q_PROPERTY(QString source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY loadedChanged)
    Q_PROPERTY(int fps READ fps NOTIFY fpsChanged)
    Q_PROPERTY(qulonglong elapsed READ elapsed NOTIFY elapsedChanged)
    Q_PROPERTY(qulonglong duration READ duration NOTIFY durationChanged)
    Q_PROPERTY(bool mute READ mute WRITE setMute NOTIFY muteChanged)
    Q_PROPERTY(bool loop READ loop WRITE setLoop NOTIFY loopChanged)

public:
    explicit PlayItem(QQuickItem* parent = nullptr);
    ~PlayItem() override;

    double yaw() const { return m_yaw; }
    double pitch() const { return m_pitch; }
    double roll() const { return m_roll; }
    bool deviceFound() const;
    bool isPlaying() const { return m_lastState == VEXO::VideoPlaybackState::PLAYING; }
    bool isPaused() const { return m_lastState == VEXO::VideoPlaybackState::PAUSED; }
    bool isBuffering() const { return m_buffering; }
    QString source() const;
    bool loaded() const { return m_loaded; }
    int fps() const { return m_fps; }
    qulonglong elapsed() const { return m_elapsed; }
    bool mute() const { return m_mute; }
    bool loop() const { return m_loop; }

    // Degrees; a changed value (NaN always differs) redraws.
    void setYaw(double yaw);
    void setPitch(double pitch);
    void setRoll(double roll);
    // A text that does not begin with "file://" is made absolute when such a file exists, then
    // gets "file://" in front. The movie loads at the next frame (an empty source only stops).
    void setSource(const QString& source);
    // Kept also before the engine exists, and applied when its audio starts.
    void setMute(bool mute);
    void setLoop(bool loop);

    // Without an engine these do nothing (duration answers 0).
    Q_INVOKABLE void play();
    Q_INVOKABLE void pause();
    // From the start when the movie has ended.
    Q_INVOKABLE void resume();
    // Takes effect at the next frame.
    Q_INVOKABLE void stop();
    // Clamped to the duration.
    Q_INVOKABLE void seekTo(qulonglong millis);
    Q_INVOKABLE qulonglong elapsedTime() const { return m_elapsed; }
    Q_INVOKABLE qulonglong duration() const;
    // Only while a headset is connected; the device is opened at the next frame.
    Q_INVOKABLE void enableHmd();
    Q_INVOKABLE void disableHmd();
    Q_INVOKABLE void centerHmd();

    // The engine's reports, on any thread; handled on the GUI thread.
    void onVideoPlaybackStateChanged(VEXO::VideoPlaybackState state) override;
    void onErrorOccurred(VEXO::Result result) override;

signals:
    void statusMessage(QString message);
    void yawChanged();
    void pitchChanged();
    void rollChanged();
    void fpsChanged();
    void lidClosed();
    void lidOpened();
    void deviceFoundChanged();
    void isPlayingChanged();
    void isPausedChanged();
    void isBufferingChanged();
    void sourceChanged();
    void loadedChanged();
    void elapsedChanged();
    void durationChanged();
    void muteChanged();
    void loopChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData* data) override;
    void releaseResources() override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    // Render thread.
    QSGNode* paintNode(QSGNode* oldNode);
    void createEngine();
    void loadPendingSource();
    void renderVideoFrame();
    void onSceneGraphInvalidated();
    // GUI thread.
    // loadFailed: the engine stopped by itself while a load was in flight.
    void handleState(VEXO::VideoPlaybackState state, bool loadFailed = false);
    // loading: a load was in flight when the engine reported it.
    void handleError(VEXO::Result result, bool loading);
    void scheduleRelease();
    // Emits signal on the GUI thread, later when called from another thread.
    void emitQueued(void (PlayItem::*signal)());

    HmdDiscovery* m_discovery = nullptr;
    // Tokens of the order the scene graph's synchronisation makes (for ThreadSanitizer only).
    char m_guiToRender = 0;
    char m_renderToGui = 0;
    // The engine's observer: it forwards to this item until the item's destruction.
    std::shared_ptr<PlaybackRelay> m_relay;
    QMetaObject::Connection m_invalidated;
    QMetaObject::Connection m_beforeSync;

    // Render thread, or the GUI thread while no frame can run (release).
    std::unique_ptr<PlayEngine> m_engine;
    uint64_t m_lastElapsed = 0;
    // Set on the render thread, read by the GUI thread's controls.
    std::atomic<VEXO::IPlaybackControls*> m_controls { nullptr };
    std::atomic<VEXO::IAudio*> m_audio { nullptr };

    // Written on the GUI thread, read by the frame.
    std::atomic<double> m_yaw { 0.0 };
    std::atomic<double> m_pitch { 0.0 };
    std::atomic<double> m_roll { 0.0 };
    // A standard mutex: ThreadSanitizer sees QMutex only while it is not contended.
    mutable std::mutex m_sourceMutex;
    QString m_source;
    std::atomic<bool> m_loadPending { false };
    std::atomic<bool> m_stopPending { false };
    std::atomic<bool> m_mute { false };
    std::atomic<bool> m_hmdRequested { false };
    std::atomic<bool> m_hmdReleasePending { false };
    std::atomic<bool> m_recenterPending { false };
    // A load asked for and neither buffering nor given up yet (render thread, engine threads), and
    // the movie being loaded.
    std::atomic<bool> m_loadInFlight { false };
    std::atomic<bool> m_loaded { false };
    std::atomic<uint64_t> m_elapsed { 0 };

    // GUI thread.
    int m_fps = 30;
    bool m_loop = false;
    bool m_buffering = false;
    VEXO::VideoPlaybackState m_lastState = VEXO::VideoPlaybackState::IDLE;
};
