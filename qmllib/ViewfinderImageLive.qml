import QtQuick 2.4
import ZUR 1.0

// One camera's live fisheye picture inside a viewfinder: the host's image item, bound to the
// manager's frames for the row's camera and faded in when the host says the picture is fresh.
// Without a manager it stays idle: nothing is bound or registered.
CameraView {
    id: rootItem

    function activateCamera() {
        if (multiCameraViewManager)
            multiCameraViewManager.setCameraView(model.sourceId, rootItem)
    }

    anchors.fill: parent
    provider: multiCameraViewManager ? multiCameraViewManager.provider : null
    sourceId: model.sourceId
    showTexture: cameraView.viewEnabled

    onShouldAnimateChanged: {
        if (shouldAnimate) {
            fadeInAnimation.restart()
        } else {
            rootItem.opacity = 0
            fadeInAnimation.stop()
        }
    }

    Component.onCompleted: activateCamera()

    NumberAnimation {
        id: fadeInAnimation
        target: rootItem
        property: "opacity"
        from: 0
        to: 1
        duration: 100
        running: false
    }
}
