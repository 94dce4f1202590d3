import QtQuick 2.4
import QtQuick.Window 2.2
import QtQuick.Controls 1.2
import "qrc:/"
import "qrc:/TembraStyles"

// Release notes of a new firmware in a plain platform dialog window: scrollable text and
// one "OK" button.
ApplicationWindow {
    id: root

    property alias externalChangelogText: externalTextItem.text
    property int __margins: 30

    function show() {
        visible = true
    }

    function hide() {
        visible = false
    }

    title: qsTr("New firmware release notes")
    flags: Qt.Dialog | Qt.CustomizeWindowHint | Qt.WindowTitleHint | Qt.WindowCloseButtonHint
    modality: Qt.ApplicationModal
    width: 520
    height: 336
    maximumHeight: 550

    Flickable {
        id: flickarea
        objectName: "notesArea"
        x: root.__margins
        width: root.width - 2 * root.__margins
        height: root.height - bottompanel.height
        contentWidth: width
        contentHeight: externalTextItem.contentHeight
        interactive: contentHeight > height
        clip: moving || contentHeight > height

        Text {
            id: externalTextItem
            objectName: "notesText"
            anchors.top: parent.top
            anchors.topMargin: 20
            width: parent.width
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            text: qsTr("")
        }
    }

    Rectangle {
        id: bottompanel
        color: "transparent"
        height: 60
        width: root.width
        anchors.top: flickarea.bottom

        Button {
            objectName: "okButton"
            text: qsTr("OK")
            anchors.verticalCenter: parent.verticalCenter
            anchors.right: parent.right
            anchors.rightMargin: root.__margins / 2
            onClicked: root.close()
        }
    }
}
