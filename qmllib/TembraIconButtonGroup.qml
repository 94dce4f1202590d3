import QtQuick 2.0
import "TembraStyles"

// A small caption centred over a centred row of the items declared inside the group.
Column {
    id: itemRoot

    property alias text: header.text
    property alias enableContent: contentArea.enabled
    default property alias contents: contentArea.children
    property real contentSpacing: 6

    spacing: 6
    // Starts dimmed, so a group disabled at creation shows its caption dimmed at once.
    state: "disabled"

    TembraText {
        id: header
        anchors.horizontalCenter: parent.horizontalCenter
        color: Style.color.foregroundBrightT
        font.pixelSize: 10
    }

    Row {
        id: contentArea
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: itemRoot.contentSpacing
    }

    states: State {
        name: "disabled"
        when: !itemRoot.enabled
        PropertyChanges { target: header; opacity: Style.color.disabled }
    }

    transitions: Transition {
        NumberAnimation {
            target: header
            property: "opacity"
            duration: Style.animations.disableAnimationDuration
            easing.type: Easing.InOutSine
        }
    }
}
