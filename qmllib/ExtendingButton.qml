import QtQuick 2.4
import QtQuick.Controls 1.3
import "qrc:/"
import "qrc:/TembraStyles"

// Flat caption button that opens and closes a panel of its owner: each click flips
// `extended`; a small arrow above the caption shows on hover or while extended.
Item {
    id: itemRoot

    property alias text: buttonLabel.text
    readonly property bool pressed: mousearea.pressed || externallyPressed
    property bool externallyPressed: false
    property bool extendingEnabled: true
    property bool extended: false

    signal clicked()
    signal entered()
    signal exited()

    implicitWidth: buttonLabel.paintedWidth
    implicitHeight: 34

    Text {
        id: buttonLabel
        objectName: "buttonLabel"
        anchors.centerIn: parent
        anchors.verticalCenterOffset: 1
        color: Style.color.foregroundBrightT
        font.pixelSize: 14
        font.family: TembraFonts.regularText.name
    }

    Image {
        id: arrowIcon
        objectName: "arrowIcon"

        property real visibleState: itemRoot.extendingEnabled && (mousearea.containsMouse || itemRoot.extended) ? 1 : 0

        source: "../images/icon-dropdown-arrow.png"
        smooth: false
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: buttonLabel.top
        anchors.bottomMargin: (visibleState - 1) * 4
        opacity: visibleState
        rotation: itemRoot.extended && mousearea.containsMouse ? 0 : 180

        Behavior on visibleState {
            NumberAnimation { duration: 200; easing.type: Easing.InOutQuad }
        }
        Behavior on rotation {
            NumberAnimation { duration: 200; easing.type: Easing.InOutQuad }
        }
    }

    MouseArea {
        id: mousearea
        objectName: "mousearea"
        anchors.fill: parent
        anchors.leftMargin: -6
        anchors.rightMargin: -6
        hoverEnabled: itemRoot.extendingEnabled
        onEntered: itemRoot.entered()
        onExited: itemRoot.exited()
        onClicked: {
            if (!itemRoot.extendingEnabled)
                return
            itemRoot.extended = !itemRoot.extended
            itemRoot.clicked()
        }
    }

    state: enabled ? "" : "disabled"
    states: [
        State {
            name: "pressed"
            when: itemRoot.extendingEnabled && itemRoot.pressed
            PropertyChanges { target: itemRoot; opacity: Style.color.pressed }
        },
        State {
            name: "disabled"
            when: !(itemRoot.enabled && itemRoot.extendingEnabled)
            PropertyChanges { target: itemRoot; opacity: Style.color.disabled }
        }
    ]
    transitions: Transition {
        from: ""
        to: "disabled"
        reversible: true
        NumberAnimation {
            target: itemRoot
            property: "opacity"
            duration: Style.animations.disableAnimationDuration
            easing.type: Easing.InOutSine
        }
    }
}
