import QtQuick 2.5
import QtTest 1.1
import "data"

// The library's pieces as the viewer's main document wires them.
Item {
    id: root
    width: 200
    height: 100

    Component {
        id: hostComponent
        MainDocument {}
    }

    TestCase {
        name: "MainDocument"
        when: windowShown

        function initTestCase() {
            Qt.application.name = "VEXO-Vistel"
        }

        function test_menuBar() {
            var host = createTemporaryObject(hostComponent, root)
            var menus = host.menuBar.menus
            compare(menus.length, 3)
            verify(menus[1] === host.windowMenu)
            verify(menus[2] === host.helpMenu)
            verify(host.windowMenu.mainWindow === host)
            compare(host.helpMenu.items[0].text, "VEXO Vistel Help")
            // The About entry of the Help menu is for Windows only.
            verify(!host.helpMenu.items[6].visible)
        }

        function test_updateWiring_data() {
            return [
                { tag: "nothing new", result: null, shown: false },
                { tag: "a newer version", result: { versionString: "1.4.0" }, shown: true },
            ]
        }

        function test_updateWiring(data) {
            var host = createTemporaryObject(hostComponent, root)
            compare(host.updateTimer.interval, 3000)
            verify(host.updateTimer.running && !host.updateTimer.repeat)
            host.updateChecker.nextResult = data.result
            host.updateTimer.triggered()
            compare(host.updateChecker.checks, 1)
            compare(host.updateNotification.visible, data.shown)
            if (!data.shown)
                return
            compare(host.updateNotification.availableVersion, "1.4.0")
            compare(host.updateNotification.currentVersion, Qt.application.version)
            verify(host.updateNotification.informativeText.indexOf("VEXO Vistel 1.4.0 is now available") === 0)
            host.updateNotification.close()
        }
    }
}
