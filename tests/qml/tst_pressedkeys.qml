import QtQuick 2.5
import QtTest 1.1
import "qrc:/"

TestCase {
    id: testCase
    name: "PressedKeys"
    when: windowShown

    Component {
        id: trackerComponent
        PressedKeys {}
    }

    SignalSpy {
        id: releasedSpy
        signalName: "keyReleased"
    }

    // Steps: "+K" press, "-K" release, "0K" / "eK" release given as 0 / "", "r" reset.
    function test_sequences_data() {
        var A = Qt.Key_A, B = Qt.Key_B
        return [
            { tag: "nothing fed", steps: [], released: [], held: [], free: [A, Qt.Key_Return] },
            { tag: "press A, press B, release A", steps: ["+A", "+B", "-A"], released: [A], held: [B], free: [A] },
            { tag: "A pressed twice, released twice", steps: ["+A", "+A", "-A", "-A"], released: [A], held: [], free: [A] },
            { tag: "release never pressed", steps: ["+B", "-A"], released: [], held: [B], free: [A] },
            { tag: "reset forgets without signal", steps: ["+A", "r", "-A"], released: [], held: [], free: [A] },
            { tag: "pressed given as 0 releases", steps: ["+A", "0A"], released: [A], held: [], free: [A] },
            { tag: "pressed given as empty text releases", steps: ["+A", "eA"], released: [A], held: [], free: [A] },
        ]
    }

    function test_sequences(data) {
        var tracker = createTemporaryObject(trackerComponent, testCase)
        releasedSpy.target = tracker
        releasedSpy.clear()
        var codes = { A: Qt.Key_A, B: Qt.Key_B }
        data.steps.forEach(function (step) {
            if (step === "r")
                return tracker.reset()
            var event = { key: codes[step[1]] }
            var pressed = { "+": true, "-": false, "0": 0, "e": "" }[step[0]]
            tracker.keyEvent(event, pressed)
        })
        compare(releasedSpy.count, data.released.length)
        for (var i = 0; i < data.released.length; ++i) {
            // The code comes back as the event gave it: a number, not its string form.
            compare(typeof releasedSpy.signalArguments[i][0], "number")
            compare(releasedSpy.signalArguments[i][0], data.released[i])
        }
        data.held.forEach(function (key) { verify(tracker.keyPressed(key), "held " + key) })
        data.free.forEach(function (key) { verify(!tracker.keyPressed(key), "free " + key) })
    }

    function test_numberAndDecimalStringNameOneKey() {
        var tracker = createTemporaryObject(trackerComponent, testCase)
        tracker.keyEvent({ key: Qt.Key_Return }, true)
        verify(tracker.keyPressed(Qt.Key_Return))
        verify(tracker.keyPressed("" + Qt.Key_Return))
        tracker.keyEvent({ key: "" + Qt.Key_Return }, false)
        verify(!tracker.keyPressed(Qt.Key_Return))
        // Only recorded keys are found, never names the map inherits.
        verify(!tracker.keyPressed("toString"))
    }

    function test_releasingEveryKeyLeavesAnEmptyMap() {
        var tracker = createTemporaryObject(trackerComponent, testCase)
        compare(tracker._pressedKeys, undefined)
        tracker.keyEvent({ key: Qt.Key_A }, true)
        tracker.keyEvent({ key: Qt.Key_A }, false)
        verify(tracker._pressedKeys !== undefined)
        compare(Object.keys(tracker._pressedKeys).length, 0)
        tracker.reset()
        compare(tracker._pressedKeys, undefined)
    }

    // Dialogs bind their default buttons' pressed look to keyPressed(): each event must re-run it.
    Item {
        id: owner
        property alias tracker: ownedTracker
        readonly property bool returnHeld: ownedTracker.keyPressed(Qt.Key_Return)
        PressedKeys { id: ownedTracker }
    }

    function test_bindingsFollowEveryEvent() {
        verify(!owner.returnHeld)
        owner.tracker.keyEvent({ key: Qt.Key_Escape }, true)
        verify(!owner.returnHeld)
        owner.tracker.keyEvent({ key: Qt.Key_Return }, true)
        verify(owner.returnHeld)
        owner.tracker.keyEvent({ key: Qt.Key_Return }, false)
        verify(!owner.returnHeld)
        owner.tracker.keyEvent({ key: Qt.Key_Return }, true)
        owner.tracker.reset()
        verify(!owner.returnHeld)
    }

    // Real key events from a focused item, as a dialog feeds them.
    Item {
        id: keyOwner
        width: 10; height: 10
        focus: true
        PressedKeys { id: realTracker }
        Keys.onPressed: realTracker.keyEvent(event, true)
        Keys.onReleased: realTracker.keyEvent(event, false)
    }

    function test_realKeyEvents() {
        keyOwner.forceActiveFocus()
        keyPress(Qt.Key_Escape)
        verify(realTracker.keyPressed(Qt.Key_Escape))
        keyRelease(Qt.Key_Escape)
        verify(!realTracker.keyPressed(Qt.Key_Escape))
    }
}
