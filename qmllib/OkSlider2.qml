import QtQuick 2.0
import "qrc:/TembraStyles"

// Horizontal slider of the older widget set: dragging the handle along the rail sets `value`
// between min and max; while it is held, a mark stays where the drag began. The handle is
// placed once at completion and then moves only by dragging, never by `value`.
Rectangle {
    id: itemRoot

    property bool isOverlay: false
    property real min: 0
    property real max: 100
    // Half the span, the midpoint only while min is 0; any write ends the binding.
    property real value: (max - min) * 0.5
    property real range: max - min
    // Value units per percent of travel. min == max divides by zero: the caller keeps them apart.
    property real percentage: range / 100
    property real valuePercentage: (value - min) / percentage
    property bool debug: false

    color: Qt.rgba(255, 0, 255, 0)
    implicitWidth: height + 200
    height: handle.height

    Component.onCompleted: {
        if (value < min || value > max)
            value = min + range * 0.5
        handle.x = (width - height) * ((value - min) / percentage) / 100
        sliderOldValue.x = handle.x + sliderRail.height * 0.5
        if (debug) {
            console.log("____________\nmin: " + min + "\nmax: " + max + "\nrange: " + range
                        + "\npercentage: " + percentage + "\nvalue: " + value
                        + "\nvaluePercentage:" + valuePercentage)
        }
    }

    BorderImage {
        id: sliderRail
        objectName: "sliderRail"
        // The side anchors supersede this width.
        width: itemRoot.width - itemRoot.height
        anchors.verticalCenter: itemRoot.verticalCenter
        anchors.left: itemRoot.left
        anchors.right: itemRoot.right
        anchors.leftMargin: (itemRoot.height - height) * 0.5
        anchors.rightMargin: (itemRoot.height - height) * 0.5
        source: itemRoot.isOverlay ? "images/slider-overlay-rail-12.png" : "images/slider-rail-12.png"
        border { left: 7; right: 7; top: 0; bottom: 0 }

        // In rail coordinates: its left edge comes to the handle's centre.
        Image {
            id: sliderOldValue
            objectName: "sliderOldValue"
            anchors.verticalCenter: sliderRail.verticalCenter
            source: itemRoot.isOverlay ? "images/slider-overlay-value-new.png" : "images/slider-value-old.png"
            visible: handleArea.pressed
        }
    }

    Item {
        id: handle
        objectName: "handle"
        width: 44
        height: 44
        anchors.verticalCenter: itemRoot.verticalCenter
        Drag.active: handleArea.drag.active

        // Only drag steps write the value, not the placement at completion.
        onXChanged: {
            if (handleArea.pressed)
                itemRoot.value = itemRoot.min + (x / (handleArea.drag.maximumX / 100)) * itemRoot.percentage
        }

        Image {
            id: sliderhandle
            objectName: "sliderhandle"
            anchors.centerIn: parent
            source: itemRoot.isOverlay ? "images/slider-overlay-handle.png" : "images/slider-handle.png"
            visible: handleArea.containsMouse || handleArea.pressed
        }

        Image {
            id: sliderCurrentValue
            objectName: "sliderCurrentValue"
            anchors.centerIn: parent
            source: itemRoot.isOverlay ? "images/slider-overlay-value-current.png" : "images/slider-value-current.png"
            visible: !handleArea.pressed
        }

        Image {
            id: sliderNewValue
            objectName: "sliderNewValue"
            anchors.centerIn: parent
            anchors.horizontalCenterOffset: 1
            source: itemRoot.isOverlay ? "images/slider-overlay-value-new.png" : "images/slider-value-new.png"
            visible: handleArea.pressed
        }

        MouseArea {
            id: handleArea
            objectName: "handleArea"
            anchors.fill: parent
            hoverEnabled: true
            drag.target: handle
            drag.axis: Drag.XAxis
            drag.minimumX: 0
            drag.maximumX: itemRoot.width - handle.height
            // Hidden now; shows at the next press, marking where that drag begins.
            onReleased: sliderOldValue.x = handle.x + sliderRail.height * 0.5
        }
    }
}
