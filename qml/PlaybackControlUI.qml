import QtQuick 2.4
import "qrc:/"
import "qrc:/TembraStyles"

// The playback bar along the bottom of the picture: stop, play/pause with its buffering dots,
// the seek slider, loop, the elapsed and total time and the HMD button. It shows state and
// reports what the user did; its host acts. Created inside the player screen, whose context
// gives viewInHMD, playItem, player, switchView(), hmdNotActiveDialog and mainWindow.
Rectangle {
    id: container

    // Milliseconds.
    property int duration: 0
    property bool paused: true
    property alias dragged: seeker.dragged
    // The host's request to hide the bar.
    property bool hide: false
    property bool showSeekerAndTime: true
    property bool ovrDeviceAvailable: false
    // Milliseconds under the slider's handle.
    property real elapsed: seeker.value * duration
    property string elapsedText: time.secondsToTime(seeker.value * duration * 0.001)
    property string durationText: time.secondsToTime(duration * 0.001)
    property bool buffering: false

    // newPosition: the fraction of the track, 0 to 1.
    signal changePosition(real newPosition)
    signal stopClicked()
    signal pauseClicked()

    // The slider reaches its end at the last millisecond. A position that is no number (0 / 0
    // for a movie of 1 ms) counts as 0.
    function setElapsed(elapsed) {
        if (duration > 0) {
            var x = elapsed / (playItem.duration - 1)
            if (isNaN(x))
                x = 0
            seeker.value = x > 1 ? 1 : x
        } else {
            seeker.value = 0
        }
    }

    anchors.bottom: parent.bottom
    height: 72
    width: parent.width
    color: Qt.rgba(0, 0, 0, 0.7)
    opacity: viewInHMD || !hide || seeker.dragged || seeker.hovered ? 1 : 0
    visible: opacity !== 0

    onBufferingChanged: {
        if (buffering) {
            dotsAnimationItem.dotsAnimationState = 0
            dotsAnimationTimer.restart()
        }
    }

    Behavior on opacity {
        NumberAnimation {
            duration: 400
            easing.type: Easing.InOutQuad
        }
    }

    TembraIconButton {
        id: stopButton
        objectName: "stopButton"
        source: "qrc:/images/icon-stop-50.png"
        anchors.verticalCenter: parent.verticalCenter
        anchors.left: parent.left
        anchors.leftMargin: 12
        onClicked: container.stopClicked()
    }

    TembraIconButton {
        id: playButton
        objectName: "playButton"
        // The action a click takes; the empty button under the dots while buffering.
        source: dotsAnimationTimer.running ? "qrc:/images/icon-empty-50.png"
                                           : container.paused ? "qrc:/images/icon-play-50.png"
                                                              : "qrc:/images/icon-pause-50.png"
        anchors.verticalCenter: parent.verticalCenter
        anchors.left: stopButton.right
        anchors.leftMargin: 12
        onClicked: container.pauseClicked()

        // Lights one, two, three dots, then none, every 200 ms; stops at none once buffering
        // is over, so it always shows whole cycles.
        Row {
            id: dotsAnimationItem
            objectName: "dotsAnimationItem"

            property int dotsAnimationState: 0

            anchors.centerIn: parent
            spacing: 4
            visible: dotsAnimationTimer.running

            Timer {
                id: dotsAnimationTimer
                interval: 200
                repeat: true
                running: false
                onTriggered: {
                    if (dotsAnimationItem.dotsAnimationState < 3)
                        dotsAnimationItem.dotsAnimationState += 1
                    else
                        dotsAnimationItem.dotsAnimationState = 0
                    if (dotsAnimationItem.dotsAnimationState === 0 && !container.buffering)
                        stop()
                }
            }

            Repeater {
                model: 3
                delegate: Rectangle {
                    objectName: "dot" + index
                    width: 3
                    height: width
                    color: "#ffffff"
                    radius: width * 0.5
                    opacity: dotsAnimationItem.dotsAnimationState > index ? 1 : 0

                    Behavior on opacity {
                        enabled: dotsAnimationTimer.running
                        NumberAnimation {
                            duration: 100
                            easing.type: Easing.InOutQuad
                        }
                    }
                }
            }
        }
    }

    Slider {
        id: seeker
        objectName: "seeker"
        visible: container.showSeekerAndTime
        anchors.left: playButton.right
        anchors.right: loopButton.left
        anchors.rightMargin: -4
        anchors.verticalCenter: parent.verticalCenter
        onUserChangedValue: container.changePosition(newValue)
    }

    TembraIconButton {
        id: loopButton
        objectName: "loopButton"
        source: mainWindow.loopVideo ? "qrc:/images/icon-loop-34-selected.png" : "qrc:/images/icon-loop-34.png"
        anchors.verticalCenter: parent.verticalCenter
        anchors.right: time.left
        anchors.rightMargin: 16
        onClicked: mainWindow.loopVideo = !mainWindow.loopVideo
    }

    Item {
        id: time
        objectName: "time"

        function addZero(number) {
            return number < 10 ? "0" + number : "" + number
        }

        // Seconds (fractions cut off) as H:MM:SS, hours unpadded.
        function secondsToTime(time) {
            var hours = Math.floor(time / 3600)
            var minutes = Math.floor(time / 60 - hours * 60)
            var seconds = Math.floor(time - hours * 60 * 60 - minutes * 60)
            return hours + ":" + addZero(minutes) + ":" + addZero(seconds)
        }

        width: 290
        height: parent.height
        anchors.right: parent.right
        visible: container.showSeekerAndTime
        opacity: enabled ? 1 : Style.color.disabled

        Row {
            height: parent.height
            anchors.left: parent.left

            Text {
                id: elapsedTextItem
                objectName: "elapsedTextItem"
                anchors.verticalCenter: parent.verticalCenter
                text: container.elapsedText
                font.family: TembraFonts.regularText.name
                font.pixelSize: 20
                font.weight: Font.Normal
                color: "white"
            }
            Item {
                width: 12
                height: 34
                anchors.verticalCenter: parent.verticalCenter
            }
            Rectangle {
                width: 1
                height: 34
                anchors.verticalCenter: parent.verticalCenter
                color: Style.color.foregroundBrightT
            }
            Item {
                width: 12
                height: 34
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                id: durationTextItem
                objectName: "durationTextItem"
                anchors.verticalCenter: parent.verticalCenter
                text: container.durationText
                font.family: TembraFonts.lightText.name
                font.pixelSize: 20
                font.weight: Font.Light
                color: "white"
            }
            Item {
                width: 16
                height: 34
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }

    // Lit while the picture goes to the headset; the button never flips itself. It stays
    // enabled in the headset view, which must be leavable after the headset is lost.
    TembraButton {
        id: hmdButton
        objectName: "hmdButton"
        text: qsTr("HMD")
        width: 100
        togglable: true
        isOverlay: true
        manualtoggle: true
        toggled: viewInHMD
        enabled: viewInHMD || (container.ovrDeviceAvailable && player.source !== "")
        anchors.verticalCenter: time.verticalCenter
        anchors.right: time.right
        anchors.rightMargin: 15
        onClicked: switchView()
    }

    // Takes the clicks the disabled button does not: they open the headset warning.
    MouseArea {
        objectName: "hmdUnavailableArea"
        anchors.fill: hmdButton
        enabled: !hmdButton.enabled
        onClicked: hmdNotActiveDialog.active = true
    }
}
