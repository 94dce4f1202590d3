import QtQuick 2.5
import QtQuick.Controls 1.2
import QtQuick.Dialogs 1.2

// File dialog that announces itself to the parent window's optional sub-window hooks.
FileDialog {
    id: fileDialogRoot

    property var parentWindow: typeof mainWindow === "undefined" ? undefined : mainWindow

    Component.onCompleted: {
        if (parentWindow && parentWindow._addSubWindow)
            parentWindow._addSubWindow(fileDialogRoot)
    }

    Component.onDestruction: {
        if (parentWindow && parentWindow._removeSubWindow)
            parentWindow._removeSubWindow(fileDialogRoot)
    }
}
