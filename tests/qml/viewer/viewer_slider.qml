import QtQuick 2.5
import QtTest 1.1
import "qrc:/qml"
import "qrc:/TembraStyles"

// The seek slider at width 400: track (bar) 384 wide from x 8, handle 43, rail 353 from 23.5.
TestCase {
    id: testCase
    name: "SeekSlider"
    when: windowShown
    width: 500
    height: 250
    visible: true

    property var reports: []

    Component {
        id: sliderComponent
        Slider {
            x: 20
            y: 20
            width: 400
            onUserChangedValue: testCase.reports.push({ value: newValue, at: Date.now() })
        }
    }

    function makeSlider(properties) {
        var slider = createTemporaryObject(sliderComponent, testCase, properties || {})
        verify(slider)
        reports = []
        mouseMove(testCase, 490, 240)
        return slider
    }

    function values() {
        return reports.map(function (r) { return r.value })
    }

    // Left edge of the handle in the slider, for a position.
    function handleX(value) {
        return 8 + value * (384 - 43)
    }

    // The position under the pointer at x in the slider, within the track's range.
    function at(x) {
        return (x - 8 - 21.5) / 341
    }

    function test_railAndTrack() {
        var slider = makeSlider()
        compare(findChild(slider, "bar").x, 8)
        compare(findChild(slider, "bar").width, 384)
        compare(findChild(slider, "barImage").x, 23.5)
        compare(findChild(slider, "barImage").width, 353)
        compare(slider.height, 60)
    }

    // Whole pixels in the slider (events carry whole scene pixels); the track starts at x 8 and
    // the press area reaches 60.2 px below it (y 120.2).
    function test_press_data() {
        return [
            { tag: "track start", x: 8, y: 30, value: 0 },
            { tag: "within half a handle of the start", x: 8 + 21, y: 30, value: 0 },
            { tag: "middle", x: 8 + 192, y: 30, value: 0.5 },
            { tag: "past half a handle from the end", x: 8 + 363, y: 30, value: 1 },
            { tag: "track end", x: 391, y: 30, value: 1 },
            { tag: "between", x: 8 + 100, y: 30, value: at(108) },
            { tag: "60 px below the track", x: 8 + 192, y: 120, value: 0.5 },
            { tag: "61 px below the track", x: 8 + 192, y: 121, value: undefined },
            { tag: "above the slider", x: 8 + 192, y: -1, value: undefined },
            { tag: "left inset", x: 4, y: 30, value: undefined },
            { tag: "right inset", x: 396, y: 30, value: undefined },
            { tag: "59 px wide", width: 59, x: 30, y: 30, value: 0 },
            { tag: "30 px wide", width: 30, x: 15, y: 30, value: 0 },
        ]
    }

    function test_press(data) {
        var slider = makeSlider(data.width ? { width: data.width } : {})
        mousePress(slider, data.x, data.y)
        mouseRelease(slider, data.x, data.y)
        if (data.value === undefined) {
            compare(reports.length, 0)
            compare(slider.value, 0)
            return
        }
        // One report at the press and one at the release, the same value.
        compare(values(), [data.value, data.value])
        compare(slider.value, data.value)
        compare(slider.internalValue, data.value)
    }

    function test_dragReportsAtPressRestAndRelease() {
        var slider = makeSlider()
        var moves = []
        mousePress(slider, 20, 30)
        for (var x = 40; x <= 200; x += 20) {
            mouseMove(slider, x, 30, -1, Qt.LeftButton)
            moves.push(Date.now())
            wait(20)
        }
        verify(slider.dragged)
        wait(200)
        var rested = reports.length
        for (x = 200; x <= 300; x += 25) {
            mouseMove(slider, x, 30, -1, Qt.LeftButton)
            moves.push(Date.now())
            wait(20)
        }
        mouseRelease(slider, 300, 30)
        verify(!slider.dragged)

        var v = values()
        compare(v[0], 0)
        compare(v[v.length - 1], at(300))
        // The rest reported where the pointer stopped.
        verify(rested >= 2, "no report after a 200 ms rest")
        compare(v[rested - 1], at(200))
        // Reports between press and release come only after 100 ms without a move.
        var log = []
        for (var i = 1; i < reports.length - 1; ++i) {
            var lastMove = 0
            for (var m = 0; m < moves.length; ++m) {
                if (moves[m] <= reports[i].at)
                    lastMove = moves[m]
            }
            log.push((reports[i].at - lastMove) + " ms after a move")
            verify(reports[i].at - lastMove >= 100, log.join(", "))
        }
        console.log("seek slider rest reports: " + log.join(", "))
    }

    function test_hostWritesDuringADrag() {
        var slider = makeSlider()
        mousePress(slider, 8 + 192, 30)
        mouseMove(slider, 300, 30, -1, Qt.LeftButton)
        compare(slider.value, at(300))
        slider.value = 0.3
        // The handle stays under the pointer and a rest reports the pointer's position.
        compare(findChild(slider, "handle").x, handleX(at(300)))
        tryVerify(function () { return reports.length === 2 })
        compare(slider.value, 0.3)
        mouseRelease(slider, 250, 30)
        compare(slider.value, at(250))
        compare(slider.internalValue, at(250))
        compare(values(), [0.5, at(300), at(250)])
    }

    function test_hostValues_data() {
        return [
            { tag: "0.3", value: 0.3, handle: 0.3 },
            { tag: "1.5", value: 1.5, handle: 1 },
            { tag: "-0.2", value: -0.2, handle: 0 },
        ]
    }

    function test_hostValues(data) {
        var slider = makeSlider()
        slider.value = data.value
        compare(findChild(slider, "handle").x, handleX(data.handle))
        compare(slider.value, data.value)
        compare(reports.length, 0)
    }

    function test_handleLooks() {
        var slider = makeSlider({ value: 0.5 })
        var handle = findChild(slider, "handle")
        var image = findChild(slider, "handleImage")
        var mark = findChild(slider, "handleImageCurrent")
        verify(!image.visible)
        verify(String(mark.source).indexOf("slider-overlay-value-current.png") >= 0)
        mouseMove(handle, 21.5, 21.5)
        verify(slider.hovered)
        verify(image.visible)
        mousePress(handle, 21.5, 21.5)
        verify(slider.dragged)
        compare(slider.value, 0.5)
        verify(String(mark.source).indexOf("slider-overlay-value-new.png") >= 0)
        mouseRelease(handle, 21.5, 21.5)
        mouseMove(testCase, 490, 240)
        verify(!slider.hovered)
        verify(!image.visible)
        compare(values(), [0.5, 0.5])
    }

    function test_disabled() {
        var slider = makeSlider({ enabled: false })
        compare(slider.opacity, Style.color.disabled)
        mousePress(slider, 200, 30)
        mouseRelease(slider, 200, 30)
        compare(reports.length, 0)
        compare(slider.value, 0)
    }
}
