import QtQuick 2.5
import QtQuick.Window 2.2
import UninstallManager 1.0

// Stand-in for the uninstaller's dialog: the names of the installed components; Escape quits.
Window {
    id: mainWindow

    visible: true
    title: qsTr("VEXO Uninstaller")
    width: 440
    height: Math.max(120, column.height + 40)

    // Console lines are switched off with the qml and js logging categories.
    Component.onCompleted: console.log("Dialog stand-in lists", uninstallList.count, "components")

    Column {
        id: column

        x: 20
        y: 20
        spacing: 6

        Repeater {
            id: uninstallList

            objectName: "uninstallList"
            // The manager goes before the engine at exit: no binding may read it then.
            model: uninstallManager ? uninstallManager.model : null

            Text {
                text: modelData.name
            }
        }
    }

    Shortcut {
        sequence: "Escape"
        onActivated: Qt.quit()
    }
}
