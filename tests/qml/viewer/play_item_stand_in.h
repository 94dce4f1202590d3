// Stand-in for the viewer's player item in the viewer's Qt Quick Tests: the real item's QML
// interface with its C++ types (so QML's conversions, such as a negative number passed to
// seekTo(qulonglong), are the real ones), playback that follows the calls as the engine would,
// and a record of every call. Tests set its state with script().
#pragma once

#include <QQuickItem>
#include <QStringList>
#include <QVariantMap>

class PlayItemStandIn : public QQuickItem {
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
    // Test side: the calls made, oldest first ("pause", "seekTo 33", ...).
    Q_PROPERTY(QStringList calls READ calls NOTIFY callsChanged)

public:
    explicit PlayItemStandIn(QQuickItem* parent = nullptr);

    double yaw() const { return m_yaw; }
    double pitch() const { return m_pitch; }
    double roll() const { return m_roll; }
    bool deviceFound() const { return m_deviceFound; }
    bool isPlaying() const { return m_playing; }
    bool isPaused() const { return m_paused; }
    bool isBuffering() const { return m_buffering; }
    QString source() const { return m_source; }
    bool loaded() const { return m_loaded; }
    int fps() const { return m_fps; }
    qulonglong elapsed() const { return m_elapsed; }
    bool mute() const { return m_mute; }
    bool loop() const { return m_loop; }
    QStringList calls() const { return m_calls; }

    void setYaw(double yaw);
    void setPitch(double pitch);
    void setRoll(double roll);
    void setSource(const QString& source);
    void setMute(bool mute);
    void setLoop(bool loop);

    Q_INVOKABLE void play();
    Q_INVOKABLE void pause();
    Q_INVOKABLE void resume();
    Q_INVOKABLE void stop();
    // Clamped to the duration; nothing when already there.
    Q_INVOKABLE void seekTo(qulonglong millis);
    Q_INVOKABLE qulonglong elapsedTime() const { return m_elapsed; }
    Q_INVOKABLE qulonglong duration() const { return m_duration; }
    Q_INVOKABLE void enableHmd();
    Q_INVOKABLE void disableHmd();
    Q_INVOKABLE void centerHmd();

    // Test side. Sets any of loaded, playing, paused, buffering, elapsed, duration, fps and
    // deviceFound, emitting the change signals of the values that changed; records nothing.
    Q_INVOKABLE void script(const QVariantMap& state);
    Q_INVOKABLE void clearCalls();
    Q_INVOKABLE void emitStatusMessage(const QString& message) { emit statusMessage(message); }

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
    void callsChanged();

private:
    void record(const QString& call);
    void setPlaying(bool playing);

    double m_yaw = 0;
    double m_pitch = 0;
    double m_roll = 0;
    bool m_deviceFound = false;
    bool m_playing = false;
    bool m_paused = false;
    bool m_buffering = false;
    QString m_source;
    bool m_loaded = false;
    int m_fps = 30;
    qulonglong m_elapsed = 0;
    qulonglong m_duration = 0;
    bool m_mute = false;
    bool m_loop = false;
    QStringList m_calls;
};
