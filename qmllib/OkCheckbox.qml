import QtQuick 2.4
import "qrc:/TembraStyles"

// Check box of the older widget set: a 20-pixel box image that takes the presses, with a
// label running out to the right, unclipped. A click only reports; the owner toggles.
Item {
    id: itemRoot

    property string text: ""
    property var source: "images/checkbox.png"
    property var sourceSelected: "images/checkbox-selected.png"
    property bool toggled: false
    // Dims the box image only; the label stays.
    property real buttonOpacity: 1

    signal clicked()

    width: 20
    height: 20

    Row {
        width: itemRoot.width
        spacing: Style.margin.buttonHorizontalSpacing

        Image {
            id: icon
            objectName: "icon"
            source: itemRoot.source
            opacity: itemRoot.buttonOpacity

            // Follows the check box's own opacity, so a hidden box image still clicks.
            MouseArea {
                id: mousearea
                anchors.fill: parent
                enabled: itemRoot.opacity !== 0
                onPressed: icon.opacity = Style.color.pressed
                onReleased: {
                    icon.opacity = itemRoot.buttonOpacity
                    itemRoot.clicked()
                }
            }
        }

        Item {
            id: checkboxLabel
            objectName: "checkboxLabel"
            y: icon.y + 2
            width: childrenRect.width
            height: icon.height

            Text {
                text: itemRoot.text
                color: Style.color.foregroundT
                font.family: TembraFonts.regularText.name
                font.pixelSize: 12
            }
        }
    }

    states: State {
        name: "toggled"
        when: itemRoot.toggled
        PropertyChanges { target: icon; source: itemRoot.sourceSelected }
    }
}
