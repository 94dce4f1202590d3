import QtQuick 2.4
import "qrc:/"
import "qrc:/TembraStyles"

// Base of the overlays that float over a camera view: a plain item that can paint a filled,
// optionally rounded background behind its children.
Item {
    id: itemRoot

    property alias backgroundRadius: background.radius
    property alias backgroundColor: background.color

    Rectangle {
        id: background
        objectName: "floatingBackground"
        color: "transparent"
        anchors.fill: parent
    }
}
