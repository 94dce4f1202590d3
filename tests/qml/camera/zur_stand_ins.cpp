#include "zur_stand_ins.h"

#include <QQmlEngine>
#include <QQuickWindow>
#include <QSGSimpleTextureNode>
#include <QSGTexture>

CameraView::CameraView(QQuickItem* parent)
    : QQuickItem(parent)
{
    // Without this flag Qt Quick never calls updatePaintNode.
    setFlag(ItemHasContents, true);
}

void CameraView::setProvider(QObject* provider)
{
    if (m_provider == provider)
        return;
    // Drops the old provider's connection so its framesChanged no longer reaches this item. A
    // provider that is not a FrameProvider gets no connection and yields no frames.
    disconnect(m_providerConnection);
    m_provider = provider;
    if (auto* frames = qobject_cast<FrameProvider*>(provider))
        m_providerConnection
            = connect(frames, &FrameProvider::framesChanged, this, &CameraView::framesChanged);
    framesChanged();
    emit providerChanged();
}

void CameraView::setSourceId(int sourceId)
{
    if (m_sourceId == sourceId)
        return;
    m_sourceId = sourceId;
    framesChanged();
    emit sourceIdChanged();
}

void CameraView::setShowTexture(bool show)
{
    if (m_showTexture == show)
        return;
    m_showTexture = show;
    update();
    emit showTextureChanged();
}

void CameraView::setZoom(qreal zoom)
{
    if (qFuzzyCompare(m_zoom, zoom))
        return;
    m_zoom = zoom;
    emit zoomChanged();
}

void CameraView::setTargetRadius(qreal radius)
{
    if (qFuzzyCompare(m_targetRadius, radius))
        return;
    m_targetRadius = radius;
    emit targetRadiusChanged();
}

void CameraView::setShouldAnimate(bool animate)
{
    m_shouldAnimate = animate;
    emit shouldAnimateChanged();
}

void CameraView::redraw()
{
    m_redraw = true;
    update();
}

void CameraView::framesChanged()
{
    m_frameDirty = true;
    update();
}

QSGNode* CameraView::updatePaintNode(QSGNode* old, UpdatePaintNodeData*)
{
    auto* frames = qobject_cast<FrameProvider*>(m_provider.data());
    const QImage frame = frames ? frames->frame(m_sourceId) : QImage();
    // When no texture is wanted, there is no frame for this source id, or the item is empty,
    // deleting the old node and returning null clears what was drawn.
    if (!m_showTexture || frame.isNull() || width() <= 0 || height() <= 0) {
        delete old;
        return nullptr;
    }
    auto* node = static_cast<QSGSimpleTextureNode*>(old);
    if (!node) {
        node = new QSGSimpleTextureNode;
        // The node deletes its texture when it is replaced or destroyed, so each upload frees the
        // last one.
        node->setOwnsTexture(true);
        // A fresh node has no texture yet, so the frame must be uploaded whatever the dirty flag
        // says.
        m_frameDirty = true;
    }
    if (m_frameDirty) {
        node->setTexture(window()->createTextureFromImage(frame));
        m_frameDirty = false;
    }
    node->setFiltering(QSGTexture::Linear);
    node->setRect(boundingRect());
    if (m_redraw) {
        // Makes the same texture draw again, so layers above it re-render without a new upload.
        node->markDirty(QSGNode::DirtyMaterial);
        m_redraw = false;
    }
    ++m_paintCount;
    // updatePaintNode can run on the render thread while the GUI thread waits, so the notification
    // is queued to arrive in the item's own thread after the sync.
    QMetaObject::invokeMethod(this, &CameraView::paintCountChanged, Qt::QueuedConnection);
    return node;
}

MultiCameraViewManager::MultiCameraViewManager(QObject* parent)
    : QObject(parent)
    , m_provider(new FrameProvider(this))
{
}

void MultiCameraViewManager::setActiveCameras(int cameras)
{
    // The call is recorded before the equality check, so a repeated write still shows in calls.
    m_calls.record(QStringLiteral("activeCameras"), { cameras });
    emit callsChanged();
    if (m_activeCameras == cameras)
        return;
    m_activeCameras = cameras;
    emit activeCamerasChanged();
}

void MultiCameraViewManager::setEnabled(bool enabled)
{
    m_calls.record(QStringLiteral("enabled"), { enabled });
    emit callsChanged();
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    emit enabledChanged();
}

void MultiCameraViewManager::setCameraView(int sourceId, QQuickItem* item)
{
    // A later item for the same source id replaces the earlier one.
    m_views.insert(sourceId, item);
    m_calls.record(QStringLiteral("setCameraView"), { sourceId, QVariant::fromValue<QObject*>(item) });
    emit callsChanged();
}

void MultiCameraViewManager::forceRefresh()
{
    m_calls.record(QStringLiteral("forceRefresh"));
    emit callsChanged();
}

qreal MultiCameraViewManager::yaw(int sourceId) const
{
    // For example, source 5 gives yaw 45 and pitch 60, and any id outside 0 to 7 gives yaw 0.
    static const qreal yaws[] = { -90, -30, 30, 90, -45, 45, -45, 45 };
    return sourceId >= 0 && sourceId < 8 ? yaws[sourceId] : 0;
}

qreal MultiCameraViewManager::pitch(int sourceId) const
{
    if (sourceId == 4 || sourceId == 5)
        return 60;
    if (sourceId == 6 || sourceId == 7)
        return -60;
    return 0;
}

QQuickItem* MultiCameraViewManager::cameraView(int sourceId) const
{
    return m_views.value(sourceId);
}

void MultiCameraViewManager::clearCalls()
{
    m_calls.clear();
    emit callsChanged();
}

void registerZurStandIns()
{
    qmlRegisterType<CameraView>("ZUR", 1, 0, "CameraView");
    qmlRegisterType<MultiCameraViewManager>("ZUR", 1, 0, "MultiCameraViewManager");
    qmlRegisterType<AudioSourcePlayer>("ZUR", 1, 0, "AudioSourcePlayer");
    // Only the enum is for QML, and creating a FrameSource there fails with this message.
    qmlRegisterUncreatableType<FrameSource>("ZUR", 1, 0, "FrameSource", QStringLiteral("codes only"));
}
