import QtQuick 2.4
import QtQuick.Controls 1.3
import QtQuick.Controls.Styles 1.3
import QtQuick.Layouts 1.1
import ZUR 1.0
import "qrc:/"
import "qrc:/TembraStyles"

// The grid of the eight live viewfinders and the stitched preview, cross-faded by
// stitchPreviewEnabled. Holds the camera view's selection, mirrors the grid while the rig hangs
// upside down, and binds every camera to its source again whenever the grid shows.
Item {
    id: multiCameraView

    property alias cameraColumns: multiCameraGrid.columns
    property alias cameraRows: multiCameraGrid.rows
    property alias patternSourceImage: patternSourceImage
    property alias stitchedCameraView: stitchedCameraView
    property variant selectedCameraView
    property variant nextCameraView
    property bool singleView: false
    property bool singleViewInstant: false
    property real stitchPreviewEnabled: 0
    property bool stitchPreviewSeamHighlights: false
    property real stitchPreviewBackseamConvergence: 1
    property bool stitchPreviewLefteye: false
    property bool stitchPreviewRighteye: true
    property bool stitchPreviewCropMode: false
    property alias cameraRepeater: cameraRepeater

    signal openCamera(var camera)

    function saveStitchPreviewBackseamConvergence() {
        stitchedCameraView.stitchedSeamsView.setCustomSetting("backseamConvergence", stitchedCameraView.backseamConvergence,
                                                              QT_TR_NOOP("Adjust backseam"))
    }

    objectName: "multiCameraView"
    width: parent.width
    implicitHeight: multiCameraGrid.height

    // A view made with the flag already set is mirrored at once: the order must follow the
    // flag from the start, not only its changes.
    Component.onCompleted: {
        if (cameraView.flippedCameraModel)
            flipConnection.onFlippedCameraModelChanged()
    }

    // Six single-row moves mirror each row of four; the same moves undo it.
    Connections {
        id: flipConnection
        target: cameraView
        function onFlippedCameraModelChanged() {
            console.log("flipping views: This view has flippedCameraModel: " + cameraView.flippedCameraModel)
            if (multiCameraView.stitchPreviewEnabled !== 0)
                multiCameraView.visible = false
            cameraModel.move(0, 3, 1)
            cameraModel.move(2, 0, 1)
            cameraModel.move(1, 2, 1)
            cameraModel.move(4, 7, 1)
            cameraModel.move(6, 4, 1)
            cameraModel.move(5, 6, 1)
            multiCameraView.visible = true
        }
    }

    Image {
        id: patternSourceImage
        source: "images/pattern-exclude.png"
        visible: false
    }

    Grid {
        id: multiCameraGrid
        objectName: "multiCameraGrid"
        columns: 4
        rows: 2
        spacing: 0
        anchors.horizontalCenter: parent.horizontalCenter
        opacity: 1 - multiCameraView.stitchPreviewEnabled
        visible: opacity > 0

        // Each time the grid shows, every camera is bound to its source again, in model order,
        // and the manager refreshes them once.
        onVisibleChanged: {
            if (!visible)
                return
            for (var i = 0; i < cameraRepeater.count; ++i)
                cameraRepeater.itemAt(i).activateCamera()
            if (multiCameraViewManager)
                multiCameraViewManager.forceRefresh()
        }

        Repeater {
            id: cameraRepeater
            model: cameraModel

            delegate: Viewfinder {
                id: viewfinder
                width: cameraView.__cameraSideLength
                height: cameraView.__cameraSideLength
                onSingleCameraMode: multiCameraView.openCamera(viewfinder)
            }
        }
    }

    StitchedCameraView {
        id: stitchedCameraView

        property real maxWidth: Math.min(parent.width, 2 * parent.height)

        rotation: cameraView.flipViews ? 180 : 0
        anchors.centerIn: parent
        width: multiCameraView.stitchPreviewCropMode ? parent.width : maxWidth
        height: width * 0.5
        opacity: multiCameraView.stitchPreviewEnabled
        visible: opacity > 0
        seamHighlights: multiCameraView.stitchPreviewSeamHighlights
        backseamConvergence: multiCameraView.stitchPreviewBackseamConvergence
        showLefteye: multiCameraView.stitchPreviewLefteye
        showRighteye: multiCameraView.stitchPreviewRighteye
    }
}
