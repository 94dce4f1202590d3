import QtQuick 2.5
import QtTest 1.1
import "qrc:/"

TestCase {
    id: testCase
    name: "OkAnimationStyle"

    Component {
        id: styleComponent
        OkAnimationStyle {}
    }

    // Stands in for the owner's animation: counts the calls; the test sets where it starts.
    Component {
        id: recorderComponent
        QtObject {
            property bool running: false
            property int starts: 0
            property int stops: 0
            function start() { ++starts; running = true }
            function stop() { ++stops; running = false }
        }
    }

    function make(running) {
        var recorder = createTemporaryObject(recorderComponent, testCase, { running: running })
        var style = createTemporaryObject(styleComponent, testCase, { animation: recorder })
        return { style: style, recorder: recorder }
    }

    function test_initialTiming() {
        var style = createTemporaryObject(styleComponent, testCase)
        compare(style.durationOn, 500)
        compare(style.durationOff, 500)
        compare(style.loops, 0)
        compare(style.blinkingStyle.length, 3)
    }

    function test_blink_data() {
        return [
            { tag: "air 3 loops, stopped", mode: 0, loops: 3, running: false, on: 150, off: 1700, count: 3, name: "On The Air" },
            { tag: "air 3 loops, running", mode: 0, loops: 3, running: true, on: 150, off: 1700, count: 3, name: "On The Air" },
            { tag: "waiting 2 loops", mode: 1, loops: 2, running: false, on: 700, off: 500, count: 2, name: "Waiting For Something" },
            { tag: "terminated 0", mode: 2, loops: 0, running: true, on: 150, off: 150, count: 0, name: "Operation Terminated" },
            { tag: "terminated -1", mode: 2, loops: -1, running: false, on: 150, off: 150, count: 0, name: "Operation Terminated" },
            { tag: "terminated, no count", mode: 2, running: false, on: 150, off: 150, count: 0, name: "Operation Terminated" },
        ]
    }

    // A running animation is stopped before the new timing and started after it; a stopped
    // one is only started.
    function test_blink(data) {
        var t = make(data.running)
        t.style.loops = 9
        qmlTest.console.clear()
        if (data.loops === undefined)
            t.style.blink(data.mode)
        else
            t.style.blink(data.mode, data.loops)
        compare(t.style.durationOn, data.on)
        compare(t.style.durationOff, data.off)
        compare(t.style.loops, data.count)
        compare(t.recorder.stops, data.running ? 1 : 0)
        compare(t.recorder.starts, 1)
        verify(t.recorder.running)
        compare(qmlTest.console.count("Blinking style: " + data.name), 1)
        compare(qmlTest.console.count("Blinking style: ", true), 1)
    }

    // An unknown style fails in the engine after the stop: the light stays dark, the timing
    // of the last blink stays, nothing is logged.
    function test_unknownStyleLeavesItStopped() {
        var t = make(false)
        t.style.blink(2, 4)
        qmlTest.console.clear()
        var error = ""
        try {
            t.style.blink(3, 1)
        } catch (e) {
            error = e.name
        }
        compare(error, "TypeError")
        compare(t.recorder.stops, 1)
        compare(t.recorder.starts, 1)
        verify(!t.recorder.running)
        compare(t.style.durationOn, 150)
        compare(t.style.durationOff, 150)
        compare(t.style.loops, 4)
        compare(qmlTest.console.count("Blinking style: ", true), 0)
    }

    function test_withoutAnimationNothingChanges() {
        var style = createTemporaryObject(styleComponent, testCase)
        var errors = []
        try { style.blink(0, 2) } catch (e) { errors.push(e.name) }
        try { style.stopBlinking() } catch (e) { errors.push(e.name) }
        compare(errors, ["TypeError", "TypeError"])
        compare(style.durationOn, 500)
        compare(style.loops, 0)
    }

    function test_stopBlinkingKeepsTiming() {
        var t = make(false)
        t.style.blink(1, 5)
        t.style.stopBlinking()
        verify(!t.recorder.running)
        t.style.stopBlinking()
        verify(!t.recorder.running)
        compare(t.recorder.starts, 1)
        compare(t.style.durationOn, 700)
        compare(t.style.durationOff, 500)
        compare(t.style.loops, 5)
    }

    // An owner's table of the same shape replaces the built-in styles.
    function test_ownTable() {
        var t = make(false)
        t.style.blinkingStyle = [["Slow", 1000, 2000]]
        qmlTest.console.clear()
        t.style.blink(0, 1)
        compare(t.style.durationOn, 1000)
        compare(t.style.durationOff, 2000)
        compare(qmlTest.console.count("Blinking style: Slow"), 1)
    }
}
