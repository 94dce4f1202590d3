import QtQuick 2.5
import QtQuick.Window 2.2

// Gives the window that holds it the full-screen toggle "Ctrl+Meta+F" (Meta is the
// Super key on X11). A second press returns the window to normal, not maximised.
Item {
    id: root

    property var mainWindow

    Shortcut {
        objectName: "fullScreenShortcut"
        sequence: "Ctrl+Meta+F"
        onActivated: {
            if (root.mainWindow === undefined)
                return
            if (root.mainWindow.visibility !== Window.FullScreen)
                root.mainWindow.showFullScreen()
            else
                root.mainWindow.showNormal()
        }
    }
}
