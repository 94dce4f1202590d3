import QtQuick 2.0
import "qrc:/"
import "qrc:/TembraStyles"

// 6 x 6 status light: dark, or lit in one of three colours, steady or blinking in one of
// three rhythms. Every blink cycle starts with its dark phase.
Item {
    id: root

    property bool ledOn: false
    property int mode: modeActive
    readonly property int modeActive: 1
    readonly property int modeAttention: 2
    readonly property int modeRemote: 3
    property int blinkStyle: blinkOff
    readonly property int blinkOff: -1
    readonly property int blinkNormal: 0
    readonly property int blinkFast: 1
    readonly property int blinkSignal: 2
    property bool isOverlay: false

    function _getLedForMode(mode) {
        if (mode === modeActive)
            return "images/button-dot-active.png"
        if (mode === modeAttention)
            return "images/button-dot-attention.png"
        if (mode === modeRemote)
            return "images/button-dot-remote.png"
        console.log("Unknown led mode asked: " + mode)
        return ""
    }

    width: ledBackgroundImage.width
    height: ledBackgroundImage.height

    Image {
        id: ledBackgroundImage
        objectName: "ledBackgroundImage"
        source: "images/button-dot-off.png"
        opacity: 1 - ledImage.opacity
        visible: opacity !== 0
    }

    Image {
        id: ledImage
        objectName: "ledImage"

        property real animatedOpacity: 0

        anchors.fill: parent
        source: root.isOverlay ? "images/button-overlay-dot.png" : root._getLedForMode(root.mode)
        opacity: !root.ledOn ? 0 : (root.blinkStyle === root.blinkOff ? 1 : animatedOpacity)
        visible: opacity !== 0
    }

    SequentialAnimation {
        id: blinkAnimation
        running: root.ledOn && root.blinkStyle === root.blinkNormal
        loops: Animation.Infinite
        NumberAnimation {
            target: ledImage; property: "animatedOpacity"; to: 0
            duration: Style.animations.blinkingNormalOffAnimationDuration
        }
        PauseAnimation { duration: Style.animations.blinkingNormalOffDuration }
        NumberAnimation {
            target: ledImage; property: "animatedOpacity"; to: 1
            duration: Style.animations.blinkingNormalOnAnimationDuration
        }
        PauseAnimation { duration: Style.animations.blinkingNormalOnDuration }
    }

    SequentialAnimation {
        id: blinkFastAnimation
        running: root.ledOn && root.blinkStyle === root.blinkFast
        loops: Animation.Infinite
        NumberAnimation {
            target: ledImage; property: "animatedOpacity"; to: 0
            duration: Style.animations.blinkingFastOffAnimationDuration
        }
        PauseAnimation { duration: Style.animations.blinkingFastOffDuration }
        NumberAnimation {
            target: ledImage; property: "animatedOpacity"; to: 1
            duration: Style.animations.blinkingFastOnAnimationDuration
        }
        PauseAnimation { duration: Style.animations.blinkingFastOnDuration }
    }

    SequentialAnimation {
        id: blinkSignalAnimation
        running: root.ledOn && root.blinkStyle === root.blinkSignal
        loops: Animation.Infinite
        NumberAnimation {
            target: ledImage; property: "animatedOpacity"; to: 0
            duration: Style.animations.blinkingSignalOffAnimationDuration
        }
        PauseAnimation { duration: Style.animations.blinkingSignalOffDuration }
        NumberAnimation {
            target: ledImage; property: "animatedOpacity"; to: 1
            duration: Style.animations.blinkingSignalOnAnimationDuration
        }
        PauseAnimation { duration: Style.animations.blinkingSignalOnDuration }
    }
}
