import QtQuick 2.5
import QtQuick.Controls 1.3
import QtTest 1.1
import "data/Timeline.js" as Timeline
import "qrc:/"
import "qrc:/TembraStyles"

Item {
    id: root
    width: 500
    height: 300

    Component {
        id: buttonComponent
        TembraButton { text: "Open" }
    }

    ExclusiveGroup { id: firstGroup }
    ExclusiveGroup { id: secondGroup }

    SignalSpy {
        id: clickedSpy
        signalName: "clicked"
    }

    TestCase {
        name: "Button"
        when: windowShown

        function makeButton(properties) {
            var button = createTemporaryObject(buttonComponent, root, properties || {})
            verify(button)
            clickedSpy.target = button
            clickedSpy.clear()
            return button
        }

        function label(button) {
            var frame = findChild(button, "textFrame")
            return frame._activeLabel ? frame._activeLabel.text : undefined
        }

        function background(button) {
            return findChild(button, "buttonBackground")
        }

        function led(button) {
            return findChild(findChild(button, "textFrame").parent, "ledImage").parent
        }

        function test_modes_data() {
            var bright = Style.color.foregroundBrightT + ""
            return [
                { tag: "default", mode: 0, plain: "images/button.png", overlay: "images/button-overlay.png", color: bright },
                { tag: "active", mode: 1, plain: "images/button-active.png", overlay: "images/button-overlay-active.png", color: bright },
                { tag: "attention", mode: 2, plain: "images/button-attention.png", overlay: "images/button-overlay-attention.png", color: bright },
                { tag: "remote", mode: 3, plain: "images/button-remote.png", overlay: "images/button-overlay-remote.png", color: bright },
                { tag: "normal: dark label, shared overlay", mode: 4, plain: "images/button-normal.png",
                  overlay: "images/button-overlay.png", color: Style.color.dialogForegroundDark + "" },
                { tag: "default opaque", mode: 5, plain: "images/button.png", overlay: "images/button-overlay.png", color: bright },
            ]
        }

        function test_modes(data) {
            qmlTest.console.clear()
            var button = makeButton({ mode: data.mode })
            compare(background(button).source.toString(), "qrc:/" + data.plain)
            button.isOverlay = true
            compare(background(button).source.toString(), "qrc:/" + data.overlay)
            compare(button._labelColor + "", data.color)
            compare(findChild(button, "textFrame")._activeLabel.color + "", data.color)
            compare(qmlTest.console.count("Unknown", true), 0)
        }

        function test_unknownModeShowsNoPictureAndKeepsTheLabelColour() {
            var button = makeButton({ mode: 4 })
            qmlTest.console.clear()
            button.mode = 7
            compare(background(button).source.toString(), "")
            compare(qmlTest.console.count("Unknown mode asked: 7"), 1)
            compare(button._labelColor + "", Style.color.dialogForegroundDark + "")
            button.isOverlay = true
            compare(qmlTest.console.count("Unknown overlay mode asked: 7"), 1)
        }

        function test_labelFollowsText() {
            var button = makeButton()
            tryCompare(findChild(button, "textFrame"), "__transitionRunning", false)
            compare(label(button), "Open")
            button.text = "Close"
            tryCompare(findChild(button, "textFrame"), "__transitionRunning", false)
            compare(label(button), "Close")
        }

        function test_clicks_data() {
            return [
                { tag: "push button", props: {}, toggled: [false, false] },
                { tag: "togglable", props: { togglable: true }, toggled: [true, false] },
                { tag: "manual toggle", props: { togglable: true, manualtoggle: true }, toggled: [false, false] },
                { tag: "opacity 0 takes no clicks", props: { togglable: true, opacity: 0 }, toggled: [false, false], clicks: 0 },
                { tag: "disabled", props: { togglable: true, enabled: false }, toggled: [false, false], clicks: 0 },
            ]
        }

        function test_clicks(data) {
            var button = makeButton(data.props)
            var seen = []
            button.clicked.connect(function () { seen.push(button.toggled) })
            mouseClick(button)
            compare(button.toggled, data.toggled[0])
            mouseClick(button)
            compare(button.toggled, data.toggled[1])
            compare(clickedSpy.count, data.clicks === undefined ? 2 : data.clicks)
            // clicked() follows the flip.
            if (clickedSpy.count > 0)
                compare(seen, data.toggled)
        }

        function test_led_data() {
            return [
                { tag: "plain button: no light", props: { toggled: true }, visible: false },
                { tag: "togglable, off", props: { togglable: true }, visible: true, on: false },
                { tag: "togglable, on", props: { togglable: true, toggled: true }, visible: true, on: true },
                { tag: "animating lights it when off", props: { togglable: true, ledanimating: true }, visible: true, on: true },
                { tag: "animating but not togglable: hidden", props: { ledanimating: true }, visible: false, on: true },
                { tag: "owner sets toggled on a manual toggle", props: { togglable: true, manualtoggle: true, toggled: true },
                  visible: true, on: true },
            ]
        }

        function test_led(data) {
            var button = makeButton(data.props)
            var light = led(button)
            compare(light.visible, data.visible)
            if (data.on !== undefined)
                compare(light.ledOn, data.on)
        }

        function test_forcedPressedLookOnlyWhileEnabled() {
            var button = makeButton({ pressed: true })
            compare(button._state, "pressed")
            compare(button.opacity, Style.color.pressed)
            button.enabled = false
            compare(button._state, "disabled")
            tryCompare(button, "opacity", Style.color.disabled)
        }

        function test_spaceKey_data() {
            return [
                { tag: "enabled", enabled: true, clicks: 1, pressedLook: true },
                { tag: "disabled", enabled: false, clicks: 0, pressedLook: false },
            ]
        }

        function test_spaceKey(data) {
            var button = makeButton({ enabled: data.enabled, focus: true })
            qmlTest.sendKey(button, Qt.Key_Space, true)
            compare(button._state === "pressed", data.pressedLook)
            // Auto-repeats of the held key neither release nor press it again.
            qmlTest.sendKey(button, Qt.Key_Space, false, true)
            qmlTest.sendKey(button, Qt.Key_Space, true, true)
            compare(clickedSpy.count, 0)
            qmlTest.sendKey(button, Qt.Key_Space, false)
            compare(clickedSpy.count, data.clicks)
            compare(button._spacePressed, false)
            // Return is left to the button's parents.
            verify(!qmlTest.sendKey(button, Qt.Key_Return, true))
        }

        function test_heldSpaceIsForgottenWhenHiddenOrDisabled_data() {
            return [{ tag: "hidden", property: "visible" }, { tag: "disabled", property: "enabled" }]
        }

        function test_heldSpaceIsForgottenWhenHiddenOrDisabled(data) {
            var button = makeButton()
            qmlTest.sendKey(button, Qt.Key_Space, true)
            verify(button._spacePressed)
            button[data.property] = false
            verify(!button._spacePressed)
            button[data.property] = true
            compare(button._state, "")
        }

        function test_smallButtonScalesItsPicture() {
            var button = makeButton({ width: 100, height: 17 })
            var picture = background(button)
            compare(picture.scale, 0.5)
            compare(picture.width, 200)
            compare(picture.height, 34)
            compare(findChild(button, "textFrame").height, 9)
        }

        function test_disabledLooks_data() {
            return [
                { tag: "whole button fades", mode: 1, root: Style.color.disabled, picture: 1, label: 1 },
                { tag: "opaque: picture fades, label drops at once", mode: 5, root: 1, picture: Style.color.disabled,
                  label: Style.color.disabledOpaqueText },
            ]
        }

        function test_disabledLooks(data) {
            var button = makeButton({ mode: data.mode })
            var picture = background(button)
            var frame = findChild(button, "textFrame")
            var faded = Timeline.record(data.root !== 1 ? button : picture, "opacity")
            button.enabled = false
            compare(frame.opacity, data.label)
            tryCompare(button, "opacity", data.root)
            tryCompare(picture, "opacity", data.picture)
            verify(Timeline.passedBetween(faded, 1, Style.color.disabled, 400), Timeline.describe(faded))
            compare(Timeline.timing(faded, [Timeline.last(faded, Style.color.disabled)], [400]), "")
            button.enabled = true
            tryCompare(button, "opacity", 1)
            tryCompare(picture, "opacity", 1)
            compare(frame.opacity, 1)
        }

        function test_exclusiveGroup() {
            var buttons = [0, 1, 2].map(function (i) {
                return makeButton({ togglable: true, exclusiveGroup: firstGroup, y: i * 40 })
            })
            mouseClick(buttons[0])
            mouseClick(buttons[1])
            compare(buttons.map(function (b) { return b.checked }), [false, true, false])
            compare(firstGroup.current, buttons[1])
            // Moved to another group, a button leaves the first one.
            buttons[1].exclusiveGroup = secondGroup
            mouseClick(buttons[2])
            compare(buttons.map(function (b) { return b.toggled }), [false, true, true])
        }

        function test_debugTraces() {
            var button = makeButton({ debug: true })
            qmlTest.console.clear()
            button.mode = 2
            button.ledmode = 3
            compare(qmlTest.console.count("Open button mode changed to 2"), 1)
            compare(qmlTest.console.count("Open button ledmode changed to 3"), 1)
        }
    }
}
