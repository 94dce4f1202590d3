import QtQuick 2.5
import QtQuick.Window 2.7
import QtTest 1.1
import "../data/XWindow.js" as XWindow
import "../gallery"

// The older widget set's page of the control gallery under the real pointer of an X server
// of its own (xdotool).
Item {
    id: root
    width: gallery.width
    height: gallery.height

    ControlsGallery {
        id: gallery
        pages: ["OkWidgetsPage.qml"]
    }

    TestCase {
        name: "OkWidgetsX11"
        when: windowShown

        SignalSpy { id: clicks; signalName: "clicked" }

        function xdotool(args) {
            compare(qmlTest.run("xdotool", args).exitCode, 0, "xdotool " + args.join(" "))
        }

        function control(cell) {
            var item = findChild(gallery, "cell:" + cell)
            verify(item, cell)
            return findChild(item, "control")
        }

        // Screen position of a point of an item.
        function onScreen(item, x, y) {
            var g = XWindow.geometry(root.Window.window)
            var p = item.mapToItem(null, x, y)
            return { x: Math.round(g.x + p.x), y: Math.round(g.y + p.y) }
        }

        function moveTo(item, x, y) {
            var p = onScreen(item, x, y)
            xdotool(["mousemove", "--sync", p.x, p.y])
            return p
        }

        function park() {
            moveTo(gallery, gallery.width - 3, gallery.height - 3)
        }

        function initTestCase() {
            tryVerify(function () { return XWindow.geometry(root.Window.window).mapped }, 3000)
        }

        // Dimmed while held, restored and one click at a release outside the button.
        function test_buttonPressMoveOutRelease() {
            var button = control("ok-button")
            clicks.target = button
            clicks.clear()
            var p = moveTo(button, 30, 17)
            xdotool(["mousedown", "1"])
            tryCompare(button, "opacity", 0.3, 2000)
            xdotool(["mousemove", "--sync", p.x, p.y + 150])
            wait(50)
            compare(button.opacity, 0.3)
            compare(clicks.count, 0)
            xdotool(["mouseup", "1"])
            tryCompare(clicks, "count", 1, 2000)
            compare(button.opacity, 1)
            wait(100)
            compare(clicks.count, 1)
            park()
        }

        function test_closeButtonCaptionOnHover() {
            var close = control("ok-closebutton")
            var caption = findChild(close, "closeButtonLabel")
            verify(!caption.visible)
            moveTo(close, 38, 12)
            tryCompare(caption, "visible", true, 2000)
            park()
            tryCompare(caption, "visible", false, 2000)
        }

        // The handle follows the pointer along the rail; the value follows the handle.
        function test_slider2Drag() {
            var slider = control("ok-slider2")
            var handle = findChild(slider, "handle")
            var travel = slider.width - 44
            var startX = handle.x
            var p = moveTo(handle, 22, 22)
            xdotool(["mousedown", "1"])
            tryVerify(function () { return findChild(slider, "sliderOldValue").visible }, 2000)
            for (var dx = 10; dx <= 80; dx += 10) {
                xdotool(["mousemove", "--sync", p.x + dx, p.y])
                wait(20)
            }
            xdotool(["mouseup", "1"])
            tryVerify(function () { return !findChild(slider, "sliderOldValue").visible }, 2000)
            verify(handle.x > startX + 40, "handle at " + handle.x)
            fuzzyCompare(slider.value, handle.x / travel * 100, 1e-9)
            compare(findChild(slider, "sliderOldValue").x, handle.x + 6)
            park()
        }

        function test_groupheaderClicksOpenAndClose() {
            var header = control("ok-groupheader-closed")
            verify(header.hasContent)
            moveTo(header, 40, 15)
            xdotool(["click", "1"])
            tryCompare(header, "isOpen", true, 2000)
            tryCompare(header, "height", 30 + 4 + 20 + 30, 2000)
            xdotool(["click", "1"])
            tryCompare(header, "isOpen", false, 2000)
            tryCompare(header, "height", 30, 2000)
            park()
        }
    }
}
