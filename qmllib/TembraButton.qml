import QtQuick 2.4
import QtQuick.Controls 1.3
import "qrc:/"
import "qrc:/TembraStyles"

// Text button drawn from a 34 px high picture that scales to any height: five colour
// schemes in a plain and an overlay look, a sliding label, an optional hover label, an
// optional toggle with its light, and Space to press it while it has the focus.
FocusScope {
    id: itemRoot

    property string text: ""
    property string hoverText: ""
    property bool isOverlay: false
    property bool togglable: false
    property bool toggled: false
    property alias checked: itemRoot.toggled
    property bool pressed: false
    property bool manualtoggle: false
    property font font: Qt.font({ capitalization: Font.AllUppercase, family: TembraFonts.regularText.name,
                                  pixelSize: 14 })
    property int mode: defaultmode
    property int ledmode: 1
    readonly property int defaultmode: 0
    readonly property int activemode: 1
    readonly property int attentionmode: 2
    readonly property int remotemode: 3
    readonly property int normalMode: 4
    readonly property int defaultOpaqueMode: 5
    property bool ledanimating: false
    property int ledanimation: blinkoff
    readonly property int blinkoff: -1
    readonly property int blink: 0
    readonly property int blinkfast: 1
    readonly property int blinksignal: 2
    property ExclusiveGroup exclusiveGroup: null
    property bool debug: false
    property alias _state: stateGroup.state
    readonly property bool _normalMode: mode !== defaultOpaqueMode
    property bool _spacePressed: false
    // The label keeps its last colour when a mode has none.
    property color _labelColor: Style.color.foregroundBrightT
    property ExclusiveGroup _boundGroup: null

    signal clicked()

    function accessiblePressAction() {
        if (!enabled)
            return
        _clicked()
    }

    function _clicked() {
        if (togglable && !manualtoggle)
            toggled = !toggled
        clicked()
    }

    function getBackgroundForMode(mode) {
        if (mode === defaultmode || mode === defaultOpaqueMode)
            return "images/button.png"
        if (mode === activemode)
            return "images/button-active.png"
        if (mode === attentionmode)
            return "images/button-attention.png"
        if (mode === remotemode)
            return "images/button-remote.png"
        if (mode === normalMode)
            return "images/button-normal.png"
        console.warn("Unknown mode asked: " + mode)
        return ""
    }

    function getOverlayForMode(mode) {
        if (mode === defaultmode || mode === defaultOpaqueMode || mode === normalMode)
            return "images/button-overlay.png"
        if (mode === activemode)
            return "images/button-overlay-active.png"
        if (mode === attentionmode)
            return "images/button-overlay-attention.png"
        if (mode === remotemode)
            return "images/button-overlay-remote.png"
        console.warn("Unknown overlay mode asked: " + mode)
        return ""
    }

    function getHighlightForMode(mode) {
        return Style.color.dialogHighlight
    }

    function getTextColor(mode) {
        if (mode === defaultmode || mode === activemode || mode === attentionmode || mode === remotemode)
            return Style.color.foregroundBrightT
        if (mode === normalMode)
            return Style.color.dialogForegroundDark
        if (mode === defaultOpaqueMode)
            return Style.color.foregroundBrightT
        return undefined
    }

    function _updateLabelColor() {
        var color = getTextColor(mode)
        if (color !== undefined)
            _labelColor = color
    }

    implicitWidth: 200
    implicitHeight: 34

    onTextChanged: textFrame.showLabel(textFrameComponent, { text: text })
    onModeChanged: {
        _updateLabelColor()
        if (debug)
            console.log(text + " button mode changed to " + mode)
    }
    onStateChanged: {
        if (debug)
            console.log(text + " button state changed to " + state)
    }
    onLedmodeChanged: {
        if (debug)
            console.log(text + " button ledmode changed to " + ledmode)
    }
    onVisibleChanged: {
        if (!visible)
            _spacePressed = false
    }
    onEnabledChanged: {
        if (!enabled)
            _spacePressed = false
    }
    // Leaves the group it was in before joining another, so it never sits in two. Leaving
    // switches a current member off: its state is kept and taken into the new group.
    onExclusiveGroupChanged: {
        if (_boundGroup) {
            var wasOn = toggled
            _boundGroup.unbindCheckable(itemRoot)
            toggled = wasOn
        }
        _boundGroup = exclusiveGroup
        if (exclusiveGroup)
            exclusiveGroup.bindCheckable(itemRoot)
    }

    Component.onCompleted: {
        _updateLabelColor()
        textFrame.showLabel(textFrameComponent, { text: text })
    }

    // Auto-repeated events of a held key are ignored: one press, one action.
    Keys.onPressed: {
        if (event.key === Qt.Key_Space) {
            event.accepted = true
            if (!event.isAutoRepeat)
                _spacePressed = true
        }
    }
    Keys.onReleased: {
        if (event.key === Qt.Key_Space) {
            event.accepted = true
            if (event.isAutoRepeat || !_spacePressed)
                return
            _spacePressed = false
            accessiblePressAction()
        }
    }

    BorderImage {
        id: buttonBackground
        objectName: "buttonBackground"

        readonly property real imageScale: itemRoot.height / 34

        source: itemRoot.isOverlay ? itemRoot.getOverlayForMode(itemRoot.mode)
                                   : itemRoot.getBackgroundForMode(itemRoot.mode)
        border.left: 16
        border.right: 16
        border.top: 0
        border.bottom: 0
        width: imageScale > 0 ? itemRoot.width / imageScale : 0
        height: imageScale > 0 ? itemRoot.height / imageScale : 0
        scale: imageScale
        transformOrigin: Item.TopLeft
    }

    Rectangle {
        objectName: "focusRing"
        anchors.fill: buttonBackground
        color: "transparent"
        border.width: 2
        border.color: itemRoot.getHighlightForMode(itemRoot.mode)
        radius: buttonBackground.height / 2
        scale: buttonBackground.scale
        transformOrigin: Item.TopLeft
        visible: itemRoot.focus
    }

    TembraLabelAnimator {
        id: textFrame
        objectName: "textFrame"
        width: itemRoot.width
        height: buttonBackground.imageScale * 18
        anchors.centerIn: parent

        Component {
            id: textFrameComponent
            Text {
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                color: itemRoot._labelColor
                font: itemRoot.font
            }
        }
    }

    TembraLed {
        id: led
        anchors.verticalCenter: parent.verticalCenter
        anchors.right: parent.right
        anchors.rightMargin: 16
        visible: itemRoot.togglable
        ledOn: itemRoot.ledanimating || (itemRoot.togglable && itemRoot.toggled)
        mode: itemRoot.ledmode
        blinkStyle: itemRoot.ledanimation
        isOverlay: itemRoot.isOverlay
    }

    MouseArea {
        id: mousearea

        readonly property bool isMouseHovering: enabled && containsMouse

        anchors.fill: parent
        enabled: itemRoot.enabled && itemRoot.opacity > 0
        hoverEnabled: itemRoot.hoverText !== ""

        onClicked: itemRoot._clicked()
        onIsMouseHoveringChanged: {
            if (itemRoot.hoverText === "")
                return
            if (isMouseHovering)
                textFrame.showLabel(textFrameComponent, { text: itemRoot.hoverText }, textFrame.directions.up)
            else
                textFrame.showLabel(textFrameComponent, { text: itemRoot.text }, textFrame.directions.down)
        }
    }

    StateGroup {
        id: stateGroup

        states: [
            State {
                name: "pressed"
                when: mousearea.pressed || (itemRoot.enabled && (itemRoot.pressed || itemRoot._spacePressed))
                PropertyChanges { target: itemRoot; opacity: Style.color.pressed }
            },
            State {
                name: "disabled"
                when: !itemRoot.enabled && itemRoot._normalMode
                PropertyChanges { target: itemRoot; opacity: Style.color.disabled }
            },
            State {
                name: "disabledOpaque"
                when: !itemRoot.enabled && !itemRoot._normalMode
                PropertyChanges { target: buttonBackground; opacity: Style.color.disabled }
                PropertyChanges { target: textFrame; opacity: Style.color.disabledOpaqueText }
            }
        ]

        transitions: [
            Transition {
                from: ""
                to: "disabled"
                reversible: true
                NumberAnimation {
                    target: itemRoot
                    property: "opacity"
                    duration: Style.animations.disableAnimationDuration
                    easing.type: Easing.InOutSine
                }
            },
            Transition {
                from: ""
                to: "disabledOpaque"
                reversible: true
                // The label is not faded: it changes at once.
                ParallelAnimation {
                    NumberAnimation {
                        targets: [itemRoot, buttonBackground]
                        property: "opacity"
                        duration: Style.animations.disableAnimationDuration
                        easing.type: Easing.InOutSine
                    }
                    PropertyAction { target: textFrame; property: "opacity" }
                }
            }
        ]
    }
}
