import QtQuick 2.5
import "qrc:/"

// A dialog that is itself the main window.
TembraApplicationWindow {
    id: mainWindow
    title: "Main"
    contentHeight: 100
}
