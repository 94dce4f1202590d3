import QtQuick 2.5
import QtQuick.Window 2.2
import QtTest 1.1
import "../data/XWindow.js" as XWindow
import "../data"
import "qrc:/"

// The Window menu and the full-screen shortcut on a real window under a window manager
// (openbox), and the release notes window's maximum height.
Item {
    id: root
    width: 100
    height: 100

    Component {
        id: hostComponent
        MainDocument { x: 200; y: 150 }
    }

    Component {
        id: otherComponent
        Window { x: 250; y: 180; width: 500; height: 300; title: "Other"; color: "#3689A8" }
    }

    Component {
        id: notesComponent
        TembraUpdateInfoDialog { x: 100; y: 50 }
    }

    TestCase {
        name: "WindowMenuWm"
        when: windowShown

        function xdotool(args) {
            compare(qmlTest.run("xdotool", args).exitCode, 0, "xdotool " + args.join(" "))
        }

        function item(menu, name) {
            for (var i = 0; i < menu.items.length; ++i) {
                if (menu.items[i].objectName === name)
                    return menu.items[i]
            }
            return null
        }

        function activate(window) {
            tryVerify(function () { return XWindow.geometry(window).mapped }, 5000)
            xdotool(["windowactivate", "--sync", "" + qmlTest.windowId(window)])
            tryVerify(function () { return window.active }, 5000, "active")
        }

        // The client window at the top of the window manager's stacking order.
        function topWindow() {
            var out = qmlTest.run("xprop", ["-root", "_NET_CLIENT_LIST_STACKING"]).output
            var ids = out.split("#")[1].split(",")
            return parseInt(ids[ids.length - 1], 16)
        }

        // Made without a parent item: a transient child reads active whenever its parent is.
        function showHost() {
            var host = createTemporaryObject(hostComponent, null)
            host.show()
            activate(host)
            return host
        }

        function test_minimizeAndBringAllToFront() {
            var host = showHost()
            var menu = host.windowMenu
            verify(menu.__lastActiveWindow === host)
            verify(item(menu, "minimizeItem").enabled)
            item(menu, "minimizeItem").trigger()
            tryCompare(host, "visibility", Window.Minimized, 5000)
            tryVerify(function () { return !XWindow.geometry(host).mapped }, 5000, "unmapped")
            verify(!item(menu, "minimizeItem").enabled)
            item(menu, "bringAllToFrontItem").trigger()
            tryVerify(function () { return XWindow.geometry(host).mapped }, 5000, "mapped again")
            tryCompare(host, "visibility", Window.Windowed, 5000)
        }

        function test_bringAllToFrontRaises() {
            var host = showHost()
            var other = createTemporaryObject(otherComponent, null)
            other.show()
            activate(other)
            tryVerify(function () { return topWindow() === qmlTest.windowId(other) }, 5000, "other on top")
            // The other window is not tracked: the host stays the last active one.
            verify(host.windowMenu.__lastActiveWindow === host)
            item(host.windowMenu, "bringAllToFrontItem").trigger()
            tryVerify(function () { return topWindow() === qmlTest.windowId(host) }, 5000, "host on top")
        }

        function test_fullScreenShortcut() {
            var host = showHost()
            xdotool(["key", "ctrl+super+f"])
            tryCompare(host, "visibility", Window.FullScreen, 5000)
            tryVerify(function () { var g = XWindow.geometry(host); return g.width === 1920 && g.height === 1080 }, 5000,
                      "covers the screen")
            xdotool(["key", "ctrl+super+f"])
            tryCompare(host, "visibility", Window.Windowed, 5000)
            tryVerify(function () { var g = XWindow.geometry(host); return g.width === 640 && g.height === 400 }, 5000,
                      "back to its size")
        }

        function test_releaseNotesNoTallerThan550() {
            var notes = createTemporaryObject(notesComponent, root)
            notes.show()
            tryVerify(function () { return XWindow.geometry(notes).mapped }, 5000)
            notes.height = 700
            wait(300)
            tryVerify(function () { return XWindow.geometry(notes).height <= 550 }, 5000,
                      JSON.stringify(XWindow.geometry(notes)))
        }
    }
}
