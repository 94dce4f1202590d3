import QtQuick 2.5
import QtQuick.Window 2.2
import QtTest 1.1
import "../data"
import "qrc:/"

// Real keys through the X server: the message dialog's Return, Escape, Tab and Space, and
// the menu and full-screen shortcuts of a host shaped like the viewer's main document.
Item {
    id: root
    width: 100
    height: 100

    Component {
        id: dialogComponent
        TembraMessageDialog {
            x: 200
            y: 150
            text: "Keys"
            buttons: [{ type: 1, label: "Cancel", defaultReject: true }, { type: 0, label: "OK", defaultAccept: true }]
        }
    }

    Component {
        id: hostComponent
        MainDocument { x: 100; y: 100 }
    }

    Component {
        id: fakeComponent
        FakeWindow {}
    }

    SignalSpy { id: acceptSpy; signalName: "accept" }
    SignalSpy { id: rejectSpy; signalName: "reject" }

    TestCase {
        name: "RealKeys"
        when: windowShown

        function xdotool(args) {
            compare(qmlTest.run("xdotool", args).exitCode, 0, "xdotool " + args.join(" "))
        }

        function focusWindow(window) {
            tryVerify(function () { return window.visible })
            waitForRendering(window.contentItem)
            xdotool(["windowfocus", "--sync", "" + qmlTest.windowId(window)])
            tryVerify(function () { return window.active }, 3000, "window active")
        }

        function showDialog() {
            var dialog = createTemporaryObject(dialogComponent, root)
            acceptSpy.target = dialog
            rejectSpy.target = dialog
            acceptSpy.clear()
            rejectSpy.clear()
            dialog.show()
            focusWindow(dialog)
            return dialog
        }

        function test_dialogKeys_data() {
            return [
                { tag: "Return performs the accept default", keys: ["Return"], accepts: 1, rejects: 0 },
                { tag: "Escape performs the reject default", keys: ["Escape"], accepts: 0, rejects: 1 },
                { tag: "Tab reaches the accept default, Space presses it", keys: ["Tab", "space"], accepts: 1, rejects: 0 },
                { tag: "Tab twice wraps to Cancel, Space presses it", keys: ["Tab", "Tab", "space"], accepts: 0, rejects: 1 },
                { tag: "Return from the focused Cancel still accepts", keys: ["Tab", "Tab", "Return"], accepts: 1, rejects: 0 },
            ]
        }

        function test_dialogKeys(data) {
            var dialog = showDialog()
            for (var i = 0; i < data.keys.length; ++i)
                xdotool(["key", "--delay", "50", data.keys[i]])
            tryCompare(dialog, "visible", false)
            compare(acceptSpy.count, data.accepts)
            compare(rejectSpy.count, data.rejects)
        }

        function test_heldReturnShowsThePressedLook() {
            var dialog = showDialog()
            var ok = findChild(dialog.contentItem, "buttonRow").children[1]
            xdotool(["keydown", "Return"])
            tryCompare(ok, "pressed", true)
            compare(ok.opacity, 0.3)
            xdotool(["keyup", "Return"])
            tryCompare(dialog, "visible", false)
            compare(acceptSpy.count, 1)
        }

        function test_shortcuts_data() {
            return [
                { tag: "Ctrl+W closes the last active window", keys: "ctrl+w", calls: ["close"] },
                { tag: "Ctrl+M minimises it", keys: "ctrl+m", calls: ["showMinimized"] },
                { tag: "Ctrl+Meta+F: full screen", keys: "ctrl+super+f", calls: ["showFullScreen"] },
                // A shifted key on X11: Ctrl+Shift+/ brings the question mark.
                { tag: "Ctrl+? opens the guide at the application's section", keys: "ctrl+question", calls: [],
                  guide: ["open(VEXO_TARGET_SECTION)"] },
            ]
        }

        function test_shortcuts(data) {
            qmlTest.publishGuideHelper("spy")
            qmlTest.guideHelperSpy.clear()
            var fake = createTemporaryObject(fakeComponent, root)
            var host = createTemporaryObject(hostComponent, root, { menuTarget: fake })
            fake.active = true
            fake.calls = []
            host.show()
            focusWindow(host)
            xdotool(["key", data.keys])
            if (data.guide)
                tryCompare(qmlTest.guideHelperSpy, "calls", data.guide)
            else
                tryVerify(function () { return fake.calls.length > 0 })
            compare(fake.calls, data.calls)
            verify(host.visible)
        }
    }
}
