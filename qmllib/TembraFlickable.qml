import QtQuick 2.5
import "qrc:/"

// Scrolling area with the library's scroll bar. Items declared inside it are moved into
// the Flickable's content item, in the order they were added.
Item {
    id: flickableRoot

    property alias flickable: flickable
    property alias scrollbar: scrollbar
    default property alias content: contents.children

    onContentChanged: {
        while (contents.children.length > 0)
            contents.children[0].parent = flickable.contentItem
    }

    Item {
        id: contents
    }

    Flickable {
        id: flickable
        width: flickableRoot.width
        height: flickableRoot.height
    }

    TembraDialogScrollbar {
        id: scrollbar
        flickable: flickableRoot.flickable
    }
}
