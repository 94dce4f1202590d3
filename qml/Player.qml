import QtQuick 2.4
import QtQuick.Window 2.2
import QtQuick.Dialogs 1.2
import PlayItem 1.0
import "qrc:/"
import "qrc:/TembraStyles"

// The player screen: the movie through the player item, turned by dragging the picture and
// stepped or paused from the keyboard, with the playback bar (hidden 500 ms after the pointer
// leaves the picture), the information overlay, the start view and the load error dialog; the
// headset view with its information screen, and MIDI control of playback. Reads loopVideo,
// muteAudio, showOverlay, mirrorHMD, enableMidiMTC and shortcuts from the main window's context
// and the context property midiController.
Item {
    id: player

    // The picture goes to the head-mounted display.
    property bool viewInHMD: false
    property alias source: playItem.source
    property alias playbackControl: playbackControl
    property alias playItem: playItem
    // Milliseconds.
    property real oneFrameMs: 1000 / playItem.fps

    // Steps by adjust frames, within the first and the last frame.
    function adjustSeekWith(adjust) {
        var target = playItem.elapsed + adjust * oneFrameMs
        var last = playItem.duration - oneFrameMs
        if (target < 0)
            target = 0
        if (target > last)
            target = last
        // A movie shorter than a frame has a last frame before 0; seeks take no negative time.
        if (target < 0)
            target = 0
        if (target === playItem.elapsed)
            return
        if (!playItem.isBuffering)
            playbackControl.pausedBeforeDragging = playItem.isPaused
        playItem.seekTo(target)
    }

    // Pauses, or resumes (from the start when within a frame of the end).
    function togglePlaybackPause() {
        if (playItem.isPlaying) {
            console.debug("Pause!")
            playItem.pause()
        } else {
            if (playItem.elapsed >= playItem.duration - oneFrameMs)
                playItem.seekTo(0)
            console.debug("Resume!")
            playItem.resume()
        }
    }

    // Into the headset only with a movie and a headset; out of it always, also once it is lost.
    function switchView() {
        if (source === "") {
            console.debug("switchView: No video loaded")
            return
        }
        if (!viewInHMD && !playItem.deviceFound) {
            console.debug("switchView: No ovrDevice")
            return
        }
        viewInHMD = !viewInHMD
        if (viewInHMD)
            playItem.enableHmd()
        else
            playItem.disableHmd()
    }

    // Recentres the headset and turns the window's view back to its start.
    function centerHmd() {
        playItem.centerHmd()
        playItem.pitch = 0
        playItem.yaw = 0
    }

    // A MIDI position in milliseconds. Frames count at the rate of the time code behind the
    // command (30 when the controller names none); 29.97 is drop-frame time code, whose labels
    // skip frames 00 and 01 of every minute but each tenth.
    function _timecodeMs(hr, mn, sc, fr) {
        var rate = midiController && midiController.frameRate > 0 ? midiController.frameRate : 30
        if (rate === 29.97) {
            var minutes = hr * 60 + mn
            var labels = (hr * 3600 + mn * 60 + sc) * 30 + fr - 2 * (minutes - Math.floor(minutes / 10))
            return labels * 1001 / 30
        }
        return ((hr * 3600 + mn * 60 + sc) * rate + fr) * 1000 / rate
    }

    // Seeks take no negative time: a negative number would wrap around in the item's unsigned
    // milliseconds.
    function _midiSeek(target) {
        playItem.seekTo(target < 0 ? 0 : target)
    }

    anchors.fill: parent

    onViewInHMDChanged: {
        if (viewInHMD)
            playbackControl.hide = false
    }

    Item {
        id: viewContainer
        objectName: "viewContainer"
        anchors.fill: parent
        focus: true

        Keys.onPressed: {
            if (event.key == Qt.Key_Up)
                player.adjustSeekWith(30)
            else if (event.key == Qt.Key_Down)
                player.adjustSeekWith(-30)
            else if (event.key == Qt.Key_Left)
                player.adjustSeekWith(-1)
            else if (event.key == Qt.Key_Right)
                player.adjustSeekWith(1)
            else if (event.key == Qt.Key_Space)
                player.togglePlaybackPause()
        }

        // Always 2 : 1 and covering the container; the window cuts off what lies beyond.
        PlayItem {
            id: playItem
            objectName: "playItem"

            property real itemWidth: Math.max(viewContainer.width, viewContainer.height * 2)
            property real itemHeight: itemWidth * 0.5

            anchors.centerIn: parent
            width: itemWidth
            height: itemHeight
            opacity: loaded ? 1 : 0
            mute: muteAudio
            loop: loopVideo

            onElapsedChanged: playbackControl.setElapsed(elapsed)
            onStatusMessage: {
                console.debug(message)
                loadingErrorDialog.open()
            }

            // 0.15 degrees per pixel, neither angle clamped nor wrapped.
            MouseArea {
                objectName: "turnArea"

                property real prevX: 0
                property real prevY: 0

                anchors.fill: parent
                onPressed: {
                    prevX = mouse.x
                    prevY = mouse.y
                }
                onPositionChanged: {
                    var dx = mouse.x - prevX
                    var dy = mouse.y - prevY
                    prevX = mouse.x
                    prevY = mouse.y
                    playItem.yaw = playItem.yaw + dx * 0.15
                    playItem.pitch = playItem.pitch + dy * 0.15
                }
            }

            VideoOverlay {
                id: videoOverlay
                objectName: "videoOverlay"
                anchors.fill: parent
                visible: showOverlay && playItem.loaded
                durationText: playbackControl.durationText
                elapsedText: playbackControl.elapsedText
            }
        }
    }

    // What the window shows while the picture goes to the headset: opaque unless the headset
    // picture is mirrored, and at the end of the movie a way to play it again.
    Rectangle {
        id: infoView
        objectName: "infoView"
        anchors.fill: parent
        color: mirrorHMD ? "transparent" : Style.color.activeMedium
        visible: playItem.loaded && player.viewInHMD

        Column {
            id: infoViewContent
            objectName: "infoViewContent"
            width: parent.width
            anchors.centerIn: parent
            anchors.verticalCenterOffset: -40
            spacing: 4
            state: playItem.elapsed >= playItem.duration - player.oneFrameMs ? "end-of-clip" : ""

            Text {
                id: infoTitle
                objectName: "infoTitle"
                anchors.horizontalCenter: parent.horizontalCenter
                text: qsTr("Viewing in HMD mode")
                color: Style.color.foregroundBrightT
                font.family: TembraFonts.lightText.name
                font.weight: Font.Light
                font.pixelSize: 18
                font.capitalization: Font.AllUppercase
            }

            Item {
                id: infoViewIcon
                objectName: "infoViewIcon"
                width: parent.width
                height: 100

                Image {
                    id: infoViewIconImage
                    objectName: "infoViewIconImage"
                    anchors.centerIn: parent
                    source: "qrc:/images/icon-notification-overlay-success.png"
                }
            }

            Text {
                id: infoSubTitle
                objectName: "infoSubTitle"
                anchors.horizontalCenter: parent.horizontalCenter
                text: qsTr("Use HMD button or press ") + String(shortcuts.hmdmode).toUpperCase() + qsTr(" to switch")
                color: Style.color.foregroundBrightT
                font.family: TembraFonts.lightText.name
                font.weight: Font.Light
                font.pixelSize: 12
            }

            Item {
                id: logoOnDisplay
                objectName: "logoOnDisplay"
                width: parent.width
                height: 1

                Image {
                    id: logoOnDisplayImage
                    objectName: "logoOnDisplayImage"
                    anchors.centerIn: parent
                    source: "qrc:/images/logo-vexo-white.png"
                    opacity: 0
                }
            }

            Item {
                id: infoViewAction
                objectName: "infoViewAction"
                width: parent.width
                height: 1

                TembraButton {
                    id: playItAgain
                    objectName: "playItAgain"
                    anchors.horizontalCenter: parent.horizontalCenter
                    anchors.top: parent.top
                    anchors.topMargin: 30
                    isOverlay: true
                    text: qsTr("Play it again")
                    opacity: 0
                    onClicked: player.togglePlaybackPause()
                }
            }

            states: State {
                name: "end-of-clip"
                PropertyChanges { target: infoViewIcon; height: 1 }
                PropertyChanges { target: infoViewIconImage; opacity: 0 }
                PropertyChanges { target: logoOnDisplay; height: 150 }
                PropertyChanges { target: logoOnDisplayImage; opacity: 1 }
                PropertyChanges { target: infoViewAction; height: 34 }
                PropertyChanges { target: playItAgain; opacity: 1; anchors.topMargin: 0 }
            }

            transitions: Transition {
                from: ""
                to: "end-of-clip"
                reversible: true

                ParallelAnimation {
                    NumberAnimation {
                        target: infoViewIcon
                        property: "height"
                        duration: 500
                        easing.type: Easing.InOutCubic
                    }
                    NumberAnimation {
                        target: infoViewIconImage
                        property: "opacity"
                        duration: 300
                    }
                    NumberAnimation {
                        target: logoOnDisplay
                        property: "height"
                        duration: 500
                        easing.type: Easing.InOutQuad
                    }
                    SequentialAnimation {
                        PauseAnimation {
                            duration: 150
                        }
                        ParallelAnimation {
                            NumberAnimation {
                                target: logoOnDisplayImage
                                property: "opacity"
                                duration: 400
                            }
                            NumberAnimation {
                                target: infoViewAction
                                property: "height"
                                duration: 400
                                easing.type: Easing.InOutQuad
                            }
                        }
                    }
                    SequentialAnimation {
                        PauseAnimation {
                            duration: 300
                        }
                        ParallelAnimation {
                            NumberAnimation {
                                target: playItAgain
                                property: "opacity"
                                duration: 400
                                easing.type: Easing.InOutCubic
                            }
                            NumberAnimation {
                                target: playItAgain
                                property: "anchors.topMargin"
                                duration: 400
                                easing.type: Easing.InOutCubic
                            }
                        }
                    }
                }
            }
        }
    }

    DefaultView {
        id: defaultView
        objectName: "defaultView"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: playbackControl.top
        opacity: !playItem.loaded && !player.viewInHMD ? 1 : 0
        visible: opacity !== 0

        Behavior on opacity {
            NumberAnimation {
                duration: 200
                easing.type: Easing.InOutQuad
            }
        }
    }

    // MIDI time code and machine control drive the movie while the main window allows it.
    Connections {
        id: midiConnections
        objectName: "midiConnections"
        target: enableMidiMTC && typeof midiController !== "undefined" ? midiController : null

        function onPlay() {
            playItem.resume()
        }
        function onPause() {
            playItem.pause()
        }
        // Pauses where the movie is.
        function onStop() {
            playItem.pause()
        }
        function onForward() {
            player._midiSeek(playItem.elapsed + 10000)
        }
        function onLocate(hr, mn, sc, fr, ff) {
            player._midiSeek(player._timecodeMs(hr, mn, sc, fr))
        }
        function onNudge(hr, mn, sc, fr, ff) {
            player._midiSeek(playItem.elapsed + sc * 1000)
        }
        function onSetMinute(mn) {
            player._midiSeek(mn * 60 * 1000 + playItem.elapsed % 60000)
        }
        function onSetSecond(sc) {
            var elapsed = playItem.elapsed
            player._midiSeek((Math.floor(elapsed / 1000 / 60) * 60 + sc) * 1000 + elapsed % 1000)
        }
        function onSetFrame(fr) {
            player._midiSeek((Math.floor(playItem.elapsed / 1000) + fr / 30) * 1000)
        }
    }

    // Shows the bar while the pointer is over the picture; while the bar is hidden it covers
    // only the strip where the bar would be. Presses and moves go on to the picture.
    MouseArea {
        id: containerMouseArea
        objectName: "containerMouseArea"
        anchors.fill: viewContainer
        anchors.topMargin: playbackControl.hide ? viewContainer.height - playbackControl.height : 0
        enabled: playItem.loaded
        hoverEnabled: true
        propagateComposedEvents: true
        onEntered: {
            hideTimer.stop()
            playbackControl.hide = false
        }
        onExited: hideTimer.start()
        onPressed: mouse.accepted = false
        onPositionChanged: mouse.accepted = false
    }

    Timer {
        id: hideTimer
        interval: 500
        repeat: false
        running: false
        onTriggered: {
            if (!player.viewInHMD)
                playbackControl.hide = true
        }
    }

    PlaybackControlUI {
        id: playbackControl
        objectName: "playbackControl"

        // Whether the movie was paused when the user took the seek bar.
        property bool pausedBeforeDragging: true

        color: player.viewInHMD && !mirrorHMD ? Qt.rgba(0, 0, 0, 0.1) : Qt.rgba(0, 0, 0, 0.7)
        duration: playItem.duration
        paused: !playItem.isPlaying
        buffering: playItem.isBuffering
        showSeekerAndTime: player.viewInHMD ? mirrorHMD : true
        ovrDeviceAvailable: playItem.deviceFound
        hide: false
        enabled: !defaultView.visible

        onPauseClicked: player.togglePlaybackPause()
        // Leaves the movie paused at its start.
        onStopClicked: {
            playItem.pause()
            playItem.seekTo(0)
        }
        onChangePosition: {
            var target = Math.round((playItem.duration - player.oneFrameMs) * newPosition)
            if (target < 0)
                target = 0
            if (target !== playItem.elapsed)
                playItem.seekTo(target)
        }
        // A movie that played when the drag began plays on after it.
        onDraggedChanged: {
            if (dragged) {
                if (!playItem.isBuffering)
                    pausedBeforeDragging = playItem.isPaused
            } else if (!pausedBeforeDragging && playItem.isPaused && !playItem.isBuffering) {
                playItem.resume()
            }
        }
    }

    // Opened by the playback bar when the headset view is asked for without a headset.
    TembraHMDWarning {
        id: hmdNotActiveDialog
        objectName: "hmdNotActiveDialog"
        active: false
    }

    TembraMessageDialog {
        id: loadingErrorDialog
        objectName: "loadingErrorDialog"
        modality: Qt.ApplicationModal
        icon: warningIcon
        text: qsTr("The file format you tried to open is not supported.")
        buttons: [{ label: qsTr("Close"), type: rejectButton, defaultAccept: true, defaultReject: true }]
    }
}
