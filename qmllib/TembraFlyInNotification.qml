import QtQuick 2.5
import QtGraphicalEffects 1.0
import "qrc:/TembraStyles"

// Light message card over a view: every change of its message shrinks and fades the card
// out, swaps the text and brings it back; an empty message hides it, and a message shown
// with a duration clears itself after that many milliseconds.
Rectangle {
    id: rootItem

    property string text: ""
    readonly property int _backgroundRadius: 4
    readonly property int _backgroundBorderWidth: 1
    readonly property int _shadowRadius: 10
    property int maxLineCount: 4
    property int elideWidth: 500

    function showMessage(message, duration) {
        text = message
        if (duration === undefined) {
            messageHideTimer.stop()
            return
        }
        messageHideTimer.interval = duration
        messageHideTimer.restart()
    }

    color: Style.color.backgroundDialog
    radius: _backgroundRadius
    border.width: _backgroundBorderWidth
    border.color: Style.color.foregroundBright
    anchors.margins: _shadowRadius
    visible: text.length > 0
    width: additionalInfoText.width + 60
    height: additionalInfoText.height + 50

    // The glow needs a context without a profile; core-profile windows show the plain card.
    layer.enabled: OpenGLInfo.profile === OpenGLInfo.NoProfile
    layer.effect: Glow {
        radius: rootItem._shadowRadius
        samples: 2 * radius
        color: Style.color.dialogShadow
        transparentBorder: true
        cached: true
        source: rootItem
    }

    Behavior on text {
        SequentialAnimation {
            ParallelAnimation {
                NumberAnimation { target: rootItem; property: "opacity"; to: 0; duration: 200; easing.type: Easing.InOutQuad }
                NumberAnimation { target: rootItem; property: "scale"; to: 0.9; duration: 200; easing.type: Easing.InOutQuad }
            }
            PropertyAction {}
            ParallelAnimation {
                NumberAnimation { target: rootItem; property: "opacity"; to: 1; duration: 200; easing.type: Easing.InOutQuad }
                NumberAnimation { target: rootItem; property: "scale"; to: 1; duration: 200; easing.type: Easing.InOutQuad }
            }
        }
    }

    TextMetrics {
        id: textMetrics
        font.family: additionalInfoText.font.family
        elide: Text.ElideNone
        elideWidth: rootItem.elideWidth
        text: rootItem.text
    }

    TembraDialogText {
        id: additionalInfoText
        objectName: "messageText"
        anchors.centerIn: parent
        type: bt1
        color: Style.color.dialogForegroundDark
        textFormat: Text.StyledText
        wrapMode: Text.WordWrap
        maximumLineCount: rootItem.maxLineCount
        width: textMetrics.advanceWidth
        text: textMetrics.elidedText
    }

    Timer {
        id: messageHideTimer
        interval: 5000
        repeat: false
        onTriggered: rootItem.text = ""
    }
}
