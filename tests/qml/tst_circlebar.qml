import QtQuick 2.5
import QtTest 1.1
import "data/RingPixels.js" as Ring
import "data/Timeline.js" as Timeline
import "qrc:/"
import "qrc:/TembraStyles"

// TembraCircleBar, its toggle indicator and TembraBatteryBar.
TestCase {
    id: testCase
    name: "CircleBar"
    when: windowShown
    width: 400
    height: 300
    // A TestCase is hidden by default, and hidden items take no input.
    visible: true

    // Gauges stand at the window's corner over black, so a window grab reads their pixels.
    Rectangle {
        id: stage
        width: 400
        height: 300
        color: "black"
    }

    Component {
        id: barComponent
        TembraCircleBar { valueTransitionEnabled: false }
    }

    Component {
        id: batteryComponent
        TembraBatteryBar { valueTransitionEnabled: false }
    }

    Component {
        id: indicatorComponent
        CircleBarToggleIndicator { selectedColor: "#FF0000"; unselectedColor: "#0000FF" }
    }

    SignalSpy { id: clickedSpy; signalName: "clicked" }

    function make(component, properties) {
        var item = createTemporaryObject(component, stage, properties || {})
        verify(item)
        clickedSpy.target = item.clicked ? item : null
        clickedSpy.clear()
        mouseMove(stage, 390, 290)
        return item
    }

    function ring(bar) { return findChild(bar, "ringBarItem") }

    function sameColor(a, b, tolerance) {
        var t = tolerance || 0.01
        return Math.abs(a.r - b.r) < t && Math.abs(a.g - b.g) < t && Math.abs(a.b - b.b) < t
    }

    function settledColor(bar, expected) {
        tryVerify(function () { return sameColor(ring(bar).barColor, expected) }, 1000,
                  "bar colour " + ring(bar).barColor + ", expected " + expected)
    }

    function test_states_data() {
        return [
            { tag: "above the warning level", value: 0.25, state: 0, color: "activeMedium" },
            { tag: "at the warning level", value: 0.2, state: 1, color: "warning" },
            { tag: "between the levels", value: 0.15, state: 1, color: "warning" },
            { tag: "at the critical level", value: 0.1, state: 2, color: "attention" },
            { tag: "below the critical level", value: 0.05, state: 2, color: "attention" },
            { tag: "zero with no levels", value: 0, warn: 0, crit: 0, state: 2, color: "attention" },
            { tag: "above zero with no levels", value: 0.01, warn: 0, crit: 0, state: 0, color: "activeMedium" },
        ]
    }

    function test_states(data) {
        var bar = make(barComponent, {
            value: data.value,
            valueWarningLevel: data.warn !== undefined ? data.warn : 0.2,
            valueCriticalLevel: data.crit !== undefined ? data.crit : 0.1
        })
        compare(bar.valueState, data.state)
        settledColor(bar, Style.color[data.color])
        compare(String(findChild(bar, "valueTextItem").color), String(ring(bar).barColor))
        compare(ring(bar).visible, data.value > 0)
    }

    function test_overrideState() {
        var bar = make(barComponent, { value: 0.9 })
        bar.overrideValueState = bar.valueStateWarning
        compare(bar.valueState, bar.valueStateWarning)
        settledColor(bar, Style.color.warning)
        bar.overrideValueState = bar.valueStateInvalid
        compare(bar.valueState, bar.valueStateOk)
        settledColor(bar, Style.color.activeMedium)
    }

    function test_valueTextAndClamping() {
        var bar = make(barComponent, { value: 1.5 })
        compare(bar.valueText, "1.5")
        compare(ring(bar).sliderValue, 1)
        bar.value = -0.5
        compare(ring(bar).sliderValue, 0)
        verify(!ring(bar).visible)
        compare(bar.width, 120)
        compare(bar.height, 120)
    }

    // The shown value runs behind at 0.7 units a second.
    function test_valueTransition() {
        var bar = make(barComponent, { valueTransitionEnabled: true })
        var log = Timeline.record(bar, "_value")
        bar.value = 0.35
        tryCompare(bar, "_value", 0.35)
        verify(Timeline.passedBetween(log, 0, 0.35, 500), Timeline.describe(log))
        compare(Timeline.timing(log, [Timeline.end(log)], [500]), "")
        bar.valueTransitionEnabled = false
        bar.value = 0.9
        compare(bar._value, 0.9)
    }

    function test_levelTicks() {
        var bar = make(barComponent, { valueWarningLevel: 0.2, valueCriticalLevel: 0.1 })
        compare(findChild(bar, "circleBarBackgroundWarning").rotation, -72)
        compare(findChild(bar, "circleBarBackgroundCritical").rotation, -36)
    }

    // Qt reports a failed build only as a warning (its status property is not kept here).
    function test_shaderBuildsForTheContext() {
        qmlTest.console.clear()
        var bar = make(barComponent, { value: 0.5 })
        waitForRendering(bar)
        wait(50)
        compare(qmlTest.console.count("shader compilation failed", true), 0)
        compare(qmlTest.console.count("QOpenGLShader::compile", true), 0)
        var text = String(ring(bar).fragmentShader)
        if (qmlTest.glFormat === "core32")
            compare(text.indexOf("#version 150\n"), 0)
        else
            verify(text.indexOf("#version") < 0)
    }

    // The arc over the ring, read from the window: counter-clockwise from 12 o'clock,
    // hard-edged, with the narrow strip right of 12 o'clock always lit.
    function test_arcPixels_data() {
        return [
            { tag: "0.5", value: 0.5 },
            { tag: "0.25", value: 0.25 },
            { tag: "0.9", value: 0.9 },
        ]
    }

    function test_arcPixels(data) {
        var bar = make(barComponent, { value: data.value })
        waitForRendering(bar)
        var image = grabImage(bar)
        var end = 2 * Math.PI * data.value
        var bad = Ring.mismatches(image, 120, 58.3, 59.7, function (i, j) {
            var a = Ring.ccwAngle(120, i, j)
            var strip = j < 60 && (i + 0.5 - 60) / 120 >= 0 && (i + 0.5 - 60) / 120 <= 0.012
            if (strip)
                return "lit"
            if (Math.abs(a - end) < 0.03)
                return null
            return a <= end ? "lit" : "track"
        })
        compare(bad.length, 0, bad.slice(0, 8).join(" "))
        if (data.value !== 0.5)
            return
        var nine = Ring.at(120, 59, Math.PI / 2)
        compare(Ring.kind(image, nine.x, nine.y), "lit")
        var three = Ring.at(120, 59, 1.5 * Math.PI)
        compare(Ring.kind(image, three.x, three.y), "track")
        // Column 60 is the strip right of 12 o'clock, column 62 beside it is not.
        compare(Ring.kind(image, 60, 1), "lit")
        compare(Ring.kind(image, 62, 1), "track")
        // A hard end at 6 o'clock: the last lit pixel as coloured as the arc before it.
        verify(sameColor(image.pixel(59, 119), image.pixel(57, 119), 0.04), image.pixel(59, 119))
        compare(Ring.kind(image, 61, 119), "track")
        // The arc in the style's colour where the ring is opaque.
        var c = image.pixel(nine.x, nine.y)
        verify(sameColor(c, Style.color.activeMedium), "arc " + c)
    }

    function test_ticksWhereTheArcReachesTheLevels() {
        var bar = make(barComponent, { value: 0.15, valueWarningLevel: 0.2, valueCriticalLevel: 0.1 })
        waitForRendering(bar)
        var image = grabImage(bar)
        // Ticks reach 8 pixels in from the ring's outer edge: look at radius 54.
        var warning = Ring.at(120, 54, 0.2 * 2 * Math.PI)
        var critical = Ring.at(120, 54, 0.1 * 2 * Math.PI)
        var between = Ring.at(120, 54, 0.15 * 2 * Math.PI)
        compare(Ring.kind(image, warning.x, warning.y), "track")
        compare(Ring.kind(image, critical.x, critical.y), "lit")
        compare(Ring.kind(image, between.x, between.y), "empty")
        // A level of 0 has no tick.
        bar.valueCriticalLevel = 0
        waitForRendering(bar)
        image = grabImage(bar)
        compare(Ring.kind(image, critical.x, critical.y), "empty")
        compare(Ring.kind(image, warning.x, warning.y), "track")
    }

    function test_indicatorFollowsHoverAndClicks() {
        var bar = make(barComponent, { value: 0.5 })
        var indicator = findChild(bar, "circleBarToggleIndicator")
        compare(indicator.opacity, 0)
        var log = Timeline.record(indicator, "opacity")
        mouseMove(bar, 60, 60)
        tryCompare(indicator, "opacity", 1)
        verify(Timeline.passedBetween(log, 0, 1, 200), Timeline.describe(log))
        compare(Timeline.timing(log, [Timeline.end(log)], [200]), "")
        mouseClick(bar, 60, 60)
        compare(clickedSpy.count, 1)
        mouseMove(stage, 390, 290)
        tryCompare(indicator, "opacity", 0)
        bar.modeToggleEnabled = false
        mouseMove(bar, 60, 60)
        mouseClick(bar, 60, 60)
        wait(250)
        compare(indicator.opacity, 0)
        compare(clickedSpy.count, 1)
    }

    // Dim both dots over 200 ms, pause 100 ms, light the other one over 200 ms.
    function test_indicatorSwitch() {
        var indicator = make(indicatorComponent)
        var dot0 = findChild(indicator, "dot0")
        var dot1 = findChild(indicator, "dot1")
        compare(String(dot0.color), "#ff0000")
        compare(String(dot1.color), "#0000ff")
        var left = Timeline.record(dot0, "color")
        var right = Timeline.recordWith(left, dot1, "color")
        indicator.initialMode = false
        tryVerify(function () { return String(dot1.color) === "#ff0000" })
        // A state change sets its colours at once, then the transition takes over.
        var dimmed = Timeline.end(left)
        compare(Timeline.values(left).slice(-1), ["#0000ff"])
        verify(Timeline.passedBetween(left, "#ff0000", "#0000ff", 200), Timeline.describe(left))
        // The right dot stays dim until the pause is over, then lights.
        var lighting = Timeline.first(right, function (v) { return v !== "#0000ff" }, Timeline.first(right, "#0000ff"))
        // From `lighting` on: where no frame fell inside the fade, the change that began it ended it.
        var lit = Timeline.first(right, "#ff0000", lighting - 1)
        compare(Timeline.timing(right, [dimmed, lighting, lit], [200, 100, 200]), "")
        verify(Timeline.passedBetween(right, "#0000ff", "#ff0000", 200), Timeline.describe(right))
        // Twice quickly: the sequence runs towards the latest mode.
        indicator.initialMode = true
        wait(50)
        indicator.initialMode = false
        wait(50)
        indicator.initialMode = true
        tryVerify(function () { return String(dot0.color) === "#ff0000" && String(dot1.color) === "#0000ff" })
    }

    // Battery bar.

    function test_batteryDisplays_data() {
        return [
            { tag: "time at 0.5", value: 0.5, time: true, title: "BATTERY", text: "MINS LEFT", shown: "42", state: 0 },
            { tag: "percentage at 0.5", value: 0.5, time: false, title: "BATTERY", text: "% LEFT", shown: "50", state: 0 },
            { tag: "percentage at 0.125", value: 0.125, time: false, text: "% LEFT", shown: "13", state: 1 },
            { tag: "percentage at 0.004", value: 0.004, time: false, text: "% LEFT", shown: "0", state: 2 },
            { tag: "0.151 is ok", value: 0.151, time: true, shown: "12", state: 0 },
            { tag: "0.15 is a warning", value: 0.15, time: true, shown: "12", state: 1 },
            { tag: "0.05 is critical", value: 0.05, time: true, shown: "4", state: 2 },
            { tag: "no battery", value: 1, time: true, error: true, title: "NO BATTERY", text: "", shown: "-", state: 2 },
        ]
    }

    function test_batteryDisplays(data) {
        var battery = make(batteryComponent, { value: data.value, timeMode: data.time, showError: !!data.error })
        compare(battery.valueText, data.shown)
        if (data.title !== undefined)
            compare(battery.title, data.title)
        if (data.text !== undefined)
            compare(battery.text, data.text)
        compare(battery.valueState, data.state)
        compare(battery.initialMode, data.time)
        compare(battery.modeToggleEnabled, !data.error)
    }

    function test_batteryLevelTicks() {
        var battery = make(batteryComponent)
        compare(findChild(battery, "circleBarBackgroundWarning").rotation, -54)
        compare(findChild(battery, "circleBarBackgroundCritical").rotation, -18)
    }

    function test_batteryErrorTakesNoClicks() {
        var battery = make(batteryComponent, { value: 0.5, showError: true })
        mouseMove(battery, 60, 60)
        mouseClick(battery, 60, 60)
        wait(600)
        verify(battery.timeMode)
        compare(findChild(battery, "circleBarToggleIndicator").opacity, 0)
        battery.showError = false
        compare(battery.valueText, "42")
        compare(battery.text, "MINS LEFT")
        battery.timeMode = false
        compare(battery.valueText, "50")
    }

    // 200 ms out, 100 ms pause, the mode flips, 200 ms in (lower text back to 0.3).
    function test_batterySwitchTimings() {
        var battery = make(batteryComponent, { value: 0.5 })
        var valueText = findChild(battery, "valueTextItem")
        var lower = findChild(battery, "textTextItem")
        var log = Timeline.record(valueText, "opacity")
        var flips = Timeline.recordWith(log, battery, "timeMode", function () { return valueText.opacity })
        mouseClick(battery, 60, 60)
        compare(battery.initialMode, false)
        verify(battery.timeMode)
        tryCompare(battery, "timeMode", false)
        verify(Timeline.passedBetween(log, 1, 0, 200), Timeline.describe(log))
        compare(battery.valueText, "50")
        compare(battery.text, "% LEFT")
        tryCompare(valueText, "opacity", 1)
        compare(lower.opacity, 0.3)
        // Flipped once, while the text was out.
        compare(flips.events.length, 1, Timeline.describe(flips))
        compare(flips.events[0].x, 0)
        var out = Timeline.first(log, 0)
        compare(Timeline.timing(log, [out, Timeline.end(flips), Timeline.end(log)], [200, 100, 200]), "")
        // Binding kept: the owner still drives the indicator through timeMode.
        battery.timeMode = true
        compare(battery.initialMode, true)
    }

    // A second click restarts the sequence before the flip, and flips back after it. The
    // gaps aim at each case; a loaded machine may land a click in the other, which is checked
    // as such.
    function test_batterySecondClick_data() {
        return [
            { tag: "within the first 300 ms", gap: 100 },
            { tag: "after the flip", gap: 420 },
        ]
    }

    function test_batterySecondClick(data) {
        var battery = make(batteryComponent, { value: 0.5 })
        var valueText = findChild(battery, "valueTextItem")
        var flips = Timeline.record(battery, "timeMode")
        mouseClick(battery, 60, 60)
        wait(data.gap)
        var before = flips.events.length
        var second = Timeline.now(flips)
        mouseClick(battery, 60, 60)
        tryVerify(function () { return flips.events.length === before + 1 && valueText.opacity === 1 })
        wait(400)
        compare(flips.events.length, before + 1, Timeline.describe(flips))
        compare(battery.timeMode, before === 1)
        compare(Timeline.timing(flips, [Timeline.end(flips)], [300], second), "")
        compare(clickedSpy.count, 2)
        compare(valueText.opacity, 1)
    }
}
