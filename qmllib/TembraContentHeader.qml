import QtQuick 2.4
import "qrc:/"
import "qrc:/TembraStyles"

// Dark 20 px title strip of a content area: a thin line whose colour tells the mode, a
// label in the middle that slides when it changes, and a fly-in message just below.
Item {
    id: root

    property int animationTime: 300
    property int mode: modeNone
    readonly property int modeNone: 0
    readonly property int modeActive: 1
    readonly property int modeAttention: 2
    readonly property int modeRemote: 3
    property alias color: barLineItem.color

    function showLabelCustom(component, properties) {
        var label = component === undefined ? defaultLabelComponent : component
        titlebarLabel.showLabel(label, properties, titlebarLabel.directions.down)
    }

    function showLabel(text1, text2, icon) {
        var properties = icon === undefined ? { text1: text1, text2: text2 }
                                            : { icon: icon, text1: text1, text2: text2 }
        titlebarLabel.showLabel(defaultLabelComponent, properties)
    }

    function showMessage(message, duration) {
        systemMessageItem.showMessage(message, duration)
    }

    width: parent ? parent.width : 0
    height: 20

    Rectangle {
        id: barBackgroundItem
        anchors.fill: parent
        color: Style.color.immersive
    }

    Rectangle {
        id: barLineItem
        objectName: "barLine"
        anchors.centerIn: parent
        width: parent.width - 20
        height: 2
        color: "transparent"
    }

    Component {
        id: defaultLabelComponent

        Item {
            property alias text1: notificationText1.text
            property alias text2: notificationText2.text
            property alias icon: notificationImage.source

            Rectangle {
                anchors.centerIn: contentRow
                width: contentRow.width + 20
                height: parent.height
                color: Style.color.immersive
            }

            Row {
                id: contentRow
                height: parent.height
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 4

                Image {
                    id: notificationImage
                    objectName: "notificationImage"
                    anchors.verticalCenter: parent.verticalCenter
                }

                TembraText {
                    id: notificationText1
                    objectName: "notificationText1"
                    anchors.verticalCenter: parent.verticalCenter
                    color: Style.color.foregroundBrightT
                    font.pixelSize: 11
                }

                TembraText {
                    objectName: "notificationSeparator"
                    anchors.verticalCenter: parent.verticalCenter
                    text: " - "
                    color: Style.color.foregroundBrightT
                    font.pixelSize: 11
                    visible: notificationText1.text !== ""
                }

                TembraText {
                    id: notificationText2
                    objectName: "notificationText2"
                    anchors.verticalCenter: parent.verticalCenter
                    color: Style.color.foregroundBrightT
                    font.pixelSize: 11
                    font.bold: true
                }
            }
        }
    }

    TembraLabelAnimator {
        id: titlebarLabel
        objectName: "titlebarLabel"
        anchors.fill: parent
        labelAnimationDuration: root.animationTime
    }

    TembraFlyInNotification {
        id: systemMessageItem
        objectName: "systemMessage"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.bottom
    }

    states: [
        State {
            name: "modeActive"
            when: root.mode === root.modeActive
            PropertyChanges { target: barLineItem; color: Style.color.activeMedium }
        },
        State {
            name: "modeAttention"
            when: root.mode === root.modeAttention
            PropertyChanges { target: barLineItem; color: Style.color.attention }
        },
        State {
            name: "modeRemote"
            when: root.mode === root.modeRemote
            PropertyChanges { target: barLineItem; color: Style.color.remote }
        }
    ]

    transitions: Transition {
        SequentialAnimation {
            NumberAnimation { target: barLineItem; property: "opacity"; to: 0; duration: 200; easing.type: Easing.InOutQuad }
            PropertyAction { target: barLineItem; property: "color" }
            NumberAnimation { target: barLineItem; property: "opacity"; to: 1; duration: 200; easing.type: Easing.InOutQuad }
        }
    }
}
