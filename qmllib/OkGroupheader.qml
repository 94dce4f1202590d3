import QtQuick 2.4
import "qrc:/"
import "qrc:/TembraStyles"

// Collapsible group of the older widget set: a 30-pixel title area (separator, icon, title,
// status word or status bar) over the content declared inside it, opened and closed by a
// click. The first click sets `state` itself, so isOpen no longer opens or closes it.
Item {
    id: itemRoot

    property string label: "Title"
    // Set to true at completion when children were declared inside; never set back.
    property bool hasContent: false
    property bool hasIndicator: false
    property bool isOpen: false
    property string status: ""
    property int topMargin: Style.margin.groupheaderContentTop
    property int bottomMargin: Style.margin.groupheaderContentBottom
    // 0 to 3; recolours the status bar when it changes, the status word only at completion.
    property int mode: 0
    default property alias contentChildren: content.data

    function setColor(mode) {
        statusIndicator.color = [Style.color.active, Style.color.active,
                                 Style.color.attentionBright, Style.color.remoteBright][mode]
    }

    // Leaves `mode`, `status` and the status bar as they are.
    function updateStatus(mode, status) {
        statusLabel.setStatus(mode, status)
    }

    width: parent ? parent.width : 0
    height: childrenRect.height
    state: isOpen ? "open" : "closed"

    onModeChanged: setColor(mode)

    Component.onCompleted: {
        if (content.children.length > 0)
            hasContent = true
        if (status !== "")
            statusLabel.setStatus(mode, status)
        if (hasIndicator)
            setColor(mode)
    }

    Rectangle {
        id: separator
        width: itemRoot.width
        height: 1
        color: Style.color.groupheader
    }

    Image {
        id: icon
        objectName: "icon"
        source: itemRoot.isOpen ? "images/icon-groupheader-open.png" : "images/icon-groupheader-closed.png"
        visible: itemRoot.hasContent
    }

    Text {
        id: titleLabel
        objectName: "titleLabel"
        anchors.horizontalCenter: itemRoot.horizontalCenter
        anchors.top: itemRoot.top
        anchors.topMargin: 3
        text: itemRoot.label
        color: itemRoot.isOpen ? Style.color.foregroundBrightT : Style.color.foregroundT
        font.pixelSize: 8
        font.family: TembraFonts.regularText.name
        font.capitalization: Font.AllUppercase
    }

    // White, a rectangle's own colour, until setColor runs.
    Rectangle {
        id: statusIndicator
        objectName: "statusIndicator"
        width: 20
        height: 2
        anchors.right: itemRoot.right
        anchors.top: separator.bottom
        visible: itemRoot.hasIndicator
    }

    OkStatusLabel {
        id: statusLabel
        objectName: "statusLabel"
        anchors.right: itemRoot.right
        anchors.top: itemRoot.top
        anchors.topMargin: 2
        width: itemRoot.width
        visible: !itemRoot.hasIndicator
    }

    MouseArea {
        objectName: "titleArea"
        width: itemRoot.width
        height: 30
        onClicked: {
            if (itemRoot.hasContent && itemRoot.isOpen) {
                itemRoot.state = "closed"
                itemRoot.isOpen = false
            } else if (itemRoot.hasContent && !itemRoot.isOpen) {
                itemRoot.state = "open"
                itemRoot.isOpen = true
            }
        }
    }

    // Laid out whatever the state, drawn only while open.
    Column {
        id: content
        objectName: "content"
        width: itemRoot.width
        anchors.top: itemRoot.top
        anchors.topMargin: 30 + itemRoot.topMargin
        visible: itemRoot.state === "open"
    }

    Item {
        width: itemRoot.width
        height: itemRoot.bottomMargin
        anchors.top: content.bottom
    }

    states: [
        State {
            name: "closed"
            PropertyChanges { target: itemRoot; height: 30 }
            PropertyChanges { target: content; opacity: 0 }
        },
        State {
            name: "open"
            PropertyChanges { target: itemRoot; height: itemRoot.childrenRect.height }
            PropertyChanges { target: content; opacity: 1 }
        }
    ]

    // Opening fades the content in from 200 to 300 ms; closing runs it backwards, the
    // content already hidden.
    transitions: Transition {
        from: "closed"
        to: "open"
        reversible: true
        ParallelAnimation {
            NumberAnimation { target: itemRoot; property: "height"; duration: 300; easing.type: Easing.InOutQuad }
            SequentialAnimation {
                PauseAnimation { duration: 200 }
                NumberAnimation { target: content; property: "opacity"; duration: 100; easing.type: Easing.InOutQuad }
            }
        }
    }
}
