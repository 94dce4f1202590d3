import QtQuick 2.5
import QtTest 1.1
import "qrc:/"

Item {
    id: root
    width: 600
    height: 400

    Component { id: slider2Component; OkSlider2 { x: 20; y: 20 } }
    Component { id: sliderComponent; OkSlider { x: 20; y: 20 } }
    Component { id: readoutComponent; OkSliderTextInputLabel { y: 20 } }
    Component {
        id: labelColumnComponent
        Column {
            width: 300
            property alias label: label
            property alias below: below
            OkSliderLabel { id: label; label: "Exposure"; leftText: "-2"; rightText: "+2" }
            Rectangle { id: below; width: 300; height: 10 }
        }
    }

    TestCase {
        id: testCase
        name: "OkSliders"
        when: windowShown

        function part(item, name) {
            var found = findChild(item, name)
            verify(found, name)
            return found
        }

        // The handle travels root width - 44 = 200 pixels.
        function test_slider2Completion_data() {
            return [
                { tag: "defaults", props: {}, value: 50, percent: 50, x: 100 },
                { tag: "150 corrected", props: { value: 150 }, value: 50, percent: 50, x: 100 },
                { tag: "-1 corrected", props: { value: -1 }, value: 50, percent: 50, x: 100 },
                { tag: "0 kept", props: { value: 0 }, value: 0, percent: 0, x: 0 },
                { tag: "100 kept", props: { value: 100 }, value: 100, percent: 100, x: 200 },
                { tag: "20..100 half the span", props: { min: 20 }, value: 40, percent: 25, x: 50 },
                { tag: "60..100 below min", props: { min: 60 }, value: 80, percent: 50, x: 100 },
                { tag: "0..200", props: { max: 200 }, value: 100, percent: 50, x: 100 },
            ]
        }

        function test_slider2Completion(data) {
            var s = createTemporaryObject(slider2Component, root, data.props)
            compare(s.width, 244)
            compare(s.height, 44)
            compare(s.value, data.value)
            compare(s.valuePercentage, data.percent)
            compare(part(s, "handle").x, data.x)
            // The old-value mark's left edge at the handle's centre, in rail coordinates.
            compare(part(s, "sliderOldValue").x, data.x + 6)
            compare(part(s, "sliderRail").x, 16)
            compare(part(s, "sliderRail").width, 212)
        }

        function test_slider2DebugText() {
            qmlTest.console.clear()
            var s = createTemporaryObject(slider2Component, root, { debug: true, min: 20, max: 120 })
            compare(qmlTest.console.lines.length, 1, qmlTest.console.lines.join("|"))
            compare(qmlTest.console.count("____________\nmin: 20\nmax: 120\nrange: 100\npercentage: 1"
                                          + "\nvalue: 50\nvaluePercentage:30"), 1, qmlTest.console.lines[0])
            qmlTest.console.clear()
            createTemporaryObject(slider2Component, root, { debug: true, max: 25, value: 10 })
            compare(qmlTest.console.count("____________\nmin: 0\nmax: 25\nrange: 25\npercentage: 0.25"
                                          + "\nvalue: 10\nvaluePercentage:40"), 1, qmlTest.console.lines[0])
        }

        // Drags the handle from its centre to x: small steps until the drag starts, then one
        // move that makes up the handle's lag behind the pointer (the drag threshold). Few
        // events, so another window taking the focus on the shared display rarely ends a drag;
        // a drag that never started for that is tried again, twice at most.
        function dragTo(s, x) {
            var handle = part(s, "handle")
            var start = handle.mapToItem(root, 22, 22)
            var from = handle.x
            var step = x < from ? -2 : 2
            var moved = 0
            for (var attempt = 0; attempt < 3 && handle.x === from; ++attempt) {
                if (attempt > 0)
                    mouseRelease(root, start.x + moved, start.y)
                mousePress(root, start.x, start.y)
                moved = 0
                while (handle.x === from && Math.abs(moved) < 100) {
                    moved += step
                    mouseMove(root, start.x + moved, start.y, 1)
                }
            }
            moved = x - from + moved - (handle.x - from)
            mouseMove(root, start.x + moved, start.y, 1)
            mouseRelease(root, start.x + moved, start.y)
        }

        function test_slider2DragToAQuarter() {
            var s = createTemporaryObject(slider2Component, root, { max: 200 })
            var handle = part(s, "handle")
            compare(handle.x, 100)
            dragTo(s, 50)
            compare(handle.x, 50)
            compare(s.value, 50)
            compare(s.valuePercentage, 25)
            compare(part(s, "sliderOldValue").x, 56)
        }

        // Past the end the drag stops at the limit: exactly max, no clamping of its own.
        function test_slider2DragPastTheEnd() {
            var s = createTemporaryObject(slider2Component, root, { max: 200 })
            var handle = part(s, "handle")
            dragTo(s, 1000)
            compare(handle.x, 200)
            compare(s.value, 200)
        }

        // While held: the ring and the new tick, no dot, and the old mark with the tick at the centre.
        function test_slider2PressWithoutMovement() {
            var s = createTemporaryObject(slider2Component, root, { min: 20 })
            var handle = part(s, "handle")
            mousePress(handle, 22, 22)
            verify(part(s, "sliderhandle").visible)
            verify(part(s, "sliderNewValue").visible)
            verify(!part(s, "sliderCurrentValue").visible)
            verify(part(s, "sliderOldValue").visible)
            var tick = part(s, "sliderNewValue").mapToItem(s, 0, 0)
            var mark = part(s, "sliderOldValue").mapToItem(s, 0, 0)
            compare(mark.x, handle.x + 22)
            compare(tick.x, handle.x + 22)
            mouseRelease(handle, 22, 22)
            compare(s.value, 40)
            verify(!part(s, "sliderOldValue").visible)
            verify(part(s, "sliderCurrentValue").visible)
        }

        function test_slider2PicturesByPointer() {
            var s = createTemporaryObject(slider2Component, root)
            verify(!part(s, "sliderhandle").visible)
            verify(part(s, "sliderCurrentValue").visible)
            mouseMove(part(s, "handle"), 22, 22)
            tryVerify(function () { return part(s, "sliderhandle").visible })
            verify(part(s, "sliderCurrentValue").visible)
            verify(!part(s, "sliderNewValue").visible)
            mouseMove(root, 500, 350)
            tryVerify(function () { return !part(s, "sliderhandle").visible })
        }

        function test_slider2OwnerValueLeavesTheHandle() {
            var s = createTemporaryObject(slider2Component, root)
            s.value = 90
            compare(s.valuePercentage, 90)
            compare(part(s, "handle").x, 100)
            s.max = 200
            compare(s.value, 90)
        }

        function test_slider2Overlay_data() {
            return [
                { tag: "normal", overlay: false, rail: "slider-rail-12", old: "slider-value-old", dot: "slider-value-current" },
                { tag: "overlay", overlay: true, rail: "slider-overlay-rail-12", old: "slider-overlay-value-new", dot: "slider-overlay-value-current" },
            ]
        }

        function test_slider2Overlay(data) {
            var s = createTemporaryObject(slider2Component, root, { isOverlay: data.overlay })
            compare(part(s, "sliderRail").source.toString(), "qrc:/images/" + data.rail + ".png")
            compare(part(s, "sliderOldValue").source.toString(), "qrc:/images/" + data.old + ".png")
            compare(part(s, "sliderCurrentValue").source.toString(), "qrc:/images/" + data.dot + ".png")
            compare(s.color.a, 0)
        }

        // The readout's text is toFixed: digits cut toward zero; outside 0 to 20 the engine's
        // range error leaves the text as it was.
        function test_readoutText_data() {
            var rows = []
            var kinds = [{ name: "slider", component: sliderComponent }, { name: "readout", component: readoutComponent }]
            for (var i = 0; i < kinds.length; ++i) {
                var k = kinds[i]
                rows.push({ tag: k.name + " 5", component: k.component, value: 5, decimals: 1, text: "5.0" })
                rows.push({ tag: k.name + " 0 decimals", component: k.component, value: 5, decimals: 0, text: "5" })
                rows.push({ tag: k.name + " pi 2", component: k.component, value: 3.14159, decimals: 2, text: "3.14" })
                rows.push({ tag: k.name + " pi 2.9", component: k.component, value: 3.14159, decimals: 2.9, text: "3.14" })
                rows.push({ tag: k.name + " rounds", component: k.component, value: 2.46, decimals: 1, text: "2.5" })
                rows.push({ tag: k.name + " 20", component: k.component, value: 0.5, decimals: 20, text: "0.50000000000000000000" })
                rows.push({ tag: k.name + " 21 keeps", component: k.component, value: 7, decimals: 21, text: "5.0", error: true })
                rows.push({ tag: k.name + " -1 keeps", component: k.component, value: 7, decimals: -1, text: "5.0", error: true })
            }
            return rows
        }

        function test_readoutText(data) {
            var item = createTemporaryObject(data.component, root)
            var value = part(item, "sliderValue")
            compare(value.text, "5.0")
            // Both writes fail the binding.
            for (var i = 0; data.error && i < 2; ++i)
                ignoreWarning(new RegExp("RangeError: toFixed\\(\\)"))
            item.decimals = data.decimals
            item.value = data.value
            compare(value.text, data.text)
        }

        function test_readoutWithoutAValueShowsNothing() {
            ignoreWarning(new RegExp("RangeError: toFixed\\(\\)"))
            var item = createTemporaryObject(sliderComponent, root, { decimals: 25 })
            compare(part(item, "sliderValue").text, "")
        }

        function test_captions_data() {
            return [
                { tag: "slider", component: sliderComponent, label: "Label", units: "Units", unitName: "sliderUnit" },
                { tag: "readout", component: readoutComponent, label: "", units: "", unitName: "sliderUnits" },
            ]
        }

        function test_captions(data) {
            var item = createTemporaryObject(data.component, root)
            compare(part(item, "sliderLabel").text, data.label)
            compare(part(item, "sliderLabel").text, item.label)
            compare(part(item, data.unitName).text, data.units)
            item.label = "Gain"
            item.units = "dB"
            compare(part(item, "sliderLabel").text, "Gain")
            compare(part(item, data.unitName).text, "dB")
        }

        function test_readoutHighlightWhileHovered() {
            var item = createTemporaryObject(readoutComponent, root)
            var highlight = part(item, "inputHighlight")
            var value = part(item, "sliderValue")
            compare(highlight.opacity, 0)
            compare(highlight.width, value.width + 10)
            compare(highlight.height, value.height - 20)
            mouseMove(highlight, highlight.width / 2, highlight.height / 2)
            tryCompare(highlight, "opacity", 1)
            mouseMove(root, 5, 390)
            tryCompare(highlight, "opacity", 0)
        }

        function test_sliderRailAndHandle_data() {
            return [
                { tag: "normal", overlay: false, rail: "slider-rail" },
                { tag: "own background", overlay: false, background: "images/slider-rail-12.png", rail: "slider-rail-12" },
                { tag: "overlay over own background", overlay: true, background: "images/slider-rail-12.png", rail: "slider-overlay-rail" },
            ]
        }

        // The handle never moves; only its picture changes under the pointer.
        function test_sliderRailAndHandle(data) {
            var props = { overlay: data.overlay, value: 80 }
            if (data.background)
                props.background = data.background
            var s = createTemporaryObject(sliderComponent, root, props)
            compare(part(s, "sliderRail").source.toString(), "qrc:/images/" + data.rail + ".png")
            var handle = part(s, "handle")
            compare(handle.x, 60)
            compare(handle.y, -15)
            verify(part(s, "handleImageCurrent").visible)
            mouseMove(handle, 20, 20)
            tryVerify(function () { return part(s, "handleImageNew").visible })
            verify(!part(s, "handleImageCurrent").visible)
            mousePress(handle, 20, 20)
            mouseMove(handle, 60, 20)
            mouseRelease(handle, 60, 20)
            compare(handle.x, 60)
            compare(s.value, 80)
        }

        // One pixel in a layout; its texts hang below it.
        function test_sliderLabelTakesOnePixel() {
            var column = createTemporaryObject(labelColumnComponent, root)
            compare(column.label.height, 1)
            compare(column.below.y, 1)
            var center = part(column.label, "labelCenter")
            verify(center.height > 1)
            compare(center.font.capitalization, Font.AllUppercase)
            compare(part(column.label, "labelLeft").x, 18)
            var right = part(column.label, "labelRight")
            compare(right.x + right.width, 300 - 18)
            compare(right.y + right.baselineOffset, center.y + center.baselineOffset)
        }
    }
}
