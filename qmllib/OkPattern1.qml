import QtQuick 2.4
import "qrc:/TembraStyles"

// Hatched shading that marks an area as excluded: a dark translucent fill under a tiled
// diagonal line.
Item {
    id: itemRoot

    implicitWidth: 100
    implicitHeight: 100

    Rectangle {
        id: overlay
        anchors.fill: parent
        color: Style.color.excludePatternBg
    }

    Image {
        id: pattern
        objectName: "pattern"
        anchors.fill: parent
        source: "images/pattern-exclude.png"
        fillMode: Image.Tile
        opacity: 0.3
    }
}
