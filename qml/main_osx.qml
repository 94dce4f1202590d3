// The viewer's main window, standing in for its full user interface: the player screen fills the
// window, the movie the application opens is loaded into it and the window's geometry is kept
// between runs. It offers the player screen the names it looks up; the headset view and its
// warning are not built yet, so the HMD button's actions do nothing.
import QtQuick 2.5
import QtQuick.Controls 1.4
import QtQuick.Dialogs 1.2
import QtQuick.Window 2.2
import TembraSettings 1.0

ApplicationWindow {
    id: mainWindow

    property alias fileDialog: fileDialog
    property bool showOverlay: false
    property bool loopVideo: false
    property bool enableMidiMTC: true
    property bool muteAudio: false
    property bool mirrorHMD: false
    property QtObject hmdNotActiveDialog: QtObject {
        property bool active: false
    }

    signal openDocument(string filename)

    function switchView() {
    }

    title: "VEXO Vistel"
    color: "black"

    // The empty source first: the same movie opened again is loaded again.
    onOpenDocument: {
        player.source = ""
        player.source = filename
    }
    onClosing: {
        commonSettings.x = x
        commonSettings.y = y
        commonSettings.height = height
        commonSettings.width = width
    }
    // Stored values have replaced the defaults by now.
    Component.onCompleted: {
        x = commonSettings.x
        y = commonSettings.y
        width = commonSettings.width
        height = commonSettings.height
        visible = true
    }

    TembraSettings {
        id: commonSettings
        settingsGroup: "commonSettings"
        property int x: 100
        property int y: 100
        property int width: 1280
        property int height: 640
    }

    Player {
        id: player
        objectName: "player"
        anchors.fill: parent
    }

    FileDialog {
        id: fileDialog
        title: qsTr("Please choose a file")
        nameFilters: [ "Tembra files (*.mp4)" ]
        onAccepted: {
            player.source = ""
            player.source = fileUrl
        }
    }
}
