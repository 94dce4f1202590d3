import QtQuick 2.5
import QtTest 1.1
import "data/Timeline.js" as Timeline
import "qrc:/"
import "qrc:/TembraStyles"

Item {
    id: root
    width: 200
    height: 100

    property bool allowed: true
    property string dynamicLabel: "First"

    Component {
        id: dialogComponent
        TembraMessageDialog {
            text: "Something happened"
        }
    }

    Component {
        id: contentComponent
        TembraMessageDialog {
            text: "With contents"
            Rectangle { width: 100; height: 40; color: "red" }
        }
    }

    SignalSpy { id: acceptSpy; signalName: "accept" }
    SignalSpy { id: rejectSpy; signalName: "reject" }
    SignalSpy { id: helpSpy; signalName: "help" }

    TestCase {
        id: testCase
        name: "MessageDialog"
        when: windowShown

        function makeDialog(properties, component) {
            var dialog = createTemporaryObject(component || dialogComponent, root, properties || {})
            verify(dialog)
            acceptSpy.target = dialog
            rejectSpy.target = dialog
            helpSpy.target = dialog
            acceptSpy.clear()
            rejectSpy.clear()
            helpSpy.clear()
            return dialog
        }

        function part(dialog, name) {
            return findChild(dialog.contentItem, name)
        }

        function buttonAt(dialog, i) {
            return findChild(part(dialog, "buttonRow"), "").children[i]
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

        function showDialog(dialog) {
            dialog.show()
            tryCompare(dialog, "visible", true)
            waitForRendering(dialog.contentItem)
        }

        function key(dialog, key, target) {
            var item = target || part(dialog, "dialogContents")
            qmlTest.sendKey(item, key, true)
            qmlTest.sendKey(item, key, false)
        }

        function reject(label) { return { type: 1, label: label || "Close" } }
        function accept(label) { return { type: 0, label: label || "OK" } }

        function test_widths_data() {
            return [
                { tag: "one button", buttons: [reject()], content: 420, widths: [200] },
                { tag: "two buttons", buttons: [reject(), accept()], content: 420, widths: [200, 200] },
                { tag: "three buttons", buttons: [reject(), accept(), { type: 3, label: "Help" }], content: 460,
                  widths: [140, 140, 140] },
                { tag: "explicit width wins", buttons: [reject(), { type: 0, label: "OK", width: 90 }], content: 420,
                  widths: [200, 90] },
            ]
        }

        function test_widths(data) {
            var dialog = makeDialog({ buttons: data.buttons, text: "A long text that wraps over several lines "
                                      + "and never makes the dialog any wider than its buttons ask for." })
            compare(dialog.contentWidth, data.content)
            compare(buttons(dialog).map(function (b) { return b.width }), data.widths)
        }

        // Positions in the dialog's column; B is the last baseline of the last text shown.
        function test_layout_data() {
            var three = "One line of text that is long enough to wrap, and another long stretch of words to "
                    + "reach a third line in the dialog"
            return [
                { tag: "text only", props: {}, baseline: 20, row: 68 },
                { tag: "warning icon", props: { icon: 2 }, baseline: 90, row: 138, iconBox: [0, 50] },
                { tag: "informative text", props: { informativeText: "More" }, baseline: 20, informative: 60, row: 108 },
                { tag: "three-line text and informative text", props: { text: three, informativeText: "More" },
                  lines: 3, baseline: 20, informative: 120, row: 168 },
                { tag: "details", props: { detailedText: "Log" }, baseline: 20, details: 70, row: 128 },
                { tag: "details with icon", props: { detailedText: "Log", icon: 3 }, baseline: 90, details: 140, row: 198,
                  iconBox: [0, 50] },
            ]
        }

        function test_layout(data) {
            var dialog = makeDialog(data.props)
            dialog.buttons = [reject()]
            // The button row lays out when the window is drawn.
            showDialog(dialog)
            var primary = part(dialog, "primaryText")
            compare(primary.lineCount, data.lines || 1)
            compare(primary.y + primary.baselineOffset, data.baseline)
            var informative = part(dialog, "informativeText")
            compare(informative.visible, data.informative !== undefined)
            if (data.informative !== undefined)
                compare(informative.y + informative.baselineOffset, data.informative)
            var details = part(dialog, "detailedTextContainer")
            compare(details.visible, data.details !== undefined)
            if (data.details !== undefined)
                compare(details.y, data.details)
            var icon = part(dialog, "dialogIcon")
            compare(icon.visible, data.iconBox !== undefined)
            if (data.iconBox)
                compare([icon.y, icon.y + icon.height], data.iconBox)
            compare(part(dialog, "buttonRow").y, data.row)
            // The row takes its height when it lays out its new button.
            tryCompare(dialog, "contentHeight", data.row + 34)
        }

        function test_userContents_data() {
            return [
                { tag: "contents", props: {}, contentsTop: 40, row: 128 },
                { tag: "contents and details", props: { detailedText: "Log" }, contentsTop: 40, details: 110, row: 168 },
            ]
        }

        function test_userContents(data) {
            var dialog = makeDialog(data.props, contentComponent)
            verify(dialog._hasContent)
            compare(part(dialog, "userContents").y, data.contentsTop)
            if (data.details)
                compare(part(dialog, "detailedTextContainer").y, data.details)
            compare(part(dialog, "buttonRow").y, data.row)
        }

        function test_icons_data() {
            return [
                { tag: "none", icon: 0, source: "" },
                { tag: "success", icon: 1, source: "qrc:/images/icon-dialog-success-60.png" },
                { tag: "warning", icon: 2, source: "qrc:/images/icon-dialog-warning-60.png" },
                { tag: "critical", icon: 3, source: "qrc:/images/icon-dialog-critical-60.png" },
                { tag: "unknown", icon: 9, source: "" },
            ]
        }

        function test_icons(data) {
            var dialog = makeDialog({ icon: data.icon })
            compare(dialog.getIcon(), data.source)
        }

        function test_showingMeasuresTheContent() {
            var dialog = makeDialog({ buttons: [reject()] })
            showDialog(dialog)
            compare(dialog._contentMinHeight, 102)
            compare(dialog.contentMaximumHeight, 102)
        }

        function test_detailView() {
            var dialog = makeDialog({ buttons: [reject()], detailedText: "One line of log" })
            showDialog(dialog)
            var minimum = dialog._contentMinHeight
            var label = part(dialog, "detailsLabel")
            var chevron = part(dialog, "detailsChevron")
            var view = part(dialog, "detailedTextfieldContainer")
            var expander = part(dialog, "detailsExpander")
            var text = Timeline.record(label, "text")
            mouseClick(expander)
            // The window grows before anything moves.
            compare(dialog.contentMaximumHeight, minimum + 150)
            compare(label.text, "Show details")
            tryCompare(label, "text", "Hide details")
            compare(Timeline.timing(text, [Timeline.end(text)], [300]), "")
            compare(chevron.source.toString(), "qrc:/images/icon-dialog-hide-on.png")
            compare(label.color + "", Style.color.dialogForegroundDark + "")
            compare(view.height, 120)
            compare(part(dialog, "detailedTextContainer").height, 160)
            // A short text opens without the scroll bar.
            compare(view.scrollbar.opacity, 0)
            view.flickable.contentY = 8
            text = Timeline.record(label, "text")
            var height = Timeline.recordWith(text, dialog, "contentMaximumHeight")
            // A click during the animation does nothing.
            var again = Timeline.once(part(dialog, "detailedTextContainer"), "height", function (v) { return v < 160 },
                                      function () { mouseClick(expander) })
            mouseClick(expander)
            compare(label.color + "", Style.color.dialogForegroundMedium + "")
            tryCompare(dialog, "contentMaximumHeight", minimum)
            verify(again.done)
            compare(label.text, "Show details")
            compare(Timeline.values(height), [minimum])
            // 300 ms of closing, then 200 ms before the window shrinks.
            compare(Timeline.timing(text, [Timeline.end(text), Timeline.end(height)], [300, 200]), "")
            compare(chevron.source.toString(), "qrc:/images/icon-dialog-show.png")
            compare(view.flickable.contentY, 0)
            verify(!view.visible)
            compare(part(dialog, "detailedTextContainer").state, "")
        }

        function test_longDetailsShowTheScrollBar() {
            var log = []
            for (var i = 0; i < 40; ++i)
                log.push("line " + i)
            var dialog = makeDialog({ buttons: [reject()], detailedText: log.join("<br>") })
            showDialog(dialog)
            var view = part(dialog, "detailedTextfieldContainer")
            var label = part(dialog, "detailsLabel")
            mouseClick(part(dialog, "detailsExpander"))
            tryCompare(label, "text", "Hide details")
            tryCompare(view.scrollbar, "opacity", 1)
            verify(view.flickable.interactive)
            mouseClick(part(dialog, "detailsExpander"))
            compare(view.scrollbar.opacity, 0)
        }

        function test_expanderHitAreaReachesTenPixelsBeyondTheStrip_data() {
            return [{ tag: "above", y: -9 }, { tag: "below", y: 19 }]
        }

        function test_expanderHitAreaReachesTenPixelsBeyondTheStrip(data) {
            var dialog = makeDialog({ buttons: [reject()], detailedText: "Log" })
            showDialog(dialog)
            var strip = part(dialog, "detailsExpander")
            // The area is the 10 px strip grown by 10 on every side.
            compare(strip.height, 30)
            mouseClick(strip, strip.width / 2, data.y + 10)
            compare(part(dialog, "detailedTextContainer").state, "open")
        }

        function test_hidingClosesTheDetailsAndForgetsKeys() {
            var dialog = makeDialog({ buttons: [{ type: 0, label: "Go", defaultAccept: true }], detailedText: "Log" })
            showDialog(dialog)
            mouseClick(part(dialog, "detailsExpander"))
            var button = buttons(dialog)[0]
            button.forceActiveFocus()
            qmlTest.sendKey(part(dialog, "dialogContents"), Qt.Key_Return, true)
            verify(button.pressed)
            dialog.close()
            verify(!button.pressed)
            compare(part(dialog, "detailedTextContainer").state, "")
            verify(part(dialog, "dialogContents").focus)
            verify(!button.focus)
        }

        function test_performing_data() {
            return [
                { tag: "accept closes", type: 0, spy: acceptSpy, closes: true },
                { tag: "reject closes", type: 1, spy: rejectSpy, closes: true },
                { tag: "help never closes", type: 3, spy: helpSpy, closes: false },
                { tag: "manual close: accept stays", type: 0, spy: acceptSpy, closes: false, manualClose: true },
                { tag: "manual close: help stays", type: 3, spy: helpSpy, closes: false, manualClose: true },
            ]
        }

        function test_performing(data) {
            var entry = { type: data.type, label: "Go" }
            var dialog = makeDialog({ buttons: [entry], manualClose: data.manualClose === true })
            showDialog(dialog)
            var visibleAtSignal
            data.spy.target[["accept", "reject", "discard", "help", "yes", "no"][data.type]].connect(function () {
                visibleAtSignal = dialog.visible
            })
            mouseClick(buttons(dialog)[0])
            compare(data.spy.count, 1)
            // The very object given, closed before the signal.
            verify(data.spy.signalArguments[0][0] === entry)
            compare(visibleAtSignal, !data.closes)
            compare(dialog.visible, !data.closes)
        }

        function test_unknownTypeIsShownButDoesNothing() {
            var dialog = makeDialog({ buttons: [{ type: 7, label: "Seven" }] })
            showDialog(dialog)
            compare(buttons(dialog).length, 1)
            qmlTest.console.clear()
            mouseClick(buttons(dialog)[0])
            compare(qmlTest.console.count("Invalid button type: 7"), 1)
            verify(dialog.visible)
            compare(acceptSpy.count + rejectSpy.count + helpSpy.count, 0)
        }

        function test_invalidEntries() {
            var noLabel = { type: 1 }
            qmlTest.console.clear()
            var dialog = makeDialog({ buttons: [noLabel, { type: "0", label: "Text type" }, 42, null] })
            compare(dialog._buttons.length, 1)
            compare(noLabel.label, "Close")
            compare(noLabel.default, false)
            compare(buttons(dialog)[0].text, "Close")
            compare(qmlTest.console.count("Setting default label for button"), 1)
            compare(qmlTest.console.count("Invalid button type: string (0) "), 1)
            compare(qmlTest.console.count("Invalid button provided (42)"), 1)
            compare(qmlTest.console.count("Invalid button provided (null)"), 1)
        }

        function test_defaultLook() {
            var dialog = makeDialog({ buttons: [reject(), { type: 0, label: "Go", default: true }] })
            var list = buttons(dialog)
            compare(list[0].mode, list[0].normalMode)
            compare(list[1].mode, list[1].activemode)
        }

        function drawnLabels(list) {
            return list.map(function (b) {
                var label = findChild(b, "textFrame")._activeLabel
                return label ? label.text : null
            })
        }

        function test_labelAndEnabledFunctions() {
            root.allowed = true
            root.dynamicLabel = "First"
            var dialog = makeDialog({ buttons: [
                { type: 1, label: "Plain", enabled: false },
                { type: 0, label: function () { return root.dynamicLabel }, enabled: Qt.binding(function () { return root.allowed }) },
                { type: 0, label: Qt.binding(function () { return root.dynamicLabel }) },
            ] })
            var list = buttons(dialog)
            // A plain boolean is not a function: ignored.
            verify(list[0].enabled)
            verify(list[1].enabled)
            compare(list[1].text, "First")
            // The label drawn is the function's, not the empty one the button had before.
            compare(drawnLabels(list), ["Plain", "First", "First"])
            root.allowed = false
            root.dynamicLabel = "Second"
            verify(!list[1].enabled)
            compare(list[1].text, "Second")
            tryVerify(function () { return drawnLabels(list).join() === "Plain,Second,Second" }, 2000,
                      drawnLabels(list).join())
        }

        function test_onlyTheFirstDefaultsTakeTheKeys() {
            var first = { type: 0, label: "One", defaultAccept: true }
            var second = { type: 0, label: "Two", defaultAccept: true, defaultReject: true }
            var dialog = makeDialog({ buttons: [first, second] })
            showDialog(dialog)
            compare(second.defaultAccept, false)
            compare(second.defaultReject, true)
            var contents = part(dialog, "dialogContents")
            qmlTest.sendKey(contents, Qt.Key_Return, true)
            compare(buttons(dialog)[0].pressed, true)
            compare(buttons(dialog)[1].pressed, false)
            qmlTest.sendKey(contents, Qt.Key_Return, false)
            compare(acceptSpy.count, 1)
            verify(acceptSpy.signalArguments[0][0] === first)
            verify(!dialog.visible)
        }

        function test_keys_data() {
            return [
                { tag: "Escape without a reject default does nothing", buttons: [reject(), { type: 0, label: "OK", defaultAccept: true }],
                  key: Qt.Key_Escape, accepts: 0, rejects: 0 },
                { tag: "Escape performs the reject default", buttons: [{ type: 1, label: "No", defaultReject: true }, accept()],
                  key: Qt.Key_Escape, accepts: 0, rejects: 1 },
                { tag: "Return from another focused button performs the accept default",
                  buttons: [{ type: 1, label: "No" }, { type: 0, label: "OK", defaultAccept: true }],
                  focus: 0, key: Qt.Key_Return, accepts: 1, rejects: 0 },
                { tag: "Return and Escape both on one button", buttons: [{ type: 1, label: "Close", defaultAccept: true, defaultReject: true }],
                  key: Qt.Key_Return, accepts: 0, rejects: 1 },
            ]
        }

        function test_keys(data) {
            var dialog = makeDialog({ buttons: data.buttons })
            showDialog(dialog)
            var target
            if (data.focus !== undefined) {
                target = buttons(dialog)[data.focus]
                target.forceActiveFocus()
            }
            key(dialog, data.key, target)
            compare(acceptSpy.count, data.accepts)
            compare(rejectSpy.count, data.rejects)
        }

        function test_returnOnADisabledDefaultIsIgnored() {
            root.allowed = false
            var dialog = makeDialog({ buttons: [reject(), { type: 0, label: "Go", defaultAccept: true,
                                                          enabled: Qt.binding(function () { return root.allowed }) }] })
            showDialog(dialog)
            key(dialog, Qt.Key_Return)
            compare(acceptSpy.count, 0)
            verify(dialog.visible)
            root.allowed = true
            key(dialog, Qt.Key_Return)
            compare(acceptSpy.count, 1)
        }

        function test_autoRepeatedReturnActsOnce() {
            var dialog = makeDialog({ manualClose: true, buttons: [{ type: 0, label: "Go", defaultAccept: true }] })
            showDialog(dialog)
            var contents = part(dialog, "dialogContents")
            qmlTest.sendKey(contents, Qt.Key_Return, true)
            for (var i = 0; i < 3; ++i) {
                qmlTest.sendKey(contents, Qt.Key_Return, false, true)
                qmlTest.sendKey(contents, Qt.Key_Return, true, true)
            }
            compare(acceptSpy.count, 0)
            qmlTest.sendKey(contents, Qt.Key_Return, false)
            compare(acceptSpy.count, 1)
        }

        function test_tabReachesTheDefaultButton_data() {
            return [
                { tag: "reject default before accept default", buttons: [{ type: 1, label: "No", defaultReject: true },
                                                                         { type: 0, label: "Yes", defaultAccept: true }], tab: 1 },
                { tag: "reject default alone", buttons: [accept(), { type: 1, label: "No", defaultReject: true }], tab: 1 },
                { tag: "no default", buttons: [accept(), reject()], tab: -1 },
            ]
        }

        function test_tabReachesTheDefaultButton(data) {
            var dialog = makeDialog({ buttons: data.buttons })
            showDialog(dialog)
            var list = buttons(dialog)
            qmlTest.sendKey(part(dialog, "dialogContents"), Qt.Key_Tab, true)
            for (var i = 0; i < list.length; ++i)
                compare(list[i].focus, i === data.tab, "button " + i)
            if (data.tab < 0)
                return
            // On from there, round the row.
            qmlTest.sendKey(list[data.tab], Qt.Key_Tab, true)
            verify(list[(data.tab + 1) % list.length].focus)
            qmlTest.sendKey(list[(data.tab + 1) % list.length], Qt.Key_Backtab, true)
            verify(list[data.tab].focus)
        }

        function test_spacePerformsTheFocusedButton() {
            var dialog = makeDialog({ buttons: [reject(), { type: 0, label: "Go", defaultAccept: true }] })
            showDialog(dialog)
            var list = buttons(dialog)
            list[0].forceActiveFocus()
            qmlTest.sendKey(list[0], Qt.Key_Space, true)
            qmlTest.sendKey(list[0], Qt.Key_Space, false)
            compare(rejectSpy.count, 1)
            compare(acceptSpy.count, 0)
        }

        // Each new list brings its own Return and Escape actions.
        function test_newButtonsBringNewKeyActions() {
            var dialog = makeDialog({ manualClose: true, buttons: [{ type: 1, label: "Old", defaultAccept: true, defaultReject: true }] })
            showDialog(dialog)
            var replacement = { type: 0, label: "New", defaultAccept: true }
            dialog.buttons = [replacement, { type: 1, label: "Cancel", defaultReject: true }]
            compare(replacement.defaultAccept, true)
            key(dialog, Qt.Key_Return)
            compare(acceptSpy.count, 1)
            verify(acceptSpy.signalArguments[0][0] === replacement)
            compare(rejectSpy.count, 0)
            key(dialog, Qt.Key_Escape)
            compare(rejectSpy.count, 1)
            compare(rejectSpy.signalArguments[0][0].label, "Cancel")
            // A list without defaults leaves the keys idle.
            dialog.buttons = [accept()]
            key(dialog, Qt.Key_Return)
            key(dialog, Qt.Key_Escape)
            compare(acceptSpy.count, 1)
            compare(rejectSpy.count, 1)
        }
    }
}
