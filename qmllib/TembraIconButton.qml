import QtQuick 2.4
import QtQuick.Controls 1.3
import "qrc:/"
import "qrc:/TembraStyles"

// Button drawn as one picture: push button or toggle, optionally in an ExclusiveGroup.
// Pressed it drops to the pressed opacity at once; disabled it fades.
Item {
    id: itemRoot

    property alias source: icon.source
    readonly property bool pressed: mousearea.pressed || externallyPressed
    property bool externallyPressed: false
    property bool togglable: false
    property bool toggled: false
    property bool hoverEnabled: false
    property bool isHovered: hoverEnabled && mousearea.containsMouse
    property ExclusiveGroup exclusiveGroup: null
    // The name under which an ExclusiveGroup reads and writes the on state.
    property alias checked: itemRoot.toggled
    property ExclusiveGroup _boundGroup: null

    signal clicked()
    signal entered()
    signal exited()

    implicitWidth: icon.implicitWidth
    implicitHeight: icon.implicitHeight

    onTogglableChanged: {
        if (!togglable)
            toggled = false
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

    Image {
        id: icon
        anchors.centerIn: parent
        smooth: false
    }

    MouseArea {
        id: mousearea
        anchors.fill: parent
        enabled: itemRoot.enabled && itemRoot.opacity > 0
        hoverEnabled: itemRoot.hoverEnabled
        onClicked: {
            if (itemRoot.togglable)
                itemRoot.toggled = !itemRoot.toggled
            itemRoot.clicked()
        }
        onEntered: itemRoot.entered()
        onExited: itemRoot.exited()
    }

    states: [
        State {
            name: "pressed"
            when: itemRoot.pressed
            PropertyChanges { target: itemRoot; opacity: Style.color.pressed }
        },
        State {
            name: "disabled"
            when: !itemRoot.enabled
            PropertyChanges { target: itemRoot; opacity: Style.color.disabled }
        }
    ]

    transitions: Transition {
        from: ""
        to: "disabled"
        reversible: true
        NumberAnimation {
            property: "opacity"
            duration: Style.animations.disableAnimationDuration
            easing.type: Easing.InOutSine
        }
    }
}
