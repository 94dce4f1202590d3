import QtQuick 2.5
import QtTest 1.1
import "../data/Timeline.js" as Timeline
import "qrc:/"

// Pointer states held across event processing (hover, a press held down) on a display of its
// own: on a shared one, another program's window taking the focus resets them mid-test.
Item {
    id: root
    width: 500
    height: 400

    Flickable {
        id: view
        x: 20
        y: 10
        width: 300
        height: 300
        contentWidth: 300
        contentHeight: 6000
    }

    TembraDialogScrollbar {
        id: bar
        flickable: view
    }

    Component {
        id: buttonComponent
        TembraButton { x: 20; y: 330; text: "Open" }
    }

    Component {
        id: toggleComponent
        TembraToggleButton { x: 350; y: 20; text: "Sync" }
    }

    TestCase {
        name: "Pointer"
        when: windowShown

        property Item handle: findChild(bar, "scrollbarHandle")

        function init() {
            mouseMove(root, 480, 380)
            bar.hideScrollbar()
            view.contentY = 0
            bar.showScrollbar()
        }

        function label(button) {
            var frame = findChild(button, "textFrame")
            return frame._activeLabel ? frame._activeLabel.text : undefined
        }

        function test_scrollbarWidensUnderThePointer() {
            mouseMove(bar, 6, 150)
            compare(handle.state, "extended")
            tryCompare(handle, "width", 8)
            compare(handle.radius, 3)
            mouseMove(root, 480, 380)
            compare(handle.state, "")
            tryCompare(handle, "width", 2)
            tryCompare(handle, "radius", 0)
        }

        // The bar stays while held, then shows 2000 ms after the release and fades over 500 ms.
        function test_heldHandleStaysThenFades() {
            mousePress(bar, 6, 10)
            wait(2200)
            compare(bar.opacity, 1)
            var log = Timeline.record(bar, "opacity")
            mouseRelease(bar, 6, 10)
            mouseMove(root, 480, 380)
            // Hidden only at exactly 0: tryCompare takes an opacity within 0.00001 of 0 for 0, and
            // the fade may reach that a tick before it ends.
            tryCompare(bar, "visible", false)
            verify(Timeline.passedBetween(log, 1, 0, 500), Timeline.describe(log))
            var fading = Timeline.first(log, function (v) { return v > 0 && v < 1 })
            verify(fading < 0 || fading >= 2000 - Timeline.early, "fade began at " + Timeline.describe(log))
            compare(Timeline.timing(log, [Timeline.last(log, 0)], [2500]), "")
            Timeline.stop(log)
            verify(!bar.visible)
        }

        function test_buttonHoverLabel() {
            var button = createTemporaryObject(buttonComponent, root, { hoverText: "Really?" })
            var frame = findChild(button, "textFrame")
            mouseMove(button, 100, 17)
            tryCompare(frame, "__transitionRunning", false)
            compare(label(button), "Really?")
            // A new text while hovered replaces the hover label; leaving keeps the text.
            button.text = "Quit"
            tryCompare(frame, "__transitionRunning", false)
            compare(label(button), "Quit")
            mouseMove(root, 480, 380)
            tryCompare(frame, "__transitionRunning", false)
            wait(50)
            compare(label(button), "Quit")
        }

        function test_buttonTakesNoHoverAtOpacityZero() {
            var button = createTemporaryObject(buttonComponent, root, { hoverText: "Really?", opacity: 0 })
            mouseMove(button, 100, 17)
            wait(50)
            compare(label(button), "Open")
        }

        function test_toggleKnobStaysInTheTrack() {
            var toggle = createTemporaryObject(toggleComponent, root)
            var track = findChild(toggle, "toggleTrack")
            var knob = findChild(toggle, "toggleKnob")
            mousePress(track, 20, 12)
            mouseMove(track, 200, 12)
            tryCompare(knob, "x", 24)
            mouseMove(track, -200, 12)
            tryCompare(knob, "x", 0)
            mouseRelease(track, -200, 12)
            verify(!toggle.toggled)
        }
    }
}
