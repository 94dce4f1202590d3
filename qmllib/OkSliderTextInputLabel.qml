import QtQuick 2.4
import "qrc:/"
import "qrc:/TembraStyles"
import "okreadout.js" as Readout

// The value readout of OkSlider on its own: caption, large value and unit, with a highlight
// behind the value while the pointer is over it. Nothing here edits the value.
Rectangle {
    id: itemRoot

    property alias label: sliderLabel.text
    property alias units: sliderUnits.text
    property real value: 5
    property bool isOverlay: false
    // toFixed's digits: outside 0 to 20 the value text keeps what it showed.
    property real decimals: 1

    color: Qt.rgba(255, 255, 0, 0)
    width: parent ? parent.width : 0
    height: 60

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
        anchors.left: itemRoot.left
        anchors.leftMargin: 18
        anchors.baseline: sliderValue.baseline
        color: itemRoot.isOverlay ? Style.color.foregroundBrightT : Style.color.foregroundT
        font.pixelSize: 16
        font.family: TembraFonts.lightText.name
        font.weight: Font.Light
    }

    Text {
        id: sliderValue
        objectName: "sliderValue"
        anchors.horizontalCenter: itemRoot.horizontalCenter
        anchors.top: itemRoot.top
        text: Readout.fixedText(itemRoot.value, itemRoot.decimals)
        color: itemRoot.isOverlay ? Style.color.foregroundBrightT : Style.color.foregroundT
        font.pixelSize: 50
        font.family: TembraFonts.lightHeadline.name
        font.weight: Font.Light
    }

    Text {
        id: sliderUnits
        objectName: "sliderUnits"
        anchors.right: itemRoot.right
        anchors.rightMargin: 18
        anchors.baseline: sliderValue.baseline
        color: itemRoot.isOverlay ? Style.color.foregroundBrightT : Style.color.foregroundT
        font.pixelSize: 16
        font.family: TembraFonts.lightText.name
        font.weight: Font.Light
    }
}
