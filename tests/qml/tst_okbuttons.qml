import QtQuick 2.5
import QtTest 1.1
import "data/Timeline.js" as Timeline
import "qrc:/"

Item {
    id: root
    width: 600
    height: 400

    Component { id: buttonComponent; OkButton { x: 20; y: 20 } }
    Component { id: iconButtonComponent; OkIconButton { x: 20; y: 20 } }
    Component { id: closeButtonComponent; OkCloseButton { x: 20; y: 20 } }
    Component { id: checkboxComponent; OkCheckbox { x: 20; y: 20; text: "Remember the choice" } }
    Component { id: labelComponent; Item { width: 200; height: 17; x: 20; y: 20; property alias label: label; OkButtonLabel { id: label } } }

    // A flickable takes the pointer grab over from the control once a press drags far enough.
    Component {
        id: flickComponent
        Flickable {
            width: 400
            height: 200
            contentWidth: 2000
            contentHeight: 200
            property Item control
        }
    }

    SignalSpy { id: clicks; signalName: "clicked" }

    TestCase {
        id: testCase
        name: "OkButtons"
        when: windowShown

        function components() {
            return { button: buttonComponent, iconButton: iconButtonComponent,
                     closeButton: closeButtonComponent, checkbox: checkboxComponent }
        }

        // The check box dims its box image only; the others dim themselves.
        function dimmed(control, kind) {
            return kind === "checkbox" ? findChild(control, "icon") : control
        }

        function make(kind, properties, parent) {
            var control = createTemporaryObject(components()[kind], parent || root, properties || {})
            verify(control)
            clicks.clear()
            clicks.target = control
            return control
        }

        function test_pressAndRelease_data() {
            var rows = []
            var kinds = ["button", "iconButton", "closeButton", "checkbox"]
            for (var i = 0; i < kinds.length; ++i) {
                var kind = kinds[i]
                rows.push({ tag: kind + " inside", kind: kind, at: [10, 10], release: [10, 10], held: 0.3, clicks: 1, after: 1 })
                rows.push({ tag: kind + " released outside", kind: kind, at: [10, 10], release: [400, 300], held: 0.3, clicks: 1, after: 1 })
            }
            // Invisible buttons ignore the pointer; the close button is always enabled; the
            // check box's hidden box image still takes the press.
            rows.push({ tag: "button buttonOpacity 0", kind: "button", opacity: 0, at: [10, 10], release: [10, 10], held: 0, clicks: 0, after: 0 })
            rows.push({ tag: "iconButton buttonOpacity 0", kind: "iconButton", opacity: 0, at: [10, 10], release: [10, 10], held: 0, clicks: 0, after: 0 })
            rows.push({ tag: "closeButton buttonOpacity 0", kind: "closeButton", opacity: 0, at: [40, 10], release: [40, 10], held: 0.3, clicks: 1, after: 0 })
            rows.push({ tag: "checkbox buttonOpacity 0", kind: "checkbox", opacity: 0, at: [10, 10], release: [10, 10], held: 0.3, clicks: 1, after: 0 })
            rows.push({ tag: "checkbox label", kind: "checkbox", at: [50, 10], release: [50, 10], held: 1, clicks: 0, after: 1 })
            rows.push({ tag: "button right button", kind: "button", button: Qt.RightButton, at: [10, 10], release: [10, 10], held: 1, clicks: 0, after: 1 })
            return rows
        }

        function test_pressAndRelease(data) {
            var properties = data.opacity === undefined ? {} : { buttonOpacity: data.opacity }
            var control = make(data.kind, properties)
            var button = data.button || Qt.LeftButton
            mousePress(control, data.at[0], data.at[1], button)
            compare(dimmed(control, data.kind).opacity, data.held)
            compare(clicks.count, 0)
            mouseMove(control, data.release[0], data.release[1], -1, button)
            mouseRelease(control, data.release[0], data.release[1], button)
            compare(clicks.count, data.clicks)
            compare(dimmed(control, data.kind).opacity, data.after)
            if (control.toggled !== undefined)
                verify(!control.toggled)
        }

        // A press whose grab is taken by a flickable ends without a release: still dimmed, no click.
        function test_grabTakenLeavesItDimmed_data() {
            return [ { tag: "button", kind: "button" }, { tag: "iconButton", kind: "iconButton" },
                     { tag: "closeButton", kind: "closeButton" }, { tag: "checkbox", kind: "checkbox" } ]
        }

        function test_grabTakenLeavesItDimmed(data) {
            var flick = createTemporaryObject(flickComponent, root)
            var control = make(data.kind, {}, flick.contentItem)
            var at = control.mapToItem(root, 10, 10)
            mousePress(root, at.x, at.y)
            compare(dimmed(control, data.kind).opacity, 0.3)
            for (var dx = 4; dx <= 120 && !flick.dragging; dx += 4)
                mouseMove(root, at.x + dx, at.y, 10)
            verify(flick.dragging, "the flickable took the pointer")
            mouseRelease(root, at.x + dx, at.y)
            compare(dimmed(control, data.kind).opacity, 0.3)
            compare(clicks.count, 0)
        }

        // The first press ends the opacity's binding: later buttonOpacity arrives at a release.
        function test_buttonOpacityAfterFirstPress() {
            var control = make("button")
            mouseClick(control, 10, 10)
            control.buttonOpacity = 0.5
            compare(control.opacity, 1)
            mousePress(control, 10, 10)
            compare(control.opacity, 0.3)
            mouseRelease(control, 10, 10)
            compare(control.opacity, 0.5)
            compare(clicks.count, 2)
        }

        function test_buttonHoverSignals() {
            var control = make("button")
            var hovered = createTemporaryObject(spyComponent, testCase, { target: control, signalName: "hovered" })
            var exited = createTemporaryObject(spyComponent, testCase, { target: control, signalName: "exited" })
            mouseMove(control, 50, 10)
            tryCompare(hovered, "count", 1)
            mouseMove(root, 500, 350)
            tryCompare(exited, "count", 1)
        }

        Component { id: spyComponent; SignalSpy {} }

        function test_closeButtonCaptionWhileHovered() {
            var control = make("closeButton")
            var caption = findChild(control, "closeButtonLabel")
            verify(!caption.visible)
            compare(caption.text, "Close")
            mouseMove(control, 5, 45)
            tryCompare(caption, "visible", true)
            mouseMove(root, 500, 350)
            tryCompare(caption, "visible", false)
        }

        function test_iconButtonTakesItsImageSize() {
            var control = make("iconButton")
            compare(control.width, 34)
            compare(control.height, 34)
            control.source = "images/icon-stop-50.png"
            compare(control.width, 50)
            mouseClick(control, 45, 45)
            compare(clicks.count, 1)
            control.toggled = true
            compare(findChild(control, "icon").source.toString(), "qrc:/images/icon-placeholder-34-selected.png")
        }

        function test_checkboxState() {
            var control = make("checkbox")
            var icon = findChild(control, "icon")
            compare(icon.source.toString(), "qrc:/images/checkbox.png")
            control.toggled = true
            compare(icon.source.toString(), "qrc:/images/checkbox-selected.png")
            compare(findChild(control, "checkboxLabel").x, 32)
            compare(findChild(control, "checkboxLabel").y, 2)
        }

        function test_buttonLooks_data() {
            return [
                { tag: "plain", overlay: false, toggled: false, background: "button.png", led: "button-dot-off.png" },
                { tag: "toggled", overlay: false, toggled: true, background: "button.png", led: "button-dot-active.png" },
                { tag: "overlay", overlay: true, toggled: false, background: "button-overlay.png", led: "button-dot-off.png" },
                { tag: "overlay toggled", overlay: true, toggled: true, background: "button-overlay.png", led: "button-overlay-dot.png" },
                { tag: "overlay toggled, own ledOn", overlay: true, toggled: true, ledOn: "images/button-dot-remote.png",
                  background: "button-overlay.png", led: "button-overlay-dot.png" },
                { tag: "own ledOn", overlay: false, toggled: true, ledOn: "images/button-dot-remote.png",
                  background: "button.png", led: "button-dot-remote.png" },
            ]
        }

        function test_buttonLooks(data) {
            var properties = { isOverlay: data.overlay, toggled: data.toggled, isToggle: true }
            if (data.ledOn)
                properties.ledOn = data.ledOn
            var control = make("button", properties)
            compare(findChild(control, "buttonBackground").source.toString(), "qrc:/images/" + data.background)
            compare(findChild(control, "led").source.toString(), "qrc:/images/" + data.led)
            compare(control.state, data.toggled ? "toggled" : "")
        }

        // Centred and neither elided nor clipped, the label runs past both edges.
        function test_longLabelRunsPastTheEdges() {
            var control = make("button", { width: 80, text: "a rather long label for a button" })
            var label = findChild(control, "buttonLabel")
            verify(label.x < 0 && label.x + label.width > control.width)
            fuzzyCompare(label.x + label.width / 2, 40, 1)
            verify(!control.clip)
            compare(label.elide, Text.ElideNone)
        }

        // Pixels of the LED, read back from the rendered button while stopped in a phase.
        function ledPixel(control) {
            return qmlTest.grabPixel(control, control.width - 19, 17)
        }

        function test_ledPictureByPhase_data() {
            return [ { tag: "style 0", mode: 0 }, { tag: "style 2", mode: 2 } ]
        }

        function test_ledPictureByPhase(data) {
            var control = make("button", { isToggle: true })
            control.blink(data.mode, 0)
            tryCompare(control, "toggled", true)
            control.stopBlinking()
            verify(control.toggled)
            var lit = ledPixel(control)
            verify(Qt.colorEqual(lit, "#94D82A"), "lit " + lit)
            control.blink(data.mode, 0)
            tryCompare(control, "toggled", false)
            control.stopBlinking()
            var dark = ledPixel(control)
            verify(Qt.colorEqual(dark, "#202020"), "dark " + dark)
        }

        function test_blinkCycles_data() {
            return [
                { tag: "style 2, 3 loops", mode: 2, loops: 3, on: 150, off: 150, toggles: 6, wait: 1500 },
                { tag: "style 0, no end", mode: 0, loops: 0, on: 150, off: 1700, toggles: 3, wait: 0 },
            ]
        }

        // Lit for durationOn, dark for durationOff; a counted run ends dark and stops. The LED
        // never shows without isToggle.
        function test_blinkCycles(data) {
            var control = make("button", { isToggle: false })
            var log = Timeline.record(control, "toggled")
            control.blink(data.mode, data.loops)
            compare(control.loops, data.loops)
            tryVerify(function () { return log.events.length >= data.toggles }, 10000)
            wait(data.wait)
            if (data.loops > 0)
                compare(log.events.length, data.toggles, Timeline.describe(log))
            var times = []
            var phases = []
            for (var i = 0; i < data.toggles; ++i) {
                compare(log.events[i].v, i % 2 === 0, Timeline.describe(log))
                times.push(log.events[i].t)
                phases.push(i === 0 ? 0 : i % 2 === 1 ? data.on : data.off)
            }
            compare(Timeline.timing(log, times, phases), "")
            verify(!findChild(control, "led").visible)
            if (data.loops > 0)
                verify(!control.toggled)
            control.stopBlinking()
        }

        // OkButtonLabel: the frame shows the lower line at rest (y -19) and the upper at 0.
        function labelParts(holder) {
            return { content: findChild(holder.label, "content"), upper: findChild(holder.label, "newButtonLabel"),
                     lower: findChild(holder.label, "originalButtonLabel") }
        }

        function test_labelUpdateSlidesIn() {
            var holder = createTemporaryObject(labelComponent, root)
            var p = labelParts(holder)
            compare(p.content.y, -19)
            compare(p.lower.text, "")
            compare(p.upper.text, "Old Label")
            var y = Timeline.record(p.content, "y")
            var lower = Timeline.recordWith(y, p.lower, "text")
            holder.label.updateLabel("Record")
            compare(p.upper.text, "Record")
            tryCompare(p.lower, "text", "Record")
            compare(p.content.y, -19)
            verify(Timeline.passedBetween(y, -19, 0, 500), Timeline.describe(y))
            // Over 500 ms up to the upper line, then at once back to rest with the new text.
            compare(Timeline.timing(y, [Timeline.last(y, 0), Timeline.end(lower)], [500, 0]), "")
            compare(Timeline.values(y).slice(-2), [0, -19])
        }

        function test_labelSwitchThenRevert() {
            var holder = createTemporaryObject(labelComponent, root)
            var p = labelParts(holder)
            holder.label.updateLabel("Play")
            tryCompare(p.lower, "text", "Play")
            holder.label.switchLabel("Pause")
            tryCompare(p.content, "y", 0)
            compare(p.upper.text, "Pause")
            compare(p.lower.text, "Play")
            holder.label.revertLabel("Play")
            tryCompare(p.content, "y", -19)
            compare(p.lower.text, "Play")
        }

        function test_labelRevertToTheUpperTextDoesNothing() {
            var holder = createTemporaryObject(labelComponent, root)
            var p = labelParts(holder)
            holder.label.switchLabel("Pause")
            tryCompare(p.content, "y", 0)
            holder.label.revertLabel("Pause")
            wait(100)
            compare(p.content.y, 0)
            compare(p.lower.text, "")
        }

        // Off the rest position the lower line reads "Stop" while it slides out.
        function test_labelUpdateOffRestShowsStop() {
            var holder = createTemporaryObject(labelComponent, root)
            var p = labelParts(holder)
            holder.label.switchLabel("Pause")
            tryCompare(p.content, "y", 0)
            var y = Timeline.record(p.content, "y", function () { return p.lower.text })
            holder.label.updateLabel("Resume")
            compare(p.lower.text, "Stop")
            compare(p.content.y, -19)
            tryCompare(p.lower, "text", "Resume")
            compare(p.content.y, -19)
            var sliding = y.events.filter(function (e) { return e.v > -19 && e.v < 0 })
            verify(Timeline.passedBetween(y, -19, 0, 500), Timeline.describe(y))
            verify(sliding.every(function (e) { return e.x === "Stop" }), Timeline.describe(y))
            compare(Timeline.timing(y, [Timeline.last(y, 0)], [500]), "")
        }
    }
}
