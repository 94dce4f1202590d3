import QtQuick 2.0
import "qrc:/TembraStyles"

// Text button of the older widget set on a stretched background, with an optional LED that
// blinks in one of OkAnimationStyle's styles. A click only reports; the owner toggles.
Item {
    id: itemRoot

    property string text: "Label"
    property string background: "images/button.png"
    property string backgroundOverlay: "images/button-overlay.png"
    // Inside this document the bare name `led` is the image; the property is itemRoot.led.
    property string led: "images/button-dot-off.png"
    property string ledOn: "images/button-dot-active.png"
    property bool isOverlay: false
    property bool isToggle: false
    property bool toggled: false
    property real buttonOpacity: 1
    property real durationOn: ledBehaviour.durationOn
    property real durationOff: ledBehaviour.durationOff
    property real loops: ledBehaviour.loops

    signal clicked()
    signal hovered()
    signal exited()

    // Blinks `loops` cycles of style `mode`, without end for 0 or less.
    function blink(mode, loops) {
        ledBehaviour.blink(mode, loops)
    }

    function stopBlinking() {
        ledBehaviour.stopBlinking()
    }

    implicitWidth: 200
    implicitHeight: 34
    opacity: buttonOpacity

    OkAnimationStyle {
        id: ledBehaviour
        animation: blinking
    }

    BorderImage {
        id: buttonBackground
        objectName: "buttonBackground"
        width: itemRoot.width
        height: itemRoot.height
        source: itemRoot.isOverlay ? itemRoot.backgroundOverlay : itemRoot.background
        border { left: 16; right: 16; top: 0; bottom: 0 }
        transformOrigin: Item.TopLeft
    }

    // Neither elided nor clipped: a long text runs past both edges.
    Text {
        id: buttonLabel
        objectName: "buttonLabel"
        anchors.centerIn: parent
        anchors.verticalCenterOffset: 1
        text: itemRoot.text
        color: Style.color.foregroundBrightT
        font.family: TembraFonts.regularText.name
        font.pixelSize: 14
        font.capitalization: Font.AllUppercase
    }

    Image {
        id: led
        objectName: "led"
        width: 6
        height: 6
        anchors.right: itemRoot.right
        anchors.rightMargin: 16
        anchors.verticalCenter: itemRoot.verticalCenter
        source: itemRoot.led
        visible: itemRoot.isToggle
    }

    // The area keeps the pointer from press to release, so a release outside still clicks.
    MouseArea {
        id: mousearea
        objectName: "mousearea"
        anchors.fill: parent
        hoverEnabled: true
        enabled: itemRoot.opacity !== 0
        onPressed: itemRoot.opacity = Style.color.pressed
        onReleased: {
            itemRoot.opacity = itemRoot.buttonOpacity
            itemRoot.clicked()
        }
        onEntered: itemRoot.hovered()
        onExited: itemRoot.exited()
    }

    SequentialAnimation {
        id: blinking
        loops: itemRoot.loops === 0 ? Animation.Infinite : itemRoot.loops
        PropertyAction { target: itemRoot; property: "toggled"; value: true }
        PauseAnimation { duration: itemRoot.durationOn }
        PropertyAction { target: itemRoot; property: "toggled"; value: false }
        PauseAnimation { duration: itemRoot.durationOff }
    }

    states: State {
        name: "toggled"
        when: itemRoot.toggled
        PropertyChanges {
            target: led
            source: itemRoot.isOverlay ? "images/button-overlay-dot.png" : itemRoot.ledOn
        }
    }
}
