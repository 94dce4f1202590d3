import QtQuick 2.5
import QtQuick.Window 2.2
import QtTest 1.1
import "qrc:/"

Item {
    id: root
    width: 200
    height: 100

    Component {
        id: dialogComponent
        TembraUpdateInfoDialog {}
    }

    TestCase {
        name: "UpdateInfoDialog"
        when: windowShown

        function showNotes(text) {
            var dialog = createTemporaryObject(dialogComponent, root, { externalChangelogText: text })
            dialog.show()
            tryCompare(dialog, "visible", true)
            waitForRendering(dialog.contentItem)
            return dialog
        }

        function part(dialog, name) {
            return findChild(dialog.contentItem, name)
        }

        function test_window() {
            var dialog = createTemporaryObject(dialogComponent, root)
            compare(dialog.title, "New firmware release notes")
            compare([dialog.width, dialog.height, dialog.maximumHeight], [520, 336, 550])
            compare(dialog.modality, Qt.ApplicationModal)
            compare(dialog.flags, Qt.Dialog | Qt.CustomizeWindowHint | Qt.WindowTitleHint | Qt.WindowCloseButtonHint)
        }

        function test_notes_data() {
            return [
                { tag: "short", text: "Fixes.", scrolls: false },
                { tag: "long", text: new Array(60).join("A line of release notes.\n"), scrolls: true },
            ]
        }

        function test_notes(data) {
            var dialog = showNotes(data.text)
            var area = part(dialog, "notesArea")
            compare([area.x, area.width, area.height], [30, 460, 276])
            compare(area.interactive, data.scrolls)
            compare(area.clip, data.scrolls)
            if (data.scrolls) {
                mouseDrag(area, 200, 200, 0, -100)
                tryVerify(function () { return area.contentY > 0 })
            }
        }

        function test_longWordWrapsAnywhere() {
            var dialog = showNotes(new Array(200).join("x"))
            var notes = part(dialog, "notesText")
            verify(notes.lineCount > 1)
            verify(notes.contentWidth <= 460)
        }

        function test_viewportFollowsTheWindow() {
            var dialog = showNotes("Fixes.")
            dialog.height = 400
            tryCompare(part(dialog, "notesArea"), "height", 340)
        }

        function test_okCloses() {
            var dialog = showNotes("Fixes.")
            mouseClick(part(dialog, "okButton"))
            verify(!dialog.visible)
        }
    }
}
