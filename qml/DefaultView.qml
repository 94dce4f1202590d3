import QtQuick 2.4
import "qrc:/"
import "qrc:/TembraStyles"

// The start view while no movie is loaded: the product's descriptor over a button that opens
// the main window's movie file dialog (fileDialog, from the main window's context).
Item {
    id: root

    Column {
        width: root.width
        anchors.verticalCenter: parent.verticalCenter
        anchors.verticalCenterOffset: 32

        Image {
            id: vexoVistelLogoImage
            objectName: "vexoVistelLogoImage"
            source: "qrc:/images/descriptor-vistel-white.png"
            anchors.horizontalCenter: parent.horizontalCenter
        }

        Item {
            width: 1
            height: 65
        }

        TembraButton {
            objectName: "openFileButton"
            text: qsTr("OPEN FILE")
            isOverlay: true
            anchors.horizontalCenter: parent.horizontalCenter
            onClicked: fileDialog.open()
        }
    }
}
