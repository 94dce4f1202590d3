import QtQuick 2.4
import "qrc:/TembraStyles"

// 20-pixel band with an upper-case caption heading a group of list rows.
Item {
    id: itemRoot

    property string label: "Title"

    width: parent ? parent.width : 0
    height: 20

    Rectangle {
        anchors.fill: parent
        color: Style.color.listGroupheader
    }

    Text {
        id: listGroupheaderLabel
        objectName: "listGroupheaderLabel"
        anchors.left: itemRoot.left
        anchors.leftMargin: 8
        anchors.verticalCenter: itemRoot.verticalCenter
        anchors.verticalCenterOffset: 1
        text: itemRoot.label
        color: Style.color.foregroundT
        font.pixelSize: 8
        font.family: TembraFonts.regularText.name
        font.capitalization: Font.AllUppercase
    }
}
