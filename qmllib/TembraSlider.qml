import QtQuick 2.4
import "qrc:/"
import "qrc:/TembraStyles"

// The library's horizontal image slider: drag the handle, press the rail to jump there,
// or scroll when the owner allows it. Only the pointer and the scroll gesture clamp.
Item {
    id: itemRoot

    property real min: 0
    property real max: 100
    property real range: stepSize > 0 ? (max - min) / stepSize : max - min
    property real value: 0
    property real valuePercentage: stepSize > 0 ? (value - min) / (max - min) : (value - min) / range
    property real stepSize: 0
    property bool wheelEnabled: false
    property real wheelSensitivity: 1
    property bool isOverlay: false
    readonly property int activemode: 0
    readonly property int remotemode: 1
    property int mode: activemode
    property alias sliderHandleObjectName: sliderhandle.objectName
    property alias sliderCurrentObjectName: sliderCurrentValue.objectName

    signal valueModifiedByUser()
    signal pressed()
    signal entered()
    signal exited()

    function scroll(deltaY) {
        dragArea.handleWheel(deltaY)
    }

    function getHandleForMode() {
        return _imageForMode("images/slider-handle.png", "images/slider-remote-handle.png")
    }

    function getCurrentValueForMode() {
        return _imageForMode("images/slider-value-current.png", "images/slider-remote-value-current.png")
    }

    function getSliderValueForMode() {
        return _imageForMode("images/slider-value-new.png", "images/slider-remote-value-new.png")
    }

    function _imageForMode(active, remote) {
        if (mode === activemode)
            return active
        if (mode === remotemode)
            return remote
        console.log("Unknown overlay mode asked: " + mode)
        return ""
    }

    // Clamped fraction to value: whole steps above min, or max itself at the right end.
    function _valueFromPercentage(p) {
        p = Math.min(1, Math.max(0, p))
        if (stepSize > 0)
            return (p < 1 ? Math.round(p * range) : range) * stepSize + min
        return p * range + min
    }

    // An X11 wheel reports notches only; a notch counts as the distance of one step, or
    // of a tenth of the width on a slider without steps.
    function _notchDistance() {
        return stepSize > 0 ? width / range : width / 10
    }

    height: rail.height
    implicitWidth: 200 + height

    BorderImage {
        id: rail
        objectName: "rail"
        source: itemRoot.isOverlay ? "images/slider-overlay-rail-12.png" : "images/slider-rail-12.png"
        border.left: 7
        border.right: 7
        anchors.verticalCenter: parent.verticalCenter
        anchors.left: parent.left
        anchors.right: parent.right

        MouseArea {
            id: dragArea
            objectName: "dragArea"

            property real startX: 0
            property real startPercentage: 0
            property real wheelDelta: 0

            function handleWheel(delta) {
                if (delta === 0)
                    return
                if (itemRoot.stepSize <= 0) {
                    itemRoot.value = itemRoot._valueFromPercentage(
                        itemRoot.valuePercentage + delta * itemRoot.wheelSensitivity / itemRoot.width)
                } else {
                    wheelDelta += delta * itemRoot.wheelSensitivity
                    var before = itemRoot.value
                    itemRoot.value = itemRoot._valueFromPercentage(itemRoot.valuePercentage + wheelDelta / itemRoot.width)
                    if (itemRoot.value != before || (wheelDelta > 0 && itemRoot.value === itemRoot.max)
                            || (wheelDelta < 0 && itemRoot.value === itemRoot.min))
                        wheelDelta = 0
                }
                itemRoot.valueModifiedByUser()
            }

            anchors.fill: parent
            anchors.margins: (rail.height - handle.width) / 2
            preventStealing: true

            onPressed: {
                itemRoot.pressed()
                if (!handleMouseArea.containsMouse)
                    itemRoot.value = itemRoot._valueFromPercentage((mouse.x - handle.width / 2) / rail.width)
                sliderOldValue.oldValue = itemRoot.value
                startX = mouse.x
                startPercentage = itemRoot.valuePercentage
                wheelDelta = 0
            }
            onMouseXChanged: {
                if (!pressed || !mouse.accepted)
                    return
                itemRoot.value = itemRoot._valueFromPercentage(startPercentage + (mouse.x - startX) / rail.width)
            }
            onReleased: {
                itemRoot.valueModifiedByUser()
                sliderOldValue.oldValue = itemRoot.value
            }
            onWheel: {
                if (wheel.buttons !== Qt.NoButton || !itemRoot.wheelEnabled) {
                    wheel.accepted = false
                    return
                }
                wheel.accepted = true
                var delta = wheel.pixelDelta.y
                if (delta === 0)
                    delta = wheel.angleDelta.y / 120 * itemRoot._notchDistance()
                handleWheel(delta)
            }
            onEntered: itemRoot.entered()
            onExited: itemRoot.exited()
        }

        Item {
            id: track
            objectName: "track"
            anchors.fill: parent
            anchors.leftMargin: rail.height * 0.5
            anchors.rightMargin: rail.height * 0.5

            Image {
                id: sliderOldValue
                objectName: "sliderOldValue"

                property real oldValue: 0

                source: itemRoot.isOverlay ? "images/slider-overlay-value-new.png" : "images/slider-value-old.png"
                anchors.verticalCenter: parent.verticalCenter
                x: track.width * (oldValue - itemRoot.min) / (itemRoot.max - itemRoot.min)
                visible: dragArea.pressed
            }

            Item {
                id: handle
                objectName: "handle"
                width: 44
                height: 44
                anchors.verticalCenter: parent.verticalCenter
                x: track.width * itemRoot.valuePercentage - handle.width * 0.5

                Image {
                    id: sliderhandle
                    source: itemRoot.isOverlay ? "images/slider-overlay-handle.png" : itemRoot.getHandleForMode()
                    anchors.centerIn: parent
                    visible: dragArea.pressed || handleMouseArea.containsMouse
                }

                Image {
                    id: sliderCurrentValue
                    source: itemRoot.isOverlay ? "images/slider-overlay-value-current.png" : itemRoot.getCurrentValueForMode()
                    anchors.centerIn: parent
                    visible: !dragArea.pressed
                }

                Image {
                    id: sliderNewValue
                    objectName: "sliderNewValue"
                    source: itemRoot.isOverlay ? "images/slider-overlay-value-new.png" : itemRoot.getSliderValueForMode()
                    anchors.centerIn: parent
                    visible: dragArea.pressed
                }

                MouseArea {
                    id: handleMouseArea
                    objectName: "handleMouseArea"
                    anchors.fill: parent
                    hoverEnabled: true
                    propagateComposedEvents: true
                    onPressed: mouse.accepted = false
                    onEntered: itemRoot.entered()
                    onExited: itemRoot.exited()
                }
            }
        }
    }

    states: State {
        name: "disabled"
        when: !itemRoot.enabled
        PropertyChanges { target: itemRoot; opacity: Style.color.disabled }
    }
}
