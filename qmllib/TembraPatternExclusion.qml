import QtQuick 2.4
import "qrc:/TembraStyles"

// Marks an area as excluded: a half-transparent black under a tiled stripe pattern, or
// the dark pattern alone on a timeline.
Item {
    id: itemRoot

    property alias patternHorizontalAlignment: pattern.horizontalAlignment
    property alias patternVerticalAlignment: pattern.verticalAlignment
    property bool timelineInstance: false

    implicitWidth: 100
    implicitHeight: 100

    Rectangle {
        id: overlay
        objectName: "overlay"
        anchors.fill: parent
        color: Style.color.excludePatternBg
        opacity: itemRoot.timelineInstance ? 0 : 1
    }

    Image {
        id: pattern
        objectName: "pattern"
        anchors.fill: parent
        fillMode: Image.Tile
        opacity: 0.3
        source: itemRoot.timelineInstance ? "images/pattern-exclude-dark.png" : "images/pattern-exclude.png"
    }
}
