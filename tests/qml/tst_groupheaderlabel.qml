import QtQuick 2.5
import QtTest 1.1
import "data/Timeline.js" as Timeline
import "qrc:/"

Item {
    id: root
    width: 300
    height: 100

    Component {
        id: labelComponent
        GroupHeaderLabel { width: 120; height: 10; headerStatusObjectName: "status" }
    }

    // Counts rolls: each start of the label's animation.
    QtObject {
        id: rolls
        property var animation: null
        property int count: 0
    }

    Connections {
        target: rolls.animation
        function onRunningChanged() {
            if (rolls.animation.running)
                ++rolls.count
        }
    }

    TestCase {
        id: testCase
        name: "GroupHeaderLabel"
        when: windowShown

        property var label
        property var incoming
        property var current

        function init() {
            label = createTemporaryObject(labelComponent, root)
            var column = label.children[0].children[0]
            incoming = column.children[0]
            current = column.children[1]
            rolls.animation = findChild(label, "changeLabel")
            verify(rolls.animation)
            rolls.count = 0
        }

        function shows(colour, text) {
            return current.text === text && Qt.colorEqual(current.color, colour)
        }

        function rolling() {
            return rolls.animation.running
        }

        // Timer and roll run back to back (a held-back change restarts the timer as the roll ends).
        function waitRest() {
            tryVerify(function () { return !label._updateTimer.running && !rolling() })
        }

        // Runs `action` as soon as the next roll has started, before it moves: a poll could miss
        // a roll on a loaded machine.
        function duringTheRoll(action) {
            var wasRolling = false
            var call = Timeline.once(rolls.animation, "running", function (v) { return v },
                                     function () { wasRolling = rolling(); action() })
            tryVerify(function () { return call.done })
            verify(wasRolling)
        }

        // A 100 ms pause, then a 300 ms roll.
        function test_rollsInAfterAPause() {
            var log = Timeline.record(rolls.animation, "running")
            label.setStatus("red", "Recording")
            verify(shows("#cfcfcf", ""))
            waitRest()
            compare(Timeline.values(log), [true, false])
            compare(Timeline.timing(log, [log.events[0].t, log.events[1].t], [100, 300]), "")
            verify(shows("red", "Recording"))
            compare(rolls.count, 1)
            compare(current.objectName, "status")
            compare(incoming.objectName, "status")
        }

        function test_sameStatusDoesNothing() {
            label.setStatus("red", "Live")
            waitRest()
            label.setStatus("red", "Live")
            verify(!label._updateTimer.running)
            label.setStatus("green", "Ready")
            // During the roll, asking for the shown pair holds nothing back.
            duringTheRoll(function () { label.setStatus("red", "Live") })
            compare(label.pendingStatusText, "")
            waitRest()
            verify(shows("green", "Ready"))
            compare(rolls.count, 2)
        }

        function test_quickCallsMergeIntoTheLast() {
            label.setStatus("red", "One")
            label.setStatus("green", "Two")
            label.setStatus("blue", "Three")
            waitRest()
            verify(shows("blue", "Three"))
            compare(rolls.count, 1)
        }

        function test_callsDuringARollFollowIt_data() {
            return [
                { tag: "one held back", calls: [["green", "Two"]], shown: ["green", "Two"], rolls: 2 },
                { tag: "the second replaces the first", calls: [["green", "Two"], ["blue", "Three"]],
                  shown: ["blue", "Three"], rolls: 2 },
                { tag: "held back equal to the view is dropped", calls: [["green", "Two"], ["red", "One"]],
                  shown: ["red", "One"], rolls: 1 },
                { tag: "empty text is forgotten", calls: [["green", ""]], shown: ["red", "One"], rolls: 1 },
            ]
        }

        function test_callsDuringARollFollowIt(data) {
            label.setStatus("red", "One")
            duringTheRoll(function () { data.calls.forEach(function (c) { label.setStatus(c[0], c[1]) }) })
            waitRest()
            verify(shows(data.shown[0], data.shown[1]), current.text + " " + current.color)
            compare(rolls.count, data.rolls)
            compare(label.pendingStatusText, "")
        }

        function test_invisibleChangesAtOnce() {
            label.visible = false
            label.setStatus("red", "Hidden")
            verify(shows("red", "Hidden"))
            verify(!label._updateTimer.running)
            compare(rolls.count, 0)
        }

        function test_hidingDuringARollFinishesIt() {
            label.setStatus("red", "One")
            var after = {}
            duringTheRoll(function () {
                label.setStatus("green", "Two")
                label.visible = false
                after = { rolling: rolling(), shown: shows("green", "Two") }
            })
            // The roll ends at once; the held-back change is then set directly.
            compare(after, { rolling: false, shown: true })
            compare(label.pendingStatusText, "")
        }
    }
}
