import QtQuick 2.5
import QtTest 1.1
import "qrc:/TembraStyles"
import "../../qml/data/Timeline.js" as Timeline

// The choice: rows in name order with their check boxes, the lock between the storage module
// and the application that needs it, "Uninstall" following the checks, Cancel and the keys,
// and the "Application Running" mark.
Item {
    id: root
    width: 100
    height: 100

    TestCase {
        name: "Choice"
        when: windowShown

        property var document: Qt.createComponent("qrc:/main.qml")

        readonly property var allFour: [
            { key: "stowfs", name: "VEXO Stowpak support" },
            { key: "corvane", name: "VEXO Corvane", dependsOn: "stowfs" },
            { key: "tellis", name: "VEXO Tellis" },
            { key: "vistel", name: "VEXO Vistel" }
        ]

        // The previous test's windows are really gone before the rows change under them.
        function init() {
            wait(0)
        }

        function makeDialog(rows) {
            uninstallManager.install(rows)
            compare(document.status, Component.Ready, document.errorString())
            var dialog = createTemporaryObject(document, root)
            verify(dialog)
            uninstallManager.rootWindow = dialog
            return dialog
        }

        function shown(dialog) {
            tryCompare(dialog, "visible", true)
            waitForRendering(dialog.contentItem)
            return dialog
        }

        function part(dialog, name) {
            return findChild(dialog.contentItem, name)
        }

        // Rows as shown, top to bottom.
        function rows(dialog) {
            var list = part(dialog, "uninstallList")
            var found = []
            for (var i = 0; i < list.count; ++i)
                found.push(list.itemAt(i))
            return found
        }

        function rowNamed(dialog, name) {
            var all = rows(dialog)
            for (var i = 0; i < all.length; ++i) {
                if (all[i].checkbox.text === name)
                    return all[i]
            }
            return null
        }

        function buttons(dialog) {
            var row = part(dialog, "buttonRow")
            var list = []
            for (var i = 0; i < row.children.length; ++i) {
                if (row.children[i].entry !== undefined)
                    list.push(row.children[i])
            }
            return list
        }

        function key(dialog, key) {
            var item = part(dialog, "dialogContents")
            qmlTest.sendKey(item, key, true)
            qmlTest.sendKey(item, key, false)
        }

        function click(row) {
            mouseClick(row.checkbox)
        }

        function removals() {
            return uninstallManager.calls.filter(function (c) { return c.slot === "uninstallApplications" })
        }

        function test_rowsInNameOrderWithTheLockedDependency() {
            var dialog = shown(makeDialog(allFour))
            compare(rows(dialog).map(function (r) { return r.checkbox.text }),
                    ["VEXO Corvane", "VEXO Stowpak support", "VEXO Tellis", "VEXO Vistel"])
            var storage = rowNamed(dialog, "VEXO Stowpak support").checkbox
            var corvane = rowNamed(dialog, "VEXO Corvane").checkbox
            verify(storage.checked && storage.enabled)
            compare(storage.labelTextColor, "" + Style.color.dialogForegroundDark)
            verify(corvane.checked)
            verify(!corvane.enabled)
            compare(corvane.labelTextColor, "" + Style.color.dialogForegroundMedium)
            compare(dialog.text, "VEXO Uninstaller")
            compare(dialog.informativeText, "Please choose components to uninstall")
            compare(dialog.icon, dialog.warningIcon)
            compare(buttons(dialog).map(function (b) { return b.text }), ["Cancel", "Uninstall"])
        }

        // Unchecking the storage module unlocks Corvane and leaves its check; once both are
        // unchecked, checking the storage module checks and locks Corvane again, which is then
        // removed with it.
        function test_lockSequence() {
            var dialog = shown(makeDialog(allFour))
            var storage = rowNamed(dialog, "VEXO Stowpak support")
            var corvane = rowNamed(dialog, "VEXO Corvane")
            var steps = [
                { click: storage, storage: false, corvane: true, corvaneEnabled: true },
                { click: corvane, storage: false, corvane: false, corvaneEnabled: true },
                { click: storage, storage: true, corvane: true, corvaneEnabled: false },
            ]
            for (var i = 0; i < steps.length; ++i) {
                click(steps[i].click)
                compare(storage.checkbox.checked, steps[i].storage, "step " + i)
                compare(uninstallManager.row("stowfs").uninstall, steps[i].storage, "step " + i)
                compare(corvane.checkbox.checked, steps[i].corvane, "step " + i)
                compare(uninstallManager.row("corvane").uninstall, steps[i].corvane, "step " + i)
                compare(corvane.checkbox.enabled, steps[i].corvaneEnabled, "step " + i)
                compare(corvane.checkbox.labelTextColor, "" + (steps[i].corvaneEnabled
                        ? Style.color.dialogForegroundDark : Style.color.dialogForegroundMedium), "step " + i)
            }
            // A click on the locked row changes nothing.
            click(corvane)
            verify(corvane.checkbox.checked)
            key(dialog, Qt.Key_Return)
            compare(removals().length, 1)
            compare(removals()[0].keys, ["stowfs", "corvane", "tellis", "vistel"])
        }

        function test_labelClickIsARowClick() {
            var dialog = shown(makeDialog(allFour))
            var tellis = rowNamed(dialog, "VEXO Tellis")
            var label = findChild(tellis.checkbox, "checkBoxLabel")
            mouseClick(label, label.width - 5, label.height / 2)
            verify(!tellis.checkbox.checked)
            verify(!uninstallManager.row("tellis").uninstall)
        }

        function test_uninstallFollowsTheChecks_data() {
            return [
                { tag: "four installed, all checked", rows: allFour, uncheck: [], enabled: true },
                { tag: "one left checked", rows: allFour, uncheck: ["VEXO Stowpak support", "VEXO Corvane", "VEXO Tellis"],
                  enabled: true },
                { tag: "all unchecked", rows: allFour,
                  uncheck: ["VEXO Stowpak support", "VEXO Corvane", "VEXO Tellis", "VEXO Vistel"], enabled: false },
                { tag: "nothing installed", rows: [], uncheck: [], enabled: false },
            ]
        }

        // Right from the first frame, and Return acts only while "Uninstall" is enabled.
        function test_uninstallFollowsTheChecks(data) {
            var dialog = makeDialog(data.rows)
            var firstFrame = []
            var onSwap = function () {
                if (firstFrame.length === 0)
                    firstFrame.push(buttons(dialog)[1].enabled)
            }
            dialog.frameSwapped.connect(onSwap)
            tryVerify(function () { return firstFrame.length > 0 }, 5000, "first frame")
            dialog.frameSwapped.disconnect(onSwap)
            compare(firstFrame[0], data.rows.length > 0, "first frame")
            compare(rows(dialog).length, data.rows.length)
            for (var i = 0; i < data.uncheck.length; ++i)
                click(rowNamed(dialog, data.uncheck[i]))
            compare(buttons(dialog)[1].enabled, data.enabled)
            key(dialog, Qt.Key_Return)
            compare(removals().length, data.enabled ? 1 : 0)
            if (!data.enabled) {
                verify(dialog.visible)
                // Checking any row enables it again.
                if (data.rows.length > 0) {
                    click(rowNamed(dialog, "VEXO Tellis"))
                    verify(buttons(dialog)[1].enabled)
                }
            }
        }

        function test_cancelAndEscapeClose_data() {
            return [
                { tag: "Cancel, four installed", rows: allFour, how: "click" },
                { tag: "Escape, four installed", rows: allFour, how: "escape" },
                { tag: "Cancel, nothing installed", rows: [], how: "click" },
                { tag: "Escape, nothing installed", rows: [], how: "escape" },
            ]
        }

        function test_cancelAndEscapeClose(data) {
            var dialog = shown(makeDialog(data.rows))
            if (data.how === "click")
                mouseClick(buttons(dialog)[0])
            else
                key(dialog, Qt.Key_Escape)
            tryCompare(dialog, "visible", false)
            compare(uninstallManager.calls.length, 0)
        }

        // The mark shows at once and fades out over 400 ms when the application stops; the
        // storage module's row never carries it.
        function test_runningMark() {
            var dialog = shown(makeDialog(allFour))
            var vistel = findChild(rowNamed(dialog, "VEXO Vistel"), "runningStatus")
            var storage = findChild(rowNamed(dialog, "VEXO Stowpak support"), "runningStatus")
            verify(!vistel.visible)
            compare(vistel.opacity, 0)
            compare(vistel.text, "Application Running")
            verify(Qt.colorEqual(vistel.color, Style.color.dialogActive))
            compare(vistel.type, vistel.bt2)

            uninstallManager.row("vistel").setRunning(true)
            verify(vistel.visible)
            compare(vistel.opacity, 1)
            uninstallManager.row("corvane").setRunning(true)
            uninstallManager.row("tellis").setRunning(true)
            verify(!storage.visible)

            // Every step of the fade, with whether the mark was visible then, timed against the
            // stalls of the animation clock.
            var fade = Timeline.record(vistel, "opacity", function () { return vistel.visible })
            var from = Timeline.now(fade)
            uninstallManager.row("vistel").setRunning(false)
            tryCompare(vistel, "visible", false, 2000 * qmlTest.timeScale)
            Timeline.stop(fade)
            var between = fade.events.filter(function (e) { return e.v > 0 && e.v < 1 })
            verify(Timeline.passedBetween(fade, 1, 0, 400), "fading: " + Timeline.describe(fade))
            verify(between.every(function (e) { return e.x }), "visible while it fades: " + Timeline.describe(fade))
            compare(Timeline.timing(fade, [Timeline.last(fade, 0)], [400], from), "")
            compare(vistel.opacity, 0)
            verify(!storage.visible)
        }
    }
}
