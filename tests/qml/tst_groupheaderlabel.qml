import QtQuick 2.5
import QtTest 1.1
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
            tryVerify(function () { return !label._updateTimer.running && !rolling() }, 3000)
        }

        function test_rollsInAfterAPause() {
            var started = Date.now()
            label.setStatus("red", "Recording")
            verify(shows("#cfcfcf", ""))
            tryVerify(rolling, 1000)
            var delay = Date.now() - started
            verify(delay >= 50 && delay <= 600, "rolled after " + delay)
            waitRest()
            var took = Date.now() - started
            verify(took >= 300, "done after " + took)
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
            tryVerify(rolling, 1000)
            // During the roll, asking for the shown pair holds nothing back.
            label.setStatus("red", "Live")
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
            tryVerify(rolling, 1000)
            data.calls.forEach(function (c) { label.setStatus(c[0], c[1]) })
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
            tryVerify(rolling, 1000)
            label.setStatus("green", "Two")
            label.visible = false
            // The roll ends at once; the held-back change is then set directly.
            verify(!rolling())
            verify(shows("green", "Two"))
            compare(label.pendingStatusText, "")
        }
    }
}
