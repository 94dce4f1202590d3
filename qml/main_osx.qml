// The viewer's main window, standing in for its full user interface: the movie opened by the
// application fills the window and plays once loaded, with the view direction overlay on top and
// status messages as plain text; the window's geometry is kept between runs.
import QtQuick 2.5
import QtQuick.Controls 1.4
import QtQuick.Window 2.2
import PlayItem 1.0
import TembraSettings 1.0
import VideoLayerItem 1.0

ApplicationWindow {
    id: mainWindow

    signal openDocument(string filename)

    title: "VEXO Vistel"
    color: "black"

    onOpenDocument: player.source = filename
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

    PlayItem {
        id: player
        objectName: "player"
        anchors.fill: parent
        onLoadedChanged: if (loaded) { status.text = ""; play() }
        onStatusMessage: status.text = message
    }

    VideoLayerItem {
        anchors.fill: parent
        viewYaw: player.yaw
        viewPitch: player.pitch
    }

    Text {
        id: status
        objectName: "status"
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        anchors.margins: 12
        color: "white"
        font.pixelSize: 18
    }
}
