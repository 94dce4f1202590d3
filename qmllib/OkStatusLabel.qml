import QtQuick 2.4
import "qrc:/"
import "qrc:/TembraStyles"

// One-line status word that rolls: the new word slides down into a 10-pixel window while
// the shown one slides out below. A call during a roll only swaps the incoming word.
Item {
    id: rootItem

    // Mode 0 to 3; any other mode fails the colour assignment and starts no roll.
    function setStatus(mode, status) {
        newStatusLabel.text = status
        newStatusLabel.color = [Style.color.foregroundMedium, Style.color.activeBright,
                                Style.color.attentionBright, Style.color.remoteBright][mode]
        moveLabel.start()
    }

    width: parent ? parent.width : 0
    height: 20

    Item {
        id: textFrame
        width: rootItem.width
        height: 10
        clip: true

        Column {
            id: content
            objectName: "content"
            anchors.right: textFrame.right
            y: -16

            Text {
                id: newStatusLabel
                objectName: "newStatusLabel"
                anchors.right: content.right
                text: ""
                color: Style.color.foreground
                font.pixelSize: 8
                font.family: TembraFonts.regularText.name
                font.capitalization: Font.AllUppercase
            }

            Text {
                id: originalStatusLabel
                objectName: "originalStatusLabel"
                anchors.right: content.right
                text: ""
                color: Style.color.foreground
                font.pixelSize: 8
                font.family: TembraFonts.regularText.name
                font.capitalization: Font.AllUppercase
            }
        }
    }

    NumberAnimation {
        id: moveLabel
        objectName: "moveLabel"
        target: content
        property: "y"
        from: -10
        to: 0
        duration: 300
        easing.type: Easing.InOutQuad
        onStopped: {
            originalStatusLabel.text = newStatusLabel.text
            originalStatusLabel.color = newStatusLabel.color
            content.y = -10
        }
    }
}
