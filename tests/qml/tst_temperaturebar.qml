import QtQuick 2.5
import QtTest 1.1
import CaptureDevice 1.0
import "data/RingPixels.js" as Ring
import "data/Timeline.js" as Timeline
import "qrc:/"
import "qrc:/TembraStyles"

// TembraTemperatureBar, against the test setup's stand-in for the host's CaptureDevice module.
TestCase {
    id: testCase
    name: "TemperatureBar"
    when: windowShown
    width: 300
    height: 200
    // A TestCase is hidden by default, and hidden items take no input.
    visible: true

    // The gauge stands at the window's corner over black, so a window grab reads its pixels.
    Rectangle {
        id: stage
        width: 300
        height: 200
        color: "black"
    }

    Component {
        id: gaugeComponent
        TembraTemperatureBar { label: "Sensor"; temperatureTextObjectName: "number" }
    }

    SignalSpy { id: switchSpy; signalName: "switchFahrenheitMode" }

    function make(properties) {
        var gauge = createTemporaryObject(gaugeComponent, stage, properties || {})
        verify(gauge)
        switchSpy.target = gauge
        switchSpy.clear()
        mouseMove(stage, 290, 190)
        return gauge
    }

    function ring(gauge) { return findChild(gauge, "ringBarItem") }
    function gaugeItem(gauge) { return findChild(gauge, "gauge") }
    function number(gauge) { return findChild(gauge, "number") }
    function unit(gauge) { return findChild(gauge, "temperatureUnitTextItem") }

    function sameColor(a, b) {
        return Math.abs(a.r - b.r) < 0.02 && Math.abs(a.g - b.g) < 0.02 && Math.abs(a.b - b.b) < 0.02
    }

    function test_thresholds_data() {
        return [
            { tag: "69", temperature: 69, state: 0, color: "activeMedium" },
            { tag: "70", temperature: 70, state: 1, color: "warning" },
            { tag: "89", temperature: 89, state: 1, color: "warning" },
            { tag: "90", temperature: 90, state: 2, color: "attention" },
        ]
    }

    function test_thresholds(data) {
        var gauge = make({ temperature: data.temperature })
        compare(gauge.temperatureState, data.state)
        tryVerify(function () { return sameColor(ring(gauge).barColor, Style.color[data.color]) })
        compare(String(number(gauge).color), String(ring(gauge).barColor))
        compare(String(unit(gauge).color), String(ring(gauge).barColor))
    }

    function test_numberAndUnit_data() {
        return [
            { tag: "25 C", temperature: 25, fahrenheit: false, text: "25", unit: "°C" },
            { tag: "25 F", temperature: 25, fahrenheit: true, text: "77", unit: "°F" },
            { tag: "37 F drops the fraction", temperature: 37, fahrenheit: true, text: "98", unit: "°F" },
            { tag: "100 F", temperature: 100, fahrenheit: true, text: "212", unit: "°F" },
            { tag: "-10 F", temperature: -10, fahrenheit: true, text: "14", unit: "°F" },
        ]
    }

    function test_numberAndUnit(data) {
        var gauge = make({ temperature: data.temperature, fahrenheitMode: data.fahrenheit })
        compare(number(gauge).text, data.text)
        compare(unit(gauge).text, data.unit)
        verify(unit(gauge).visible)
        compare(findChild(gauge, "circleBarToggleIndicator").initialMode, !data.fahrenheit)
        compare(findChild(gauge, "titleLabel").text, "Sensor")
        compare(findChild(gauge, "titleLabel").font.capitalization, Font.AllUppercase)
    }

    function test_arcFraction_data() {
        return [
            { tag: "below zero", temperature: -20, fraction: 0.1 },
            { tag: "zero", temperature: 0, fraction: 0.1 },
            { tag: "half", temperature: 50, fraction: 0.5 },
            { tag: "at the maximum", temperature: 100, fraction: 1 },
            { tag: "above the maximum", temperature: 150, fraction: 1 },
        ]
    }

    function test_arcFraction(data) {
        var gauge = make({ temperature: data.temperature })
        compare(ring(gauge).sliderValue, data.fraction)
    }

    function test_invalidReading() {
        var gauge = make({ temperature: 50 })
        compare(number(gauge).anchors.horizontalCenterOffset, -6)
        gauge.temperature = CaptureDevice.InvalidTemperature
        compare(number(gauge).text, "-")
        compare(number(gauge).anchors.horizontalCenterOffset, 0)
        verify(!unit(gauge).visible)
        compare(ring(gauge).sliderValue, 0)
        tryVerify(function () { return sameColor(ring(gauge).barColor, Style.color.attention) })
        gauge.temperature = 20
        compare(number(gauge).text, "20")
        verify(unit(gauge).visible)
        compare(ring(gauge).sliderValue, 0.2)
    }

    function test_thresholdTicksMoveAtOnce() {
        var gauge = make()
        compare(findChild(gauge, "circleBarBackgroundHigh").rotation, 252)
        compare(findChild(gauge, "circleBarBackgroundCritical").rotation, 324)
        gauge.temperatureHigh = 50
        compare(findChild(gauge, "circleBarBackgroundHigh").rotation, 180)
        compare(gaugeItem(gauge).width, 92)
        compare(gaugeItem(gauge).height, 92)
    }

    function test_shaderBuildsForTheContext() {
        qmlTest.console.clear()
        var gauge = make({ temperature: 40 })
        waitForRendering(gauge)
        wait(50)
        compare(qmlTest.console.count("shader compilation failed", true), 0)
        compare(qmlTest.console.count("QOpenGLShader::compile", true), 0)
        if (qmlTest.glFormat === "core32")
            compare(String(ring(gauge).fragmentShader).indexOf("#version 150\n"), 0)
    }

    // The arc clockwise from 12 o'clock with its 0.04 radian lead; right of 12 o'clock a strip
    // 0.02 texture widths wide stays dark until the ring is nearly full.
    // Lit pixels of the ring whose clockwise angle lies between a0 and a1.
    function litBetween(image, a0, a1) {
        var lit = 0
        for (var j = 0; j < 92; ++j) {
            for (var i = 0; i < 92; ++i) {
                var d = Math.sqrt(Math.pow(i + 0.5 - 46, 2) + Math.pow(j + 0.5 - 46, 2))
                var cw = 2 * Math.PI - Ring.ccwAngle(92, i, j)
                if (d >= 41 && d <= 45 && cw > a0 && cw < a1 && Ring.kind(image, i, j) === "lit")
                    ++lit
            }
        }
        return lit
    }

    function test_arcPixels_data() {
        return [
            { tag: "0 C shows a tenth", temperature: 0, fraction: 0.1 },
            { tag: "25 C", temperature: 25, fraction: 0.25 },
            { tag: "50 C", temperature: 50, fraction: 0.5 },
            { tag: "full", temperature: 100, fraction: 1 },
            { tag: "invalid", temperature: CaptureDevice.InvalidTemperature, fraction: -1 },
        ]
    }

    function test_arcPixels(data) {
        var gauge = make({ temperature: data.temperature })
        waitForRendering(gauge)
        var image = grabImage(gaugeItem(gauge))
        var end = 2 * Math.PI * data.fraction + 0.04
        var bad = Ring.mismatches(image, 92, 42.3, 43.7, function (i, j) {
            if (data.fraction < 0)
                return "track"
            var cw = 2 * Math.PI - Ring.ccwAngle(92, i, j)
            var x = (i + 0.5 - 46) / 92
            var strip = j < 46 && x >= 0 && x <= 0.02
            var limit = strip ? end - 2 * Math.PI : end
            if (Math.abs(cw - limit) < 0.012)
                return null
            return cw <= limit ? "lit" : "track"
        })
        compare(bad.length, 0, bad.slice(0, 8).join(" "))
        if (data.fraction > 0 && data.fraction < 1)
            verify(litBetween(image, end - 0.036, end - 0.004) > 0, "no pixel lit in the lead")
        if (data.temperature === 50) {
            var three = Ring.at(92, 43, 1.5 * Math.PI)
            compare(Ring.kind(image, three.x, three.y), "lit")
            var nine = Ring.at(92, 43, 0.5 * Math.PI)
            compare(Ring.kind(image, nine.x, nine.y), "track")
            verify(sameColor(image.pixel(three.x, three.y), Style.color.activeMedium), image.pixel(three.x, three.y))
        }
    }

    function test_ticksWhereTheArcReachesTheThresholds() {
        var gauge = make({ temperature: 80 })
        waitForRendering(gauge)
        var image = grabImage(gaugeItem(gauge))
        // Ticks reach 9 pixels in from the ring's outer edge (radius 44): look at radius 38.
        var high = Ring.at(92, 38, 2 * Math.PI - 0.7 * 2 * Math.PI)
        var critical = Ring.at(92, 38, 2 * Math.PI - 0.9 * 2 * Math.PI)
        var between = Ring.at(92, 38, 2 * Math.PI - 0.8 * 2 * Math.PI)
        compare(Ring.kind(image, high.x, high.y), "lit")
        compare(Ring.kind(image, critical.x, critical.y), "track")
        compare(Ring.kind(image, between.x, between.y), "empty")
    }

    function test_hoverShowsTheIndicator() {
        var gauge = make({ temperature: 30 })
        var indicator = findChild(gauge, "circleBarToggleIndicator")
        compare(indicator.opacity, 0)
        mouseMove(gaugeItem(gauge), 46, 46)
        tryCompare(indicator, "opacity", 1)
        mouseMove(stage, 290, 190)
        tryCompare(indicator, "opacity", 0)
    }

    // 200 ms fade out, 100 ms pause, the unit changes, 200 ms fade in; the indicator moves at once.
    function test_clickSwitchesTheUnit() {
        var gauge = make({ temperature: 37 })
        var indicator = findChild(gauge, "circleBarToggleIndicator")
        var log = Timeline.record(number(gauge), "opacity")
        var flips = Timeline.recordWith(log, gauge, "fahrenheitMode", function () { return number(gauge).opacity })
        mouseClick(gaugeItem(gauge), 46, 46)
        compare(switchSpy.count, 1)
        compare(indicator.initialMode, false)
        verify(!gauge.fahrenheitMode)
        tryCompare(gauge, "fahrenheitMode", true)
        verify(Timeline.passedBetween(log, 1, 0, 200), Timeline.describe(log))
        compare(number(gauge).text, "98")
        compare(unit(gauge).text, "°F")
        tryCompare(number(gauge), "opacity", 1)
        // Switched once, while the number was out.
        compare(flips.events.length, 1, Timeline.describe(flips))
        compare(flips.events[0].x, 0)
        var out = Timeline.first(log, 0)
        compare(Timeline.timing(log, [out, Timeline.end(flips), Timeline.end(log)], [200, 100, 200]), "")
        compare(indicator.initialMode, false)
        // The indicator's binding is kept: a direct switch moves it back.
        gauge.fahrenheitMode = false
        compare(indicator.initialMode, true)
    }

    // A second click before the switch restarts the sequence; one after it switches back. The
    // gap aims at the first case; a loaded machine may land the click in the second, which is
    // checked as such.
    function test_secondClickWithin300ms() {
        var gauge = make({ temperature: 37 })
        var flips = Timeline.record(gauge, "fahrenheitMode")
        mouseClick(gaugeItem(gauge), 46, 46)
        wait(100)
        var before = flips.events.length
        var second = Timeline.now(flips)
        mouseClick(gaugeItem(gauge), 46, 46)
        tryVerify(function () { return flips.events.length === before + 1 && number(gauge).opacity === 1 })
        wait(400)
        compare(switchSpy.count, 2)
        compare(flips.events.length, before + 1, Timeline.describe(flips))
        compare(gauge.fahrenheitMode, before === 0)
        compare(Timeline.timing(flips, [Timeline.end(flips)], [300], second), "")
        compare(number(gauge).opacity, 1)
    }

    function test_triggerSwitchWithoutSignal() {
        var gauge = make({ temperature: 37, fahrenheitMode: true })
        gauge.triggerFahrenheitModeSwitch(false)
        verify(!gauge.fahrenheitMode)
        tryCompare(gauge, "fahrenheitMode", true)
        tryCompare(number(gauge), "opacity", 1)
        compare(switchSpy.count, 0)
    }
}
