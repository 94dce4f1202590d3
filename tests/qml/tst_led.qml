import QtQuick 2.5
import QtTest 1.1
import "qrc:/"

TestCase {
    id: testCase
    name: "Led"
    when: windowShown

    Component {
        id: ledComponent
        TembraLed {}
    }

    // Records each switch of the coloured image (lit or dark) with its time.
    QtObject {
        id: switches
        property var led
        property var events: []
        property real start: 0
        function begin(item) {
            led = item
            events = []
            start = Date.now()
        }
        function record(opacity) {
            events.push({ t: Date.now() - start, lit: opacity === 1 })
        }
    }

    Connections {
        target: switches.led ? findChild(switches.led, "ledImage") : null
        function onOpacityChanged() { switches.record(findChild(switches.led, "ledImage").opacity) }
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

    // Each rhythm starts dark, then lights, then goes dark again; checked by phase and order
    // with generous bounds, since a loaded machine only ever runs late.
    function test_blinkRhythms_data() {
        return [
            { tag: "normal", style: "blinkNormal", off: 500, on: 700 },
            { tag: "fast", style: "blinkFast", off: 150, on: 150 },
            { tag: "signal", style: "blinkSignal", off: 1700, on: 150 },
        ]
    }

    function test_blinkRhythms(data) {
        var led = makeLed({ mode: 2 })
        switches.begin(led)
        led.blinkStyle = led[data.style]
        led.ledOn = true
        compare(lit(led), 0)
        tryVerify(function () { return switches.events.length >= 2 }, data.off + data.on + 1500)
        var e = switches.events
        verify(e[0].lit && !e[1].lit, JSON.stringify(e))
        verify(e[0].t >= data.off - 100 && e[0].t <= data.off + 400, "dark for " + e[0].t)
        var litFor = e[1].t - e[0].t
        verify(litFor >= data.on - 100 && litFor <= data.on + 400, "lit for " + litFor)
    }

    function test_newStyleStartsDarkAtOnce() {
        var led = makeLed({ blinkStyle: 0, ledOn: true })
        tryCompare(findChild(led, "ledImage"), "opacity", 1, 1500)
        switches.begin(led)
        led.blinkStyle = led.blinkFast
        compare(lit(led), 0)
        tryVerify(function () { return switches.events.length >= 3 }, 2000)
        var e = switches.events
        verify(!e[0].lit && e[1].lit && !e[2].lit, JSON.stringify(e))
        verify(e[1].t >= 50 && e[1].t <= 550, "dark for " + e[1].t)
        led.ledOn = false
        compare(lit(led), 0)
        var count = switches.events.length
        wait(400)
        compare(switches.events.length, count)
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
