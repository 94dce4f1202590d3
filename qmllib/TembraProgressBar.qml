import QtQuick 2.5
import QtQuick.Controls 1.4
import QtQuick.Controls.Styles 1.4
import "qrc:/TembraStyles"

// Progress bar of the light dialogs: a 2 px white track filled in green.
ProgressBar {
    style: ProgressBarStyle {
        background: Rectangle {
            objectName: "progressTrack"
            implicitWidth: 200
            implicitHeight: 2
            color: Style.color.dialogForegroundBright
        }
        progress: Rectangle {
            objectName: "progressFill"
            color: Style.color.activeMedium
        }
    }
}
