import QtQuick 2.5
import "qrc:/TembraStyles"

// One-pixel rule across a dialog: spans its parent and runs on into the side margins.
Rectangle {
    id: tama

    property int sideMargins: Style.margin.dialogMarginLeft

    x: -sideMargins
    implicitWidth: (parent ? parent.width : 0) + 2 * sideMargins
    implicitHeight: 1
    color: Style.color.dialogForegroundDark
    opacity: 0.3
}
