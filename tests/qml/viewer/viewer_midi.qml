import QtQuick 2.5
import QtTest 1.1
import "../data/Timeline.js" as Timeline

// The main window obeying real MIDI: the sender program plays machine-control commands and time
// code over the run's JACK server to the real controller; the stand-in player item keeps what it
// is told.
TestCase {
    id: testCase
    name: "MidiControl"
    when: windowShown

    property var window
    property var playItem
    // Each call of the player item with the time it came (Date.now()).
    property var stamped: []
    property real lastTimecode: 0

    Connections {
        target: playItem ? playItem : null
        function onCallsChanged() {
            var calls = playItem.calls
            if (calls.length)
                stamped.push({ call: calls[calls.length - 1], at: Date.now() })
        }
    }

    Connections {
        target: midiController
        function onTimecode(ms) {
            lastTimecode = Date.now()
        }
    }

    function initTestCase() {
        verify(qmlTest.midiSender, "the sender runs")
        var component = Qt.createComponent("qrc:/qml/main_osx.qml")
        compare(component.status, Component.Ready, component.errorString())
        window = component.createObject(testCase)
        playItem = findChild(window, "player").playItem
        playItem.script({ loaded: true, duration: 7200000, elapsed: 0, paused: true, playing: false })
        // A new client's first cycles on the server may be slow: responses are only logged.
        for (var i = 0; i < 3; ++i)
            send("mmc a F0 7F 01 07 01 F7")
    }

    function cleanupTestCase() {
        window.destroy()
    }

    // Writes a command to the sender and waits for its answer.
    function send(line) {
        var before = qmlTest.midiSender.replies.length
        qmlTest.midiSender.write(line)
        tryVerify(function () { return qmlTest.midiSender.replies.length > before }, 10000 * qmlTest.timeScale, line)
    }

    function callsSince(count) {
        return stamped.slice(count).map(function (s) { return s.call })
    }

    function test_machineControl() {
        playItem.script({ elapsed: 20000 })
        var commands = [
            { bytes: "F0 7F 01 06 02 F7", call: "resume" },
            { bytes: "F0 7F 01 06 09 F7", call: "pause" },
            { bytes: "F0 7F 01 06 01 F7", call: "pause" },
            { bytes: "F0 7F 7F 06 04 F7", call: "seekTo 30000" },
            // 01:02:03:04 at 25 frames a second, by the hours byte's rate bits.
            { bytes: "F0 7F 01 06 44 06 01 21 02 03 04 00 F7", call: "seekTo 3723160" },
        ]
        for (var i = 0; i < commands.length; ++i) {
            var count = stamped.length
            send("mmc b " + commands[i].bytes)
            tryVerify(function () { return stamped.length > count }, 5000 * qmlTest.timeScale, commands[i].bytes)
            compare(callsSince(count), [commands[i].call])
        }
        // Another device's commands are not for this one.
        var before = stamped.length
        send("mmc a F0 7F 02 06 02 F7")
        wait(300)
        compare(stamped.length, before)
    }

    // Time code from 0:00:05:12 at 25 fps locates and starts; it stopping pauses half a second
    // on, a little later when the event loop stalled meanwhile.
    function test_timecode() {
        playItem.script({ elapsed: 0, playing: false, paused: true })
        var count = stamped.length
        var log = Timeline.record(testCase, "lastTimecode")
        send("mtc a 1 137 6 0")
        tryVerify(function () { return callsSince(count).indexOf("pause") >= 0 }, 5000 * qmlTest.timeScale)
        var calls = callsSince(count)
        compare(calls, ["seekTo 5480", "resume", "pause"])
        var pausedAfter = stamped[stamped.length - 1].at - lastTimecode
        console.log("paused " + pausedAfter + " ms after the last time code")
        var wrong = Timeline.timing(log, [stamped[stamped.length - 1].at - log.start], [500], lastTimecode - log.start)
        verify(wrong === "", wrong)
        Timeline.stop(log)
    }

    // With MTC sync off the same commands change nothing.
    function test_switchedOff() {
        window.enableMidiMTC = false
        var count = stamped.length
        send("mmc b F0 7F 01 06 02 F7")
        send("mtc a 1 137 4 0")
        wait(900)
        compare(callsSince(count), [])
        window.enableMidiMTC = true
    }
}
