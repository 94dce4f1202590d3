import QtQuick 2.5
import QtQuick.Window 2.2
import QtTest 1.1
import "../data/XWindow.js" as XWindow
import "qrc:/"

// The dialog window under a real window manager (openbox): placed over its parent, kept on
// the screen, and free to grow to the heights it computes.
Item {
    id: root
    width: 100
    height: 100

    Window {
        id: mainWindow
        width: 800
        height: 600
        title: "Parent"
    }

    Component {
        id: dialogComponent
        TembraApplicationWindow { title: "Growing"; contentHeight: 100 }
    }

    TestCase {
        name: "ApplicationWindowWm"
        when: windowShown

        function showParentAt(x, y) {
            mainWindow.x = x
            mainWindow.y = y
            mainWindow.show()
            // Both the X server and Qt's own record of the window must agree before the dialog
            // reads the parent's position.
            tryVerify(function () {
                var g = XWindow.geometry(mainWindow)
                return g.mapped && g.x === x && g.y === y && mainWindow.x === x && mainWindow.y === y
            }, 3000, "parent at " + x + ", " + y + ": " + JSON.stringify(XWindow.geometry(mainWindow))
               + " Qt " + mainWindow.x + ", " + mainWindow.y)
        }

        function cleanup() {
            mainWindow.hide()
        }

        function test_placedOverTheParentAndClamped_data() {
            return [
                { tag: "centred, 80 below the top", parentX: 300, parentY: 150, x: 430, y: 230 },
                { tag: "right edge of the screen", parentX: 1500, parentY: 150, x: 1380, y: 230 },
                { tag: "bottom of the screen", parentX: 300, parentY: 850, x: 430, y: 1080 - 210 },
            ]
        }

        function test_placedOverTheParentAndClamped(data) {
            showParentAt(data.parentX, data.parentY)
            var dialog = createTemporaryObject(dialogComponent, root)
            dialog.show()
            tryVerify(function () {
                var g = XWindow.geometry(dialog)
                return g.mapped && g.x === data.x && g.y === data.y && g.width === 540 && g.height === 210
            }, 3000, JSON.stringify(XWindow.geometry(dialog)))
        }

        // A maximum height of 0 given on the window must never reach the window manager.
        function test_growingDialogReachesItsHeight() {
            showParentAt(300, 100)
            var dialog = createTemporaryObject(dialogComponent, root)
            dialog.show()
            tryVerify(function () { var g = XWindow.geometry(dialog); return g.mapped && g.height === 210 }, 3000)
            dialog.contentHeight = 400
            tryVerify(function () { return XWindow.geometry(dialog).height === 510 }, 3000,
                      JSON.stringify(XWindow.geometry(dialog)))
            dialog.contentMaximumHeight = 600
            tryVerify(function () { return XWindow.geometry(dialog).height === 710 }, 3000,
                      JSON.stringify(XWindow.geometry(dialog)))
            compare(dialog.height, 710)
            compare(dialog.maximumHeight, 0)
            // Shown again, it is placed from its present size: still on the screen.
            dialog.hide()
            dialog.show()
            tryVerify(function () { var g = XWindow.geometry(dialog); return g.mapped && g.y === 180 }, 3000,
                      JSON.stringify(XWindow.geometry(dialog)))
        }
    }
}
