import QtQuick 2.0
import "qrc:/"
import "qrc:/TembraStyles"

// In-window modal dialog: dims and blocks everything beneath it and shows a green panel
// with a title, a status text, free content and an optional close button, fading in and
// out. Blocking starts before the fade in and lasts until the fade out has ended.
Rectangle {
    id: root

    property int animationDurationIn: 200
    property int animationDurationOut: 200
    property alias dialog: visibleDialog
    property alias title: dialogTitle.text
    property alias status: dialogText.text
    property bool opened: false
    property bool showClose: true
    default property alias contentChildren: content.data

    signal closeClicked()
    signal closed()

    function open() {
        opened = true
    }

    function close() {
        opened = false
    }

    anchors.fill: parent
    color: "transparent"
    visible: false

    MouseArea {
        objectName: "inputBlocker"
        anchors.fill: parent
    }

    Rectangle {
        id: visibleDialog
        objectName: "panel"
        anchors.centerIn: parent
        width: 500
        height: childrenRect.height
        color: Style.color.activeMedium
        opacity: 0

        TembraCloseButton {
            objectName: "closeButton"
            anchors.top: parent.top
            anchors.right: parent.right
            visible: root.showClose
            onClicked: {
                root.opened = false
                root.closeClicked()
            }
        }

        Column {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: 40
            anchors.rightMargin: 40

            Item { width: 1; height: 46 }

            Text {
                id: dialogTitle
                objectName: "dialogTitle"
                anchors.left: parent.left
                anchors.right: parent.right
                color: Style.color.foregroundT
                font.family: TembraFonts.lightHeadline.name
                font.pixelSize: 32
                lineHeightMode: Text.FixedHeight
                lineHeight: 46
            }

            Item { width: 1; height: 10 }

            Text {
                id: dialogText
                objectName: "dialogText"
                anchors.left: parent.left
                anchors.right: parent.right
                color: Style.color.foregroundT
                wrapMode: Text.Wrap
                font.family: TembraFonts.regularText.name
                font.pixelSize: 14
                lineHeightMode: Text.FixedHeight
                lineHeight: 17
            }

            Item { width: 1; height: 10 }

            Column {
                id: content
                objectName: "content"
                width: parent.width
            }

            Item { width: 1; height: 50 }
        }
    }

    states: State {
        name: "opened"
        when: root.opened
        PropertyChanges { target: root; visible: true; color: Style.color.dialogView }
        PropertyChanges { target: visibleDialog; opacity: 1 }
    }

    transitions: [
        Transition {
            from: ""
            to: "opened"
            SequentialAnimation {
                PropertyAction { target: root; property: "visible" }
                ParallelAnimation {
                    ColorAnimation {
                        target: root
                        duration: root.animationDurationIn
                        easing.type: Easing.InOutSine
                    }
                    NumberAnimation {
                        target: visibleDialog
                        property: "opacity"
                        duration: root.animationDurationIn
                        easing.type: Easing.InOutSine
                    }
                }
            }
        },
        Transition {
            from: "opened"
            to: ""
            SequentialAnimation {
                ParallelAnimation {
                    ColorAnimation {
                        target: root
                        duration: root.animationDurationOut
                        easing.type: Easing.InOutSine
                    }
                    NumberAnimation {
                        target: visibleDialog
                        property: "opacity"
                        duration: root.animationDurationOut
                        easing.type: Easing.InOutSine
                    }
                }
                PropertyAction { target: root; property: "visible" }
                ScriptAction { script: root.closed() }
            }
        }
    ]
}
