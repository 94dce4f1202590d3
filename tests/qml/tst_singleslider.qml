import QtQuick 2.5
import QtTest 1.1
import "qrc:/"
import "qrc:/TembraStyles"

// SingleSlider: a slider 200 pixels wide (rail 200, track 188), 0..100 unless a row says.
TestCase {
    id: testCase
    name: "SingleSlider"
    when: windowShown
    width: 600
    height: 300
    // A TestCase is hidden by default, and hidden items take no input.
    visible: true

    Component {
        id: sliderComponent
        SingleSlider { x: 100; y: 100; width: 200 }
    }

    SignalSpy { id: modifiedSpy; signalName: "valueModifiedByUser" }
    SignalSpy { id: enteredSpy; signalName: "entered" }
    SignalSpy { id: exitedSpy; signalName: "exited" }

    function makeSlider(properties) {
        var slider = createTemporaryObject(sliderComponent, testCase, properties || {})
        verify(slider)
        var spies = [modifiedSpy, enteredSpy, exitedSpy]
        for (var i = 0; i < spies.length; ++i) {
            spies[i].target = slider
            spies[i].clear()
        }
        mouseMove(testCase, 5, 5)
        return slider
    }

    function rail(slider) { return findChild(slider, "rail") }

    function centre(slider) {
        var h = findChild(slider, "handle")
        return h.mapToItem(rail(slider), h.width / 2, h.height / 2).x
    }

    function test_dragTheHandle_data() {
        return [
            { tag: "continuous 20 px", props: { value: 50 }, by: 20, value: 60, signals: 1 },
            { tag: "past the right end", props: { value: 50 }, by: 250, value: 100, signals: 1 },
            { tag: "past the left end", props: { value: 50 }, by: -150, value: 0, signals: 1 },
            { tag: "back to where it began", props: { value: 50 }, by: 0, value: 50, signals: 0 },
            { tag: "step 10 to fraction 0.54", props: { stepSize: 10 }, by: 108, value: 50, signals: 1 },
            { tag: "step 10 to fraction 0.56", props: { stepSize: 10 }, by: 112, value: 60, signals: 1 },
            { tag: "step 10 to the right end", props: { stepSize: 10 }, by: 230, value: 100, signals: 1 },
            { tag: "step 10 on the same step", props: { stepSize: 10, value: 50 }, by: 8, value: 50, signals: 0 },
            { tag: "step 3 max 10 to fraction 0.99", props: { stepSize: 3, max: 10 }, by: 198, value: 9, signals: 1 },
            { tag: "step 3 max 10 to the right end", props: { stepSize: 3, max: 10 }, by: 230, value: 10, signals: 1 },
        ]
    }

    function test_dragTheHandle(data) {
        var slider = makeSlider(data.props)
        var from = centre(slider)
        var start = slider.value
        mousePress(rail(slider), from, 6)
        verify(findChild(slider, "sliderNewvalue").visible)
        verify(findChild(slider, "sliderOldvalue").visible)
        verify(!findChild(slider, "sliderCurrentvalue").visible)
        mouseMove(rail(slider), from + 30, 6)
        mouseMove(rail(slider), from + data.by, 6)
        verify(slider.value === data.value, "value " + slider.value)
        compare(findChild(slider, "sliderOldvalue").oldValue, start)
        compare(modifiedSpy.count, 0)
        mouseRelease(rail(slider), from + data.by, 6)
        compare(modifiedSpy.count, data.signals)
        verify(findChild(slider, "sliderCurrentvalue").visible)
        verify(!findChild(slider, "sliderNewvalue").visible)
    }

    function test_rangeCountsSteps() {
        var slider = makeSlider({ stepSize: 3, max: 10 })
        compare(slider.range, 10 / 3)
        slider.stepSize = 10
        slider.max = 100
        compare(slider.range, 10)
    }

    function test_pressBesideTheHandleDoesNothing() {
        var slider = makeSlider({ value: 20 })
        mousePress(rail(slider), 150, 6)
        mouseMove(rail(slider), 170, 6)
        mouseRelease(rail(slider), 170, 6)
        compare(slider.value, 20)
        compare(modifiedSpy.count, 0)
        compare(findChild(slider, "dragArea").selectedNod, -1)
        // Hovering over the rail away from the handle reports nothing either.
        compare(enteredSpy.count, 0)
    }

    function test_hoverOverTheHandle() {
        var slider = makeSlider({ value: 50 })
        mouseMove(rail(slider), centre(slider) + 10, 6)
        compare(enteredSpy.count, 1)
        mouseMove(rail(slider), centre(slider) + 40, 6)
        compare(exitedSpy.count, 1)
    }

    function test_ownerValueBeyondTheEnds() {
        var slider = makeSlider({ value: 120 })
        compare(centre(slider), 6 + 188 * 1.2)
        slider.value = -10
        compare(centre(slider), 6 - 18.8)
    }

    function test_images_data() {
        return [
            { tag: "active", mode: 0, overlay: false, dot: "slider-value-current", line: "slider-value-new",
              old: "slider-value-old" },
            { tag: "remote", mode: 1, overlay: false, dot: "slider-remote-value-current",
              line: "slider-remote-value-new", old: "slider-value-old" },
            { tag: "overlay ignores mode", mode: 1, overlay: true, dot: "slider-overlay-value-current",
              line: "slider-overlay-value-new", old: "slider-overlay-value-new" },
        ]
    }

    function test_images(data) {
        var slider = makeSlider({ mode: data.mode, isOverlay: data.overlay })
        var expected = { sliderCurrentvalue: data.dot, sliderNewvalue: data.line, sliderOldvalue: data.old }
        for (var name in expected) {
            var image = findChild(slider, name)
            compare(image.source.toString(), "qrc:/images/" + expected[name] + ".png", name)
            compare(image.status, Image.Ready)
        }
        compare(slider.implicitWidth, 112)
        compare(slider.height, 12)
    }

    function test_unknownModeAndDisabled() {
        var slider = makeSlider({ value: 50 })
        qmlTest.console.clear()
        slider.mode = 4
        compare(qmlTest.console.count("Unknown overlay mode asked: 4"), 2)
        compare(findChild(slider, "sliderCurrentvalue").source.toString(), "")
        slider.enabled = false
        compare(slider.opacity, Style.color.disabled)
        var from = centre(slider)
        mousePress(rail(slider), from, 6)
        mouseMove(rail(slider), from + 40, 6)
        mouseRelease(rail(slider), from + 40, 6)
        compare(slider.value, 50)
        compare(modifiedSpy.count, 0)
    }
}
