import QtQuick 2.5
import QtTest 1.1
import "data/Timeline.js" as Timeline
import "qrc:/"
import "qrc:/TembraStyles"

TestCase {
    id: testCase
    name: "ExtendingButton"
    when: windowShown
    width: 400
    height: 200
    // A TestCase is hidden by default, and hidden items take no input.
    visible: true

    Component {
        id: buttonComponent
        ExtendingButton { x: 100; y: 80; text: "ISO 800" }
    }

    SignalSpy { id: clickedSpy; signalName: "clicked" }
    SignalSpy { id: enteredSpy; signalName: "entered" }
    SignalSpy { id: exitedSpy; signalName: "exited" }

    // Records `extended` each time clicked() arrives, to show the order.
    QtObject {
        id: order
        property var seen: []
    }

    Connections {
        target: clickedSpy.target
        ignoreUnknownSignals: true
        function onClicked() { order.seen.push(clickedSpy.target.extended) }
    }

    function makeButton(properties) {
        var button = createTemporaryObject(buttonComponent, testCase, properties || {})
        verify(button)
        var spies = [clickedSpy, enteredSpy, exitedSpy]
        for (var i = 0; i < spies.length; ++i) {
            spies[i].target = button
            spies[i].clear()
        }
        order.seen = []
        mouseMove(testCase, 5, 5)
        return button
    }

    function arrow(button) { return findChild(button, "arrowIcon") }

    function test_clicksToggleThenSignal() {
        var button = makeButton()
        mouseClick(button)
        mouseClick(button)
        compare(order.seen, [true, false])
        compare(clickedSpy.count, 2)
        compare(button.extended, false)
    }

    function test_arrowLoadsAndFollowsHoverAndExtended() {
        var button = makeButton()
        var a = arrow(button)
        compare(a.source.toString(), "qrc:/images/icon-dropdown-arrow.png")
        compare(a.status, Image.Ready)
        compare(a.width, 6)
        compare(a.height, 3)
        compare(a.opacity, 0)
        compare(a.rotation, 180)
        // Hidden, the arrow sits 4 pixels lower, over the caption.
        var label = findChild(button, "buttonLabel")
        compare(a.y + a.height, label.y + 4)
        button.extended = true
        tryCompare(a, "opacity", 1)
        compare(a.rotation, 180)
        compare(a.y + a.height, label.y)
        mouseMove(button, button.width / 2, 10)
        compare(enteredSpy.count, 1)
        tryCompare(a, "rotation", 0)
        mouseMove(testCase, 5, 5)
        compare(exitedSpy.count, 1)
        tryCompare(a, "rotation", 180)
        compare(a.opacity, 1)
    }

    // The arrow fades in and rises over 200 ms.
    function test_arrowAnimatesFor200ms() {
        var button = makeButton()
        var a = arrow(button)
        var log = Timeline.record(a, "opacity")
        mouseMove(button, button.width / 2, 10)
        tryCompare(a, "opacity", 1)
        verify(Timeline.passedBetween(log, 0, 1, 200), Timeline.describe(log))
        compare(Timeline.timing(log, [Timeline.end(log)], [200]), "")
    }

    function test_extendingDisabled() {
        var button = makeButton({ extendingEnabled: false })
        mouseMove(button, button.width / 2, 10)
        mouseClick(button)
        compare(button.extended, false)
        compare(clickedSpy.count, 0)
        compare(arrow(button).opacity, 0)
        tryCompare(button, "opacity", Style.color.disabled)
        // Stays dimmed when the item is disabled and enabled again meanwhile.
        button.enabled = false
        button.enabled = true
        wait(500)
        compare(button.opacity, Style.color.disabled)
        button.extendingEnabled = true
        tryCompare(button, "opacity", 1)
    }

    function test_disabledFadesOver400ms() {
        var button = makeButton()
        var log = Timeline.record(button, "opacity")
        button.enabled = false
        tryCompare(button, "opacity", Style.color.disabled)
        verify(Timeline.passedBetween(log, 1, Style.color.disabled, 400), Timeline.describe(log))
        compare(Timeline.timing(log, [Timeline.end(log)], [400]), "")
    }

    function test_pressedLooks() {
        var button = makeButton()
        button.externallyPressed = true
        verify(button.pressed)
        compare(button.opacity, Style.color.pressed)
        button.externallyPressed = false
        compare(button.opacity, 1)
        mousePress(button)
        verify(button.pressed)
        compare(button.opacity, Style.color.pressed)
        mouseRelease(button)
        compare(button.opacity, 1)
    }

    function test_sizeFollowsTheCaption() {
        var button = makeButton({ text: "A caption far wider than a value" })
        var label = findChild(button, "buttonLabel")
        compare(button.implicitWidth, label.paintedWidth)
        compare(button.implicitHeight, 34)
        var area = findChild(button, "mousearea")
        compare(area.width, button.width + 12)
        compare(label.font.pixelSize, 14)
        // The click area reaches 6 pixels beyond either side.
        mouseClick(button, -4, 17)
        compare(clickedSpy.count, 1)
    }
}
