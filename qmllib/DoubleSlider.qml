import QtQuick 2.4
import "qrc:/"
import "qrc:/TembraStyles"

// Range slider: a lower and an upper handle on one rail. Only a press on a handle moves
// anything; the held handle keeps a gap of 0.04 of the travel to the other one.
Item {
    id: itemRoot

    property real min: 0
    property real max: 100
    property real range: stepSize > 0 ? (max - min) / stepSize : max - min
    property real valueMin: 0
    property real valueMax: 0
    property real valuePercentageMin: stepSize > 0 ? (valueMin - min) / (max - min) : (valueMin - min) / range
    property real valuePercentageMax: stepSize > 0 ? (valueMax - min) / (max - min) : (valueMax - min) / range
    property real stepSize: 0
    property bool isOverlay: false
    readonly property int activemode: 0
    readonly property int remotemode: 1
    property int mode: activemode

    signal valueModifiedByUser()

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

    // Fraction (already clamped by the caller) to value.
    function _valueFromPercentage(p) {
        if (stepSize > 0)
            return (p < 1 ? Math.round(p * range) : range) * stepSize + min
        return p * range + min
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

            property int selectedNod: -1
            property real startX: 0
            property real startPercentage: 0

            anchors.fill: parent
            anchors.margins: (rail.height - handleMin.width) / 2
            preventStealing: true

            onPressed: {
                selectedNod = -1
                // A press reaching a handle area marks it as containing the pointer, so both
                // areas report it where the handles overlap.
                var onMin = handleMouseAreaMin.containsMouse
                var onMax = handleMouseAreaMax.containsMouse
                if (onMin && onMax)
                    selectedNod = mouse.x < handleMin.x + 44 + (handleMax.x - handleMin.x) * 0.5 ? 0 : 1
                else if (onMin)
                    selectedNod = 0
                else if (onMax)
                    selectedNod = 1
                if (selectedNod === -1)
                    return
                startX = mouse.x
                if (selectedNod === 0) {
                    sliderOldValueMin.oldValue = itemRoot.valueMin
                    startPercentage = itemRoot.valuePercentageMin
                } else {
                    sliderOldValueMax.oldValue = itemRoot.valueMax
                    startPercentage = itemRoot.valuePercentageMax
                }
            }
            onMouseXChanged: {
                if (selectedNod === -1 || !pressed || !mouse.accepted)
                    return
                var p = startPercentage + (mouse.x - startX) / rail.width
                if (selectedNod === 0) {
                    p = Math.min(itemRoot.valuePercentageMax - 0.04, Math.max(0, p))
                    itemRoot.valueMin = itemRoot._valueFromPercentage(p)
                } else {
                    p = Math.min(1, Math.max(itemRoot.valuePercentageMin + 0.04, p))
                    itemRoot.valueMax = itemRoot._valueFromPercentage(p)
                }
            }
            onReleased: {
                if (selectedNod === 0) {
                    if (sliderOldValueMin.oldValue !== itemRoot.valueMin)
                        itemRoot.valueModifiedByUser()
                    sliderOldValueMin.oldValue = itemRoot.valueMin
                } else if (selectedNod === 1) {
                    if (sliderOldValueMax.oldValue !== itemRoot.valueMax)
                        itemRoot.valueModifiedByUser()
                    sliderOldValueMax.oldValue = itemRoot.valueMax
                }
            }
        }

        Item {
            id: minHandleItem
            objectName: "minHandleItem"
            anchors.fill: parent
            anchors.leftMargin: rail.height * 0.5
            anchors.rightMargin: rail.height * 0.5

            Image {
                id: sliderOldValueMin
                objectName: "sliderOldValueMin"

                property real oldValue: 0

                source: itemRoot.isOverlay ? "images/slider-overlay-value-new.png" : "images/slider-value-old.png"
                anchors.verticalCenter: parent.verticalCenter
                x: minHandleItem.width * (oldValue - itemRoot.min) / (itemRoot.max - itemRoot.min)
                visible: sliderNewValueMin.visible
            }

            Item {
                id: handleMin
                objectName: "handleMin"
                width: 44
                height: 44
                anchors.verticalCenter: parent.verticalCenter
                x: minHandleItem.width * itemRoot.valuePercentageMin - handleMin.width * 0.5

                Image {
                    id: sliderCurrentValueMin
                    objectName: "sliderCurrentValueMin"
                    source: itemRoot.isOverlay ? "images/slider-overlay-value-current.png" : itemRoot.getCurrentValueForMode()
                    anchors.centerIn: parent
                    visible: !sliderNewValueMin.visible
                }

                Image {
                    id: sliderNewValueMin
                    objectName: "sliderNewValueMin"
                    source: itemRoot.isOverlay ? "images/slider-overlay-value-new.png" : itemRoot.getSliderValueForMode()
                    anchors.centerIn: parent
                    visible: dragArea.pressed && dragArea.selectedNod === 0
                }

                MouseArea {
                    id: handleMouseAreaMin
                    objectName: "handleMouseAreaMin"
                    anchors.fill: parent
                    hoverEnabled: true
                    propagateComposedEvents: true
                    onPressed: mouse.accepted = false
                }
            }
        }

        Item {
            id: maxHandleItem
            objectName: "maxHandleItem"
            anchors.fill: parent
            anchors.leftMargin: rail.height * 0.5
            anchors.rightMargin: rail.height * 0.5

            Image {
                id: sliderOldValueMax
                objectName: "sliderOldValueMax"

                property real oldValue: 0

                source: itemRoot.isOverlay ? "images/slider-overlay-value-new.png" : "images/slider-value-old.png"
                anchors.verticalCenter: parent.verticalCenter
                x: maxHandleItem.width * (oldValue - itemRoot.min) / (itemRoot.max - itemRoot.min)
                visible: sliderNewValueMax.visible
            }

            Item {
                id: handleMax
                objectName: "handleMax"
                width: 44
                height: 44
                anchors.verticalCenter: parent.verticalCenter
                x: maxHandleItem.width * itemRoot.valuePercentageMax - handleMax.width * 0.5

                Image {
                    id: sliderCurrentValueMax
                    objectName: "sliderCurrentValueMax"
                    source: itemRoot.isOverlay ? "images/slider-overlay-value-current.png" : itemRoot.getCurrentValueForMode()
                    anchors.centerIn: parent
                    visible: !sliderNewValueMax.visible
                }

                Image {
                    id: sliderNewValueMax
                    objectName: "sliderNewValueMax"
                    source: itemRoot.isOverlay ? "images/slider-overlay-value-new.png" : itemRoot.getSliderValueForMode()
                    anchors.centerIn: parent
                    visible: dragArea.pressed && dragArea.selectedNod === 1
                }

                MouseArea {
                    id: handleMouseAreaMax
                    objectName: "handleMouseAreaMax"
                    anchors.fill: parent
                    hoverEnabled: true
                    propagateComposedEvents: true
                    onPressed: mouse.accepted = false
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
