import QtQuick 2.4
import "qrc:/"
import "qrc:/TembraStyles"

// Centred notification of the older widget set (title, icon, subtitle) that grows open and
// fades its content in, hides itself after timeOut unless modal, and changes in place. It
// draws no background. show, hide and change set `state` themselves, which ends its binding
// to isOpen.
Item {
    id: rootItem

    property bool isOpen: false
    property bool isModal: false
    property bool autoHides: true
    property real timeOut: 5000
    property string title: "System Notification"
    property var icon: "images/icon-notification-warning.png"
    property string subtitle: "System notification informative subtitle"

    function show(title, icon, subtitle) {
        rootItem.title = title
        rootItem.icon = icon
        rootItem.subtitle = subtitle
        state = "open"
        isOpen = true
    }

    // Leaves a running countdown alone.
    function hide() {
        state = "closed"
        isOpen = false
    }

    // Passing through "changing" fades the new content in; a timeOut of 0 or none keeps the
    // previous one. The countdown starts here even for a modal notification.
    function change(title, icon, subtitle, changeToIsModal, changeToAutoHides, timeOut) {
        if (changeToIsModal)
            isModal = true
        if (timeOut)
            rootItem.timeOut = timeOut
        if (changeToAutoHides) {
            autoHides = true
            autohide.start()
        }
        state = "changing"
        show(title, icon, subtitle)
    }

    width: parent ? parent.width : 0
    height: childrenRect.height
    state: isOpen ? "open" : "closed"

    onIsOpenChanged: {
        if (!isModal && isOpen && autoHides) {
            console.log("will hide automatically")
            autohide.start()
        }
    }

    // Starting it again while it runs does not restart the countdown.
    SequentialAnimation {
        id: autohide
        objectName: "autohide"
        PauseAnimation { duration: rootItem.timeOut }
        onStopped: rootItem.hide()
    }

    OkCloseButton {
        id: closeButton
        objectName: "closeButton"
        anchors.top: rootItem.top
        anchors.right: rootItem.right
        opacity: 0
        visible: rootItem.isModal && rootItem.isOpen
        onClicked: rootItem.hide()
    }

    Column {
        id: content
        objectName: "content"
        width: rootItem.width
        opacity: 0
        visible: rootItem.state === "open"

        Item {
            id: spaceTop
            width: content.width
            height: 48
        }

        Text {
            id: notificationTitle
            objectName: "notificationTitle"
            anchors.horizontalCenter: content.horizontalCenter
            text: rootItem.title
            color: Style.color.foregroundBrightT
            font.family: TembraFonts.lightHeadline.name
            font.weight: Font.Light
            font.pixelSize: 18
            font.capitalization: Font.AllUppercase
        }

        Item {
            id: spaceAboveIcon
            width: content.width
            height: 10
        }

        Image {
            id: notificationIcon
            objectName: "notificationIcon"
            anchors.horizontalCenter: content.horizontalCenter
            source: rootItem.icon
        }

        Item {
            id: spaceBelowIcon
            width: content.width
            height: 12
        }

        Text {
            id: notificationSubtitle
            objectName: "notificationSubtitle"
            anchors.horizontalCenter: content.horizontalCenter
            text: rootItem.subtitle
            color: Style.color.foregroundBrightT
            font.family: TembraFonts.lightText.name
            font.weight: Font.Light
            font.pixelSize: 12
        }

        Item {
            id: spaceBottom
            width: content.width
            height: 52
        }
    }

    states: [
        State {
            name: "closed"
            PropertyChanges { target: rootItem; height: 0 }
            PropertyChanges { target: content; opacity: 0 }
            PropertyChanges { target: closeButton; opacity: 0 }
        },
        State {
            name: "open"
            PropertyChanges { target: rootItem; height: rootItem.childrenRect.height }
            PropertyChanges { target: content; opacity: 1 }
            PropertyChanges { target: closeButton; opacity: 1 }
        },
        State {
            name: "changing"
            PropertyChanges { target: content; opacity: 0 }
            PropertyChanges { target: closeButton; opacity: 0 }
        }
    ]

    transitions: [
        Transition {
            from: "closed"
            to: "open"
            reversible: true
            ParallelAnimation {
                NumberAnimation {
                    target: rootItem
                    property: "height"
                    duration: 300
                    easing.type: Easing.InOutQuad
                }
                SequentialAnimation {
                    PauseAnimation { duration: 300 }
                    NumberAnimation { target: content; property: "opacity"; from: 0; to: 1; duration: 300 }
                }
                SequentialAnimation {
                    PauseAnimation { duration: 300 }
                    NumberAnimation { target: closeButton; property: "opacity"; from: 0; to: 1; duration: 300 }
                }
            }
        },
        Transition {
            from: "open"
            to: "changing"
            reversible: true
            NumberAnimation { target: content; property: "opacity"; from: 0; to: 1; duration: 300 }
        }
    ]
}
