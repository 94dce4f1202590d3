import QtQuick 2.5
import QtTest 1.1
import "qrc:/"
import "qrc:/TembraStyles"

// TembraSlider and TembraSliderLabeled: a slider 200 pixels wide (rail 200, track 188).
TestCase {
    id: testCase
    name: "Slider"
    when: windowShown
    width: 600
    height: 300
    // A TestCase is hidden by default, and hidden items take no input.
    visible: true

    Component {
        id: sliderComponent
        TembraSlider {
            x: 100
            y: 100
            width: 200
            sliderHandleObjectName: "ring"
            sliderCurrentObjectName: "dot"
        }
    }

    Component {
        id: labeledComponent
        Item {
            property alias labeled: labeled
            width: 300
            height: 150
            TembraSliderLabeled {
                id: labeled
                property var valueArray: [2700, 3200, 4000, 3200]
                sliderTextObjectName: "valueText"
                label1Text: "WHITE"
                label2Text: "BALANCE"
                valueText: "4000"
            }
        }
    }

    SignalSpy { id: modifiedSpy; signalName: "valueModifiedByUser" }
    SignalSpy { id: pressedSpy; signalName: "pressed" }
    SignalSpy { id: enteredSpy; signalName: "entered" }
    SignalSpy { id: exitedSpy; signalName: "exited" }

    function makeSlider(properties) {
        var slider = createTemporaryObject(sliderComponent, testCase, properties || {})
        verify(slider)
        var spies = [modifiedSpy, pressedSpy, enteredSpy, exitedSpy]
        for (var i = 0; i < spies.length; ++i) {
            spies[i].target = slider
            spies[i].clear()
        }
        // Park the pointer away from every slider.
        mouseMove(testCase, 5, 5)
        return slider
    }

    function rail(slider) { return findChild(slider, "rail") }
    function dragArea(slider) { return findChild(slider, "dragArea") }
    function handle(slider) { return findChild(slider, "handle") }

    function handleCentreInRail(slider) {
        var h = handle(slider)
        return h.mapToItem(rail(slider), h.width / 2, h.height / 2).x
    }

    function test_pressOnTheRailJumps_data() {
        return [
            { tag: "continuous at 106", props: {}, x: 106, value: 50 },
            { tag: "continuous left of the rail", props: { value: 70 }, x: -12, value: 0 },
            { tag: "step 10 at 100", props: { stepSize: 10 }, x: 100, value: 50 },
            { tag: "step 10 at 106", props: { stepSize: 10 }, x: 106, value: 50 },
            { tag: "step 10 at 95", props: { stepSize: 10 }, x: 95, value: 40 },
            { tag: "step 10 past the right end", props: { stepSize: 10 }, x: 214, value: 100 },
            { tag: "step 3 max 10 at fraction 0.99", props: { stepSize: 3, max: 10 }, x: 204, value: 9 },
            { tag: "step 3 max 10 at the right end", props: { stepSize: 3, max: 10 }, x: 212, value: 10 },
            { tag: "min 20 max 40 continuous", props: { min: 20, max: 40, value: 20 }, x: 156, value: 35 },
        ]
    }

    function test_pressOnTheRailJumps(data) {
        var slider = makeSlider(data.props)
        mousePress(rail(slider), data.x, 6)
        compare(slider.value, data.value)
        compare(pressedSpy.count, 1)
        compare(modifiedSpy.count, 0)
        // The old-value line marks the value the press left, the new one the handle.
        compare(findChild(slider, "sliderOldValue").oldValue, data.value)
        mouseRelease(rail(slider), data.x, 6)
        compare(modifiedSpy.count, 1)
    }

    function test_rangeCountsSteps() {
        var slider = makeSlider({ stepSize: 3, max: 10 })
        compare(slider.range, 10 / 3)
        slider.stepSize = 0
        compare(slider.range, 10)
    }

    function test_dragFollowsThePointer() {
        var slider = makeSlider()
        mousePress(rail(slider), 106, 6)
        compare(slider.value, 50)
        compare(handleCentreInRail(slider), 100)
        var before = handle(slider).x
        mouseMove(rail(slider), 126, 6)
        compare(slider.value, 60)
        compare(handle(slider).x - before, 18.8)
        compare(modifiedSpy.count, 0)
        // Past either end the value stops at the bound.
        mouseMove(rail(slider), 380, 6)
        verify(slider.value === 100)
        mouseMove(rail(slider), -90, 6)
        verify(slider.value === 0)
        mouseRelease(rail(slider), -90, 6)
        compare(modifiedSpy.count, 1)
    }

    function test_pressOnTheHandleKeepsTheValue() {
        var slider = makeSlider({ value: 30 })
        var centre = handleCentreInRail(slider)
        mouseMove(rail(slider), centre + 3, 6)
        compare(enteredSpy.count, 1)
        verify(findChild(slider, "ring").visible)
        mousePress(rail(slider), centre + 3, 6)
        compare(slider.value, 30)
        compare(pressedSpy.count, 1)
        // The drag area takes no hover: it reports the pointer only while pressed.
        compare(enteredSpy.count, 2)
        // Pressed: ring and new-value line, no dot.
        verify(findChild(slider, "ring").visible)
        verify(findChild(slider, "sliderNewValue").visible)
        verify(findChild(slider, "sliderOldValue").visible)
        verify(!findChild(slider, "dot").visible)
        mouseRelease(rail(slider), centre + 3, 6)
        compare(slider.value, 30)
        compare(modifiedSpy.count, 1)
        compare(exitedSpy.count, 1)
        verify(findChild(slider, "dot").visible)
        verify(!findChild(slider, "sliderNewValue").visible)
        mouseMove(testCase, 5, 5)
        compare(exitedSpy.count, 2)
        verify(!findChild(slider, "ring").visible)
    }

    function test_hoverOverTheRailAloneEmitsNothing() {
        var slider = makeSlider({ value: 0 })
        mouseMove(rail(slider), 150, 6)
        mouseMove(rail(slider), 160, 6)
        compare(enteredSpy.count, 0)
        verify(!findChild(slider, "ring").visible)
    }

    // Wheel events as the test setup sends them: a pixel distance (a touchpad) or notches of
    // 120 (an X11 wheel, which reports no pixel distance).
    function test_wheel_data() {
        return [
            { tag: "not enabled", props: { value: 50 }, events: [[5, 0]], taken: false, value: 50, signals: 0 },
            { tag: "button held", props: { value: 50, wheelEnabled: true }, events: [[20, 0]], buttons: Qt.LeftButton,
              taken: false, value: 50, signals: 0 },
            { tag: "no distance", props: { value: 50, wheelEnabled: true }, events: [[0, 0]], taken: true, value: 50,
              signals: 0 },
            { tag: "continuous 20 px", props: { value: 50, wheelEnabled: true }, events: [[20, 0]], taken: true,
              value: 60, signals: 1 },
            { tag: "continuous -20 px", props: { value: 50, wheelEnabled: true }, events: [[-20, 0]], taken: true,
              value: 40, signals: 1 },
            { tag: "step 10 gathers 5 + 5 px", props: { value: 50, stepSize: 10, wheelEnabled: true },
              events: [[5, 0], [5, 0]], taken: true, value: 60, signals: 2, gathered: 0 },
            { tag: "step 10 keeps 5 px", props: { value: 50, stepSize: 10, wheelEnabled: true }, events: [[5, 0]],
              taken: true, value: 50, signals: 1, gathered: 5 },
            { tag: "step 10 sensitivity 2", props: { value: 50, stepSize: 10, wheelEnabled: true, wheelSensitivity: 2 },
              events: [[5, 0]], taken: true, value: 60, signals: 1, gathered: 0 },
            { tag: "step 10 at max discards", props: { value: 100, stepSize: 10, wheelEnabled: true },
              events: [[5, 0]], taken: true, value: 100, signals: 1, gathered: 0 },
            { tag: "step 10 at min discards", props: { value: 0, stepSize: 10, wheelEnabled: true },
              events: [[-5, 0]], taken: true, value: 0, signals: 1, gathered: 0 },
            { tag: "step 10 one notch up", props: { value: 50, stepSize: 10, wheelEnabled: true },
              events: [[0, 120]], taken: true, value: 60, signals: 1, gathered: 0 },
            { tag: "step 10 one notch down", props: { value: 50, stepSize: 10, wheelEnabled: true },
              events: [[0, -120]], taken: true, value: 40, signals: 1, gathered: 0 },
            { tag: "step 10 eighth notches gather", props: { value: 50, stepSize: 10, wheelEnabled: true },
              events: [[0, 15], [0, 15], [0, 15], [0, 15]], taken: true, value: 60, signals: 4, gathered: 0 },
            { tag: "step 10 notch with sensitivity 2", props: { value: 50, stepSize: 10, wheelEnabled: true,
              wheelSensitivity: 2 }, events: [[0, 120]], taken: true, value: 70, signals: 1, gathered: 0 },
            { tag: "continuous notch is a tenth", props: { value: 50, wheelEnabled: true }, events: [[0, 120]],
              taken: true, value: 60, signals: 1 },
        ]
    }

    function test_wheel(data) {
        var slider = makeSlider(data.props)
        var taken = true
        for (var i = 0; i < data.events.length; ++i) {
            var e = data.events[i]
            taken = qmlTest.sendWheel(slider, 100, 6, Qt.point(0, e[0]), Qt.point(0, e[1]), data.buttons || 0) && taken
        }
        compare(taken, data.taken)
        compare(slider.value, data.value)
        compare(modifiedSpy.count, data.signals)
        if (data.gathered !== undefined)
            compare(dragArea(slider).wheelDelta, data.gathered)
    }

    function test_scrollFunctionIgnoresWheelEnabled() {
        var slider = makeSlider({ value: 50 })
        slider.scroll(20)
        compare(slider.value, 60)
        compare(modifiedSpy.count, 1)
        slider.scroll(0)
        compare(slider.value, 60)
        compare(modifiedSpy.count, 1)
    }

    function test_pressClearsWhatWasGathered() {
        var slider = makeSlider({ value: 50, stepSize: 10 })
        slider.scroll(5)
        compare(dragArea(slider).wheelDelta, 5)
        var centre = handleCentreInRail(slider)
        mousePress(rail(slider), centre, 6)
        compare(dragArea(slider).wheelDelta, 0)
        mouseRelease(rail(slider), centre, 6)
        slider.scroll(5)
        compare(slider.value, 50)
    }

    function test_images_data() {
        return [
            { tag: "active", mode: 0, overlay: false, ring: "slider-handle", dot: "slider-value-current",
              line: "slider-value-new", old: "slider-value-old" },
            { tag: "remote", mode: 1, overlay: false, ring: "slider-remote-handle", dot: "slider-remote-value-current",
              line: "slider-remote-value-new", old: "slider-value-old" },
            { tag: "overlay ignores mode", mode: 1, overlay: true, ring: "slider-overlay-handle",
              dot: "slider-overlay-value-current", line: "slider-overlay-value-new", old: "slider-overlay-value-new" },
        ]
    }

    function test_images(data) {
        var slider = makeSlider({ mode: data.mode, isOverlay: data.overlay })
        var expected = { ring: data.ring, dot: data.dot, sliderNewValue: data.line, sliderOldValue: data.old }
        for (var name in expected) {
            var image = findChild(slider, name)
            compare(image.source.toString(), "qrc:/images/" + expected[name] + ".png", name)
            compare(image.status, Image.Ready, name)
        }
        compare(rail(slider).source.toString(),
                data.overlay ? "qrc:/images/slider-overlay-rail-12.png" : "qrc:/images/slider-rail-12.png")
        compare(rail(slider).status, Image.Ready)
    }

    function test_unknownModeShowsNoMarkersAndStillWorks() {
        var slider = makeSlider()
        qmlTest.console.clear()
        slider.mode = 5
        compare(qmlTest.console.count("Unknown overlay mode asked: 5"), 3)
        compare(findChild(slider, "dot").source.toString(), "")
        mousePress(rail(slider), 106, 6)
        mouseRelease(rail(slider), 106, 6)
        compare(slider.value, 50)
    }

    function test_ownerValuesStayUnclamped() {
        var slider = makeSlider({ value: 150 })
        compare(slider.valuePercentage, 1.5)
        compare(handleCentreInRail(slider), 6 + 188 * 1.5)
        slider.value = -50
        compare(handleCentreInRail(slider), 6 - 94)
    }

    function test_sizeFollowsTheRail() {
        var slider = makeSlider()
        compare(slider.height, 12)
        compare(slider.implicitWidth, 212)
        compare(dragArea(slider).height, 44)
        compare(dragArea(slider).width, 232)
    }

    function test_disabledTakesNoInput() {
        var slider = makeSlider({ value: 20, wheelEnabled: true, enabled: false })
        compare(slider.opacity, Style.color.disabled)
        mousePress(rail(slider), 106, 6)
        mouseRelease(rail(slider), 106, 6)
        verify(!qmlTest.sendWheel(slider, 100, 6, Qt.point(0, 20), Qt.point(0, 0), 0))
        compare(slider.value, 20)
        compare(pressedSpy.count + modifiedSpy.count, 0)
        slider.enabled = true
        compare(slider.opacity, 1)
    }

    // Labelled slider.

    function makeLabeled() {
        var holder = createTemporaryObject(labeledComponent, testCase)
        verify(holder)
        return holder.labeled
    }

    function test_getArrayValueIsStrict_data() {
        return [
            { tag: "present", array: [2700, 3200, 4000], value: 4000, index: 2 },
            { tag: "string is not a number", array: [2700, 3200, 4000], value: "4000", index: 0 },
            { tag: "absent", array: [2700, 3200, 4000], value: 5000, index: 0 },
            { tag: "first of two", array: [2700, 3200, 4000, 3200], value: 3200, index: 1 },
            { tag: "empty list", array: [], value: 2700, index: 0 },
        ]
    }

    function test_getArrayValueIsStrict(data) {
        var labeled = makeLabeled()
        labeled.valueArray = data.array
        compare(labeled.getArrayValue(data.value), data.index)
        labeled.sliderComponent.max = 10
        labeled.setValue(data.value)
        compare(labeled.sliderComponent.value, data.index)
    }

    function test_labeledLayout_data() {
        return [
            { tag: "with unit", unit: "K" },
            { tag: "without unit", unit: "" },
        ]
    }

    function test_labeledLayout(data) {
        var labeled = makeLabeled()
        labeled.valueUnitText = data.unit
        var slider = labeled.sliderComponent
        var valueText = findChild(labeled, "valueText")
        var unit = findChild(labeled, "valueUnitTextItem")
        compare(unit.visible, data.unit.length > 0)
        compare(labeled.width, 300)
        compare(slider.width, 300)
        compare(slider.y + slider.height, labeled.height - 14)
        compare(labeled.implicitHeight, valueText.height + 20 + slider.height)
        // Value and lower label stand on the line 20 pixels above the slider.
        var line = slider.y - 20
        compare(valueText.y + valueText.baselineOffset, line)
        var label2 = findChild(labeled, "label2TextItem")
        compare(label2.y + label2.baselineOffset, line)
        compare(findChild(labeled, "label1TextItem").y + findChild(labeled, "label1TextItem").height, label2.y)
        compare(valueText.font.pixelSize, 36)
        compare(valueText.x + valueText.width, (data.unit ? unit.x : slider.x + slider.width) - 4)
        if (data.unit)
            compare(unit.x + unit.width, slider.x + slider.width)
    }

    function test_labeledDisabledDimsEveryText() {
        var labeled = makeLabeled()
        labeled.valueUnitText = "K"
        var names = ["label1TextItem", "label2TextItem", "valueText", "valueUnitTextItem"]
        // Text keeps its colour in 8 bits a channel: compared as "#aarrggbb".
        compare(String(findChild(labeled, "label2TextItem").color), String(Style.color.foregroundMediumT))
        compare(String(findChild(labeled, "valueText").color), String(Style.color.foregroundT))
        labeled.enabled = false
        for (var i = 0; i < names.length; ++i)
            compare(String(findChild(labeled, names[i]).color), String(Style.color.foregroundDarkT), names[i])
        compare(labeled.sliderComponent.opacity, Style.color.disabled)
    }

    function test_labeledModeAfterCompletionAndSignals() {
        var labeled = makeLabeled()
        labeled.sliderHandleObjectName = "ring"
        labeled.sliderCurrentObjectName = "dot"
        compare(labeled.sliderComponent.mode, 0)
        labeled.mode = 1
        compare(labeled.sliderComponent.mode, 1)
        compare(findChild(labeled, "dot").source.toString(), "qrc:/images/slider-remote-value-current.png")
        labeled.mode = 0
        compare(findChild(labeled, "dot").source.toString(), "qrc:/images/slider-value-current.png")
        modifiedSpy.target = labeled
        modifiedSpy.clear()
        pressedSpy.target = labeled
        pressedSpy.clear()
        var r = findChild(labeled.sliderComponent, "rail")
        mousePress(r, 156, 6)
        compare(pressedSpy.count, 1)
        mouseRelease(r, 156, 6)
        compare(modifiedSpy.count, 1)
        compare(labeled.sliderComponent.value, 50)
    }
}
