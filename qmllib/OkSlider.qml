import QtQuick 2.0
import "qrc:/TembraStyles"
import "okreadout.js" as Readout

// Slider panel of the older widget set: caption, large value and unit above a rail. It
// shows the value it is given and takes no input; the handle never moves.
Item {
    id: itemRoot

    property string background: "images/slider-rail.png"
    property string label: "Label"
    property string units: "Units"
    property real value: 5
    // Named `overlay` here; the rest of the family says isOverlay.
    property bool overlay: false
    // toFixed's digits: outside 0 to 20 the value text keeps what it showed.
    property real decimals: 1

    implicitWidth: 200
    implicitHeight: 100

    Item {
        id: sliderText
        objectName: "sliderText"
        width: itemRoot.width
        height: childrenRect.height

        Rectangle {
            id: inputHighlight
            objectName: "inputHighlight"
            anchors.centerIn: sliderValue
            width: sliderValue.width + 10
            height: sliderValue.height - 20
            color: Style.color.inputFocus
            opacity: inputArea.containsMouse ? 1 : 0

            MouseArea {
                id: inputArea
                anchors.fill: parent
                hoverEnabled: true
            }
        }

        Text {
            id: sliderLabel
            objectName: "sliderLabel"
            anchors.left: sliderText.left
            anchors.leftMargin: 3
            anchors.baseline: sliderValue.baseline
            text: itemRoot.label
            color: itemRoot.overlay ? Style.color.foregroundT : Style.color.foregroundMediumT
            font.pixelSize: 16
            font.family: TembraFonts.lightText.name
            font.weight: Font.Light
        }

        Text {
            id: sliderValue
            objectName: "sliderValue"
            anchors.horizontalCenter: sliderText.horizontalCenter
            anchors.top: sliderText.top
            text: Readout.fixedText(itemRoot.value, itemRoot.decimals)
            color: Style.color.foregroundT
            font.pixelSize: 50
            font.family: TembraFonts.lightHeadline.name
            font.weight: Font.Light
        }

        Text {
            id: sliderUnit
            objectName: "sliderUnit"
            anchors.right: sliderText.right
            anchors.rightMargin: 3
            anchors.baseline: sliderValue.baseline
            text: itemRoot.units
            color: itemRoot.overlay ? Style.color.foregroundT : Style.color.foregroundMediumT
            font.pixelSize: 16
            font.family: TembraFonts.lightText.name
            font.weight: Font.Light
        }
    }

    Item {
        id: sliderControls
        width: 232
        height: 43
        anchors.top: sliderText.bottom
        anchors.topMargin: 7

        BorderImage {
            id: sliderRail
            objectName: "sliderRail"
            width: 200
            height: 13
            source: itemRoot.overlay ? "images/slider-overlay-rail.png" : itemRoot.background
            border { left: 7; right: 7; top: 0; bottom: 0 }
        }

        Item {
            id: handle
            objectName: "handle"
            width: 43
            height: 43
            anchors.left: sliderRail.left
            anchors.leftMargin: 60
            anchors.top: sliderRail.top
            anchors.topMargin: -15

            Image {
                id: handleImageCurrent
                objectName: "handleImageCurrent"
                anchors.centerIn: parent
                source: itemRoot.overlay ? "images/slider-overlay-handle-current.png" : "images/slider-handle-current.png"
                visible: !handleArea.containsMouse
            }

            Image {
                id: handleImageNew
                objectName: "handleImageNew"
                anchors.centerIn: parent
                source: itemRoot.overlay ? "images/slider-overlay-handle-new.png" : "images/slider-handle-new.png"
                visible: handleArea.containsMouse
            }

            MouseArea {
                id: handleArea
                anchors.fill: parent
                hoverEnabled: true
            }
        }
    }
}
