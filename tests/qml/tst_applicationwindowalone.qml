import QtQuick 2.5
import QtTest 1.1
import "qrc:/"

// No mainWindow in this document: dialogs made here have no parent window.
Item {
    id: root
    width: 200
    height: 100

    Component {
        id: loneDialog
        TembraApplicationWindow { title: "Alone"; contentHeight: 100 }
    }

    TestCase {
        name: "ApplicationWindowAlone"
        when: windowShown

        function test_withoutParentNothingIsPlaced_data() {
            return [
                { tag: "no mainWindow in reach", component: loneDialog },
                { tag: "the dialog is the main window", component: Qt.createComponent("data/DialogAsMainWindow.qml") },
            ]
        }

        function test_withoutParentNothingIsPlaced(data) {
            var calls = qmlTest.windowPropertiesStandIn.callCount()
            var dialog = createTemporaryObject(data.component, root, { x: 77, y: 66 })
            verify(dialog)
            compare(dialog.parentWindow, undefined)
            dialog.show()
            tryCompare(dialog, "visible", true)
            wait(100)
            compare(dialog.x, 77)
            compare(dialog.y, 66)
            compare(qmlTest.windowPropertiesStandIn.callCount(), calls)
        }
    }
}
