import QtQuick 2.4

// Two dots under a gauge telling which of two display modes is chosen: the left one lit
// for initialMode true, the right one for false. A change dims both, then lights the other.
Item {
    id: rootItem

    property bool initialMode: true
    property color selectedColor
    property color unselectedColor
    property color selectedIndex0Color: selectedColor
    property color selectedIndex1Color: unselectedColor

    width: 12
    height: 4

    Behavior on opacity {
        NumberAnimation { duration: 200; easing.type: Easing.InOutQuad }
    }

    Rectangle {
        id: dot0
        objectName: "dot0"
        anchors.left: parent.left
        width: 4
        height: width
        radius: width / 2
        color: rootItem.selectedIndex0Color
    }

    Rectangle {
        id: dot1
        objectName: "dot1"
        anchors.right: parent.right
        width: 4
        height: width
        radius: width / 2
        color: rootItem.selectedIndex1Color
    }

    states: State {
        when: !rootItem.initialMode
        PropertyChanges {
            target: rootItem
            selectedIndex0Color: rootItem.unselectedColor
            selectedIndex1Color: rootItem.selectedColor
        }
    }
    transitions: Transition {
        SequentialAnimation {
            ColorAnimation {
                target: rootItem
                properties: "selectedIndex0Color,selectedIndex1Color"
                to: rootItem.unselectedColor
                duration: 200
            }
            PauseAnimation { duration: 100 }
            // From the dimmed colour: a transition would otherwise start every step from
            // the colours it began with.
            ColorAnimation {
                target: rootItem
                properties: "selectedIndex0Color,selectedIndex1Color"
                from: rootItem.unselectedColor
                duration: 200
            }
        }
    }
}
