import QtQuick 2.4
import ZUR 1.0
import "qrc:/"

// Stands in for the camera view around the multi-camera grid until the real one exists: the
// root properties, camera model, functions and ids that the grid, viewfinders, stitched view
// and seam editor read by name. View modes switch at once (no transitions here); the double
// click's request for the pannable view is recorded.
Item {
    id: cameraView

    property var multiCameraViewManager
    property bool flipViews: false
    property bool enableGrid: false
    property bool underExposureToggled: false
    property bool overExposureToggled: false
    property bool middleExposureToggled: false
    property bool showUnderexposure: underExposureToggled
    property bool showOverexposure: overExposureToggled
    property bool showMiddleexposure: middleExposureToggled
    property int middleZebraValueMin: 49
    property int middleZebraValueMax: 52
    property var stitchSeamsAsset: null
    property bool dockViewControls: false
    readonly property bool transitionRunning: false
    readonly property bool viewEnabled: enabled
    readonly property bool fisheyeEnabled: viewMode.multiCameraFisheyeMode || viewMode.singleCameraFisheyeMode
    readonly property bool stitchPreviewEnabled: viewMode.multiCameraStitchPreviewMode
    readonly property bool flippedCameraModel: flipViews && (viewMode.singleCameraFisheyeMode || viewMode.multiCameraFisheyeMode)
    property alias viewMode: __viewMode
    property alias stitchPreviewLefteye: multiCameraView.stitchPreviewLefteye
    property alias stitchPreviewRighteye: multiCameraView.stitchPreviewRighteye
    property real __availableWidth: cameraViewContainer.width / multiCameraView.cameraColumns
    property real __availableHeight: cameraViewContainer.height / multiCameraView.cameraRows
    property int __cameraSideLength: Math.min(__availableWidth, __availableHeight)

    // Requests for the pannable view, as [yaw, pitch].
    property var tembraViewRequests: []

    function enableTembraView(yaw, pitch) {
        tembraViewRequests = tembraViewRequests.concat([[yaw, pitch]])
        viewMode.state = viewMode.tembraModeState
    }

    function enableStitchPreview() {
        if (viewMode.state === viewMode.multiCameraStitchPreviewModeState)
            return
        viewMode.__previousState = viewMode.state
        viewMode.state = viewMode.multiCameraStitchPreviewModeState
    }

    function enableFisheye() {
        if (fisheyeEnabled)
            return
        viewMode.state = viewMode.__previousState === viewMode.multiCameraFisheyeModeState
                ? viewMode.multiCameraFisheyeModeState : viewMode.singleCameraFisheyeModeState
    }

    function enableStitchPreviewHighlights() {
        multiCameraView.stitchPreviewSeamHighlights = true
    }

    function disableStitchPreviewHighlights() {
        multiCameraView.stitchPreviewSeamHighlights = false
    }

    function enableStitchPreviewLefteye() {
        multiCameraView.stitchPreviewLefteye = true
        multiCameraView.stitchPreviewRighteye = false
    }

    function enableStitchPreviewRighteye() {
        multiCameraView.stitchPreviewLefteye = false
        multiCameraView.stitchPreviewRighteye = true
    }

    function minimize() {
        if (viewMode.singleCameraFisheyeMode)
            viewMode.state = viewMode.multiCameraFisheyeModeState
    }

    function __openCamera(camera) {
        if (!viewMode.multiCameraFisheyeMode)
            return
        console.log("Opening camera")
        multiCameraView.selectedCameraView = camera
        viewMode.state = viewMode.singleCameraFisheyeModeState
    }

    clip: true
    width: 720
    height: 430

    Component.onCompleted: multiCameraView.selectedCameraView = multiCameraView.cameraRepeater.itemAt(0)

    QtObject {
        id: __viewMode

        readonly property string multiCameraStitchPreviewModeState: "multiCameraStitchPreviewMode"
        readonly property string multiCameraFisheyeModeState: "multiCameraFisheyeMode"
        readonly property string singleCameraFisheyeModeState: "singleCameraFisheyeMode"
        readonly property string tembraModeState: "tembraMode"
        readonly property string hmdModeState: "hmdMode"
        readonly property string nextCameraState: "nextSingleCamera"
        property string state: multiCameraFisheyeModeState
        readonly property bool multiCameraStitchPreviewMode: state === multiCameraStitchPreviewModeState
        readonly property bool multiCameraFisheyeMode: state === multiCameraFisheyeModeState
        readonly property bool singleCameraFisheyeMode: state === singleCameraFisheyeModeState || state === nextCameraState
        readonly property bool tembraMode: state === tembraModeState
        readonly property bool hmdMode: state === hmdModeState
        property string __previousState: ""
    }

    ListModel {
        id: cameraModel
        ListElement { sourceId: 0; cameraId: "M1"; cameraText: qsTr("Side L"); flippedCameraText: qsTr("Side R") }
        ListElement { sourceId: 1; cameraId: "M2"; cameraText: qsTr("Front L"); flippedCameraText: qsTr("Front R") }
        ListElement { sourceId: 2; cameraId: "M3"; cameraText: qsTr("Front R"); flippedCameraText: qsTr("Front L") }
        ListElement { sourceId: 3; cameraId: "M4"; cameraText: qsTr("Side R"); flippedCameraText: qsTr("Side L") }
        ListElement { sourceId: 4; cameraId: "T1"; cameraText: qsTr("Top L"); flippedCameraText: qsTr("Bottom R") }
        ListElement { sourceId: 5; cameraId: "T2"; cameraText: qsTr("Top R"); flippedCameraText: qsTr("Bottom L") }
        ListElement { sourceId: 6; cameraId: "B1"; cameraText: qsTr("Bottom L"); flippedCameraText: qsTr("Top R") }
        ListElement { sourceId: 7; cameraId: "B2"; cameraText: qsTr("Bottom R"); flippedCameraText: qsTr("Top L") }
    }

    Item {
        id: cameraViewContainer
        objectName: "cameraViewContainer"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: cameraView.dockViewControls ? cameraView.height - viewControls.height : cameraView.height
        enabled: cameraView.viewEnabled

        MultiCameraView {
            id: multiCameraView
            // The view-mode states' part: the grid in the fisheye modes, the preview in its own.
            stitchPreviewEnabled: cameraView.viewMode.multiCameraStitchPreviewMode ? 1 : 0
            visible: cameraView.viewMode.multiCameraFisheyeMode || cameraView.viewMode.multiCameraStitchPreviewMode
            onOpenCamera: cameraView.__openCamera(camera)
        }
    }

    Item {
        id: viewControls
        objectName: "viewControls"
        width: parent.width
        height: 70
        y: parent.height - height
    }
}
