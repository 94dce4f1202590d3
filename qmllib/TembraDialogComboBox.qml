import QtQuick 2.5
import QtQuick.Controls 1.4
import QtQuick.Controls.Styles 1.4
import "qrc:/TembraStyles"

// Combo box of the light dialogs: a white box with the up-and-down arrow at its right.
ComboBox {
    style: ComboBoxStyle {
        background: Rectangle {
            objectName: "comboBoxBackground"
            implicitWidth: 120
            implicitHeight: 20
            color: Style.color.dialogForegroundBright
            opacity: control.enabled ? 1 : Style.color.disabled

            Image {
                objectName: "comboBoxArrow"
                anchors.verticalCenter: parent.verticalCenter
                anchors.right: parent.right
                source: "qrc:/images/icon-dialog-dropdown.png"
                opacity: control.pressed ? Style.color.pressed : 1
            }
        }
        font: Qt.font({ family: TembraFonts.regularText.name, pixelSize: 12 })
        textColor: control.enabled ? Style.color.dialogForegroundDark : Style.color.dialogForegroundMedium
        selectedTextColor: Style.color.dialogForegroundBright
        selectionColor: Style.color.dialogActive
    }
}
