import QtQuick 2.5
import QtTest 1.1
import "data/Timeline.js" as Timeline
import "qrc:/"
import "qrc:/TembraStyles"

Item {
    id: root
    width: 700
    height: 400

    Component {
        id: cardComponent
        TembraFlyInNotification { x: 50; y: 50 }
    }

    Component {
        id: headerComponent
        Item {
            width: 600
            height: 300
            property alias header: header
            // Quick slides: the label tests are about what is shown, not how fast.
            TembraContentHeader { id: header; animationTime: 40 }
        }
    }

    Component {
        id: customLabel
        Text { property string word: ""; text: word; objectName: "customLabel" }
    }

    TestCase {
        name: "FlyInAndContentHeader"
        when: windowShown

        // Waits that only stop a hang: a slowed build may stall longer than QtTest's default
        // 5 s; the phase checks hold the timing.
        readonly property int hangBound: 20000 * qmlTest.timeScale

        // Waits until `done` holds, then fails with what `log` recorded: its description is
        // built once the wait is over, so a failure shows what came.
        function waitFor(done, log) {
            for (var deadline = Date.now() + hangBound; !done() && Date.now() < deadline; )
                wait(20)
            verify(done(), Timeline.describe(log))
        }

        // Invisible while the empty card "fades out" (200 ms), then grows in (200 ms); cleared
        // by the time-out at 800 ms: the old text shrinks away first (200 ms), then it hides.
        function test_messageFliesInAndOut() {
            var card = createTemporaryObject(cardComponent, root)
            verify(!card.visible)
            var text = Timeline.record(card, "text")
            var scale = Timeline.record(card, "scale")
            var opacity = Timeline.record(card, "opacity")
            card.showMessage("Saved", 800)
            tryCompare(card, "text", "Saved", hangBound)
            verify(card.visible)
            compare(findChild(card, "messageText").text, "Saved")
            compare(card.width, findChild(card, "messageText").width + 60)
            compare(card.height, findChild(card, "messageText").height + 50)
            waitFor(function () { return text.events.length === 2 }, text)
            verify(!card.visible)
            compare(Timeline.values(text), ["Saved", ""])
            // Text and scale are checked apart: a loaded machine may run the handlers of one
            // frame's changes in any order, milliseconds apart.
            compare(Timeline.timing(text, [Timeline.first(text, "Saved"), Timeline.first(text, "")], [200, 800]), "")
            var shrunk = Timeline.first(scale, 0.9)
            // Each end is looked for from its start on: where no frame fell inside a step, the
            // change that began it ended it, at the same millisecond.
            var grown = Timeline.first(scale, 1, shrunk - 1)
            var leaving = Timeline.first(scale, function (v) { return v < 1 }, grown)
            // From `leaving` on: where no frame fell inside the shrink, it left in one step.
            var gone = Timeline.first(scale, 0.9, leaving - 1)
            compare(Timeline.timing(scale, [shrunk, grown, leaving, gone], [200, 200, 400, 200]), "")
            // Faded out and in with the scale.
            var out = Timeline.first(opacity, 0)
            compare(Timeline.timing(opacity, [out, Timeline.first(opacity, 1, out - 1)], [200, 200]), "")
        }

        // Shows a first message and waits until the card stands still.
        function settle(card, message) {
            card.showMessage(message)
            tryCompare(card, "visible", true, hangBound)
            tryVerify(function () { return card.opacity === 1 && card.scale === 1 }, hangBound)
        }

        function test_sameMessageOnlyRestartsTheTimeout() {
            var card = createTemporaryObject(cardComponent, root)
            settle(card, "Saved")
            var scale = Timeline.record(card, "scale")
            var text = Timeline.recordWith(scale, card, "text")
            card.showMessage("Saved", 1000)
            wait(200)
            var again = Timeline.now(text)
            card.showMessage("Saved", 1000)
            tryCompare(card, "text", "", hangBound)
            // No fade for the same text; the time-out counts from the second call.
            var leaving = Timeline.first(scale, function (v) { return v < 1 })
            compare(Timeline.timing(text, [leaving, Timeline.first(text, "")], [1000, 200], again), "")
        }

        function test_noDurationCancelsTheTimeout() {
            var card = createTemporaryObject(cardComponent, root)
            var text = Timeline.record(card, "text")
            card.showMessage("Saved", 300)
            card.showMessage("Saved")
            tryCompare(card, "text", "Saved", hangBound)
            wait(Math.max(0, 700 - Timeline.now(text)))
            compare(Timeline.values(text), ["Saved"])
            verify(card.visible)
        }

        // The text is swapped while the card is faded out, then it fades back in.
        function test_newMessageSwapsBetweenTheFades() {
            var card = createTemporaryObject(cardComponent, root)
            settle(card, "First")
            var shown = Timeline.record(findChild(card, "messageText"), "text")
            var opacity = Timeline.record(card, "opacity")
            card.showMessage("Second")
            waitFor(function () { return shown.events.length === 1 && card.opacity === 1 }, opacity)
            compare(Timeline.values(shown), ["Second"])
            var out = Timeline.first(opacity, 0)
            compare(Timeline.timing(opacity, [out, Timeline.first(opacity, 1, out - 1)], [200, 200]), "")
            compare(Timeline.timing(shown, [Timeline.end(shown)], [200]), "")
        }

        function test_glowOnlyWithoutAProfile() {
            var card = createTemporaryObject(cardComponent, root)
            card.showMessage("Saved")
            waitForRendering(card)
            compare(card.layer.enabled, OpenGLInfo.profile === OpenGLInfo.NoProfile)
            if (qmlTest.glFormat === "legacy")
                verify(card.layer.enabled)
            if (qmlTest.glFormat === "core32")
                verify(!card.layer.enabled)
        }

        function label(header) {
            var animator = findChild(header, "titlebarLabel")
            return animator._activeLabel
        }

        function test_standardLabel_data() {
            return [
                { tag: "both texts", args: ["Camera 1", "Recording"], separator: true },
                { tag: "empty first text: only the bold second", args: ["", "Recording"], separator: false },
                { tag: "with an icon", args: ["Camera 1", "Recording", "qrc:/images/icon-notification-warning-16.png"],
                  separator: true, icon: "qrc:/images/icon-notification-warning-16.png" },
            ]
        }

        function test_standardLabel(data) {
            var header = createTemporaryObject(headerComponent, root).header
            header.showLabel.apply(header, data.args)
            tryCompare(findChild(header, "titlebarLabel"), "__transitionRunning", false, hangBound)
            var shown = label(header)
            compare(findChild(shown, "notificationText1").text, data.args[0])
            compare(findChild(shown, "notificationText2").text, data.args[1])
            verify(findChild(shown, "notificationText2").font.bold)
            compare(findChild(shown, "notificationSeparator").visible, data.separator)
            compare(findChild(shown, "notificationImage").source.toString(), data.icon || "")
            var properties = findChild(header, "componentA").__componentProperties
                    || findChild(header, "componentB").__componentProperties
            compare(Object.keys(properties).indexOf("icon") >= 0, data.icon !== undefined)
        }

        function test_customLabel() {
            var header = createTemporaryObject(headerComponent, root).header
            header.showLabelCustom(customLabel, { word: "Custom" })
            tryCompare(findChild(header, "titlebarLabel"), "__transitionRunning", false, hangBound)
            compare(label(header).text, "Custom")
            header.showLabelCustom(undefined, { text1: "", text2: "Standard" })
            tryCompare(findChild(header, "titlebarLabel"), "__transitionRunning", false, hangBound)
            compare(findChild(label(header), "notificationText2").text, "Standard")
        }

        // Records the line through a mode change: a blink fades it out (200 ms), swaps the
        // colour, and fades it back in (200 ms). Without a blink nothing changes.
        // With `stall`, the event loop is held that long once the fade-out is half done, as a
        // loaded machine may: the next update can end the fade-out and the fade-in at once.
        function blink(header, mode, blinks, stall) {
            var line = findChild(header, "barLine")
            var opacity = Timeline.record(line, "opacity")
            var color = Timeline.record(line, "color")
            if (stall)
                Timeline.once(line, "opacity", function (v) { return v < 0.5 }, function () {
                    for (var t = Date.now(); Date.now() - t < stall; ) { }
                })
            header.mode = mode
            if (!blinks) {
                wait(600)
                compare(opacity.events.length, 0, Timeline.describe(opacity))
                return
            }
            // From the fade-out's end on: a stall longer than the fade-in ends it in the same update.
            waitFor(function () { return Timeline.first(opacity, 1, Timeline.first(opacity, 0) - 1) > 0 }, opacity)
            compare(Timeline.lowest(opacity), 0)
            var out = Timeline.first(opacity, 0)
            var back = Timeline.first(opacity, 1, out - 1)
            compare(Timeline.timing(opacity, [out, back], [200, 200]), "")
            // The new colour is set while the line is out.
            compare(Timeline.timing(color, [Timeline.end(color)], [200]), "")
        }

        function test_modeLine_data() {
            return [
                { tag: "active", mode: 1, color: Style.color.activeMedium, blinks: true },
                { tag: "attention", mode: 2, color: Style.color.attention, blinks: true },
                { tag: "remote", mode: 3, color: Style.color.remote, blinks: true },
                { tag: "unknown stays the base", mode: 9, color: "transparent", blinks: false },
                { tag: "stalled past the fade-in", mode: 2, color: Style.color.attention, blinks: true, stall: 400 },
            ]
        }

        function test_modeLine(data) {
            var header = createTemporaryObject(headerComponent, root).header
            blink(header, data.mode, data.blinks, data.stall)
            verify(Qt.colorEqual(findChild(header, "barLine").color, data.color))
        }

        function test_backToNoModeBlinksToTheBaseColour() {
            var header = createTemporaryObject(headerComponent, root).header
            var line = findChild(header, "barLine")
            header.color = "#123456"
            header.mode = 1
            tryCompare(line, "color", Style.color.activeMedium, hangBound)
            tryCompare(line, "opacity", 1, hangBound)
            blink(header, 0, true)
            verify(Qt.colorEqual(line.color, "#123456"))
        }

        function test_messageBelowTheHeader() {
            var header = createTemporaryObject(headerComponent, root).header
            compare(header.height, 20)
            compare(header.width, 600)
            header.showMessage("Camera found", 5000)
            var card = findChild(header, "systemMessage")
            tryCompare(card, "visible", true, hangBound)
            verify(card.y >= 20)
            compare(card.x + card.width / 2, 300)
        }
    }
}
