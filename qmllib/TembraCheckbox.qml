import QtQuick 2.4
import "qrc:/TembraStyles"

// Older check box of the dark look: a picture that swaps when toggled and a label to its
// right; only the picture and the label take clicks.
Item {
    id: root

    property string text: ""
    property string source: "images/checkbox.png"
    property string sourceSelected: "images/checkbox-selected.png"
    property bool toggled: false
    property bool manualToggle: false

    signal clicked()

    width: parent ? parent.width : 0
    height: Math.max(icon.height, checkboxLabel.paintedHeight)
    opacity: 1

    Row {
        id: contents
        spacing: Style.margin.buttonHorizontalSpacing

        Image {
            id: icon
            objectName: "checkboxIcon"
            source: root.source
            opacity: 1

            states: State {
                name: "toggled"
                when: root.toggled
                PropertyChanges { target: icon; source: root.sourceSelected }
            }
        }

        Text {
            id: checkboxLabel
            objectName: "checkboxLabel"

            readonly property int __maxLineWidth: root.width - icon.width - 20

            width: Math.min(implicitWidth, __maxLineWidth)
            text: root.text
            color: Style.color.foregroundT
            font.family: TembraFonts.regularText.name
            font.pixelSize: 12
            wrapMode: Text.WordWrap
            anchors.top: icon.top
            anchors.topMargin: 2
        }
    }

    MouseArea {
        id: mousearea
        anchors.fill: contents
        enabled: root.opacity !== 0
        onClicked: {
            if (!root.manualToggle)
                root.toggled = !root.toggled
            root.clicked()
        }
    }

    states: [
        State {
            name: "pressed"
            when: mousearea.pressed
            PropertyChanges { target: icon; opacity: Style.color.pressed }
        },
        State {
            name: "disabled"
            when: !root.enabled
            PropertyChanges { target: root; opacity: Style.color.disabled }
        }
    ]

    transitions: Transition {
        from: ""
        to: "disabled"
        reversible: true
        NumberAnimation {
            target: root
            property: "opacity"
            duration: Style.animations.disableAnimationDuration
            easing.type: Easing.InOutSine
        }
    }
}
