import QtQuick 2.5
import QtQuick.Controls 1.4
import QtQuick.Controls.Styles 1.4
import "qrc:/"
import "qrc:/TembraStyles"

// One form row for choosing a file: a right-aligned caption, a read-only field showing the
// path and a "Browse" button that opens the library's file dialog. The owner takes the
// dialog's result and writes it into `text`.
Item {
    id: rootItem

    property alias label: label.text
    property alias text: textField.text
    property alias fileDialog: fileDialog
    property alias labelComponent: label
    property alias textField: textField
    property alias button: button
    property alias transparentTextFieldBackground: textField.transparentBackground

    width: parent ? parent.width : 0
    height: childrenRect.height

    TembraButton {
        id: button
        objectName: "browseButton"
        text: qsTr("Browse")
        implicitWidth: 80
        implicitHeight: 20
        mode: defaultOpaqueMode
        font.pixelSize: 12
        anchors.right: parent.right
        onClicked: fileDialog.open()
    }

    TembraDialogTextField {
        id: textField
        objectName: "pathField"
        readOnly: true
        width: 240
        anchors.right: button.left
        anchors.rightMargin: 10
        anchors.top: button.top
        anchors.bottom: button.bottom
        anchors.topMargin: transparentBackground ? -2 : 0
    }

    TembraDialogText {
        id: label
        objectName: "caption"
        type: bt2
        horizontalAlignment: Text.AlignRight
        verticalAlignment: Text.AlignVCenter
        anchors.left: parent.left
        anchors.right: textField.left
        anchors.rightMargin: 10
        anchors.top: button.top
        anchors.bottom: button.bottom
    }

    TembraFileDialog {
        id: fileDialog
        folder: shortcuts.documents
    }
}
