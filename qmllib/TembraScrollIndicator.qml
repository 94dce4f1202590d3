import QtQuick 2.4

// Passive one-pixel scroll position line along the right edge of a Flickable: it flashes
// while the content moves and fades 800 ms after it stops, or stays shown.
Item {
    id: root

    property Flickable flickableParent
    property color color: "#ffffff"
    property bool alwaysVisible: false
    property int minimumHeight: 22

    width: 1
    opacity: 0.7
    visible: flickableParent ? flickableParent.visible : false
    anchors.right: flickableParent ? flickableParent.right : undefined
    anchors.top: flickableParent ? flickableParent.top : undefined
    anchors.bottom: flickableParent ? flickableParent.bottom : undefined

    Rectangle {
        id: scrollBar
        objectName: "scrollIndicator"
        anchors.left: parent.left
        anchors.right: parent.right
        height: root.flickableParent ? Math.max(root.minimumHeight,
                                                root.flickableParent.visibleArea.heightRatio
                                                * root.flickableParent.height)
                                     : root.minimumHeight
        visible: root.flickableParent ? root.flickableParent.visibleArea.heightRatio < 1 : false
        color: root.color
        opacity: root.alwaysVisible ? 1 : 0

        Behavior on opacity {
            NumberAnimation { duration: 200; easing.type: Easing.InOutQuad }
        }

        // Every move flashes the line; after the first, alwaysVisible only decides that.
        onYChanged: {
            if (root.alwaysVisible)
                return
            opacity = 1
            hideTimer.restart()
        }

        Binding {
            target: scrollBar
            property: "y"
            value: {
                var f = root.flickableParent
                if (!f || isNaN(f.visibleArea.heightRatio) || f.contentHeight <= f.height)
                    return 0
                return f.contentY / (f.contentHeight - f.height) * (f.height - scrollBar.height)
            }
        }
    }

    Timer {
        id: hideTimer
        interval: 800
        repeat: false
        onTriggered: scrollBar.opacity = 0
    }
}
