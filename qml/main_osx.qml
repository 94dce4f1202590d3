import QtQuick 2.4
import QtQuick.Window 2.2
import QtQuick.Dialogs 1.2
import QtQuick.Controls 1.3
import TextFileLoader 1.0
import TembraSettings 1.0
import UpdateChecker 1.0
import "qrc:/"
import "qrc:/TembraStyles"

// The viewer's main window: the player screen under the menu bar, the movie file dialog and
// drop area, the window geometry and menu shortcuts kept in the settings, the about window and
// a check for a newer release 3 s after start. The other documents find it as mainWindow.
ApplicationWindow {
    id: mainWindow

    property alias fileDialog: fileDialog
    property alias shortcuts: vistelShortcuts
    property bool showOverlay: false
    property bool loopVideo: false
    property bool enableMidiMTC: true
    property bool muteAudio: false
    // In the headset view, the picture and the seek bar stay in the window too.
    property bool mirrorHMD: false

    // A plain path or a "file://" URL.
    signal openDocument(string filename)

    // The local path of a file: URL. The player item takes its source as a path: left encoded,
    // a name holding "#", "%" or "?" would not be found.
    function _localPath(url) {
        var text = url.toString()
        if (text.indexOf("file://") !== 0)
            return text
        var path = text.substring(7)
        // A host name ("file://localhost/...") is no part of the path.
        if (path.charAt(0) !== "/")
            path = path.indexOf("/") < 0 ? "" : path.substring(path.indexOf("/"))
        try {
            return decodeURIComponent(path)
        } catch (malformed) {
            return path
        }
    }

    // The empty source first: the same movie opened again is loaded again from its start.
    function _openMovie(source) {
        player.source = ""
        player.source = source
    }

    visible: true
    x: vistelSettings.x
    y: vistelSettings.y
    width: vistelSettings.width
    height: vistelSettings.height
    minimumWidth: 600
    minimumHeight: 320
    color: "#000000"
    title: qsTr("VEXO Vistel")

    onOpenDocument: _openMovie(filename)

    // Only closing writes the geometry; the settings object stores each changed value.
    onClosing: {
        vistelSettings.x = mainWindow.x
        vistelSettings.y = mainWindow.y
        vistelSettings.height = mainWindow.height
        vistelSettings.width = mainWindow.width
    }

    // The program never writes these: a user changes a shortcut by editing the stored value.
    TembraSettings {
        id: vistelShortcuts
        settingsGroup: "shortcuts"

        property string loop: "L"
        property string mute: "M"
        property string hmdmode: "H"
        property string hmdcenter: "C"
        property string infoOverlay: "I"
        property string midiMtc: "T"
        property string fullscreen: "Ctrl+Meta+F"
    }

    TembraSettings {
        id: vistelSettings
        settingsGroup: "commonSettings"

        property int x: 0
        property int y: 0
        property int width: 800
        property int height: 480
    }

    menuBar: MenuBar {
        // Untitled, the platform's application menu takes it; a menu bar drawn in the window
        // would show nothing to open it by, so there it carries the application's name.
        Menu {
            objectName: "aboutMenu"
            title: Qt.platform.os === "osx" ? "" : "VEXO Vistel"
            MenuItem {
                objectName: "aboutItem"
                text: "About"
                onTriggered: aboutWindow.show()
            }
        }

        Menu {
            objectName: "fileMenu"
            title: qsTr("&File")
            MenuItem {
                objectName: "openItem"
                text: qsTr("Open...")
                shortcut: StandardKey.Open
                onTriggered: {
                    console.log("Loading video")
                    fileDialog.open()
                }
            }
        }

        Menu {
            objectName: "viewMenu"
            // The zero-width non-joiner keeps the platform menu bar from adding items of its own.
            title: "\u200CView"

            MenuItem {
                objectName: "loopItem"
                text: qsTr("Loop")
                shortcut: vistelShortcuts.loop
                enabled: player.source !== ""
                checkable: true
                checked: mainWindow.loopVideo
                onToggled: mainWindow.loopVideo = checked
            }
            MenuItem {
                objectName: "muteItem"
                text: qsTr("Mute")
                shortcut: vistelShortcuts.mute
                enabled: player.source !== ""
                checkable: true
                checked: mainWindow.muteAudio
                onToggled: mainWindow.muteAudio = checked
            }
            MenuSeparator {}
            MenuItem {
                objectName: "overlayItem"
                text: mainWindow.showOverlay ? qsTr("Hide Info Overlay") : qsTr("Show Info Overlay")
                shortcut: vistelShortcuts.infoOverlay
                enabled: player.source !== ""
                onTriggered: mainWindow.showOverlay = !mainWindow.showOverlay
            }
            MenuItem {
                objectName: "mtcItem"
                text: mainWindow.enableMidiMTC ? qsTr("Disable MTC Sync") : qsTr("Enable MTC Sync")
                shortcut: vistelShortcuts.midiMtc
                enabled: player.source !== ""
                onTriggered: mainWindow.enableMidiMTC = !mainWindow.enableMidiMTC
            }
            MenuItem {
                objectName: "centerItem"
                text: qsTr("Center View")
                shortcut: vistelShortcuts.hmdcenter
                enabled: player.source !== ""
                onTriggered: player.centerHmd()
            }
            MenuSeparator {}
            // Stays enabled in the headset view, which must be leavable after the headset is lost.
            MenuItem {
                objectName: "hmdItem"
                text: player.viewInHMD ? qsTr("View in Application") : qsTr("View in HMD")
                shortcut: vistelShortcuts.hmdmode
                enabled: player.viewInHMD || (player.playItem.deviceFound && player.source !== "")
                onTriggered: player.switchView()
            }
            MenuItem {
                objectName: "fullScreenItem"
                text: mainWindow.visibility === Window.FullScreen ? qsTr("Exit Full Screen")
                                                                  : qsTr("Enter Full Screen")
                shortcut: vistelShortcuts.fullscreen
                onTriggered: {
                    if (mainWindow.visibility === Window.FullScreen)
                        mainWindow.showNormal()
                    else
                        mainWindow.showFullScreen()
                }
            }
        }

        TembraWindowMenu {
            objectName: "windowMenu"
            mainWindow: mainWindow
        }

        TembraHelpMenu {
            objectName: "helpMenu"
        }
    }

    TembraAboutWindow {
        id: aboutWindow
        objectName: "aboutWindow"
        title: "Kelto VEXO Vistel"
        version: qsTr("Release %1").arg(Qt.application.version)
        contentHeight: 360
        // Laying out the long notice takes most of a second: only while it is shown
        externalText: visible ? legalNoticesTextFileLoader.fileContent : ""
    }

    TextFileLoader {
        id: legalNoticesTextFileLoader
        fileName: ":/legal_notice.txt"
    }

    Player {
        id: player
        objectName: "player"
        anchors.fill: parent
    }

    FileDialog {
        id: fileDialog
        objectName: "fileDialog"

        // Where this run's last choice was made; the documents folder at first.
        property string sessionSelectedFolder: shortcuts.documents

        title: qsTr("Please choose a file")
        nameFilters: ["Tembra files (*.mp4)"]
        folder: sessionSelectedFolder
        selectMultiple: false

        onAccepted: {
            sessionSelectedFolder = folder
            mainWindow._openMovie(mainWindow._localPath(fileUrl))
        }
    }

    // Opens the first movie of a drop; hovering is never refused.
    DropArea {
        id: fileOpenDropArea
        objectName: "fileOpenDropArea"

        // Case-sensitive: callers pass lower-cased text.
        function isSupportedMedia(filename) {
            var dot = filename.lastIndexOf(".")
            var extension = dot > 0 ? filename.substring(dot + 1) : ""
            return extension === "mp4" || extension === "vexoprw"
        }

        // Only files of this machine: no host or "localhost". A file URL naming another host
        // would otherwise open the local file of the same path.
        function isLocalFile(url) {
            var text = url.toString().toLowerCase()
            return text.indexOf("file:///") === 0 || text.indexOf("file://localhost/") === 0
        }

        function getValidUrls(drag) {
            var urls = []
            if (drag.hasUrls) {
                for (var i = 0; i < drag.urls.length; ++i) {
                    if (isLocalFile(drag.urls[i]) && isSupportedMedia(drag.urls[i].toString().toLowerCase()))
                        urls.push(drag.urls[i])
                }
            }
            return urls
        }

        function validDrag(drag) {
            return getValidUrls(drag).length > 0
        }

        anchors.fill: parent

        onEntered: {
            if (validDrag(drag))
                drag.accepted = true
        }
        onDropped: {
            if (!validDrag(drop))
                return
            var urls = getValidUrls(drop)
            if (urls.length > 0) {
                mainWindow._openMovie(mainWindow._localPath(urls[0]))
                drop.acceptProposedAction()
            }
        }
    }

    Timer {
        id: updateCheckerTimer
        interval: 3000
        running: true
        repeat: false
        onTriggered: updateChecker.checkAvailableUpdates()
    }

    UpdateChecker {
        id: updateChecker
        objectName: "updateChecker"
        applicationName: "VEXO_Vistel"

        onUpdateAvailableChanged: {
            if (!updateAvailable)
                return
            updateAvailableNotification.availableVersion = updateItem.versionString
            updateAvailableNotification.show()
        }
    }

    TembraUpdateNotification {
        id: updateAvailableNotification
        objectName: "updateAvailableNotification"
        applicationName: "VEXO Vistel"
        currentVersion: Qt.application.version
    }
}
