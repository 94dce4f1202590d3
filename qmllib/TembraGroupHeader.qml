import QtQuick 2.4
import "qrc:/"
import "qrc:/TembraStyles"

// Collapsible group header: a 30 px line with a capitalised title and a coloured status
// text (or status bar) at the right. With content, an arrow shows and a click opens or
// closes the content below with an animation.
Item {
    id: itemRoot

    property string label: ""
    property string statusText: ""
    property bool interactive: enabled && content.children.length > 0
    property bool hasIndicator: false
    property bool isOpen: false
    property int mode: normalMode
    property int indicatorMode: indicatorOk
    readonly property int openDuration: 300
    property int topMargin: Style.margin.groupheaderContentTop
    property int bottomMargin: Style.margin.groupheaderContentBottom
    readonly property int normalMode: 0
    readonly property int activeMode: 1
    readonly property int attentionMode: 2
    readonly property int remoteMode: 3
    readonly property int warningMode: 4
    readonly property int indicatorOk: 0
    readonly property int indicatorError: 1
    readonly property int indicatorWarning: 2
    default property alias contentChildren: content.children
    property alias headerTitleObjectName: titleLabel.objectName
    property alias headerStatusObjectName: statusLabel.headerStatusObjectName

    function updateStatus(mode, statusText) {
        _setStatus(modeColor(mode), statusText)
        itemRoot.statusText = statusText
        itemRoot.mode = mode
    }

    function modeColor(mode) {
        return [Style.color.foregroundMedium, Style.color.activeBright, Style.color.attentionBright,
                Style.color.remoteBright, Style.color.warning][mode]
    }

    function indicatorColor(mode) {
        return [Style.color.active, Style.color.attention, "#e0e020"][mode]
    }

    // A mode without a colour leaves the text with none: drawn transparent.
    function _setStatus(color, text) {
        statusLabel.setStatus(color === undefined ? "transparent" : color, text)
    }

    width: parent ? parent.width : 0
    height: childrenRect.height

    onModeChanged: _setStatus(modeColor(mode), statusText)
    onStatusTextChanged: _setStatus(modeColor(mode), statusText)
    Component.onCompleted: _setStatus(modeColor(mode), statusText)

    Item {
        id: headerContainer
        width: itemRoot.width
        height: 30

        Rectangle {
            id: separator
            width: parent.width
            height: 1
            anchors.top: parent.top
            color: Style.color.groupheader
        }

        Image {
            id: arrowIcon
            objectName: "arrowIcon"
            anchors.top: parent.top
            anchors.left: parent.left
            source: "images/icon-groupheader-closed.png"
            visible: itemRoot.interactive
        }

        Text {
            id: titleLabel
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.top: parent.top
            anchors.topMargin: 3
            text: itemRoot.label
            color: Style.color.foregroundT
            font.pixelSize: 8
            font.family: TembraFonts.regularText.name
            font.capitalization: Font.AllUppercase
        }

        Rectangle {
            id: statusIndicator
            objectName: "statusIndicator"
            width: 20
            height: 2
            anchors.right: parent.right
            anchors.top: separator.bottom
            color: { var c = itemRoot.indicatorColor(itemRoot.indicatorMode); return c === undefined ? "transparent" : c }
            visible: itemRoot.hasIndicator
        }

        GroupHeaderLabel {
            id: statusLabel
            objectName: "statusLabel"
            width: parent.width
            height: 20
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.topMargin: 3
            visible: !itemRoot.hasIndicator
        }

        MouseArea {
            objectName: "headerMouseArea"
            anchors.fill: parent
            enabled: itemRoot.interactive
            onClicked: itemRoot.isOpen = !itemRoot.isOpen
        }
    }

    Item {
        id: container
        objectName: "container"
        width: itemRoot.width
        anchors.top: headerContainer.bottom
        height: 0
        visible: false
        opacity: 0

        Column {
            id: content
            width: parent.width
            anchors.top: parent.top
            anchors.topMargin: itemRoot.topMargin
        }
    }

    StateGroup {
        id: openState

        states: State {
            name: "open"
            when: itemRoot.isOpen
            PropertyChanges {
                target: container
                height: content.height + itemRoot.bottomMargin + itemRoot.topMargin
                opacity: 1
                visible: true
            }
            PropertyChanges { target: arrowIcon; source: "images/icon-groupheader-open.png" }
            PropertyChanges { target: titleLabel; color: Style.color.foregroundBrightT }
        }

        transitions: [
            Transition {
                from: ""
                to: "open"
                SequentialAnimation {
                    PropertyAction { target: container; property: "visible" }
                    PropertyAction { target: arrowIcon; property: "source" }
                    PropertyAction { target: itemRoot; property: "clip"; value: true }
                    ParallelAnimation {
                        NumberAnimation {
                            target: container; property: "height"
                            duration: itemRoot.openDuration; easing.type: Easing.InOutSine
                        }
                        ColorAnimation {
                            target: titleLabel; property: "color"
                            duration: itemRoot.openDuration; easing.type: Easing.InOutSine
                        }
                        SequentialAnimation {
                            PauseAnimation { duration: itemRoot.openDuration / 2 }
                            NumberAnimation { target: container; property: "opacity"; duration: itemRoot.openDuration / 2 }
                        }
                    }
                    PropertyAction { target: itemRoot; property: "clip"; value: false }
                }
            },
            Transition {
                from: "open"
                to: ""
                SequentialAnimation {
                    PropertyAction { target: arrowIcon; property: "source" }
                    PropertyAction { target: itemRoot; property: "clip"; value: true }
                    ParallelAnimation {
                        ColorAnimation {
                            target: titleLabel; property: "color"
                            duration: itemRoot.openDuration; easing.type: Easing.InOutSine
                        }
                        NumberAnimation {
                            target: container; property: "height"
                            duration: itemRoot.openDuration; easing.type: Easing.InOutSine
                        }
                        NumberAnimation { target: container; property: "opacity"; duration: itemRoot.openDuration / 2 }
                    }
                    PropertyAction { target: container; property: "visible" }
                    PropertyAction { target: itemRoot; property: "clip"; value: false }
                }
            }
        ]
    }
}
