import QtQuick 2.5
import "qrc:/"

// A host whose main window may offer the sub-window hooks, and a file dialog made inside it.
Item {
    id: host

    property bool withHooks: true
    property alias parentWindow: mainWindow
    property var dialog: null

    function makeDialog() {
        dialog = dialogComponent.createObject(host)
        return dialog
    }

    Item {
        id: mainWindow
        property var added: []
        property var removed: []
        property var _addSubWindow: host.withHooks ? function (w) { added.push(w) } : undefined
        property var _removeSubWindow: host.withHooks ? function (w) { removed.push(w) } : undefined
    }

    Component {
        id: dialogComponent
        TembraFileDialog { title: "Open movie" }
    }
}
