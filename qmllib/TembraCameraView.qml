import QtQuick 2.4
import QtQuick.Controls 1.3
import QtQuick.Controls.Styles 1.3
import QtQuick.Layouts 1.1
import ZUR 1.0
import TembraView 1.0
import "qrc:/"
import "qrc:/TembraStyles"

// Monitoring view of a live rig of eight cameras, in one of six view modes: the grid of
// fisheye pictures, one of them enlarged (with a passing mode while it changes camera), the
// stitched preview, the pannable player and the player in the headset. Carries the exposure
// aids, the illuminant preview, the rig's level indicator and the floating toolbar. The host
// sets `multiCameraViewManager` and drives it through the functions below; without a manager
// it stays idle.
Item {
    id: cameraView

    property var multiCameraViewManager
    property var window: null
    property var dialogContainer: null
    property alias transitionRunning: viewModeState.transitionRunning
    property int animationDuration: 400
    readonly property bool fisheyeEnabled: viewMode.multiCameraFisheyeMode || viewMode.singleCameraFisheyeMode
    readonly property bool hmdEnabled: viewMode.hmdMode
    readonly property bool stitchPreviewEnabled: viewMode.multiCameraStitchPreviewMode
    property bool forcedToPannableMode: false
    property bool showUnderexposure: underExposureToggled || viewControls.underExposureHovered
    property bool showOverexposure: overExposureToggled || viewControls.overExposureHovered
    property bool showMiddleexposure: middleExposureToggled || viewControls.middleExposureHovered
    property bool underExposureToggled: false
    property bool overExposureToggled: false
    property bool middleExposureToggled: false
    property int middleZebraValueMin: 49
    property int middleZebraValueMax: 52
    property bool middleZebraExtended: false
    property bool illuminantOverrideVisible: false
    property bool illuminantOverrideEnabled: false
    property bool illuminantOverrideToggled: false
    property int illuminantOverrideValue: 5003
    property int illuminantOverrideValueUI: viewControlsIlluminantOverride.getUIValue(illuminantOverrideValue)
    property int illuminantOriginalValue: 5003
    property bool illuminantOverrideExtended: false
    property bool illuminantOverrideToCameraEnabled: false
    readonly property bool hmdIsAvailable: tembraPlayer.ovrDevice ? !!tembraPlayer.ovrDevice.deviceFound : false
    property bool headTrackingEnabled: false
    property bool showHmdSignalWarning: false
    readonly property bool showHSWNotification: !!(tembraPlayer.ovrDevice && tembraPlayer.ovrDevice.deviceFound
                                                   && tembraPlayer.viewInHMD
                                                   && tembraPlayer.ovrDevice.hswShouldBeDisplayed)
    property bool dockViewControls: false
    property alias externalOvrDevice: tembraPlayer.externalOvrDevice
    property alias useExternalOvrDevice: tembraPlayer.useExternalOvrDevice
    property bool clippingControlsEnabled: true
    property bool viewEnabled: enabled
    property alias hmdNotificationBackgroundColor: hmdNotification.color
    property alias audioSourcePlayer: audioSourcePlayer
    property alias viewMode: __viewMode
    property bool enableGrid: false
    property bool enablePitchRoll: false
    property bool flipViews: false
    property bool flippedCameraModel: flipViews && (viewMode.singleCameraFisheyeMode || viewMode.multiCameraFisheyeMode)
    property int cameraRoll: 0
    property int cameraPitch: 0
    property alias stitchPreviewLefteye: multiCameraView.stitchPreviewLefteye
    property alias stitchPreviewRighteye: multiCameraView.stitchPreviewRighteye
    property var stitchSeamsAsset: null

    property real __availableWidth: cameraViewContainer.width / multiCameraView.cameraColumns
    property real __availableHeight: cameraViewContainer.height / multiCameraView.cameraRows
    property int __cameraSideLength: Math.floor(__availableWidth < __availableHeight ? __availableWidth : __availableHeight)

    signal applyIlluminantToCamera()

    function nextCamera() {
        __changeCamera(1)
    }

    function prevCamera() {
        __changeCamera(-1)
    }

    function __changeCamera(step) {
        if (transitionRunning || !viewMode.singleCameraFisheyeMode)
            return
        var i = multiCameraView.selectedCameraView.index + step
        if (i >= cameraModel.count)
            i = 0
        else if (i < 0)
            i = cameraModel.count - 1
        multiCameraView.nextCameraView = multiCameraView.cameraRepeater.itemAt(i)
        viewMode.state = viewMode.nextCameraState
    }

    function minimize() {
        if (transitionRunning || forcedToPannableMode)
            return
        if (viewMode.singleCameraFisheyeMode)
            viewMode.state = viewMode.multiCameraFisheyeModeState
        else if (viewMode.tembraMode)
            viewMode.state = viewMode.multiCameraStitchPreviewModeState
    }

    function toggleShowOverexposure() {
        overExposureToggled = !overExposureToggled
        viewControls.overExposureHovered = false
    }

    function toggleShowUnderexposure() {
        underExposureToggled = !underExposureToggled
        viewControls.underExposureHovered = false
    }

    function toggleShowMiddleexposure(isToggled) {
        middleExposureToggled = isToggled !== undefined ? isToggled : !middleExposureToggled
        viewControls.middleExposureHovered = false
        if (!middleExposureToggled)
            viewControls.clipMiddleAdjustButton.extended = false
    }

    function toggleShowIlluminantOverride(isToggled) {
        illuminantOverrideToggled = isToggled !== undefined ? isToggled : !illuminantOverrideToggled
        if (!illuminantOverrideToggled)
            viewControls.illuminantOverrideAdjustButton.extended = false
    }

    function enableFisheye() {
        if (transitionRunning)
            return
        if (!(viewMode.multiCameraStitchPreviewMode || viewMode.tembraMode || viewMode.hmdMode))
            return
        if (tembraPlayer.viewInHMD)
            tembraPlayer.switchView()
        viewMode.state = viewMode.__previousState === viewMode.multiCameraFisheyeModeState
                ? viewMode.multiCameraFisheyeModeState : viewMode.singleCameraFisheyeModeState
    }

    function enableHmd() {
        if (transitionRunning || viewMode.hmdMode)
            return
        if (!tembraPlayer.viewInHMD)
            tembraPlayer.switchView()
        viewMode.__previousState = viewMode.state
        viewMode.state = viewMode.hmdModeState
    }

    function disableHmd() {
        if (transitionRunning || !viewMode.hmdMode)
            return
        if (tembraPlayer.viewInHMD)
            tembraPlayer.switchView()
        viewMode.state = forcedToPannableMode ? viewMode.tembraModeState : viewMode.__previousState
    }

    function resetHMDCenterPose() {
        if (tembraPlayer.ovrDevice) {
            tembraPlayer.ovrDevice.recenterPose()
            tembraPlayer.tembraView.pitch = 0
            tembraPlayer.tembraView.yaw = 0
        }
        multiCameraView.stitchedCameraView.centerView()
    }

    function dismissHSWOverlay() {
        if (tembraPlayer.ovrDevice)
            tembraPlayer.ovrDevice.dismissHSWDisplay()
    }

    function enableStitchPreview() {
        if (transitionRunning || viewMode.state === viewMode.multiCameraStitchPreviewModeState)
            return
        viewMode.__previousState = viewMode.state
        viewMode.state = viewMode.multiCameraStitchPreviewModeState
    }

    function enableStitchPreviewHighlights() {
        multiCameraView.stitchPreviewSeamHighlights = true
    }

    function disableStitchPreviewHighlights() {
        multiCameraView.stitchPreviewSeamHighlights = false
    }

    function setStitchPreviewBackseamConvergence(value, saveValue) {
        multiCameraView.stitchPreviewBackseamConvergence = value
        if (saveValue)
            multiCameraView.saveStitchPreviewBackseamConvergence()
    }

    function enableStitchPreviewLefteye() {
        multiCameraView.stitchPreviewLefteye = true
        multiCameraView.stitchPreviewRighteye = false
    }

    function enableStitchPreviewRighteye() {
        multiCameraView.stitchPreviewLefteye = false
        multiCameraView.stitchPreviewRighteye = true
    }

    function enableTembraView(yaw, pitch) {
        if (transitionRunning)
            return
        tembraPlayer.targetYaw = yaw
        tembraPlayer.targetPitch = pitch
        viewMode.state = viewMode.tembraModeState
    }

    function __openCamera(camera) {
        if (transitionRunning || !viewMode.multiCameraFisheyeMode)
            return
        console.log("Opening camera")
        multiCameraView.selectedCameraView = camera
        viewMode.state = viewMode.singleCameraFisheyeModeState
    }

    // Second half of a camera change, on the event loop's next pass: the new camera enters
    // the single-camera state afresh.
    function __showNextCamera() {
        multiCameraView.selectedCameraView = multiCameraView.nextCameraView
        viewMode.state = viewMode.singleCameraFisheyeModeState
    }

    function __updateTembraViewTargetAngle() {
        if (multiCameraView.selectedCameraView === undefined)
            return
        var sourceId = multiCameraView.selectedCameraView.view.sourceId
        tembraPlayer.targetYaw = multiCameraViewManager.yaw(sourceId)
        tembraPlayer.targetPitch = multiCameraViewManager.pitch(sourceId)
    }

    clip: true

    onWindowChanged: {
        if (window && window.contentItem)
            dialogContainer = window.contentItem
    }

    onForcedToPannableModeChanged: {
        if (forcedToPannableMode) {
            if (viewMode.hmdMode) {
                viewMode.__previousStateNonForced = viewMode.__previousState
                disableHmd()
            } else {
                viewMode.__previousStateNonForced = viewMode.state
                viewMode.state = viewMode.tembraModeState
            }
        } else {
            if (viewMode.hmdMode) {
                viewMode.__previousState = viewMode.__previousStateNonForced
                disableHmd()
            } else {
                viewMode.state = viewMode.__previousStateNonForced
            }
        }
    }

    Component.onCompleted: multiCameraView.selectedCameraView = multiCameraView.cameraRepeater.itemAt(0)

    QtObject {
        id: __viewMode

        readonly property string multiCameraStitchPreviewModeState: "multiCameraStitchPreviewMode"
        readonly property string multiCameraFisheyeModeState: "multiCameraFisheyeMode"
        readonly property string singleCameraFisheyeModeState: "singleCameraFisheyeMode"
        readonly property string tembraModeState: "tembraMode"
        readonly property string hmdModeState: "hmdMode"
        readonly property string nextCameraState: "nextSingleCamera"
        property alias state: viewModeState.state
        property bool multiCameraStitchPreviewMode: state === multiCameraStitchPreviewModeState
        property bool multiCameraFisheyeMode: state === multiCameraFisheyeModeState
        property bool singleCameraFisheyeMode: state === singleCameraFisheyeModeState || state === nextCameraState
        property bool tembraMode: state === tembraModeState
        property bool hmdMode: state === hmdModeState
        property string __previousState: ""
        property string __previousStateNonForced: ""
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

    // Shows the floating toolbar while the pointer is over the view; hides it 200 ms after the
    // pointer left, unless a panel is open or something keeps it shown.
    MouseArea {
        id: cameraViewMouseArea
        objectName: "cameraViewMouseArea"
        anchors.fill: parent
        hoverEnabled: true
        enabled: !dockViewControls

        onContainsMouseChanged: {
            if (containsMouse) {
                hoverTimeout.stop()
                viewControls.hovered = true
            } else if (!middleZebraExtended && !illuminantOverrideExtended) {
                hoverTimeout.restart()
            }
        }

        Timer {
            id: hoverTimeout
            interval: 200
            repeat: false
            running: false
            onTriggered: {
                if (!viewControls.forceShow && !multiCameraView.stitchPreviewSeamHighlights)
                    viewControls.hovered = false
            }
        }
    }

    Item {
        id: cameraViewContainer
        objectName: "cameraViewContainer"
        enabled: cameraView.viewEnabled

        MultiCameraView {
            id: multiCameraView
            onOpenCamera: cameraView.__openCamera(camera)
        }

        Item {
            id: singleCameraView
            objectName: "singleCameraView"
            visible: false
            width: height
            anchors.horizontalCenter: multiCameraView.horizontalCenter
            anchors.top: parent.top
            anchors.bottom: parent.bottom

            MouseArea {
                objectName: "singleCameraMouseArea"
                anchors.fill: parent
                onDoubleClicked: cameraView.minimize()
            }
        }

        TembraPlayer {
            id: tembraPlayer
            objectName: "tembraPlayer"

            property real targetYaw: 0
            property real targetPitch: 0

            visible: false
            anchors.fill: parent
            provider: multiCameraViewManager ? multiCameraViewManager.provider : undefined
            showHmdSignalWarning: cameraView.showHmdSignalWarning
            showHSWOverlay: cameraView.showHSWNotification
            headTrackingEnabled: cameraView.headTrackingEnabled || viewMode.hmdMode
            onDoubleClicked: cameraView.minimize()
            onHmdDisconnected: {
                if (viewMode.hmdMode)
                    cameraView.disableHmd()
            }
        }

        Rectangle {
            id: hmdNotification
            objectName: "hmdNotification"
            visible: false
            opacity: 0
            anchors.fill: parent
            color: Style.color.activeMedium

            Column {
                anchors.centerIn: parent

                TembraText {
                    text: qsTr("Viewing in HMD")
                    font.pixelSize: 18
                }
            }
        }

        TembraFlyInNotification {
            id: cameraAngleMessageItem
            objectName: "cameraAngleMessageItem"
            anchors.top: parent.top
            anchors.horizontalCenter: parent.horizontalCenter
        }

        // The rig's spirit level, centred on the grid while LEVEL is on.
        Loader {
            id: angleComponentLoader
            objectName: "angleComponentLoader"

            property int orientationType: -1
            property string cameraOrientationHint: ""

            width: 120
            height: 120
            anchors.horizontalCenter: multiCameraView.horizontalCenter
            anchors.verticalCenter: multiCameraView.verticalCenter
            sourceComponent: cameraView.viewEnabled && cameraView.enablePitchRoll ? cameraAngleComponent : null

            // The host declares the signal on its instance; without it nothing arrives.
            Connections {
                target: viewControls.isRemote ? cameraView : null
                ignoreUnknownSignals: true

                function onCameraOrientationChanged(orientationType) {
                    console.log("CAMERA ORIENTATION CHANGED", orientationType)
                    if (orientationType === FrameSource.FACE_DOWN)
                        angleComponentLoader.cameraOrientationHint = qsTr("Facing Down")
                    else if (orientationType === FrameSource.DEFAULT)
                        angleComponentLoader.cameraOrientationHint = ""
                    else if (orientationType === FrameSource.UPSIDE_DOWN)
                        angleComponentLoader.cameraOrientationHint = qsTr("Upside Down")
                    else if (orientationType === FrameSource.OTHER)
                        angleComponentLoader.cameraOrientationHint = ""
                    angleComponentLoader.orientationType = orientationType
                }
            }
        }

        Component {
            id: cameraAngleComponent

            Rectangle {
                id: largeCircle
                objectName: "largeCircle"
                anchors.fill: parent
                color: Style.color.rgba(0, 0, 0, 0.7)
                radius: width * 0.5
                visible: true

                TembraDialogText {
                    id: cameraOrientationHint
                    objectName: "cameraOrientationHint"
                    type: bt2
                    color: Style.color.active
                    text: angleComponentLoader.cameraOrientationHint
                    visible: !mousearea.containsMouse && text.length > 0
                    anchors.top: parent.top
                    anchors.topMargin: 18
                    anchors.horizontalCenter: parent.horizontalCenter
                }

                MouseArea {
                    id: mousearea
                    objectName: "levelMouseArea"

                    property bool textHasBeenVisible: false

                    function showMessage() {
                        if (currentPositionImage.isInside)
                            cameraAngleMessageItem.showMessage("Your VEXO camera is horizontally and vertically aligned, as indicated by the \ngreen circle. Consider making adjustments should the circle turn purple.", 6000)
                        else
                            cameraAngleMessageItem.showMessage("Please adjust the tilting of your VEXO camera to be horizontally and vertically\n aligned, as indicated by a centralised green circle.", 6000)
                        textHasBeenVisible = true
                    }

                    anchors.fill: parent
                    hoverEnabled: true
                    onEntered: {
                        if (!textHasBeenVisible)
                            showMessage()
                    }
                    onClicked: showMessage()
                    onExited: cameraAngleMessageItem.text = ""
                }

                Column {
                    objectName: "levelValues"
                    visible: mousearea.containsMouse && cameraView.cameraPitch && cameraView.cameraRoll ? true : false
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.left: parent.left
                    anchors.leftMargin: 27
                    width: parent.width
                    height: 50
                    spacing: 12

                    Item {
                        id: uppertext
                        width: parent.width
                        height: childrenRect.height

                        TembraText {
                            objectName: "pitchValue"
                            anchors.left: parent.left
                            anchors.top: parent.top
                            text: qsTr("∼%1°").arg(cameraView.cameraPitch * -0.125)
                        }

                        TembraText {
                            anchors.right: parent.right
                            anchors.rightMargin: 50
                            anchors.top: parent.top
                            text: qsTr("↑")
                        }
                    }

                    Item {
                        width: parent.width
                        height: childrenRect.height

                        TembraText {
                            objectName: "rollValue"
                            anchors.left: parent.left
                            anchors.top: parent.top
                            text: qsTr("∼%1°").arg(cameraView.cameraRoll * -0.125)
                        }

                        TembraText {
                            anchors.right: parent.right
                            anchors.rightMargin: 50
                            anchors.top: parent.top
                            text: qsTr("←")
                        }
                    }
                }

                Image {
                    id: currentPositionImage
                    objectName: "currentPositionImage"

                    property bool isInside: false
                    property int pitchOrientation: 1440

                    // The tilt as a vector in pixels from the disc's centre.
                    function _tilt() {
                        var pitch = cameraView.cameraPitch
                        var x = cameraView.cameraRoll * -0.25
                        var y
                        var type = angleComponentLoader.orientationType
                        if (type === FrameSource.FACE_DOWN) {
                            if (pitch > 2680)
                                y = (pitch - 2880) * 0.25
                            else if (pitch < -2680)
                                y = (pitch + 2880) * 0.25
                            else
                                y = (pitch - pitchOrientation) * -0.25
                        } else if (type === FrameSource.UPSIDE_DOWN) {
                            y = (pitch + pitchOrientation) * 0.25
                        } else {
                            y = (pitch - pitchOrientation) * -0.25
                        }
                        return { x: x, y: y }
                    }

                    function _angle(x, y) {
                        var angle = Math.atan(y / x)
                        if (x < 0)
                            angle = Math.PI + angle
                        else if (x > 0 && y < 0)
                            angle = 2 * Math.PI + angle
                        return angle
                    }

                    function _clamped(x, y) {
                        return Math.pow(y, 2) + Math.pow(x, 2) > Math.pow(parent.width * 0.5, 2)
                    }

                    function valueInXRange() {
                        if (cameraView.cameraRoll == 0)
                            return 0
                        var t = _tilt()
                        if (_clamped(t.x, t.y))
                            return Math.cos(_angle(t.x, t.y)) * (parent.width * 0.5 - width * 0.5)
                        return t.x
                    }

                    function valueInYRange() {
                        var t = _tilt()
                        var x = t.x === 0 ? 0.00000000001 : t.x
                        if (_clamped(x, t.y))
                            return Math.sin(_angle(x, t.y)) * (parent.width * 0.5 - width * 0.5)
                        return t.y
                    }

                    // Tested with the dot's top-left corner, not its centre.
                    function isIn(circle) {
                        return Math.pow(x - (circle.x + circle.width * 0.5), 2)
                                + Math.pow(y - (circle.y + circle.height * 0.5), 2) < Math.pow(circle.width * 0.5, 2)
                    }

                    width: 12
                    height: 12
                    visible: !mousearea.containsMouse && cameraView.cameraPitch && cameraView.cameraRoll ? true : false
                    source: isInside ? "images/circle-spirit-level-green-34.png" : "images/circle-spirit-level-purple-34.png"
                    x: parent.width * 0.5 - width * 0.5 - valueInXRange()
                    y: parent.height * 0.5 - height * 0.5 + valueInYRange()
                    onXChanged: isInside = isIn(centerCircle)
                    onYChanged: isInside = isIn(centerCircle)
                }

                Image {
                    id: centerCircle
                    objectName: "centerCircle"
                    width: 34
                    height: 34
                    source: "images/circle-spirit-level-grey-34.png"
                    visible: !mousearea.containsMouse
                    x: parent.width * 0.5 - width * 0.5
                    y: parent.height * 0.5 - height * 0.5
                }
            }
        }
    }

    AudioSourcePlayer {
        id: audioSourcePlayer
        tembraProvider: multiCameraViewManager ? multiCameraViewManager.provider : null
        viewYaw: tembraPlayer.tembraView.yaw
                 + (tembraPlayer.headTrackingEnabled && tembraPlayer.ovrDevice ? tembraPlayer.ovrDevice.yaw : 0)
        viewPitch: tembraPlayer.tembraView.pitch
                   + (tembraPlayer.headTrackingEnabled && tembraPlayer.ovrDevice ? tembraPlayer.ovrDevice.pitch : 0)
        viewRoll: tembraPlayer.tembraView.roll
                  + (tembraPlayer.headTrackingEnabled && tembraPlayer.ovrDevice ? tembraPlayer.ovrDevice.roll : 0)
    }

    ViewControls {
        id: viewControls
        objectName: "viewControls"

        property real multiCameraY: dockViewControls ? multiCameraView.height : bottomY
        property real bottomY: dockViewControls ? singleCameraView.height : cameraView.height - viewControls.height

        width: parent.width
        height: 70
        viewEnabled: viewControls.isRemote && frameSourceControl.frameDevices.length > 0 ? true : cameraView.viewEnabled
    }

    ViewControlsIlluminantOverride {
        id: viewControlsIlluminantOverride
        objectName: "viewControlsIlluminantOverride"
        width: 272
        height: 185
        x: viewControls.rowX - 16
        anchors.bottom: viewControls.top
        show: illuminantOverrideExtended
    }

    ViewControlsMiddleZebra {
        id: viewControlsMiddleZebra
        objectName: "viewControlsMiddleZebra"
        width: 272
        height: 115
        x: viewControls.rowX + 130
        anchors.bottom: viewControls.top
        show: middleZebraExtended
    }

    TembraHSWOverlay {
        id: hSWOverlayScreen
        objectName: "hSWOverlayScreen"
        width: parent.width
        anchors.top: parent.top
        anchors.bottom: dockViewControls ? viewControls.top : parent.bottom
        visible: cameraView.showHSWNotification
        onDismiss: dismissHSWOverlay()
    }

    // The six view modes and their transitions. Targets that may be missing (the manager, the
    // selected view) are named through properties that read null until they exist.
    Item {
        id: viewModeState
        objectName: "viewModeState"

        property bool transitionRunning: {
            for (var i = 0; i < _transitions.length; ++i) {
                if (_transitions[i].running)
                    return true
            }
            return false
        }
        property var _transitions: []
        // Without a manager the states write to a sink, so the view stays idle and quiet.
        property QtObject manager: multiCameraViewManager ? multiCameraViewManager : noManager
        property Item selectedView: multiCameraView.selectedCameraView ? multiCameraView.selectedCameraView.view : null
        property int selectedCamera: selectedView ? selectedView.camera : -1

        state: viewMode.multiCameraFisheyeModeState

        Component.onCompleted: _transitions = viewModeState.transitions

        QtObject {
            id: noManager
            property bool enabled: true
            property int activeCameras: MultiCameraViewManager.AllCameras
        }

        Timer {
            id: cameraChangeTimer
            interval: 0
            repeat: false
            onTriggered: cameraView.__showNextCamera()
        }

        states: [
            State {
                name: viewMode.multiCameraStitchPreviewModeState
                PropertyChanges {
                    target: multiCameraView
                    visible: true
                    opacity: 1
                    singleView: false
                    stitchPreviewEnabled: 1
                }
                PropertyChanges { target: viewModeState.selectedView; opacity: 0 }
                PropertyChanges {
                    target: viewModeState.manager
                    enabled: true
                    activeCameras: MultiCameraViewManager.AllCameras
                }
                PropertyChanges { target: tembraPlayer; visible: false; opacity: 0 }
                PropertyChanges { target: viewControls; y: viewControls.multiCameraY }
            },
            State {
                name: viewMode.multiCameraFisheyeModeState
                PropertyChanges {
                    target: multiCameraView
                    visible: true
                    opacity: 1
                    singleView: false
                    stitchPreviewEnabled: 0
                }
                PropertyChanges {
                    target: viewModeState.manager
                    enabled: true
                    activeCameras: MultiCameraViewManager.AllCameras
                }
                PropertyChanges { target: tembraPlayer; visible: false; opacity: 0 }
                PropertyChanges { target: viewControls; y: viewControls.multiCameraY }
            },
            State {
                name: viewMode.singleCameraFisheyeModeState
                PropertyChanges {
                    target: multiCameraView
                    visible: false
                    opacity: 0
                    singleView: true
                    stitchPreviewEnabled: 0
                }
                ParentChange {
                    target: viewModeState.selectedView
                    parent: singleCameraView
                    x: 0
                    y: 0
                    width: singleCameraView.width
                    height: singleCameraView.height
                }
                PropertyChanges { target: viewModeState.selectedView; opacity: 1 }
                PropertyChanges { target: singleCameraView; visible: true }
                PropertyChanges {
                    target: viewModeState.manager
                    enabled: true
                    activeCameras: viewModeState.selectedCamera
                }
                PropertyChanges { target: tembraPlayer; visible: false; opacity: 0 }
                PropertyChanges { target: viewControls; y: viewControls.bottomY }
            },
            State {
                name: viewMode.nextCameraState
                PropertyChanges {
                    target: multiCameraView
                    visible: false
                    opacity: 0
                    singleViewInstant: true
                    stitchPreviewEnabled: 0
                }
                PropertyChanges { target: singleCameraView; visible: true }
                PropertyChanges { target: viewModeState.manager; enabled: true }
                PropertyChanges { target: tembraPlayer; visible: false }
                PropertyChanges { target: viewControls; y: viewControls.bottomY }
            },
            State {
                name: viewMode.tembraModeState
                PropertyChanges {
                    target: multiCameraView
                    visible: false
                    opacity: 0
                    singleView: true
                    stitchPreviewEnabled: 0
                }
                ParentChange {
                    target: viewModeState.selectedView
                    parent: singleCameraView
                    x: 0
                    y: 0
                    width: singleCameraView.width
                    height: singleCameraView.height
                }
                PropertyChanges { target: viewModeState.selectedView; opacity: 0 }
                PropertyChanges { target: singleCameraView; visible: false }
                PropertyChanges {
                    target: viewModeState.manager
                    enabled: false
                    activeCameras: viewModeState.selectedCamera
                }
                PropertyChanges { target: tembraPlayer; visible: true }
                PropertyChanges { target: viewControls; y: viewControls.bottomY }
            },
            State {
                name: viewMode.hmdModeState
                PropertyChanges {
                    target: multiCameraView
                    visible: false
                    opacity: 0
                    stitchPreviewEnabled: 0
                }
                PropertyChanges { target: singleCameraView; visible: false }
                PropertyChanges { target: viewModeState.manager; enabled: false }
                PropertyChanges { target: tembraPlayer; visible: true }
                PropertyChanges {
                    target: hmdNotification
                    visible: !tembraPlayer.tembraView.hmdMirroringEnabled
                    opacity: 1
                }
                PropertyChanges { target: viewControls; y: viewControls.bottomY }
            }
        ]

        transitions: [
            // 1: a grid cell grows into the single-camera area.
            Transition {
                from: viewMode.multiCameraFisheyeModeState
                to: viewMode.singleCameraFisheyeModeState
                SequentialAnimation {
                    PropertyAction { target: singleCameraView; property: "visible" }
                    PropertyAction { target: multiCameraView; property: "singleView" }
                    PropertyAction { target: viewModeState.manager; property: "activeCameras" }
                    ParallelAnimation {
                        NumberAnimation {
                            target: viewControls
                            property: "y"
                            duration: cameraView.animationDuration
                            easing.type: Easing.InOutSine
                        }
                        NumberAnimation {
                            target: multiCameraView
                            property: "opacity"
                            duration: cameraView.animationDuration
                            easing.type: Easing.InOutSine
                        }
                        ParentAnimation {
                            target: viewModeState.selectedView
                            via: cameraViewContainer
                            NumberAnimation {
                                properties: "x,y,width,height"
                                duration: cameraView.animationDuration
                                easing.type: Easing.InOutSine
                            }
                        }
                    }
                    PropertyAction { target: multiCameraView; property: "visible" }
                }
            },
            // 2: the enlarged camera shrinks back into its cell.
            Transition {
                from: viewMode.singleCameraFisheyeModeState
                to: viewMode.multiCameraFisheyeModeState
                SequentialAnimation {
                    PropertyAction { target: multiCameraView; property: "visible" }
                    PropertyAction { target: viewModeState.manager; property: "activeCameras" }
                    ParallelAnimation {
                        NumberAnimation {
                            target: multiCameraView
                            property: "opacity"
                            duration: cameraView.animationDuration
                            easing.type: Easing.InOutSine
                        }
                        NumberAnimation {
                            target: viewControls
                            property: "y"
                            duration: cameraView.animationDuration
                            easing.type: Easing.InOutSine
                        }
                        ParentAnimation {
                            target: viewModeState.selectedView
                            via: cameraViewContainer
                            NumberAnimation {
                                properties: "x,y,width,height"
                                duration: cameraView.animationDuration
                                easing.type: Easing.InOutSine
                            }
                        }
                    }
                    PropertyAction { target: singleCameraView; property: "visible" }
                }
            },
            // 3: a camera change completes on the event loop's next pass.
            Transition {
                from: viewMode.singleCameraFisheyeModeState
                to: viewMode.nextCameraState
                ScriptAction { script: cameraChangeTimer.restart() }
            },
            // 4: the enlarged fisheye picture fades into the player.
            Transition {
                from: viewMode.singleCameraFisheyeModeState
                to: viewMode.tembraModeState
                SequentialAnimation {
                    PropertyAction { target: viewModeState.manager; property: "enabled" }
                    PropertyAction { target: tembraPlayer.tembraView; property: "yaw"; value: tembraPlayer.targetYaw }
                    PropertyAction { target: tembraPlayer.tembraView; property: "pitch"; value: tembraPlayer.targetPitch }
                    PropertyAction { target: tembraPlayer; property: "visible" }
                    NumberAnimation {
                        targets: [tembraPlayer, viewModeState.selectedView]
                        property: "opacity"
                        duration: cameraView.animationDuration
                        easing.type: Easing.InOutSine
                    }
                    PropertyAction { target: singleCameraView; property: "visible" }
                }
            },
            // 5: the player fades back into the enlarged fisheye picture.
            Transition {
                from: viewMode.tembraModeState
                to: viewMode.singleCameraFisheyeModeState
                SequentialAnimation {
                    PropertyAction { target: viewModeState.manager; property: "activeCameras" }
                    PropertyAction { target: viewModeState.manager; property: "enabled" }
                    NumberAnimation {
                        targets: [tembraPlayer, viewModeState.selectedView]
                        property: "opacity"
                        duration: cameraView.animationDuration
                        easing.type: Easing.InOutSine
                    }
                    PropertyAction { target: tembraPlayer; property: "visible" }
                }
            },
            // 6: the player fades into the grid.
            Transition {
                from: viewMode.tembraModeState
                to: viewMode.multiCameraFisheyeModeState
                SequentialAnimation {
                    ParentAnimation {
                        target: viewModeState.selectedView
                        PropertyAction { properties: "x,y,width,height" }
                    }
                    PropertyAction { target: viewModeState.manager; property: "activeCameras" }
                    PropertyAction { target: viewModeState.manager; property: "enabled" }
                    PropertyAction { target: multiCameraView; property: "visible" }
                    NumberAnimation {
                        targets: [tembraPlayer, multiCameraView]
                        property: "opacity"
                        duration: cameraView.animationDuration
                        easing.type: Easing.InOutSine
                    }
                    PropertyAction { target: tembraPlayer; property: "visible" }
                }
            },
            // 7: into and out of the headset; nothing fades.
            Transition {
                to: viewMode.hmdModeState
                reversible: true
                SequentialAnimation {
                    PropertyAction { target: hmdNotification; property: "visible" }
                    PropertyAction { target: tembraPlayer.tembraView; property: "pitch"; value: 0 }
                    PropertyAction { target: viewModeState.manager; property: "enabled" }
                    PropertyAction { target: tembraPlayer; property: "visible" }
                }
            },
            // 8: the stitched preview fades into the player.
            Transition {
                from: viewMode.multiCameraStitchPreviewModeState
                to: viewMode.tembraModeState
                SequentialAnimation {
                    PropertyAction { target: tembraPlayer.tembraView; property: "yaw"; value: tembraPlayer.targetYaw }
                    PropertyAction { target: tembraPlayer.tembraView; property: "pitch"; value: tembraPlayer.targetPitch }
                    PropertyAction { target: tembraPlayer; property: "visible" }
                    NumberAnimation {
                        targets: [tembraPlayer, multiCameraView]
                        property: "opacity"
                        duration: cameraView.animationDuration
                        easing.type: Easing.InOutSine
                    }
                    PropertyAction { target: multiCameraView; properties: "stitchPreviewEnabled,visible" }
                }
            },
            // 9: the player fades into the stitched preview.
            Transition {
                from: viewMode.tembraModeState
                to: viewMode.multiCameraStitchPreviewModeState
                SequentialAnimation {
                    PropertyAction { target: multiCameraView; property: "stitchPreviewEnabled" }
                    NumberAnimation {
                        targets: [tembraPlayer, multiCameraView]
                        property: "opacity"
                        duration: cameraView.animationDuration
                        easing.type: Easing.InOutSine
                    }
                    PropertyAction { target: tembraPlayer; property: "visible" }
                }
            },
            // 10: the stitched preview and the enlarged camera cross-fade.
            Transition {
                from: viewMode.multiCameraStitchPreviewModeState
                to: viewMode.singleCameraFisheyeModeState
                reversible: true
                SequentialAnimation {
                    PropertyAction { target: singleCameraView; property: "visible" }
                    ParentAnimation {
                        target: viewModeState.selectedView
                        PropertyAction { properties: "x,y,width,height" }
                    }
                    NumberAnimation {
                        targets: [viewModeState.selectedView, multiCameraView]
                        property: "opacity"
                        duration: cameraView.animationDuration
                        easing.type: Easing.InOutSine
                    }
                    PropertyAction { target: multiCameraView; properties: "stitchPreviewEnabled,visible" }
                }
            },
            // 11: the grid and the stitched preview cross-fade.
            Transition {
                from: viewMode.multiCameraFisheyeModeState
                to: viewMode.multiCameraStitchPreviewModeState
                reversible: true
                SequentialAnimation {
                    NumberAnimation {
                        target: multiCameraView
                        property: "stitchPreviewEnabled"
                        duration: cameraView.animationDuration
                        easing.type: Easing.InOutSine
                    }
                    PropertyAction { target: viewModeState.selectedView; property: "opacity" }
                }
            }
        ]
    }

    // The camera area fills the view under a floating bar, or stops above a docked one.
    StateGroup {
        id: viewControlDocking

        states: [
            State {
                name: "hoveringEnabled"
                when: !dockViewControls
                AnchorChanges {
                    target: cameraViewContainer
                    anchors.left: cameraView.left
                    anchors.right: cameraView.right
                    anchors.top: cameraView.top
                    anchors.bottom: cameraView.bottom
                }
                PropertyChanges {
                    target: viewControls
                    forceShow: viewMode.hmdMode
                    backgroundColor: viewMode.hmdMode ? Qt.rgba(0, 0, 0, 0.1) : Style.color.cameraLabelBg
                }
            },
            State {
                name: "docked"
                when: dockViewControls
                AnchorChanges {
                    target: cameraViewContainer
                    anchors.left: cameraView.left
                    anchors.right: cameraView.right
                }
                PropertyChanges { target: cameraViewContainer; height: cameraView.height - viewControls.height }
                PropertyChanges { target: viewControls; forceShow: true }
            }
        ]
    }
}
