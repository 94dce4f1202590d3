import QtQuick 2.4
import "qrc:/"
import "qrc:/TembraStyles"

// The player's seek bar: a rail with a handle showing a fraction from 0 to 1. It never seeks
// itself; it reports the user's choice at the press, after every 100 ms rest of a drag and at
// the release. While the user drags, the handle follows the pointer whatever the host writes.
Item {
    id: slider

    // The position, 0 to 1; the host writes it, the pointer too.
    property real value: 0
    // The position under the pointer during a drag.
    property real internalValue: 0
    // The handle's full width in pixels.
    property real knobRadius: 43
    property bool dragged: mouseArea.pressed
    property bool hovered: handleMouseArea.containsMouse
    // Inset of the track from either edge.
    property real horizontalSpace: 8

    signal userChangedValue(real newValue)

    height: 60
    opacity: enabled ? 1 : Style.color.disabled

    Item {
        id: bar
        objectName: "bar"
        x: slider.horizontalSpace
        width: slider.width - 2 * slider.horizontalSpace
        height: slider.height
        anchors.verticalCenter: parent.verticalCenter
    }

    // Runs from the handle's centre at 0 to its centre at 1, half its height beyond each.
    BorderImage {
        id: barImage
        objectName: "barImage"
        source: "qrc:/images/slider-overlay-rail-12.png"
        height: 12
        border.left: 7
        border.right: 7
        border.top: 0
        border.bottom: 0
        transformOrigin: Item.Left
        anchors.verticalCenter: parent.verticalCenter
        x: bar.x + slider.knobRadius * 0.5 - height * 0.5
        width: slider.width - slider.knobRadius + height - 2 * slider.horizontalSpace
    }

    MouseArea {
        id: mouseArea
        objectName: "mouseArea"

        // The pointer is taken as the handle's centre. A track no wider than the handle has
        // no range: every position is then 0.
        function updatePosition(newX) {
            var x = newX - slider.knobRadius / 2
            var maxX = bar.width - slider.knobRadius
            slider.value = maxX > 0 ? Math.min(Math.max(0, x), maxX) / maxX : 0
            slider.internalValue = slider.value
        }

        anchors.left: bar.left
        anchors.right: bar.right
        anchors.top: bar.top
        anchors.bottom: bar.bottom
        anchors.bottomMargin: -(slider.knobRadius * 1.4)

        onPressed: {
            updatePosition(mouse.x)
            slider.userChangedValue(slider.value)
        }
        onPositionChanged: {
            updatePosition(mouse.x)
            updateVideoPositionTimer.restart()
        }
        onReleased: {
            updateVideoPositionTimer.stop()
            updatePosition(mouse.x)
            slider.userChangedValue(slider.value)
        }
    }

    // The host may write the playing position into value during a drag: a rest reports where
    // the pointer is.
    Timer {
        id: updateVideoPositionTimer
        interval: 100
        repeat: false
        running: false
        onTriggered: slider.userChangedValue(slider.internalValue)
    }

    Item {
        id: handle
        objectName: "handle"

        property real privValue: Math.max(0, Math.min(1, slider.dragged ? slider.internalValue : slider.value))

        width: 43
        height: 43
        anchors.verticalCenter: barImage.verticalCenter
        x: bar.x + privValue * (bar.width - slider.knobRadius) - (width - slider.knobRadius)

        Image {
            objectName: "handleImage"
            anchors.centerIn: parent
            source: "qrc:/images/slider-overlay-handle.png"
            visible: mouseArea.pressed || handleMouseArea.containsMouse
        }

        Image {
            id: handleImageCurrent
            objectName: "handleImageCurrent"
            anchors.centerIn: parent
            source: slider.dragged ? "qrc:/images/slider-overlay-value-new.png"
                                   : "qrc:/images/slider-overlay-value-current.png"
        }

        // Only for hovering: presses go through to the track beneath.
        MouseArea {
            id: handleMouseArea
            anchors.fill: parent
            hoverEnabled: true
            propagateComposedEvents: true
            onPressed: mouse.accepted = false
        }
    }
}
