import QtQuick 2.4
import QtQuick.Window 2.2
import TembraView 1.0
import "qrc:/TembraStyles"

// The camera view's pannable immersive view: the host's TembraView turned by dragging, moved
// between the main window and the headset's own window, with the "Signal Lost" notice and the
// headset's safety warning as the pictures it can draw over the video.
Item {
    id: root

    property bool viewInHMD: false
    property bool headTrackingEnabled: false
    property bool showHmdSignalWarning: false
    property bool showHSWOverlay: false
    property var provider
    // Any object: a host's device may lack one of the optional signals.
    property QtObject ovrDevice: useExternalOvrDevice ? externalOvrDevice : defaultOvrDeviceLoader.item
    property bool useExternalOvrDevice: false
    property QtObject externalOvrDevice: null
    property alias tembraView: tembraView
    // The device whose signals are forwarded now.
    property QtObject __connectedDevice: null

    signal doubleClicked()
    signal hmdDisconnected()
    signal lidClosed()
    signal lidOpened()

    // Forwards the device's signals. The previous device is let go first, so a device set
    // again is not forwarded twice.
    function connectToOvrDeviceSignals() {
        var names = ["hmdDisconnected", "lidClosed", "lidOpened"]
        var previous = __connectedDevice
        if (previous) {
            for (var i = 0; i < names.length; ++i) {
                if (previous[names[i]])
                    previous[names[i]].disconnect(root[names[i]])
            }
        }
        __connectedDevice = null
        if (!ovrDevice)
            return
        for (var j = 0; j < names.length; ++j) {
            if (ovrDevice[names[j]])
                ovrDevice[names[j]].connect(root[names[j]])
        }
        __connectedDevice = ovrDevice
    }

    function switchView() {
        root.viewInHMD = !root.viewInHMD
        if (Qt.platform.os === "windows")
            return
        if (root.viewInHMD) {
            hmdWindow.moveToHmd()
            mainWindow.requestActivate()
            tembraView.parent = null
            tembraView.parent = hmdViewContainer
        } else {
            tembraView.parent = null
            tembraView.parent = viewContainer
            hmdWindow.hide()
        }
    }

    clip: true

    onOvrDeviceChanged: connectToOvrDeviceSignals()

    onViewInHMDChanged: {
        if (viewInHMD && ovrDevice)
            ovrDevice.recenterPose()
    }

    onLidClosed: {
        console.log("lid closed")
        if (!root.viewInHMD)
            switchView()
    }

    onLidOpened: {
        delayedDisplayChange.start()
        console.log("Waiting for displays...")
    }

    Timer {
        id: delayedDisplayChange
        interval: 3000
        repeat: false
        running: false
        onTriggered: {
            var mirrored = root.ovrDevice && root.ovrDevice.isInMirroredMode()
            if (root.viewInHMD && !mirrored) {
                console.log("Waited for 3s to get displays ready")
                hmdWindow.moveToHmd()
                mainWindow.requestActivate()
            }
        }
    }

    Loader {
        id: defaultOvrDeviceLoader
        sourceComponent: defaultOvrDevice
        active: !root.useExternalOvrDevice
    }

    Component {
        id: defaultOvrDevice
        OVRDevice {}
    }

    Item {
        id: viewContainer
        objectName: "viewContainer"
        anchors.fill: parent
        opacity: enabled ? 1 : 0

        TembraView {
            id: tembraView
            objectName: "tembraView"
            anchors.centerIn: parent
            width: root.viewInHMD ? (parent ? parent.width : 0) : Math.max(viewContainer.width, viewContainer.height)
            height: root.viewInHMD ? (parent ? parent.height : 0) : width
            invertTracker: cameraView.flipViews
            roll: cameraView.flipViews ? 180 : 0
            tembraProvider: root.provider ? root.provider : null
            ovr: root.ovrDevice
            visible: true
            preview: !root.viewInHMD
            smooth: true
            headTracking: root.headTrackingEnabled
            overlay: root.showHSWOverlay ? hSWOverlay : (root.showHmdSignalWarning ? hmdNotificationOverlay : null)
            overlayDisparity: 30

            MouseArea {
                property real prevX: 0
                property real prevY: 0

                anchors.fill: parent
                onPressedChanged: {
                    if (pressed) {
                        prevX = mouseX
                        prevY = mouseY
                    }
                }
                onPositionChanged: {
                    var dx = mouse.x - prevX
                    var dy = mouse.y - prevY
                    prevX = mouse.x
                    prevY = mouse.y
                    var yaw = tembraView.yaw + dx * 0.15
                    var pitch = tembraView.pitch + dy * 0.15
                    tembraView.yaw = yaw % 360
                    tembraView.pitch = pitch % 360
                }
                onDoubleClicked: root.doubleClicked()
            }

            Item {
                id: hmdNotificationOverlay
                objectName: "hmdNotificationOverlay"
                width: 1024
                height: 1024
                visible: false
                layer.enabled: true
                layer.smooth: true

                Rectangle {
                    anchors.fill: parent
                    color: "#000"
                    opacity: 0.7
                }

                Column {
                    id: hmdNotificationItem
                    anchors.centerIn: parent

                    Image {
                        id: hmdNotificationIcon
                        anchors.horizontalCenter: parent.horizontalCenter
                        source: "qrc:/images/icon-notification-warning.png"
                    }

                    Item {
                        width: 20
                        height: 20
                        anchors.horizontalCenter: parent.horizontalCenter
                    }

                    Text {
                        id: hmdNotificationMessage
                        objectName: "hmdNotificationMessage"
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: qsTr("Signal Lost")
                        color: "#FFF"
                        font.pixelSize: 20
                        font.family: TembraFonts.regularText.name
                        font.capitalization: Font.AllUppercase
                    }
                }
            }

            TembraHSWOverlay {
                id: hSWOverlay
                objectName: "hSWOverlay"
            }
        }
    }

    HMDWindow {
        id: hmdWindow
        objectName: "hmdWindow"

        Item {
            id: hmdViewContainer
            objectName: "hmdViewContainer"
            anchors.fill: parent
        }
    }
}
