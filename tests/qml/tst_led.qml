import QtQuick 2.5
import QtTest 1.1
import "data/Timeline.js" as Timeline
import "qrc:/"

TestCase {
    id: testCase
    name: "Led"
    when: windowShown

    Component {
        id: ledComponent
        TembraLed {}
    }

    function makeLed(properties) {
        var led = createTemporaryObject(ledComponent, testCase, properties || {})
        verify(led)
        return led
    }

    function lit(led) {
        return findChild(led, "ledImage").opacity
    }

    function test_initiallyDarkActiveSteady() {
        var led = makeLed()
        compare(led.width, 6)
        compare(led.height, 6)
        compare(led.mode, led.modeActive)
        compare(led.blinkStyle, led.blinkOff)
        compare(lit(led), 0)
        compare(findChild(led, "ledBackgroundImage").opacity, 1)
        led.ledOn = true
        compare(lit(led), 1)
        compare(findChild(led, "ledBackgroundImage").opacity, 0)
        verify(!findChild(led, "ledBackgroundImage").visible)
    }

    // Each rhythm starts dark, then lights, then goes dark again; checked by phase and order.
    function test_blinkRhythms_data() {
        return [
            { tag: "normal", style: "blinkNormal", off: 500, on: 700 },
            { tag: "fast", style: "blinkFast", off: 150, on: 150 },
            { tag: "signal", style: "blinkSignal", off: 1700, on: 150 },
        ]
    }

    function test_blinkRhythms(data) {
        var led = makeLed({ mode: 2 })
        var log = Timeline.record(findChild(led, "ledImage"), "opacity")
        led.blinkStyle = led[data.style]
        led.ledOn = true
        compare(lit(led), 0)
        tryVerify(function () { return log.events.length >= 2 }, 5000)
        compare(Timeline.values(log).slice(0, 2), [1, 0])
        compare(Timeline.timing(log, [log.events[0].t, log.events[1].t], [data.off, data.on]), "")
    }

    function test_newStyleStartsDarkAtOnce() {
        var led = makeLed({ blinkStyle: 0, ledOn: true })
        tryCompare(findChild(led, "ledImage"), "opacity", 1)
        var log = Timeline.record(findChild(led, "ledImage"), "opacity")
        led.blinkStyle = led.blinkFast
        compare(lit(led), 0)
        tryVerify(function () { return log.events.length >= 3 }, 5000)
        compare(Timeline.values(log).slice(0, 3), [0, 1, 0])
        var e = log.events
        compare(Timeline.timing(log, [e[0].t, e[1].t, e[2].t], [0, 150, 150]), "")
        led.ledOn = false
        compare(lit(led), 0)
        var count = log.events.length
        wait(400)
        compare(log.events.length, count)
    }

    function test_images_data() {
        return [
            { tag: "active", mode: 1, overlay: false, source: "qrc:/images/button-dot-active.png" },
            { tag: "attention", mode: 2, overlay: false, source: "qrc:/images/button-dot-attention.png" },
            { tag: "remote", mode: 3, overlay: false, source: "qrc:/images/button-dot-remote.png" },
            { tag: "overlay active", mode: 1, overlay: true, source: "qrc:/images/button-overlay-dot.png" },
            { tag: "overlay attention", mode: 2, overlay: true, source: "qrc:/images/button-overlay-dot.png" },
            { tag: "overlay remote", mode: 3, overlay: true, source: "qrc:/images/button-overlay-dot.png" },
        ]
    }

    function test_images(data) {
        var led = makeLed({ mode: data.mode, isOverlay: data.overlay, ledOn: true })
        var image = findChild(led, "ledImage")
        compare(image.source.toString(), data.source)
        compare(image.status, Image.Ready)
        compare(findChild(led, "ledBackgroundImage").source.toString(), "qrc:/images/button-dot-off.png")
        compare(findChild(led, "ledBackgroundImage").status, Image.Ready)
    }

    function test_unknownModeShowsNothing() {
        var led = makeLed({ ledOn: true })
        qmlTest.console.clear()
        led.mode = 7
        compare(qmlTest.console.count("Unknown led mode asked: 7"), 1)
        compare(findChild(led, "ledImage").source.toString(), "")
        compare(findChild(led, "ledBackgroundImage").opacity, 0)
    }
}
