import QtQuick 2.4
import "qrc:/"
import "qrc:/TembraStyles"

// On/off switch of the dark look: a bold label and a rounded track whose knob is clicked
// or dragged. A drag settles on the side where the knob is let go.
Item {
    id: root

    property alias text: textItem.text
    property alias textItem: textItem
    property bool toggled: false
    property int _toggleThreshold: 5

    implicitHeight: 24
    implicitWidth: childrenRect.width

    TembraText {
        id: textItem
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        font.family: TembraFonts.boldText.name
        font.weight: Font.Bold
    }

    Rectangle {
        id: toggleSwitch
        objectName: "toggleTrack"
        anchors.left: textItem.right
        anchors.leftMargin: 10
        width: 48
        height: root.height
        radius: height / 2
        color: Style.color.foregroundBrightT
        border.width: 1
        border.color: Style.color.foregroundDarkT
        smooth: true

        Item {
            id: toggleCircleContainer
            anchors.fill: parent
            anchors.margins: 2

            Rectangle {
                id: toggleCircle
                objectName: "toggleKnob"
                height: toggleCircleContainer.height
                width: height
                radius: width / 2
                anchors.verticalCenter: parent.verticalCenter
                color: Style.color.background
                border.width: 3
                border.color: Style.color.foregroundDark
            }
        }

        MouseArea {
            id: mousearea

            property real startX: 0
            property real pressedX: 0
            property real maxX: toggleCircleContainer.width - toggleCircle.width
            property real targetX: 0
            property bool moved: false

            anchors.fill: parent

            onPressed: {
                startX = toggleCircle.x
                targetX = startX
                pressedX = mouseX
                moved = false
            }
            onMouseXChanged: {
                if (!pressed)
                    return
                if (!moved && Math.abs(mouseX - pressedX) >= root._toggleThreshold)
                    moved = true
                targetX = Math.max(0, Math.min(maxX, startX + (mouseX - pressedX)))
            }
            onReleased: {
                if (moved)
                    root.toggled = targetX > maxX / 2
                else
                    root.toggled = !root.toggled
            }
        }

        states: [
            State {
                name: ""
                when: !mousearea.pressed && !root.toggled
                PropertyChanges { target: toggleCircle; x: 0 }
            },
            State {
                name: "toggled"
                when: !mousearea.pressed && root.toggled
                PropertyChanges {
                    target: toggleCircle
                    x: toggleCircleContainer.width - toggleCircle.width
                    color: Style.color.active
                }
            },
            State {
                name: "pressed"
                when: mousearea.pressed
                PropertyChanges { target: toggleCircle; x: mousearea.targetX }
            }
        ]

        transitions: [
            Transition {
                to: "toggled"
                reversible: true
                ParallelAnimation {
                    NumberAnimation { property: "x"; duration: 200; easing.type: Easing.InOutSine }
                    ColorAnimation { property: "color"; duration: 200; easing.type: Easing.InOutSine }
                }
            },
            Transition {
                to: "pressed"
                reversible: true
                NumberAnimation { property: "x"; duration: 200; easing.type: Easing.InOutSine }
            }
        ]
    }
}
