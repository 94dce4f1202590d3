import QtQuick 2.5
import QtQuick.Window 2.2
import QtQuick.Controls 1.4
import QtTest 1.1
import "qrc:/"
import "qrc:/TembraStyles"
import "data"

Item {
    id: root
    width: 400
    height: 300

    Component {
        id: barComponent
        TembraStatusBar {
            width: 400
            Text { text: "A tall label"; font.pixelSize: 40 }
        }
    }

    Component {
        id: shortcutsComponent
        TembraShortcuts {}
    }

    Component {
        id: windowComponent
        FakeWindow {}
    }

    TestCase {
        name: "StatusBarAndShortcuts"
        when: windowShown

        function test_statusBar() {
            var bar = createTemporaryObject(barComponent, root)
            waitForRendering(bar)
            compare(bar.height, 26)
            var line = findChild(bar, "topHighlight")
            verify(line)
            compare(line.y, 0)
            compare(line.height, 1)
            compare(line.width, 400)
            compare(line.opacity, 0.1)
            verify(Qt.colorEqual(line.color, "#FFFFFF"))
            var gradient = line.parent.gradient
            verify(Qt.colorEqual(gradient.stops[0].color, Style.color.backgroundMedium))
            verify(Qt.colorEqual(gradient.stops[1].color, Style.color.background))
        }

        function test_fullScreenToggle_data() {
            return [
                { tag: "normal window", visibility: Window.Windowed },
                { tag: "maximised comes back normal", visibility: Window.Maximized },
            ]
        }

        function test_fullScreenToggle(data) {
            var window = createTemporaryObject(windowComponent, root, { visibility: data.visibility })
            var shortcuts = createTemporaryObject(shortcutsComponent, root, { mainWindow: window })
            var shortcut = findChild(shortcuts, "fullScreenShortcut")
            compare(shortcut.sequence, "Ctrl+Meta+F")
            shortcut.activated()
            compare(window.calls, ["showFullScreen"])
            window.visibility = Window.FullScreen
            shortcut.activated()
            compare(window.calls, ["showFullScreen", "showNormal"])
        }

        function test_withoutWindowNothingHappens() {
            var shortcuts = createTemporaryObject(shortcutsComponent, root)
            findChild(shortcuts, "fullScreenShortcut").activated()
        }
    }
}
