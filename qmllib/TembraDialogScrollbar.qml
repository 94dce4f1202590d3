import QtQuick 2.5
import QtQuick.Controls 1.3
import QtQml 2.15
import "qrc:/"
import "qrc:/TembraStyles"

// Thin auto-hiding scroll bar 33 px right of its Flickable: shown whenever the content
// moves, faded out two seconds later; it widens under the pointer and its handle can be
// dragged. A handle at its 30 px minimum runs over the whole track by scroll fraction.
Item {
    id: rootItem

    property Flickable flickable
    readonly property int minimumScrollbarHeight: 30
    property bool countScrollbarToHeight: true
    property bool scrollbarNeeded: flickable ? flickable.contentHeight > flickable.height : false

    function showScrollbar() {
        state = "show"
        scrollbarTimer.restart()
    }

    function hideScrollbar() {
        state = "hideInstantly"
        scrollbarTimer.stop()
    }

    width: 12
    height: flickable ? flickable.height : 0
    anchors.top: flickable ? flickable.top : undefined
    anchors.right: flickable ? flickable.right : undefined
    anchors.rightMargin: flickable ? -33 : 0
    opacity: 0
    visible: opacity > 0
    // Keeps the handle inside the bar while the content is pulled past either end.
    clip: flickable ? flickable.contentY < 0 || flickable.contentY > flickable.contentHeight - flickable.height
                    : false

    onScrollbarNeededChanged: scrollbarNeeded ? showScrollbar() : hideScrollbar()

    Rectangle {
        id: scrollbar
        objectName: "scrollbarHandle"

        readonly property real scrollbarHeight: rootItem.flickable
                                                ? Math.max(rootItem.flickable.visibleArea.heightRatio
                                                           * rootItem.flickable.height,
                                                           rootItem.minimumScrollbarHeight)
                                                : rootItem.minimumScrollbarHeight
        readonly property bool scrollbarHeightIsMinimum: height === rootItem.minimumScrollbarHeight
        property real yPos: 0
        property int extendedWidth: 8

        anchors.horizontalCenter: parent.horizontalCenter
        height: scrollbarHeight
        width: 2
        y: !rootItem.flickable ? 0
                               : scrollbarHeightIsMinimum
                                 ? yPos * (rootItem.flickable.height - scrollbarHeight)
                                 : rootItem.flickable.visibleArea.yPosition * rootItem.flickable.height
        color: Style.color.dialogActive

        Binding {
            target: scrollbar
            property: "yPos"
            when: scrollbar.scrollbarHeightIsMinimum && rootItem.flickable !== null
            restoreMode: Binding.RestoreNone
            value: {
                var f = rootItem.flickable
                var range = f ? f.contentHeight - f.height : 0
                return range > 0 ? f.contentY / range : 0
            }
        }

        states: [
            State {
                name: ""
                PropertyChanges { target: scrollbar; width: 2; radius: 0 }
            },
            State {
                name: "extended"
                PropertyChanges { target: scrollbar; width: scrollbar.extendedWidth; radius: 3 }
            }
        ]

        transitions: Transition {
            from: ""
            to: "extended"
            reversible: true
            SequentialAnimation {
                NumberAnimation { property: "radius"; duration: 100; easing.type: Easing.InOutSine }
                NumberAnimation { property: "width"; duration: 100; easing.type: Easing.InOutSine }
            }
        }
    }

    MouseArea {
        id: dragMouseArea

        property real oldMouseY: 0
        property real oldContentY: 0
        // Set only by a press on the handle: a press beside it scrolls nothing.
        property bool _dragging: false

        function hitsScrollbar(x, y) {
            var point = mapToItem(scrollbar, x, y)
            return scrollbar.contains(Qt.point(point.x, point.y))
        }

        anchors.centerIn: parent
        width: rootItem.width
        height: rootItem.height
        hoverEnabled: true

        onPressed: {
            if (!hitsScrollbar(mouse.x, mouse.y))
                return
            _dragging = true
            rootItem.flickable.interactive = false
            oldMouseY = mouse.y
            oldContentY = rootItem.flickable.contentY
            scrollbar.state = "extended"
            scrollbarTimer.stop()
        }
        onMouseYChanged: {
            if (!pressed || !_dragging)
                return
            var f = rootItem.flickable
            var distance = mouseY - oldMouseY
            var largest = f.contentHeight - f.height
            var track = rootItem.countScrollbarToHeight ? f.height - scrollbar.height : f.height
            var position = oldContentY + distance / track * f.contentHeight
            f.contentY = Math.max(0, Math.min(largest, position))
        }
        onReleased: {
            _dragging = false
            rootItem.showScrollbar()
            if (rootItem.flickable) {
                rootItem.flickable.returnToBounds()
                rootItem.flickable.interactive = true
            }
            scrollbar.state = ""
        }
        onEntered: {
            scrollbar.state = "extended"
            scrollbarTimer.stop()
        }
        onExited: {
            if (pressed)
                return
            scrollbar.state = ""
            scrollbarTimer.start()
        }
    }

    // Only content taller than its view shows the bar: a view that fits can still be
    // dragged a little past its ends.
    Connections {
        target: rootItem.flickable
        function onContentYChanged() {
            if (rootItem.enabled && rootItem.scrollbarNeeded)
                rootItem.showScrollbar()
        }
    }

    Timer {
        id: scrollbarTimer
        interval: 2000
        repeat: false
        onTriggered: {
            if (!dragMouseArea.pressed)
                rootItem.state = ""
        }
    }

    states: [
        State {
            name: "show"
            PropertyChanges { target: rootItem; opacity: 1 }
            PropertyChanges { target: scrollbar; width: 2 }
        },
        State {
            name: "hideInstantly"
            PropertyChanges { target: rootItem; opacity: 0 }
            PropertyChanges { target: scrollbar; width: 2 }
        }
    ]

    transitions: Transition {
        from: "show"
        to: ""
        NumberAnimation { property: "opacity"; duration: 500; easing.type: Easing.InOutSine }
    }
}
