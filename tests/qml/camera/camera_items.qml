import QtQuick 2.8
import QtTest 1.1
import "qrc:/"

// The floating item's background and the headset's safety-warning overlay.
Item {
    id: root
    width: 1100
    height: 1100

    Component {
        id: floatingComponent
        FloatingItem {
            width: 100
            height: 60
            Rectangle { x: 70; y: 20; width: 10; height: 10; color: "#00ff00" }
        }
    }

    Component {
        id: overlayComponent
        TembraHSWOverlay {}
    }

    SignalSpy { id: dismissSpy; signalName: "dismiss" }

    TestCase {
        name: "CameraItems"
        when: windowShown

        function near(actual, expected, tolerance, what) {
            verify(Math.abs(actual - expected) <= tolerance, what + ": " + actual + ", expected " + expected)
        }

        function test_floatingItemPaintsOnlyWhatItIsGiven() {
            var item = createTemporaryObject(floatingComponent, root)
            waitForRendering(item)
            compare(qmlTest.grabPixel(item, 10, 10).a, 0, "no background of its own")
            compare(qmlTest.grabPixel(item, 75, 25).g, 1, "the user's child")
        }

        function test_floatingItemBackground() {
            var item = createTemporaryObject(floatingComponent, root, { backgroundColor: "#ff0000" })
            waitForRendering(item)
            compare(qmlTest.grabPixel(item, 0, 0).r, 1)
            compare(qmlTest.grabPixel(item, 99, 59).a, 1, "fills the whole item")
            compare(qmlTest.grabPixel(item, 75, 25).g, 1, "children over the background")
            item.backgroundRadius = 20
            waitForRendering(item)
            compare(qmlTest.grabPixel(item, 1, 1).a, 0, "rounded corner")
            compare(qmlTest.grabPixel(item, 98, 58).a, 0, "every corner")
            compare(qmlTest.grabPixel(item, 50, 30).r, 1)
            item.width = 300
            waitForRendering(item)
            compare(findChild(item, "floatingBackground").width, 300)
            compare(qmlTest.grabPixel(item, 290, 30).r, 1, "resized with the item")
        }

        function test_overlayScale_data() {
            return [
                { tag: "default 1024", height: 1024, scale: 1 },
                { tag: "580", height: 580, scale: 1 },
                { tag: "600", height: 600, scale: 1 },
                { tag: "290: half", height: 290, scale: 0.5 },
            ]
        }

        function test_overlayScale(data) {
            var overlay = createTemporaryObject(overlayComponent, root, { height: data.height })
            var warning = findChild(overlay, "hswItem")
            compare(warning.scale, data.scale)
            compare(warning.height, 580, "its own size")
            compare(overlay.width, 1024)
            compare(overlay.color, "#000000")
            compare(overlay.visible, false, "hidden by default")
        }

        // A click and a key dismiss at once; hiding emits nothing and stops nothing; showing
        // again does not extend the time-out; the time-out fires once, 8 s after the first show.
        function test_overlayDismiss() {
            var overlay = createTemporaryObject(overlayComponent, root, { width: 400, height: 400 })
            dismissSpy.target = overlay
            dismissSpy.clear()
            var shown = Date.now()
            overlay.visible = true
            // The focus it takes is active only in the active window, which other tests on this
            // display may hold: keys go straight to the item here (the real keyboard on the
            // focused window is the pointer test's).
            verify(overlay.focus)
            mouseClick(overlay, 200, 200)
            compare(dismissSpy.count, 1)
            mouseClick(overlay, 10, 10)
            compare(dismissSpy.count, 2)
            qmlTest.sendKey(overlay, Qt.Key_Space, true)
            compare(dismissSpy.count, 3)
            qmlTest.sendKey(overlay, Qt.Key_A, true)
            compare(dismissSpy.count, 4)
            overlay.visible = false
            // Shown again 3 s after the first show: a time-out that was not extended is due 5 s
            // later, so it may come up to 3 s late on a loaded machine and still be told apart.
            wait(3000 - (Date.now() - shown))
            compare(dismissSpy.count, 4, "hiding does not dismiss")
            var dismissedAt = 0
            var stamp = function () { dismissedAt = Date.now() }
            overlay.dismiss.connect(stamp)
            var shownAgain = Date.now()
            overlay.visible = true
            tryCompare(dismissSpy, "count", 5, 12000)
            overlay.dismiss.disconnect(stamp)
            var elapsed = dismissedAt - shown
            verify(elapsed >= 7950, "time-out after " + elapsed + " ms")
            // A timer never fires early: one restarted by the second show would take 8000 ms
            // from it.
            verify(dismissedAt - shownAgain < 8000, "not extended: " + (dismissedAt - shownAgain) + " ms")
            verify(overlay.visible, "it never hides itself")
            wait(500)
            compare(dismissSpy.count, 5, "once")
        }
    }
}
