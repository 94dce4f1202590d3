import QtQuick 2.5
import QtQuick.Window 2.7
import QtTest 1.1
import "../data/XWindow.js" as XWindow
import "../gallery"

// The control gallery under the real pointer and wheel of an X server of its own (xdotool).
Item {
    id: root
    width: gallery.width
    height: gallery.height

    ControlsGallery { id: gallery }

    TestCase {
        name: "ControlsX11"
        when: windowShown

        SignalSpy { id: modifiedSpy; signalName: "valueModifiedByUser" }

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
            tryVerify(function () { return XWindow.geometry(root.Window.window).mapped })
        }

        // The slider in its 220-pixel cell: the press at rail x 116 is the fraction 0.5.
        function test_sliderPressJumpsAndDrags() {
            var slider = control("slider-active")
            var rail = findChild(slider, "rail")
            slider.value = 30
            modifiedSpy.target = slider
            modifiedSpy.clear()
            var p = moveTo(rail, 116, 6)
            xdotool(["mousedown", "1"])
            tryCompare(slider, "value", 50)
            xdotool(["mousemove", "--sync", p.x + 11, p.y, "sleep", "0.05", "mousemove", "--sync", p.x + 22, p.y])
            tryCompare(slider, "value", 60)
            compare(modifiedSpy.count, 0)
            xdotool(["mouseup", "1"])
            tryCompare(modifiedSpy, "count", 1)
            compare(slider.value, 60)
            park()
        }

        // 40 and 50 on a 220-pixel range slider: the handle centres stand at rail x 89.2 and
        // 110, their areas overlap from 88 to 111.2, the midpoint is 99.6.
        function test_doubleSliderPressInTheOverlap_data() {
            return [
                { tag: "nearer the lower handle", x: 94, valueMin: 50 - 4, valueMax: 50 },
                { tag: "nearer the upper handle", x: 105, valueMin: 40, valueMax: 60 },
            ]
        }

        function test_doubleSliderPressInTheOverlap(data) {
            var slider = control("doubleslider-active")
            slider.valueMin = 40
            slider.valueMax = 50
            var rail = findChild(slider, "rail")
            var p = moveTo(rail, data.x, 6)
            xdotool(["mousedown", "1", "sleep", "0.05", "mousemove", "--sync", p.x + 11, p.y, "sleep", "0.05",
                     "mousemove", "--sync", p.x + 22, p.y, "sleep", "0.05", "mouseup", "1"])
            tryVerify(function () { return slider.valueMin === data.valueMin && slider.valueMax === data.valueMax },
                      2000, slider.valueMin + " " + slider.valueMax)
            park()
        }

        function test_hoverTurnsTheExtendedArrow() {
            var button = control("extendingbutton-extended")
            var arrow = findChild(button, "arrowIcon")
            compare(arrow.rotation, 180)
            compare(arrow.opacity, 1)
            moveTo(button, button.width / 2, button.height / 2)
            tryCompare(arrow, "rotation", 0)
            park()
            tryCompare(arrow, "rotation", 180)
            var plain = control("extendingbutton")
            var plainArrow = findChild(plain, "arrowIcon")
            compare(plainArrow.opacity, 0)
            moveTo(plain, plain.width / 2, plain.height / 2)
            tryCompare(plainArrow, "opacity", 1)
            park()
            tryCompare(plainArrow, "opacity", 0)
        }

        function test_hoverShowsTheGaugeIndicator() {
            var gauge = control("circlebar-ok")
            var indicator = findChild(gauge, "circleBarToggleIndicator")
            compare(indicator.opacity, 0)
            moveTo(gauge, 60, 60)
            tryCompare(indicator, "opacity", 1)
            park()
            tryCompare(indicator, "opacity", 0)
        }

        function test_clickSwitchesTheTemperatureUnit() {
            var gauge = control("temperature-ok")
            var area = findChild(gauge, "mouseArea")
            verify(!gauge.fahrenheitMode)
            moveTo(area, 46, 46)
            xdotool(["click", "1"])
            tryCompare(gauge, "fahrenheitMode", true)
            wait(300)
            xdotool(["click", "1"])
            tryCompare(gauge, "fahrenheitMode", false)
            park()
        }

        // A notch over the wheel-enabled slider is taken: one step, the view stays. Over the
        // slider without wheel the view scrolls and the slider stays.
        function test_wheelInsideAFlickable() {
            var cell = findChild(gallery, "cell:wheel-in-flickable")
            var flickable = findChild(cell, "flickable")
            var wheelSlider = findChild(cell, "wheelSlider")
            var plainSlider = findChild(cell, "plainSlider")
            compare(flickable.contentY, 0)
            moveTo(wheelSlider, 100, 6)
            xdotool(["click", "4"])
            tryCompare(wheelSlider, "value", 60)
            xdotool(["click", "5"])
            tryCompare(wheelSlider, "value", 50)
            wait(300)
            compare(flickable.contentY, 0)
            moveTo(plainSlider, 100, 6)
            xdotool(["click", "5"])
            tryVerify(function () { return flickable.contentY > 0 })
            compare(plainSlider.value, 50)
            compare(wheelSlider.value, 50)
            park()
        }
    }
}
