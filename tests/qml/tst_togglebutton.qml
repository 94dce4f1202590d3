import QtQuick 2.5
import QtTest 1.1
import "data/Timeline.js" as Timeline
import "qrc:/"
import "qrc:/TembraStyles"

Item {
    id: root
    width: 400
    height: 200

    Component {
        id: toggleComponent
        TembraToggleButton { x: 20; y: 20; text: "Sync" }
    }

    TestCase {
        name: "ToggleButton"
        when: windowShown

        function makeToggle(properties) {
            var toggle = createTemporaryObject(toggleComponent, root, properties || {})
            waitForRendering(toggle)
            return toggle
        }

        function drag(track, from, moves) {
            mousePress(track, from, 12)
            for (var i = 0; i < moves.length; ++i)
                mouseMove(track, from + moves[i], 12)
            mouseRelease(track, from + moves[moves.length - 1], 12)
        }

        function test_geometry() {
            var toggle = makeToggle()
            var track = findChild(toggle, "toggleTrack")
            compare(toggle.height, 24)
            compare(track.width, 48)
            compare(track.x, toggle.textItem.width + 10)
            compare(findChild(toggle, "toggleKnob").width, 20)
            compare(toggle.textItem.font.weight, Font.Bold)
        }

        function test_clickInverts_data() {
            return [{ tag: "left end", x: 4 }, { tag: "right end", x: 44 }, { tag: "four pixels of travel", x: 20, travel: 4 }]
        }

        function test_clickInverts(data) {
            var toggle = makeToggle()
            var track = findChild(toggle, "toggleTrack")
            drag(track, data.x, [data.travel || 0])
            verify(toggle.toggled)
            drag(track, data.x, [data.travel || 0])
            verify(!toggle.toggled)
        }

        function test_drag_data() {
            return [
                { tag: "past the middle switches on", from: false, moves: [13], toggled: true },
                { tag: "exactly the middle stays off", from: false, moves: [12], toggled: false },
                { tag: "past the threshold and back: off stays off", from: false, moves: [10, 0], toggled: false },
                { tag: "past the threshold and back: on stays on", from: true, moves: [-10, 0], toggled: true },
                { tag: "from on, past the middle the other way", from: true, moves: [-13], toggled: false },
            ]
        }

        function test_drag(data) {
            var toggle = makeToggle({ toggled: data.from })
            var knob = findChild(toggle, "toggleKnob")
            tryCompare(knob, "x", data.from ? 24 : 0)
            drag(findChild(toggle, "toggleTrack"), 20, data.moves)
            compare(toggle.toggled, data.toggled)
            tryCompare(knob, "x", data.toggled ? 24 : 0)
        }

        // The knob glides over 200 ms, both ways.
        function test_ownerSetsTheState() {
            var toggle = makeToggle()
            var knob = findChild(toggle, "toggleKnob")
            var log = Timeline.record(knob, "x")
            toggle.toggled = true
            tryCompare(knob, "x", 24)
            tryCompare(knob, "color", Style.color.active)
            verify(Timeline.passedBetween(log, 0, 24, 200), Timeline.describe(log))
            compare(Timeline.timing(log, [Timeline.end(log)], [200]), "")
            log = Timeline.record(knob, "x")
            toggle.toggled = false
            tryCompare(knob, "x", 0)
            tryCompare(knob, "color", Style.color.background)
            verify(Timeline.passedBetween(log, 24, 0, 200), Timeline.describe(log))
            compare(Timeline.timing(log, [Timeline.end(log)], [200]), "")
        }
    }
}
