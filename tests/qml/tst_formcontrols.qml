import QtQuick 2.5
import QtQuick.Controls 1.4
import QtTest 1.1
import "data/Timeline.js" as Timeline
import "qrc:/"
import "qrc:/TembraStyles"

Item {
    id: root
    width: 500
    height: 400

    Component {
        id: ellipsisComponent
        TembraAnimatedEllipsis {}
    }

    Item {
        id: separatorParent
        x: 100
        width: 200
        height: 20
        TembraDialogSeparator { id: wideSeparator }
        TembraDialogSeparator { id: flushSeparator; sideMargins: 0; y: 5 }
    }

    TembraDialogTextField { id: textField; y: 40; text: "movie.mp4" }
    TembraDialogComboBox { id: comboBox; y: 80; model: ["Binaural", "Loudspeakers"] }
    TembraProgressBar { id: progressBar; y: 120; value: 0.5 }

    Component {
        id: flickableComponent
        TembraFlickable {
            width: 200
            height: 100
            flickable.contentHeight: 240
            Rectangle { objectName: "first"; width: 200; height: 80 }
            Rectangle { objectName: "second"; y: 80; width: 200; height: 80 }
            Rectangle { objectName: "third"; y: 160; width: 200; height: 80 }
        }
    }

    Component {
        id: plainFileDialog
        TembraFileDialog {}
    }

    TestCase {
        id: testCase
        name: "FormControls"
        when: windowShown

        function test_ellipsisCyclesThroughTheDots() {
            var ellipsis = createTemporaryObject(ellipsisComponent, root, { text: "Loading" })
            var log = Timeline.record(ellipsis, "text")
            tryVerify(function () { return log.events.length >= 5 }, 10000)
            // A word is dropped at the first step; then one dot every 400 ms, and round again.
            compare(Timeline.values(log).slice(0, 5), ["", ".", "..", "...", ""])
            var times = log.events.slice(0, 5).map(function (e) { return e.t })
            compare(Timeline.timing(log, times, [400, 400, 400, 400, 400]), "")
        }

        function test_ellipsisStopsAndResumesWithAPause() {
            var ellipsis = createTemporaryObject(ellipsisComponent, root)
            tryCompare(ellipsis, "text", ".")
            ellipsis.animate = false
            wait(600)
            compare(ellipsis.text, ".")
            var log = Timeline.record(ellipsis, "text")
            ellipsis.animate = true
            tryCompare(ellipsis, "text", "..")
            compare(Timeline.timing(log, [Timeline.end(log)], [400]), "")
        }

        function test_separatorReachesIntoTheMargins_data() {
            return [
                { tag: "default margins", item: wideSeparator, x: -40, width: 280 },
                { tag: "no margins", item: flushSeparator, x: 0, width: 200 },
            ]
        }

        function test_separatorReachesIntoTheMargins(data) {
            compare(data.item.x, data.x)
            compare(data.item.width, data.width)
            compare(data.item.height, 1)
            compare(data.item.opacity, 0.3)
            verify(Qt.colorEqual(data.item.color, Style.color.dialogForegroundDark))
            separatorParent.width = 300
            compare(data.item.width, data.width + 100)
            separatorParent.width = 200
        }

        function test_textFieldBackgroundComesBack() {
            var background = findChild(textField, "textFieldBackground")
            verify(background)
            compare(background.implicitWidth, 100)
            for (var i = 0; i < 2; ++i) {
                textField.transparentBackground = true
                verify(Qt.colorEqual(background.color, Style.color.transparent))
                verify(Qt.colorEqual(textField.__style.textColor, Style.color.dialogForegroundDarkish))
                textField.transparentBackground = false
                verify(Qt.colorEqual(background.color, Style.color.dialogForegroundBright))
                verify(Qt.colorEqual(textField.__style.textColor, Style.color.dialogForegroundDark))
            }
            compare(textField.__style.font.family, "Lato")
            compare(textField.__style.font.pixelSize, 12)
        }

        function test_comboBoxLook() {
            var background = findChild(comboBox, "comboBoxBackground")
            var arrow = findChild(comboBox, "comboBoxArrow")
            verify(background && arrow)
            compare(arrow.status, Image.Ready)
            compare(background.opacity, 1)
            verify(Qt.colorEqual(comboBox.__style.textColor, Style.color.dialogForegroundDark))
            comboBox.enabled = false
            compare(background.opacity, Style.color.disabled)
            verify(Qt.colorEqual(comboBox.__style.textColor, Style.color.dialogForegroundMedium))
            compare(arrow.opacity, 1)
            comboBox.enabled = true
            // The arrow dims only while the box is pressed.
            mousePress(comboBox)
            compare(arrow.opacity, Style.color.pressed)
            mouseRelease(comboBox)
            // The press opened the list, which keeps the box pressed until it closes.
            comboBox.__popup.__dismissAndDestroy()
            tryCompare(arrow, "opacity", 1)
        }

        function test_progressBarLook() {
            var track = findChild(progressBar, "progressTrack")
            var fill = findChild(progressBar, "progressFill")
            verify(Qt.colorEqual(track.color, Style.color.dialogForegroundBright))
            verify(Qt.colorEqual(fill.color, Style.color.activeMedium))
            compare(progressBar.width, 200)
            compare(progressBar.height, 2)
            tryCompare(fill, "width", 100)
        }

        function test_flickableTakesItsItemsInOrder() {
            var area = createTemporaryObject(flickableComponent, root, { y: 160 })
            var children = area.flickable.contentItem.children
            compare(children.length, 3)
            compare([children[0].objectName, children[1].objectName, children[2].objectName],
                    ["first", "second", "third"])
            compare(area.children[0].children.length, 0)
            compare(area.flickable.width, 200)
            compare(area.scrollbar.flickable, area.flickable)
            // The bar stands in the margin to the right of the view.
            compare(area.scrollbar.x + area.scrollbar.width, area.flickable.x + area.flickable.width + 33)
        }

        function test_fileDialogRegistersWithItsParent_data() {
            return [
                { tag: "parent with hooks", host: true, hooks: true },
                { tag: "parent without hooks", host: true, hooks: false },
                { tag: "no main window", host: false },
            ]
        }

        function test_fileDialogRegistersWithItsParent(data) {
            var dialog
            var parentWindow
            if (data.host) {
                var host = createTemporaryObject(Qt.createComponent("data/FileDialogHost.qml"), root,
                                                 { withHooks: data.hooks })
                parentWindow = host.parentWindow
                dialog = host.makeDialog()
                compare(dialog.parentWindow, parentWindow)
            } else {
                dialog = plainFileDialog.createObject(root)
                compare(dialog.parentWindow, undefined)
            }
            verify(!dialog.visible)
            if (data.hooks)
                compare(parentWindow.added, [dialog])
            dialog.destroy()
            wait(0)
            if (data.hooks)
                compare(parentWindow.removed.length, 1)
        }
    }
}
