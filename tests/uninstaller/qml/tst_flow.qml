import QtQuick 2.5
import QtTest 1.1

// From "Uninstall" on: the dialog that asks to close running applications, the removal with
// the dialog hidden, and what each outcome shows.
Item {
    id: root
    width: 100
    height: 100

    TestCase {
        name: "Flow"
        when: windowShown

        property var document: Qt.createComponent("qrc:/main.qml")

        readonly property var installed: [
            { key: "stowfs", name: "VEXO Stowpak support" },
            { key: "tellis", name: "VEXO Tellis" },
            { key: "vistel", name: "VEXO Vistel" }
        ]

        function init() {
            wait(0)
            qmlTest.clearQuitCount()
        }

        function makeDialog(running) {
            var rows = installed.map(function (r) {
                return { key: r.key, name: r.name, running: (running || []).indexOf(r.key) >= 0 }
            })
            uninstallManager.install(rows)
            compare(document.status, Component.Ready, document.errorString())
            var dialog = createTemporaryObject(document, root)
            verify(dialog)
            uninstallManager.rootWindow = dialog
            tryCompare(dialog, "visible", true)
            waitForRendering(dialog.contentItem)
            return dialog
        }

        function inner(dialog, name) {
            return findChild(dialog, name)
        }

        function buttons(dialog) {
            var row = findChild(dialog.contentItem, "buttonRow")
            var list = []
            for (var i = 0; i < row.children.length; ++i) {
                if (row.children[i].entry !== undefined)
                    list.push(row.children[i])
            }
            return list
        }

        // The labels as drawn, which follow the texts after a slide.
        function drawn(dialog) {
            return buttons(dialog).map(function (b) {
                var label = findChild(b, "textFrame")._activeLabel
                return label ? label.text : ""
            }).join("|")
        }

        function key(dialog, key) {
            var item = findChild(dialog.contentItem, "dialogContents")
            qmlTest.sendKey(item, key, true)
            qmlTest.sendKey(item, key, false)
        }

        function slots() {
            return uninstallManager.calls.map(function (c) { return c.slot })
        }

        function uncheck(dialog, name) {
            var list = findChild(dialog.contentItem, "uninstallList")
            for (var i = 0; i < list.count; ++i) {
                if (list.itemAt(i).checkbox.text === name)
                    mouseClick(list.itemAt(i).checkbox)
            }
        }

        // Opens the close-apps dialog from the choice with Return.
        function asking(running, unchecked) {
            var dialog = makeDialog(running)
            if (unchecked)
                uncheck(dialog, unchecked)
            key(dialog, Qt.Key_Return)
            var ask = inner(dialog, "closeAllAppsDialog")
            tryCompare(ask, "visible", true)
            waitForRendering(ask.contentItem)
            return { dialog: dialog, ask: ask }
        }

        function test_runningRowOpensTheCloseAppsDialog_data() {
            return [
                { tag: "checked row running", running: ["vistel"] },
                { tag: "unchecked row running", running: ["tellis"], unchecked: "VEXO Tellis" },
            ]
        }

        function test_runningRowOpensTheCloseAppsDialog(data) {
            var s = asking(data.running, data.unchecked)
            compare(s.ask.text, "Please close all VEXO applications before continuing")
            compare(s.ask.icon, s.ask.warningIcon)
            compare(buttons(s.ask).map(function (b) { return b.text }), ["Uninstall Later", "Close Apps and Continue"])
            compare(drawn(s.ask), "Uninstall Later|Close Apps and Continue")
            verify(buttons(s.ask)[1].enabled)
            verify(s.dialog.visible)
            compare(uninstallManager.calls.length, 0)
        }

        // Accepting logs a line and asks every running application to quit, checked or not.
        function test_acceptAsksToQuit_data() {
            return [
                { tag: "an instance was found: waits", answer: true, label: "Closing Running Apps", enabled: false,
                  open: true },
                { tag: "none was found any more: closes", answer: false, label: "Close Apps and Continue",
                  enabled: true, open: false },
            ]
        }

        function test_acceptAsksToQuit(data) {
            var s = asking(["tellis", "vistel"], "VEXO Tellis")
            uninstallManager.terminateAnswer = data.answer
            qmlTest.console.clear()
            key(s.ask, Qt.Key_Return)
            compare(qmlTest.console.count("Closing apps"), 1)
            compare(uninstallManager.calls.length, 1)
            compare(uninstallManager.calls[0].slot, "terminateRunningApplications")
            compare(uninstallManager.calls[0].keys, ["tellis", "vistel"])
            tryCompare(s.ask, "visible", data.open)
            compare(buttons(s.ask)[1].text, data.label)
            tryVerify(function () { return drawn(s.ask) === "Uninstall Later|" + data.label }, 2000, drawn(s.ask))
            compare(buttons(s.ask)[1].enabled, data.enabled)
            verify(s.dialog.visible)
            if (data.open) {
                // Return does nothing while the accept button waits.
                key(s.ask, Qt.Key_Return)
                compare(uninstallManager.calls.length, 1)
            }
        }

        function test_applicationsGoneStartTheRemoval_data() {
            return [
                { tag: "while asking", accept: false },
                { tag: "while waiting", accept: true },
            ]
        }

        // Once no row runs any more, the dialog closes and the removal starts from the next turn.
        function test_applicationsGoneStartTheRemoval(data) {
            var s = asking(["vistel"])
            if (data.accept)
                key(s.ask, Qt.Key_Return)
            var timer = findChild(s.dialog, "startUninstallingTimer")
            compare(timer.interval, 1)
            verify(!timer.repeat)
            var before = uninstallManager.calls.length
            uninstallManager.row("vistel").setRunning(false)
            compare(s.ask.visible, false, "closed at once")
            compare(uninstallManager.calls.length, before, "not yet removing")
            verify(timer.running)
            tryVerify(function () { return uninstallManager.calls.length === before + 1 }, 1000, "removal")
            var removal = uninstallManager.calls[before]
            compare(removal.slot, "uninstallApplications")
            compare(removal.keys, ["stowfs", "tellis", "vistel"])
            compare(removal.rootVisible, false)
        }

        // "Uninstall Later" (or Escape) goes back to the choice; showing the dialog again
        // restores its accept button.
        function test_uninstallLaterAndReopen_data() {
            return [
                { tag: "Uninstall Later", how: "click" },
                { tag: "Escape", how: "escape" },
            ]
        }

        function test_uninstallLaterAndReopen(data) {
            var s = asking(["vistel"])
            key(s.ask, Qt.Key_Return)
            compare(buttons(s.ask)[1].text, "Closing Running Apps")
            if (data.how === "click")
                mouseClick(buttons(s.ask)[0])
            else
                key(s.ask, Qt.Key_Escape)
            tryCompare(s.ask, "visible", false)
            verify(s.dialog.visible)
            compare(slots(), ["terminateRunningApplications"])
            key(s.dialog, Qt.Key_Return)
            tryCompare(s.ask, "visible", true)
            compare(buttons(s.ask)[1].text, "Close Apps and Continue")
            verify(buttons(s.ask)[1].enabled)
        }

        // A checked application started after the list was made, found just before the password
        // prompt: nothing is removed, the choice comes back with the close-apps dialog, and the
        // removal runs once it has quit.
        function test_applicationStartedLaterIsClosedFirst() {
            var dialog = makeDialog([])
            uninstallManager.startBeforeRemoval("vistel")
            var ask = inner(dialog, "closeAllAppsDialog")
            var result = inner(dialog, "uninstallResultDialog")
            key(dialog, Qt.Key_Return)
            compare(slots(), ["uninstallApplications"])
            compare(uninstallManager.calls[0].rootVisible, false)
            verify(dialog.visible)
            tryCompare(ask, "visible", true)
            verify(!result.visible)
            compare(qmlTest.quitCount, 0)
            uninstallManager.row("vistel").setRunning(false)
            tryCompare(result, "visible", true)
            compare(slots(), ["uninstallApplications", "uninstallApplications"])
            compare(result.text, "Uninstallation Completed")
        }

        // Found by the removal itself, another user's application that no row shows: the
        // close-apps dialog still comes back, and the removal is asked for again from the choice.
        function test_applicationRunningElsewhereSendsBackToCloseApps() {
            var dialog = makeDialog([])
            uninstallManager.runElsewhereAtNextRemoval()
            uninstallManager.terminateAnswer = false
            var ask = inner(dialog, "closeAllAppsDialog")
            var result = inner(dialog, "uninstallResultDialog")
            key(dialog, Qt.Key_Return)
            compare(slots(), ["uninstallApplications"])
            verify(dialog.visible)
            tryCompare(ask, "visible", true)
            verify(!result.visible)
            compare(qmlTest.quitCount, 0)
            waitForRendering(ask.contentItem)
            // None of ours to ask: the dialog closes and the choice stays.
            key(ask, Qt.Key_Return)
            tryCompare(ask, "visible", false)
            compare(slots(), ["uninstallApplications", "terminateRunningApplications"])
            verify(dialog.visible)
            key(dialog, Qt.Key_Return)
            tryCompare(result, "visible", true)
            compare(slots(), ["uninstallApplications", "terminateRunningApplications", "uninstallApplications"])
            compare(result.text, "Uninstallation Completed")
        }

        function test_outcomes_data() {
            return [
                { tag: "Success", outcome: 0, shown: true, icon: "successIcon", text: "Uninstallation Completed" },
                { tag: "Cancelled", outcome: 1, shown: false },
                { tag: "Failed", outcome: 2, shown: true, icon: "criticalIcon", text: "Uninstallation Failed" },
            ]
        }

        // The choice is hidden before the removal starts; the result dialog's Close (or Return)
        // quits, and a dismissed password prompt quits at once.
        function test_outcomes(data) {
            var dialog = makeDialog([])
            uninstallManager.outcome = data.outcome
            var result = inner(dialog, "uninstallResultDialog")
            key(dialog, Qt.Key_Return)
            compare(uninstallManager.calls.length, 1)
            compare(uninstallManager.calls[0].slot, "uninstallApplications")
            compare(uninstallManager.calls[0].rootVisible, false)
            verify(!dialog.visible)
            compare(result.visible, data.shown)
            if (!data.shown) {
                compare(qmlTest.quitCount, 1)
                return
            }
            compare(qmlTest.quitCount, 0)
            compare(result.icon, result[data.icon])
            compare(result.text, data.text)
            compare(buttons(result).map(function (b) { return b.text }), ["Close"])
            waitForRendering(result.contentItem)
            key(result, Qt.Key_Return)
            tryCompare(result, "visible", false)
            compare(qmlTest.quitCount, 1)
        }

        function test_closeButtonQuits() {
            var dialog = makeDialog([])
            key(dialog, Qt.Key_Return)
            var result = inner(dialog, "uninstallResultDialog")
            tryCompare(result, "visible", true)
            waitForRendering(result.contentItem)
            mouseClick(buttons(result)[0])
            tryCompare(result, "visible", false)
            compare(qmlTest.quitCount, 1)
        }
    }
}
