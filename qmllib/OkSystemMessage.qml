import QtQuick 2.4
import "qrc:/"
import "qrc:/TembraStyles"

// One-line warning strip of the older widget set (icon, title, subtitle) that fades in by
// itself once created; the owner hides it by setting state to "hidden". No background.
Item {
    id: rootItem

    property string title: "Title"
    property string subtitle: "Subtitle"

    width: parent ? parent.width : 0
    height: 50
    state: "hidden"

    Component.onCompleted: state = "shown"

    Image {
        id: icon
        objectName: "icon"
        anchors.left: rootItem.left
        anchors.top: rootItem.top
        anchors.leftMargin: 12
        anchors.topMargin: 3
        source: "images/icon-notification-warning-16.png"
    }

    Text {
        id: titleLabel
        objectName: "titleLabel"
        anchors.top: rootItem.top
        anchors.left: icon.right
        anchors.leftMargin: 12
        text: rootItem.title
        color: Style.color.foregroundBright
        font.family: TembraFonts.lightHeadline.name
        font.weight: Font.Light
        font.pixelSize: 16
        font.capitalization: Font.AllUppercase
    }

    Text {
        id: subTitleLabel
        objectName: "subTitleLabel"
        anchors.top: titleLabel.bottom
        anchors.left: titleLabel.left
        text: rootItem.subtitle
        color: Style.color.foregroundBright
        font.family: TembraFonts.lightText.name
        font.weight: Font.Light
        font.pixelSize: 12
    }

    states: [
        State {
            name: "hidden"
            PropertyChanges { target: rootItem; opacity: 0 }
        },
        State {
            name: "shown"
            PropertyChanges { target: rootItem; opacity: 1 }
        }
    ]

    // Untargeted: the states change no height, so only the fade shows.
    transitions: Transition {
        from: "hidden"
        to: "shown"
        reversible: true
        SequentialAnimation {
            NumberAnimation { property: "height"; duration: 200; easing.type: Easing.InOutCubic }
            NumberAnimation { property: "opacity"; duration: 200; easing.type: Easing.InOutCubic }
        }
    }
}
