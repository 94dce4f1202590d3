import QtQuick 2.5
import QtQuick.Window 2.2
import QtQuick.Controls 1.4
import "qrc:/"

// A host shaped like the viewer's main document: the root window is `mainWindow`, its menu
// bar ends with the Window and Help menus, it holds the about window and the update
// notification, and a stand-in checker drives the update wiring. The Window menu and the
// full-screen shortcut act on `menuTarget`: the window itself unless a test gives a fake.
ApplicationWindow {
    id: mainWindow

    property var menuTarget: mainWindow
    property alias windowMenu: windowMenu
    property alias helpMenu: helpMenu
    property alias aboutWindow: aboutWindow
    property alias updateNotification: updateNotification
    property alias updateChecker: updateChecker
    property alias updateTimer: updateTimer

    width: 640
    height: 400
    title: "Main"

    menuBar: MenuBar {
        Menu {
            title: "File"
            MenuItem { text: "Open" }
        }
        TembraWindowMenu {
            id: windowMenu
            mainWindow: mainWindow.menuTarget
        }
        TembraHelpMenu {
            id: helpMenu
        }
    }

    TembraShortcuts {
        mainWindow: mainWindow.menuTarget
    }

    TembraAboutWindow {
        id: aboutWindow
        title: "Kelto VEXO Vistel"
        version: qsTr("Release %1").arg("1.3.0")
        contentHeight: 360
    }

    TembraUpdateNotification {
        id: updateNotification
        applicationName: "VEXO Vistel"
        currentVersion: Qt.application.version
    }

    // Stands in for the update checker: the test decides what the check finds.
    QtObject {
        id: updateChecker

        property string applicationName: "VEXO_Vistel"
        property bool updateAvailable: false
        property var updateItem: ({})
        property var nextResult: null
        property int checks: 0

        function checkAvailableUpdates() {
            ++checks
            if (nextResult) {
                updateItem = nextResult
                updateAvailable = true
            }
        }
    }

    Timer {
        id: updateTimer
        interval: 3000
        running: true
        repeat: false
        onTriggered: updateChecker.checkAvailableUpdates()
    }

    Connections {
        target: updateChecker
        function onUpdateAvailableChanged() {
            if (!updateChecker.updateAvailable)
                return
            updateNotification.availableVersion = updateChecker.updateItem.versionString
            updateNotification.show()
        }
    }
}
