import QtQuick 2.5
import QtTest 1.1
import "qrc:/"

// The headset warning: a loader whose message dialog exists only while it is active; either
// answer deactivates it; the setup guide opens the headset section when the host has a guide.
Item {
    id: root
    width: 300
    height: 200

    Component {
        id: warningComponent
        TembraHMDWarning {}
    }

    TestCase {
        name: "HMDWarning"
        when: windowShown

        function open() {
            var warning = createTemporaryObject(warningComponent, root)
            compare(warning.active, false)
            compare(warning.item, null, "no dialog while inactive")
            compare([warning.width, warning.height], [root.width, root.height])
            qmlTest.guideHelperSpy.clear()
            qmlTest.console.clear()
            return warning
        }

        function show(warning) {
            warning.active = true
            tryCompare(warning, "status", Loader.Ready)
            tryCompare(warning.item, "visible", true)
            return warning.item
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

        function test_dialog() {
            var warning = open()
            var dialog = show(warning)
            compare(dialog.text, "Head-mount display view not available")
            compare(dialog.icon, dialog.warningIcon)
            compare(buttons(dialog).map(function (b) { return b.entry.label }), ["Setup guide", "Close"])
            compare(buttons(dialog).map(function (b) { return b.entry["default"] }), [true, false])
            // Active again while open: still the one dialog.
            warning.active = true
            verify(warning.item === dialog)
            warning.active = false
        }

        // Each answer closes it and deactivates the loader; the guide is opened only by its button.
        function test_answers_data() {
            return [
                { tag: "setup guide", guide: "spy", answer: "button 0", calls: ["open(oculus)"], log: [] },
                { tag: "setup guide without a guide", guide: "null", answer: "button 0", calls: [],
                  log: ["GuideHelper not defined"] },
                { tag: "close", guide: "spy", answer: "button 1", calls: [], log: [] },
                { tag: "escape", guide: "spy", answer: "escape", calls: [], log: [] },
            ]
        }

        function test_answers(data) {
            qmlTest.publishGuideHelper(data.guide)
            var warning = open()
            var dialog = show(warning)
            if (data.answer === "escape") {
                var contents = findChild(dialog.contentItem, "dialogContents")
                qmlTest.sendKey(contents, Qt.Key_Escape, true)
                qmlTest.sendKey(contents, Qt.Key_Escape, false)
            } else {
                mouseClick(buttons(dialog)[data.answer === "button 0" ? 0 : 1])
            }
            compare(warning.active, false)
            tryCompare(warning, "item", null)
            compare(JSON.stringify(qmlTest.guideHelperSpy.calls), JSON.stringify(data.calls))
            compare(JSON.stringify(qmlTest.console.lines), JSON.stringify(data.log))
            // Activated again: a fresh dialog.
            dialog = show(warning)
            compare(dialog.visible, true)
            warning.active = false
        }
    }
}
