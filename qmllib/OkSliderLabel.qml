import QtQuick 2.4
import "qrc:/"
import "qrc:/TembraStyles"

// Caption row over a slider: a centred upper-case title with a text at each end. One pixel
// high in a layout; the texts hang below it, unclipped.
Rectangle {
    id: itemRoot

    property alias label: labelCenter.text
    property alias leftText: labelLeft.text
    property alias rightText: labelRight.text
    property bool isOverlay: false

    color: Qt.rgba(255, 255, 0, 0)
    width: parent ? parent.width : 0
    height: 1

    Text {
        id: labelCenter
        objectName: "labelCenter"
        anchors.horizontalCenter: itemRoot.horizontalCenter
        anchors.top: itemRoot.top
        color: itemRoot.isOverlay ? Style.color.foregroundBrightT : Style.color.foregroundT
        font.pixelSize: 10
        font.family: TembraFonts.regularText.name
        font.capitalization: Font.AllUppercase
    }

    Text {
        id: labelLeft
        objectName: "labelLeft"
        anchors.left: itemRoot.left
        anchors.leftMargin: 18
        anchors.baseline: labelCenter.baseline
        color: itemRoot.isOverlay ? Style.color.foregroundBrightT : Style.color.foregroundMediumT
        font.pixelSize: 14
        font.family: TembraFonts.regularText.name
    }

    Text {
        id: labelRight
        objectName: "labelRight"
        anchors.right: itemRoot.right
        anchors.rightMargin: 18
        anchors.baseline: labelCenter.baseline
        color: itemRoot.isOverlay ? Style.color.foregroundBrightT : Style.color.foregroundMediumT
        font.pixelSize: 12
        font.family: TembraFonts.regularText.name
    }
}
