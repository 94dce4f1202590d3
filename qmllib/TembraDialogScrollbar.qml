import QtQuick 2.5
import "qrc:/TembraStyles"

// Thin vertical scroll bar that sits 33 px right of its Flickable: shown while the content
// is taller than the view and for two seconds after every move, then faded out.
Item {
    id: rootItem

    property Flickable flickable
    readonly property bool scrollbarNeeded: flickable ? flickable.contentHeight > flickable.height : false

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

    onScrollbarNeededChanged: scrollbarNeeded ? showScrollbar() : hideScrollbar()

    Rectangle {
        id: scrollbar

        // From the content size directly: reading visibleArea while the view resizes loops.
        readonly property real contentHeight: rootItem.flickable ? rootItem.flickable.contentHeight : 0
        readonly property real scrollbarHeight: contentHeight > 0
                                                ? Math.max(Math.min(1, rootItem.height / contentHeight)
                                                           * rootItem.height, 30) : 0

        anchors.horizontalCenter: parent.horizontalCenter
        width: 2
        height: scrollbarHeight
        y: contentHeight > 0 ? Math.max(0, Math.min(rootItem.height - height,
                                                    rootItem.flickable.contentY / contentHeight
                                                    * rootItem.height)) : 0
        color: Style.color.dialogActive
    }

    Connections {
        target: rootItem.flickable
        function onContentYChanged() {
            if (rootItem.scrollbarNeeded)
                rootItem.showScrollbar()
        }
    }

    Timer {
        id: scrollbarTimer
        interval: 2000
        onTriggered: rootItem.state = ""
    }

    states: [
        State {
            name: "show"
            PropertyChanges { target: rootItem; opacity: 1 }
        },
        State {
            name: "hideInstantly"
            PropertyChanges { target: rootItem; opacity: 0 }
        }
    ]

    transitions: Transition {
        from: "show"
        to: ""
        NumberAnimation { property: "opacity"; duration: 500; easing.type: Easing.InOutSine }
    }
}
