import QtQuick 2.5
import QtQuick.Controls 1.3
import QtTest 1.1
import "data/Timeline.js" as Timeline
import "qrc:/"
import "qrc:/TembraStyles"

Item {
    id: root
    width: 400
    height: 300

    Component {
        id: buttonComponent
        TembraIconButton { source: "qrc:/images/icon-stop-50.png" }
    }

    Component {
        id: groupComponent
        TembraIconButtonGroup {
            text: "Views"
            TembraIconButton { source: "qrc:/images/icon-loop-34.png" }
            TembraIconButton { source: "qrc:/images/icon-play-50.png" }
        }
    }

    Component {
        id: emptyGroupComponent
        TembraIconButtonGroup { text: "Empty" }
    }

    ExclusiveGroup { id: group }
    ExclusiveGroup { id: otherGroup }

    SignalSpy {
        id: clickedSpy
        signalName: "clicked"
    }

    TestCase {
        id: testCase
        name: "IconButton"
        when: windowShown

        function makeButton(properties) {
            var button = createTemporaryObject(buttonComponent, root, properties || {})
            verify(button)
            tryCompare(button, "implicitWidth", 50)
            return button
        }

        function test_clicks_data() {
            return [
                { tag: "push button", togglable: false, toggledAfter: [false, false] },
                { tag: "toggle", togglable: true, toggledAfter: [true, false] },
            ]
        }

        function test_clicks(data) {
            var button = makeButton({ togglable: data.togglable })
            var seen = []
            button.clicked.connect(function () { seen.push(button.toggled) })
            for (var i = 0; i < 2; ++i) {
                mouseClick(button)
                compare(button.toggled, data.toggledAfter[i])
            }
            // clicked() comes once per click, after the flip.
            compare(seen, data.toggledAfter)
        }

        function test_notTogglableAnyMoreTurnsOff() {
            var button = makeButton({ togglable: true, toggled: true })
            button.togglable = false
            verify(!button.toggled)
        }

        function test_exclusiveGroup() {
            var buttons = [0, 1, 2].map(function (i) {
                return makeButton({ togglable: true, exclusiveGroup: group, x: i * 60 })
            })
            mouseClick(buttons[0])
            mouseClick(buttons[2])
            compare(buttons.map(function (b) { return b.toggled }), [false, false, true])
            compare(group.current, buttons[2])
            // Clicking the one that is on leaves none on.
            mouseClick(buttons[2])
            compare(buttons.map(function (b) { return b.toggled }), [false, false, false])
            // Moved to another group, a button leaves the first one.
            buttons[1].exclusiveGroup = otherGroup
            mouseClick(buttons[1])
            mouseClick(buttons[0])
            compare(buttons.map(function (b) { return b.toggled }), [true, true, false])
            buttons[2].exclusiveGroup = null
            mouseClick(buttons[2])
            compare(buttons.map(function (b) { return b.toggled }), [true, true, true])
        }

        function test_clickableAboveZeroOpacity_data() {
            return [
                { tag: "opacity 0", opacity: 0, clicks: 0 },
                { tag: "opacity 0.05", opacity: 0.05, clicks: 1 },
                { tag: "disabled", opacity: 1, enabled: false, clicks: 0 },
            ]
        }

        function test_clickableAboveZeroOpacity(data) {
            var button = makeButton({ opacity: data.opacity, enabled: data.enabled !== false })
            clickedSpy.target = button
            clickedSpy.clear()
            mouseClick(button)
            compare(clickedSpy.count, data.clicks)
        }

        function test_pressedAtOnceDisabledFades() {
            var button = makeButton()
            mousePress(button)
            compare(button.opacity, Style.color.pressed)
            mouseRelease(button)
            compare(button.opacity, 1)
            var log = Timeline.record(button, "opacity")
            button.enabled = false
            tryCompare(button, "opacity", Style.color.disabled)
            verify(Timeline.passedBetween(log, 1, Style.color.disabled, 400), Timeline.describe(log))
            compare(Timeline.timing(log, [Timeline.end(log)], [400]), "")
            // Pressed while disabled (only from outside): the pressed look, then back at once.
            button.externallyPressed = true
            compare(button.opacity, Style.color.pressed)
            button.externallyPressed = false
            compare(button.opacity, Style.color.disabled)
            button.enabled = true
            tryCompare(button, "opacity", 1)
        }

        function test_hover_data() {
            return [
                { tag: "hover off", hover: false, hovered: false, entered: 0 },
                { tag: "hover on", hover: true, hovered: true, entered: 1 },
            ]
        }

        function test_hover(data) {
            var button = makeButton({ hoverEnabled: data.hover, x: 100, y: 100 })
            var entered = 0
            var exited = 0
            button.entered.connect(function () { ++entered })
            button.exited.connect(function () { ++exited })
            mouseMove(root, 10, 10)
            mouseMove(button, 25, 25)
            compare(button.isHovered, data.hovered)
            compare(entered, data.entered)
            mouseMove(root, 10, 10)
            verify(!button.isHovered)
            compare(exited, data.entered)
        }

        function test_groupCaptionAndRow() {
            var groupItem = createTemporaryObject(groupComponent, root)
            var header = groupItem.children[0]
            var row = groupItem.children[1]
            compare(header.text, "Views")
            compare(header.opacity, 1)
            compare(row.children.length, 2)
            tryCompare(row, "width", 34 + 6 + 50)
            groupItem.contentSpacing = 10
            tryCompare(row, "width", 34 + 10 + 50)
            // The row alone is disabled; the caption keeps full opacity.
            groupItem.enableContent = false
            verify(!row.children[0].enabled)
            tryCompare(row.children[0], "opacity", Style.color.disabled)
            compare(header.opacity, 1)
            // The whole group disabled fades its caption too.
            groupItem.enableContent = true
            groupItem.enabled = false
            tryCompare(header, "opacity", Style.color.disabled)
        }

        function test_emptyGroupShowsItsCaption() {
            var groupItem = createTemporaryObject(emptyGroupComponent, root)
            compare(groupItem.children[1].children.length, 0)
            verify(groupItem.children[0].height > 0)
            tryCompare(groupItem, "height", groupItem.children[0].height)
        }

        function test_groupDisabledAtCreationIsDimmedAtOnce() {
            var groupItem = createTemporaryObject(emptyGroupComponent, root, { enabled: false })
            compare(groupItem.children[0].opacity, Style.color.disabled)
            var log = Timeline.record(groupItem.children[0], "opacity")
            groupItem.enabled = true
            tryCompare(groupItem.children[0], "opacity", 1)
            verify(Timeline.passedBetween(log, Style.color.disabled, 1, 400), Timeline.describe(log))
            compare(Timeline.timing(log, [Timeline.end(log)], [400]), "")
        }
    }
}
