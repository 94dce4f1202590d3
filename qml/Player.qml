import QtQuick 2.4
import QtQuick.Window 2.2
import QtQuick.Dialogs 1.2
import PlayItem 1.0
import "qrc:/"
import "qrc:/TembraStyles"

// The player screen: the movie through the player item, turned by dragging the picture and
// stepped or paused from the keyboard, with the playback bar (hidden 500 ms after the pointer
// leaves the picture), the information overlay, the start view and the load error dialog.
// Reads loopVideo, muteAudio, showOverlay and mirrorHMD from the main window's context.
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

    anchors.fill: parent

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

    TembraMessageDialog {
        id: loadingErrorDialog
        objectName: "loadingErrorDialog"
        modality: Qt.ApplicationModal
        icon: warningIcon
        text: qsTr("The file format you tried to open is not supported.")
        buttons: [{ label: qsTr("Close"), type: rejectButton, defaultAccept: true, defaultReject: true }]
    }
}
