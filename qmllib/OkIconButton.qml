import QtQuick 2.0
import "qrc:/TembraStyles"

// Image button of the older widget set, as large as its image, with a second image for
// its toggled state. A click only reports; the owner toggles.
Item {
    id: itemRoot

    property var source: "images/icon-placeholder-34.png"
    property var sourceSelected: "images/icon-placeholder-34-selected.png"
    property bool toggled: false
    property real buttonOpacity: 1

    signal clicked()

    width: childrenRect.width
    height: childrenRect.height
    opacity: buttonOpacity

    Image {
        id: icon
        objectName: "icon"
        source: itemRoot.source

        MouseArea {
            id: mousearea
            anchors.fill: parent
            enabled: itemRoot.opacity !== 0
            onPressed: itemRoot.opacity = Style.color.pressed
            onReleased: {
                itemRoot.opacity = itemRoot.buttonOpacity
                itemRoot.clicked()
            }
        }
    }

    states: State {
        name: "toggled"
        when: itemRoot.toggled
        PropertyChanges { target: icon; source: itemRoot.sourceSelected }
    }
}
