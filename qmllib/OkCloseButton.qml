import QtQuick 2.0
import "qrc:/TembraStyles"

// Close control of the older dialogs and notifications: a 26-pixel icon in the top right
// corner of a 50-pixel square, with a "Close" caption while the pointer hovers.
Item {
    id: itemRoot

    property real buttonOpacity: 1

    signal clicked()

    width: 50
    height: 50
    opacity: buttonOpacity

    Image {
        id: iconClose
        objectName: "iconClose"
        width: 26
        height: 26
        anchors.top: itemRoot.top
        anchors.right: itemRoot.right
        source: "images/icon-dialog-close.png"
    }

    Text {
        id: closeButtonLabel
        objectName: "closeButtonLabel"
        anchors.horizontalCenter: iconClose.horizontalCenter
        anchors.top: iconClose.bottom
        anchors.topMargin: 4
        text: "Close"
        color: Style.color.foregroundBrightT
        font.family: TembraFonts.regularText.name
        font.pixelSize: 8
        font.capitalization: Font.AllUppercase
        visible: mousearea.containsMouse
    }

    MouseArea {
        id: mousearea
        anchors.fill: parent
        hoverEnabled: true
        onPressed: itemRoot.opacity = Style.color.pressed
        onReleased: {
            itemRoot.opacity = itemRoot.buttonOpacity
            itemRoot.clicked()
        }
    }
}
