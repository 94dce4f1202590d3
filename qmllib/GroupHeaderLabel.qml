import QtQuick 2.4
import "qrc:/TembraStyles"

// One right-aligned status word in small capitals that rolls in from above when it
// changes. Quick changes merge into the last; a change during the roll waits for its end.
Item {
    id: itemRoot

    property string pendingStatusText: ""
    property color pendingStatusColor: "white"
    property alias headerStatusObjectName: currentStatusLabel.objectName
    property Timer _updateTimer: Timer {
        interval: 100
        running: false
        repeat: false
        onTriggered: changeLabel.start()
    }

    function setStatus(newColor, newStatus) {
        if (currentStatusLabel.text === newStatus && Qt.colorEqual(currentStatusLabel.color, newColor))
            return
        if (changeLabel.running) {
            pendingStatusText = newStatus
            pendingStatusColor = newColor
            return
        }
        if (!itemRoot.visible) {
            currentStatusLabel.text = newStatus
            currentStatusLabel.color = newColor
            return
        }
        newStatusLabel.text = newStatus
        newStatusLabel.color = newColor
        _updateTimer.restart()
    }

    function _finishChange() {
        statusTexts.y = -10
        currentStatusLabel.text = newStatusLabel.text
        currentStatusLabel.color = newStatusLabel.color
        if (pendingStatusText === "")
            return
        if (Qt.colorEqual(pendingStatusColor, currentStatusLabel.color)
                && pendingStatusText === currentStatusLabel.text) {
            pendingStatusText = ""
            return
        }
        var color = pendingStatusColor
        var text = pendingStatusText
        pendingStatusText = ""
        setStatus(color, text)
    }

    onVisibleChanged: {
        if (!visible && changeLabel.running)
            changeLabel.complete()
    }

    Item {
        id: textFrame
        width: itemRoot.width
        height: 10
        clip: true

        // At rest the frame shows the lower label; the roll brings the upper one down.
        Column {
            id: statusTexts
            width: childrenRect.width
            anchors.right: parent.right
            y: -10

            Text {
                id: newStatusLabel
                objectName: currentStatusLabel.objectName
                height: 10
                text: ""
                color: Style.color.foreground
                horizontalAlignment: Text.AlignRight
                font.pixelSize: 8
                font.family: TembraFonts.regularText.name
                font.capitalization: Font.AllUppercase
            }

            Text {
                id: currentStatusLabel
                height: 10
                text: ""
                color: Style.color.foreground
                horizontalAlignment: Text.AlignRight
                font.pixelSize: 8
                font.family: TembraFonts.regularText.name
                font.capitalization: Font.AllUppercase
            }
        }
    }

    NumberAnimation {
        id: changeLabel
        objectName: "changeLabel"
        target: statusTexts
        property: "y"
        from: -10
        to: 0
        duration: 300
        easing.type: Easing.InOutQuad
        onRunningChanged: {
            if (!running)
                itemRoot._finishChange()
        }
    }
}
