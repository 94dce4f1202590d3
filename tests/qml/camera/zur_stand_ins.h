// Stand-ins of the camera-control host's module ZUR 1.0, for tests and benchmarks only: the
// live fisheye image item, the camera manager, the spatial-audio player and the rig's mounting
// codes. They draw fixed frames and record what the camera views ask of them.
#pragma once

#include "call_recorder.h"
#include "frame_provider.h"

#include <QHash>
#include <QPointer>
#include <QQuickItem>

// One camera's live picture: the provider's frame for sourceId, stretched over the item, or
// nothing while showTexture is false. Draws when hidden and used as a layer, as the real one.
class CameraView : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(QObject* provider READ provider WRITE setProvider NOTIFY providerChanged)
    Q_PROPERTY(int sourceId READ sourceId WRITE setSourceId NOTIFY sourceIdChanged)
    Q_PROPERTY(bool showTexture READ showTexture WRITE setShowTexture NOTIFY showTextureChanged)
    Q_PROPERTY(qreal zoom READ zoom WRITE setZoom NOTIFY zoomChanged)
    Q_PROPERTY(qreal targetRadius READ targetRadius WRITE setTargetRadius NOTIFY targetRadiusChanged)
    // Read by the documents; tests write it to play the host's "fresh frame" signal.
    Q_PROPERTY(bool shouldAnimate READ shouldAnimate WRITE setShouldAnimate NOTIFY shouldAnimateChanged)
    // Frames drawn so far, for tests that need to know a frame reached the screen.
    Q_PROPERTY(int paintCount READ paintCount NOTIFY paintCountChanged)

public:
    explicit CameraView(QQuickItem* parent = nullptr);

    QObject* provider() const { return m_provider; }
    void setProvider(QObject* provider);
    int sourceId() const { return m_sourceId; }
    void setSourceId(int sourceId);
    bool showTexture() const { return m_showTexture; }
    void setShowTexture(bool show);
    qreal zoom() const { return m_zoom; }
    void setZoom(qreal zoom);
    qreal targetRadius() const { return m_targetRadius; }
    void setTargetRadius(qreal radius);
    bool shouldAnimate() const { return m_shouldAnimate; }
    // Notifies on every write, true or false, as a host signalling each fresh frame would.
    void setShouldAnimate(bool animate);
    int paintCount() const { return m_paintCount; }
    // Draws the frame again, as a live camera's next frame would be drawn, without uploading
    // it anew: benchmarks use it so that every layer above the picture renders each frame.
    Q_INVOKABLE void redraw();

signals:
    void providerChanged();
    void sourceIdChanged();
    void showTextureChanged();
    void zoomChanged();
    void targetRadiusChanged();
    void shouldAnimateChanged();
    void paintCountChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;

private:
    void framesChanged();

    QPointer<QObject> m_provider;
    QMetaObject::Connection m_providerConnection;
    int m_sourceId = -1;
    bool m_showTexture = false;
    qreal m_zoom = 1;
    qreal m_targetRadius = 990;
    bool m_shouldAnimate = false;
    bool m_frameDirty = true;
    bool m_redraw = false;
    int m_paintCount = 0;
};

class MultiCameraViewManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(int activeCameras READ activeCameras WRITE setActiveCameras NOTIFY activeCamerasChanged)
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged)
    Q_PROPERTY(QObject* provider READ provider CONSTANT)
    Q_PROPERTY(QVariantList calls READ calls NOTIFY callsChanged)

public:
    enum Cameras { AllCameras = -1 };
    Q_ENUM(Cameras)

    explicit MultiCameraViewManager(QObject* parent = nullptr);

    int activeCameras() const { return m_activeCameras; }
    void setActiveCameras(int cameras);
    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    QObject* provider() const { return m_provider; }
    QVariantList calls() const { return m_calls.calls(); }

    // The host's camera numbers start at 1, so they never pass for source numbers.
    Q_INVOKABLE int convertSourceId(int sourceId) const { return sourceId + 1; }
    Q_INVOKABLE void setCameraView(int sourceId, QQuickItem* item);
    Q_INVOKABLE void forceRefresh();
    // Middle ring at -90, -30, 30, 90; the top pair looks up at 60, the bottom pair down.
    Q_INVOKABLE qreal yaw(int sourceId) const;
    Q_INVOKABLE qreal pitch(int sourceId) const;

    // The item that last asked for a camera's frames, or null.
    Q_INVOKABLE QQuickItem* cameraView(int sourceId) const;
    Q_INVOKABLE void clearCalls();

signals:
    void activeCamerasChanged();
    void enabledChanged();
    void callsChanged();

private:
    FrameProvider* m_provider;
    int m_activeCameras = 0;
    bool m_enabled = true;
    QHash<int, QPointer<QQuickItem>> m_views;
    CallRecorder m_calls;
};

class AudioSourcePlayer : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* tembraProvider MEMBER m_tembraProvider NOTIFY changed)
    Q_PROPERTY(qreal viewYaw MEMBER m_viewYaw NOTIFY changed)
    Q_PROPERTY(qreal viewPitch MEMBER m_viewPitch NOTIFY changed)
    Q_PROPERTY(qreal viewRoll MEMBER m_viewRoll NOTIFY changed)

public:
    using QObject::QObject;

signals:
    void changed();

private:
    QObject* m_tembraProvider = nullptr;
    qreal m_viewYaw = 0;
    qreal m_viewPitch = 0;
    qreal m_viewRoll = 0;
};

// Mounting orientations of the rig; none is -1.
class FrameSource : public QObject {
    Q_OBJECT

public:
    enum Orientation { DEFAULT = 0, FACE_DOWN = 1, UPSIDE_DOWN = 2, OTHER = 3 };
    Q_ENUM(Orientation)
};

// Registers the types above under ZUR 1.0.
void registerZurStandIns();
