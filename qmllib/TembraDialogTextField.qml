import QtQuick 2.5
import QtQuick.Controls 1.4
import QtQuick.Controls.Styles 1.4
import "qrc:/TembraStyles"

// Text field of the light dialogs, optionally without its white box.
TextField {
    id: field

    property bool transparentBackground: false

    style: TextFieldStyle {
        font: Qt.font({ family: TembraFonts.regularText.name, pixelSize: 12 })
        textColor: control.transparentBackground ? Style.color.dialogForegroundDarkish
                                                 : Style.color.dialogForegroundDark
        background: Rectangle {
            objectName: "textFieldBackground"
            implicitWidth: 100
            implicitHeight: 20
            color: control.transparentBackground ? Style.color.transparent : Style.color.dialogForegroundBright
        }
    }
}
