import QtQuick 2.5
import QtQuick.Window 2.2
import QtQuick.Controls 1.4
import QtQuick.Controls.Styles 1.3
import "qrc:/"
import "qrc:/TembraStyles"

// Window menu of an application's menu bar: Close and Minimize act on the tracked window
// that was active last (the main window or the optional preferences window); the two
// window entries switch between them.
Menu {
    id: windowMenu

    property var mainWindow
    property var preferences
    property var __lastActiveWindow
    property alias closeMenuItem: closeMenuItem

    function isValid(e) {
        return e !== null && e !== undefined
    }

    function _restoreAndRaise(window) {
        if (window.visibility === Window.Minimized)
            window.showNormal()
        window.raise()
    }

    function _bringAllToFront() {
        if (!isValid(mainWindow))
            return
        _restoreAndRaise(mainWindow)
        if (isValid(preferences))
            _restoreAndRaise(preferences)
    }

    title: qsTr("Window")

    MenuItem {
        id: closeMenuItem
        objectName: "closeItem"
        text: qsTr("Close")
        shortcut: "Ctrl+W"
        onTriggered: {
            if (windowMenu.__lastActiveWindow)
                windowMenu.__lastActiveWindow.close()
        }
    }

    MenuItem {
        objectName: "minimizeItem"
        text: qsTr("Minimize")
        shortcut: "Ctrl+M"
        enabled: windowMenu.__lastActiveWindow ? windowMenu.__lastActiveWindow.visibility !== Window.Minimized
                                                 && (windowMenu.__lastActiveWindow !== windowMenu.mainWindow
                                                     || windowMenu.mainWindow.visibility !== Window.FullScreen)
                                               : false
        onTriggered: {
            if (windowMenu.__lastActiveWindow)
                windowMenu.__lastActiveWindow.showMinimized()
        }
    }

    MenuSeparator {}

    MenuItem {
        objectName: "bringAllToFrontItem"
        text: qsTr("Bring All to Front")
        onTriggered: windowMenu._bringAllToFront()
    }

    MenuSeparator {}

    MenuItem {
        objectName: "mainWindowItem"
        text: Qt.application.name
        checkable: true
        exclusiveGroup: windowGroup
        checked: windowMenu.isValid(windowMenu.mainWindow) && windowMenu.__lastActiveWindow === windowMenu.mainWindow
                 && windowMenu.mainWindow.visibility !== Window.Minimized
        onToggled: {
            if (checked && windowMenu.isValid(windowMenu.mainWindow))
                windowMenu._restoreAndRaise(windowMenu.mainWindow)
        }
    }

    MenuItem {
        objectName: "preferencesItem"
        // The zero-width non-joiner keeps the platform menu bar from moving it elsewhere.
        text: qsTr("\u200CPreferences")
        checkable: true
        exclusiveGroup: windowGroup
        visible: windowMenu.isValid(windowMenu.preferences) && windowMenu.preferences.visible
        checked: windowMenu.isValid(windowMenu.preferences) && windowMenu.__lastActiveWindow === windowMenu.preferences
                 && windowMenu.preferences.visibility !== Window.Minimized
        onToggled: {
            if (checked && windowMenu.isValid(windowMenu.preferences))
                windowMenu._restoreAndRaise(windowMenu.preferences)
        }
    }

    ExclusiveGroup {
        id: windowGroup
    }

    // Qt reports the window losing activation before the one gaining it, so the last
    // change names the window that became active.
    Connections {
        target: windowMenu.isValid(windowMenu.mainWindow) ? windowMenu.mainWindow : null
        function onActiveChanged() {
            windowMenu.__lastActiveWindow = windowMenu.mainWindow
        }
    }

    Connections {
        target: windowMenu.preferences ? windowMenu.preferences : null
        function onActiveChanged() {
            windowMenu.__lastActiveWindow = windowMenu.preferences
        }
    }
}
