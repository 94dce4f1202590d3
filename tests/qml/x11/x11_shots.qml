import QtQuick 2.5
import QtQuick.Window 2.2
import QtTest 1.1
import "../data/XWindow.js" as XWindow
import "qrc:/"

// Screenshots of the library's windows shown under Xvfb, each compared with a committed
// reference (x11/references, made with VEXO_QML_UPDATE_SHOTS=1 and checked by eye), and
// layout facts read from their pixels. The pictures are Qt's own renders of the shown
// windows over grey: Xvfb's screen holds nothing of a window with an alpha channel.
Item {
    id: root
    width: 100
    height: 100

    readonly property string background: "#ededed"

    Component {
        id: plainDialog
        TembraMessageDialog {
            x: 300; y: 100
            text: "The file format you tried to open is not supported."
            buttons: [{ type: 1, label: "Close", defaultAccept: true, defaultReject: true }]
        }
    }

    Component {
        id: iconDialog
        TembraMessageDialog {
            x: 300; y: 100
            icon: warningIcon
            text: "Head-mount display view not available"
            informativeText: "Connect the headset and start its runtime, then try again."
            buttons: [{ type: 0, label: "Setup guide", default: true }, { type: 1, label: "Close", defaultReject: true }]
        }
    }

    Component {
        id: detailsDialog
        TembraMessageDialog {
            x: 300; y: 100
            text: "The movie could not be read."
            detailedText: {
                var lines = []
                for (var i = 1; i <= 40; ++i)
                    lines.push("Track " + i + ": sample table entry out of range")
                return lines.join("<br>")
            }
            buttons: [{ type: 1, label: "Close", defaultReject: true }]
        }
    }

    Component {
        id: aboutWindow
        TembraAboutWindow {
            x: 300; y: 60
            title: "Kelto VEXO Vistel"
            version: "Release 1.3.0"
            contentHeight: 360
        }
    }

    Component {
        id: updateNotification
        TembraUpdateNotification {
            x: 300; y: 100
            applicationName: "VEXO Vistel"
            availableVersion: "1.4.0"
            currentVersion: "1.3.0"
        }
    }

    Component {
        id: overlayWindow
        Window {
            x: 300; y: 100
            width: 640
            height: 400
            color: "#323232"
            property alias modal: modal
            Rectangle { x: 40; y: 40; width: 200; height: 120; color: "#7AAF26" }
            TembraModalDialog {
                id: modal
                title: "Camera lost"
                status: "The camera stopped answering. Check its cable and power."
            }
        }
    }

    Component {
        id: flyInWindow
        Window {
            x: 300; y: 100
            width: 400
            height: 160
            color: "#1F2121"
            property alias card: card
            TembraFlyInNotification { id: card; anchors.centerIn: parent }
        }
    }

    TestCase {
        name: "Screenshots"
        when: windowShown

        function run(program, args) {
            var result = qmlTest.run(program, args)
            compare(result.exitCode, 0, program + " " + args.join(" "))
            return result.output
        }

        // Shows the window and waits until the X server holds it at its final size and Qt has
        // drawn a frame of it since.
        function showSettled(window) {
            var swapped = false
            var onSwap = function () { swapped = true }
            window.frameSwapped.connect(onSwap)
            window.show()
            tryVerify(function () {
                var g = XWindow.geometry(window)
                if (!g.mapped || g.width !== window.width || g.height !== window.height) {
                    swapped = false
                    return false
                }
                return swapped
            }, 5000, "settled")
            window.frameSwapped.disconnect(onSwap)
        }

        // Saves the window's picture and compares it with its reference.
        function shoot(window, name) {
            var path = qmlTest.shotDir + "/" + name + ".png"
            verify(qmlTest.saveWindow(window, path), path)
            var differing = parseFloat(run(Qt.resolvedUrl("compare_shot.sh").toString().replace("file://", ""),
                                           [name, path]))
            var allowed = window.width * window.height * 0.01
            verify(differing <= allowed, name + ": " + differing + " pixels differ (allowed " + allowed + ")")
            return path
        }

        // The real pointer stays clear of the windows: hovering changes how some parts look.
        function initTestCase() {
            run("xdotool", ["mousemove", "0", "0"])
        }

        function pixels(path, x, y, w, h) {
            return qmlTest.imagePixels(path, x, y, w, h)
        }

        function test_plainDialog() {
            var dialog = createTemporaryObject(plainDialog, root)
            showSettled(dialog)
            var shot = shoot(dialog, "dialog_plain")
            // Content corner at (51, 40). Two lines of text: last baseline 50, buttons 48 lower.
            compare(findChild(dialog.contentItem, "buttonRow").y, 98)
            var column = pixels(shot, 261, 40 + 98 - 2, 1, 4)
            compare(column[1], root.background, "above the button row")
            verify(column[2] !== root.background, "button row top at 98")
        }

        function test_iconAndInformativeText() {
            var dialog = createTemporaryObject(iconDialog, root)
            showSettled(dialog)
            var shot = shoot(dialog, "dialog_icon_informative")
            // Primary baseline 90 below the icon box, the informative one 40 lower, buttons 48 below.
            compare(findChild(dialog.contentItem, "buttonRow").y, 178)
            var column = pixels(shot, 361, 40 + 178 - 2, 1, 4)
            compare(column[1], root.background)
            verify(column[2] !== root.background, "button row top at 178")
        }

        function test_detailsOpen() {
            var dialog = createTemporaryObject(detailsDialog, root)
            showSettled(dialog)
            mouseClick(findChild(dialog.contentItem, "detailsExpander"))
            tryCompare(findChild(dialog.contentItem, "detailsLabel"), "text", "Hide details")
            var view = findChild(dialog.contentItem, "detailedTextfieldContainer")
            tryCompare(view.scrollbar, "opacity", 1)
            tryCompare(dialog, "height", dialog._contentMinHeight + 150 + 80)
            // Shown for two seconds from here, however slow the machine.
            view.scrollbar.showScrollbar()
            var shot = shoot(dialog, "dialog_details_open")
            // The chevron stands its offset left of the centre, whichever label is shown.
            var strip = pixels(shot, 51, 110, 420, 10)
            var used = []
            for (var x = 0; x < 420; ++x) {
                for (var y = 0; y < 10; ++y) {
                    if (strip[y * 420 + x] !== root.background) {
                        used.push(x)
                        break
                    }
                }
            }
            var last = used[0]
            while (used.indexOf(last + 1) >= 0)
                ++last
            var centre = (used[0] + last + 1) / 2
            fuzzyCompare(centre, 210 + findChild(dialog.contentItem, "detailsChevron").offset, 1)
            verify(last - used[0] + 1 <= 10)
            // The scroll bar's 2 px handle: its bar's right edge 33 px right of the view's.
            var row = pixels(shot, 400, 160, 120, 1)
            var green = []
            for (var i = 0; i < row.length; ++i) {
                if (row[i] === "#5d8f3a")
                    green.push(400 + i)
            }
            compare(green, [497, 498], JSON.stringify(row.slice(90, 110)))
        }

        function test_aboutWindow() {
            var about = createTemporaryObject(aboutWindow, root, { externalText: qmlTest.licenceText(500 * 1024) })
            verify(about.externalText.length > 500000)
            showSettled(about)
            // The legal text's scroll bar comes and goes with time: left out of the picture.
            var area = findChild(about.contentItem, "legalTextArea")
            tryVerify(function () { return area.flickable.contentHeight > 100000 }, 5000)
            area.scrollbar.hideScrollbar()
            tryCompare(findChild(about.contentItem, "shadowBottom"), "color", "#ffffff")
            shoot(about, "about")
        }

        function test_updateNotification() {
            var box = createTemporaryObject(updateNotification, root)
            showSettled(box)
            shoot(box, "update_notification")
        }

        function test_modalOverlay() {
            var window = createTemporaryObject(overlayWindow, root)
            showSettled(window)
            window.modal.open()
            tryCompare(window.modal.dialog, "opacity", 1)
            shoot(window, "modal_overlay")
        }

        function test_flyInCard() {
            var window = createTemporaryObject(flyInWindow, root)
            showSettled(window)
            window.card.showMessage("Camera angle reset")
            tryCompare(window.card, "visible", true)
            tryVerify(function () { return window.card.opacity === 1 && window.card.scale === 1 })
            shoot(window, "flyin")
        }
    }
}
