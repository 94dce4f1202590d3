import QtQuick 2.4
import "qrc:/"
import "qrc:/TembraStyles"

// One-handle image slider for overlays: only a drag of the handle itself moves it, and a
// finished drag that changed the value is reported once, on release.
Item {
    id: itemRoot

    property real min: 0
    property real max: 100
    property real range: stepSize > 0 ? (max - min) / stepSize : max - min
    property real value: 0
    property real valuePercentage: stepSize > 0 ? (value - min) / (max - min) : (value - min) / range
    property real stepSize: 0
    property bool isOverlay: false
    readonly property int activemode: 0
    readonly property int remotemode: 1
    property int mode: activemode

    signal valueModifiedByUser()
    signal entered()
    signal exited()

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

    height: rail.height
    implicitWidth: height + 100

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

            property int selectedNod: -1
            property real startX: 0
            property real startPercentage: 0

            anchors.fill: parent
            anchors.margins: (rail.height - handle.width) / 2
            preventStealing: true

            onPressed: {
                selectedNod = -1
                if (!handleMouseArea.containsMouse)
                    return
                selectedNod = 0
                startX = mouse.x
                sliderOldvalue.oldValue = itemRoot.value
                startPercentage = itemRoot.valuePercentage
            }
            onMouseXChanged: {
                if (selectedNod !== 0 || !pressed || !mouse.accepted)
                    return
                itemRoot.value = itemRoot._valueFromPercentage(startPercentage + (mouse.x - startX) / rail.width)
            }
            onReleased: {
                if (selectedNod !== 0)
                    return
                if (sliderOldvalue.oldValue !== itemRoot.value)
                    itemRoot.valueModifiedByUser()
                sliderOldvalue.oldValue = itemRoot.value
            }
        }

        Item {
            id: handleItem
            objectName: "handleItem"
            anchors.fill: parent
            anchors.leftMargin: rail.height * 0.5
            anchors.rightMargin: rail.height * 0.5

            Image {
                id: sliderOldvalue
                objectName: "sliderOldvalue"

                property real oldValue: 0

                source: itemRoot.isOverlay ? "images/slider-overlay-value-new.png" : "images/slider-value-old.png"
                anchors.verticalCenter: parent.verticalCenter
                x: handleItem.width * (oldValue - itemRoot.min) / (itemRoot.max - itemRoot.min)
                visible: sliderNewvalue.visible
            }

            Item {
                id: handle
                objectName: "handle"
                width: 44
                height: 44
                anchors.verticalCenter: parent.verticalCenter
                x: handleItem.width * itemRoot.valuePercentage - handle.width * 0.5

                Image {
                    id: sliderCurrentvalue
                    objectName: "sliderCurrentvalue"
                    source: itemRoot.isOverlay ? "images/slider-overlay-value-current.png" : itemRoot.getCurrentValueForMode()
                    anchors.centerIn: parent
                    visible: !sliderNewvalue.visible
                }

                Image {
                    id: sliderNewvalue
                    objectName: "sliderNewvalue"
                    source: itemRoot.isOverlay ? "images/slider-overlay-value-new.png" : itemRoot.getSliderValueForMode()
                    anchors.centerIn: parent
                    visible: dragArea.pressed && dragArea.selectedNod === 0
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
