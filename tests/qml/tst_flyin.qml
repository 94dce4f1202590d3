import QtQuick 2.5
import QtTest 1.1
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

        function test_messageFliesInAndOut() {
            var card = createTemporaryObject(cardComponent, root)
            verify(!card.visible)
            var start = Date.now()
            card.showMessage("Saved", 800)
            // Invisible while the empty card "fades out", then grows in.
            wait(100)
            verify(!card.visible)
            tryCompare(card, "visible", true, 1000)
            var shown = Date.now() - start
            verify(shown >= 150 && shown <= 800, "shown after " + shown)
            verify(card.scale < 1 && card.opacity < 1)
            tryCompare(card, "scale", 1, 1000)
            compare(card.opacity, 1)
            compare(findChild(card, "messageText").text, "Saved")
            compare(card.width, findChild(card, "messageText").width + 60)
            compare(card.height, findChild(card, "messageText").height + 50)
            // Cleared by the time-out: the old text shrinks away first.
            tryVerify(function () { return card.scale < 1 }, 2000)
            var leaving = Date.now() - start
            verify(leaving >= 750 && leaving <= 1600, "leaving after " + leaving)
            verify(card.visible)
            compare(card.text, "Saved")
            tryCompare(card, "visible", false, 1000)
            compare(card.text, "")
        }

        // Shows a first message and waits until the card stands still.
        function settle(card, message) {
            card.showMessage(message)
            tryCompare(card, "visible", true, 1000)
            tryVerify(function () { return card.opacity === 1 && card.scale === 1 }, 1000)
        }

        function test_sameMessageOnlyRestartsTheTimeout() {
            var card = createTemporaryObject(cardComponent, root)
            settle(card, "Saved")
            card.showMessage("Saved", 400)
            wait(50)
            compare(card.scale, 1)
            card.showMessage("Saved", 400)
            wait(300)
            compare(card.text, "Saved")
            tryCompare(card, "text", "", 1000)
        }

        function test_noDurationCancelsTheTimeout() {
            var card = createTemporaryObject(cardComponent, root)
            card.showMessage("Saved", 300)
            card.showMessage("Saved")
            wait(700)
            compare(card.text, "Saved")
            verify(card.visible)
        }

        function test_newMessageSwapsBetweenTheFades() {
            var card = createTemporaryObject(cardComponent, root)
            settle(card, "First")
            card.showMessage("Second")
            wait(100)
            compare(findChild(card, "messageText").text, "First")
            verify(card.opacity < 1)
            tryCompare(findChild(card, "messageText"), "text", "Second", 1000)
            tryCompare(card, "opacity", 1, 1000)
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
            tryCompare(findChild(header, "titlebarLabel"), "__transitionRunning", false)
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
            tryCompare(findChild(header, "titlebarLabel"), "__transitionRunning", false)
            compare(label(header).text, "Custom")
            header.showLabelCustom(undefined, { text1: "", text2: "Standard" })
            tryCompare(findChild(header, "titlebarLabel"), "__transitionRunning", false)
            compare(findChild(label(header), "notificationText2").text, "Standard")
        }

        // Watches the line's opacity through a mode change: its lowest value and when it is back.
        function blink(header, mode) {
            var line = findChild(header, "barLine")
            var lowest = 1
            var watch = function () { lowest = Math.min(lowest, line.opacity) }
            line.opacityChanged.connect(watch)
            var start = Date.now()
            header.mode = mode
            wait(50)
            tryCompare(line, "opacity", 1, 1000)
            line.opacityChanged.disconnect(watch)
            return { lowest: lowest, took: Date.now() - start }
        }

        function test_modeLine_data() {
            return [
                { tag: "active", mode: 1, color: Style.color.activeMedium, blinks: true },
                { tag: "attention", mode: 2, color: Style.color.attention, blinks: true },
                { tag: "remote", mode: 3, color: Style.color.remote, blinks: true },
                { tag: "unknown stays the base", mode: 9, color: "transparent", blinks: false },
            ]
        }

        function test_modeLine(data) {
            var header = createTemporaryObject(headerComponent, root).header
            var seen = blink(header, data.mode)
            compare(seen.lowest === 0, data.blinks)
            verify(Qt.colorEqual(findChild(header, "barLine").color, data.color))
        }

        function test_backToNoModeBlinksToTheBaseColour() {
            var header = createTemporaryObject(headerComponent, root).header
            var line = findChild(header, "barLine")
            header.color = "#123456"
            header.mode = 1
            tryCompare(line, "color", Style.color.activeMedium, 1000)
            tryCompare(line, "opacity", 1, 1000)
            var seen = blink(header, 0)
            compare(seen.lowest, 0)
            verify(seen.took >= 300 && seen.took <= 1300, "blink took " + seen.took)
            verify(Qt.colorEqual(line.color, "#123456"))
        }

        function test_messageBelowTheHeader() {
            var header = createTemporaryObject(headerComponent, root).header
            compare(header.height, 20)
            compare(header.width, 600)
            header.showMessage("Camera found", 5000)
            var card = findChild(header, "systemMessage")
            tryCompare(card, "visible", true, 1000)
            verify(card.y >= 20)
            compare(card.x + card.width / 2, 300)
        }
    }
}
