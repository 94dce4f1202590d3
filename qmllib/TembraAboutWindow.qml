import QtQuick 2.5
import QtQuick.Window 2.2
import "qrc:/"
import "qrc:/TembraStyles"

// About box: the application's title and release, the maker's ownership notice, the
// legal text in a scrolling area and the maker's logo. Each line stands on the baseline
// of the one above; the legal text takes whatever height is left.
TembraApplicationWindow {
    id: root

    property string version: "Release 0.x"
    property alias externalText: externalTextItem.text

    function show() {
        visible = true
    }

    function hide() {
        visible = false
    }

    // The window's own title: shown as the heading and in the title bar alike.
    title: "Kelto\nVEXO\nApplication"
    contentWidth: 460
    contentHeight: 480
    modality: Qt.ApplicationModal
    showCloseButton: true

    TembraDialogText {
        id: aboutTitle
        objectName: "aboutTitle"
        type: h1
        text: root.title
        anchors.baseline: parent.top
        anchors.baselineOffset: 30
    }

    TextEdit {
        id: aboutVersion
        objectName: "aboutVersion"
        text: root.version
        font: TembraFonts.dialogBT1
        color: Style.color.dialogForegroundMedium
        readOnly: true
        selectByMouse: true
        mouseSelectionMode: TextEdit.SelectWords
        selectionColor: Style.color.dialogActive
        selectedTextColor: Style.color.dialogForegroundBright
        persistentSelection: false
        anchors.baseline: aboutTitle.baseline
        anchors.baselineOffset: 30
    }

    TembraDialogText {
        id: aboutCopyright
        objectName: "aboutCopyright"
        type: bt1
        text: qsTr("Copyright \u00A9 2015-2016 Kelto Ltd. All rights reserved.")
        anchors.baseline: aboutVersion.baseline
        anchors.baselineOffset: 20
    }

    TembraDialogText {
        id: noticeTitleTextItem
        objectName: "noticeTitle"
        type: tb
        text: "Legal notice (scroll to read):"
        anchors.baseline: aboutCopyright.baseline
        anchors.baselineOffset: 40
        visible: externalTextItem.text.length > 0
    }

    TembraFlickable {
        id: flickableArea
        objectName: "legalTextArea"

        property int keyFlickAmount: 500

        focus: true
        anchors.top: noticeTitleTextItem.visible ? noticeTitleTextItem.baseline : aboutCopyright.baseline
        anchors.topMargin: 30
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: keltoLogo.top
        anchors.bottomMargin: 30
        flickable.contentWidth: width
        flickable.contentHeight: aboutWindowContents.height
        flickable.interactive: flickable.contentHeight > flickable.height
        flickable.clip: flickable.moving || flickable.contentHeight > flickable.height

        // Not accepted: the window's own key handling sees the keys as well.
        Keys.onPressed: {
            var f = flickableArea.flickable
            if (event.key === Qt.Key_Escape) {
                root.hide()
            } else if (event.key === Qt.Key_Up) {
                if (f.contentY > 0)
                    f.flick(0, keyFlickAmount)
            } else if (event.key === Qt.Key_Down) {
                if (f.contentY < f.contentHeight - f.height)
                    f.flick(0, -keyFlickAmount)
            }
        }

        Column {
            id: aboutWindowContents
            width: flickableArea.width

            // The notices are plain text: markup-like lines in a licence stay as written.
            TembraDialogText {
                id: externalTextItem
                objectName: "legalText"
                type: bt1
                width: parent.width
                wrapMode: Text.WordWrap
                textFormat: Text.PlainText
            }
        }
    }

    Rectangle {
        id: shadowTop
        objectName: "shadowTop"
        height: 1
        anchors.top: flickableArea.top
        anchors.left: flickableArea.left
        anchors.right: flickableArea.right
        anchors.leftMargin: -20
        anchors.rightMargin: -20
        color: Style.color.dialogForegroundBright
        visible: opacity !== 0
        opacity: flickableArea.flickable.atYBeginning ? 0 : 1

        Behavior on opacity {
            NumberAnimation { duration: 200; easing.type: Easing.InOutSine }
        }
    }

    Rectangle {
        id: shadowBottom
        objectName: "shadowBottom"
        height: 1
        anchors.bottom: flickableArea.bottom
        anchors.left: flickableArea.left
        anchors.right: flickableArea.right
        anchors.leftMargin: -20
        anchors.rightMargin: -20
        color: flickableArea.flickable.atYEnd ? Style.color.dialogForegroundMedium : Style.color.dialogForegroundBright
        opacity: flickableArea.flickable.atYEnd ? 0.3 : 1

        Behavior on color {
            ColorAnimation { duration: 200; easing.type: Easing.InOutSine }
        }
    }

    Image {
        id: keltoLogo
        objectName: "logo"
        source: "images/logo-dialog-kelto.png"
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
    }
}
