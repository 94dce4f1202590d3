import QtQuick 2.5
import QtQuick.Window 2.2
import QtTest 1.1
import "../data/XWindow.js" as XWindow
import "qrc:/"

// The dialog window under the real pointer and keyboard of an X server of its own.
Item {
    id: root
    width: 100
    height: 100

    Window {
        id: mainWindow
        x: 300
        y: 200
        width: 800
        height: 600
    }

    Component {
        id: dialogComponent
        TembraApplicationWindow {
            contentHeight: 80
            showCloseButton: true
            property alias field: field
            Item { id: field; focus: true; width: 20; height: 20 }
        }
    }

    TestCase {
        name: "ApplicationWindowX11"
        when: windowShown

        function xdotool(args) {
            compare(qmlTest.run("xdotool", args).exitCode, 0, "xdotool " + args.join(" "))
        }

        // Shows the dialog and waits until the X server has it at its placed position.
        function showDialog(properties) {
            var dialog = createTemporaryObject(dialogComponent, root, properties)
            dialog.show()
            tryVerify(function () {
                var g = XWindow.geometry(dialog)
                return g.mapped && g.x === 430 && g.y === 280 && g.width === 540
            }, 3000, "placed at 430, 280")
            return dialog
        }

        function test_pointerDrag_data() {
            return [
                { tag: "title bar", title: "Drag me", at: [200, 25], moves: true },
                { tag: "untitled bar", title: "", at: [200, 25], moves: true },
                { tag: "close icon", title: "Drag me", at: [26, 26], moves: false },
            ]
        }

        function test_pointerDrag(data) {
            var dialog = showDialog({ title: data.title })
            var px = 430 + data.at[0]
            var py = 280 + data.at[1]
            // Released away from the close icon, the press there does not click it either.
            xdotool(["mousemove", "--sync", px, py, "mousedown", "1", "sleep", "0.1",
                     "mousemove", "--sync", px + 40, py + 25, "sleep", "0.1", "mouseup", "1"])
            var expected = data.moves ? [470, 305] : [430, 280]
            tryVerify(function () { var g = XWindow.geometry(dialog); return g.x === expected[0] && g.y === expected[1] },
                      3000, JSON.stringify(XWindow.geometry(dialog)))
            tryCompare(dialog, "x", expected[0])
            compare(dialog.y, expected[1])
            wait(100)
            compare(XWindow.geometry(dialog).x, expected[0])
            verify(dialog.visible)
        }

        function test_clickOnTheCloseIconCloses() {
            var dialog = showDialog({ title: "Close me" })
            xdotool(["mousemove", "--sync", 430 + 26, 280 + 26, "click", "1"])
            tryCompare(dialog, "visible", false)
            tryVerify(function () { return !XWindow.geometry(dialog).mapped })
        }

        function test_escapeKey_data() {
            return [
                { tag: "closeOnEsc false", closeOnEsc: false, open: true },
                { tag: "closeOnEsc true", closeOnEsc: true, open: false },
            ]
        }

        function test_escapeKey(data) {
            var dialog = showDialog({ title: "Keys", closeOnEsc: data.closeOnEsc })
            xdotool(["windowfocus", "--sync", "" + qmlTest.windowId(dialog)])
            tryVerify(function () { return dialog.field.activeFocus })
            xdotool(["key", "Escape"])
            wait(200)
            compare(dialog.visible, data.open)
        }
    }
}
