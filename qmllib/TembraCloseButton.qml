import QtQuick 2.0
import "qrc:/TembraStyles"

// Close cross of overlay panels with a small caption under it while the pointer is over
// it. The owner decides what a click closes.
Item {
    id: itemRoot

    property real buttonOpacity: 1.0

    signal clicked()

    width: 50
    height: 50
    opacity: buttonOpacity

    Image {
        id: iconClose
        objectName: "iconClose"
        anchors.centerIn: parent
        source: "images/icon-dialog-close.png"
    }

    Text {
        id: closeButtonLabel
        objectName: "closeButtonLabel"
        text: qsTr("Close")
        color: Style.color.foregroundBrightT
        font.family: TembraFonts.regularText.name
        font.pixelSize: 8
        font.capitalization: Font.AllUppercase
        anchors.horizontalCenter: iconClose.horizontalCenter
        anchors.top: iconClose.bottom
        anchors.topMargin: 4
        visible: mousearea.containsMouse
    }

    MouseArea {
        id: mousearea
        anchors.fill: parent
        hoverEnabled: true
        onClicked: itemRoot.clicked()
    }

    states: State {
        name: "pressed"
        when: mousearea.pressed
        PropertyChanges { target: itemRoot; opacity: Style.color.pressed }
    }
}
