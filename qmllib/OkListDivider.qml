import QtQuick 2.4
import "qrc:/"
import "qrc:/TembraStyles"

// One-pixel line between list rows.
Rectangle {
    id: listItemDivider
    width: parent ? parent.width : 0
    height: 1
    color: Style.color.listItemDivider
}
