import QtQuick 2.4
import "qrc:/"
import "qrc:/TembraStyles"

// One-line label that changes its text by sliding a column of two lines through a 17-pixel
// window: at rest the window shows the lower line, at y 0 the upper one.
Item {
    id: rootItem

    property real moveOffset: -17
    property real permanentOffset: -2
    // The animation revertLabel: inside the function of that name, the name is the function.
    property alias __revertAnimation: revertLabel

    // Slides `label` in from above and keeps it.
    function updateLabel(label) {
        if (content.y !== moveOffset + permanentOffset)
            originalButtonLabel.text = "Stop"
        if (newButtonLabel.text !== label)
            newButtonLabel.text = label
        moveLabel.start()
    }

    // Slides `label` in and stays there, the previous text waiting on the lower line.
    function switchLabel(label) {
        if (newButtonLabel.text !== label)
            newButtonLabel.text = label
        swapLabel.start()
    }

    // Slides back up to the lower line, now showing `label`.
    function revertLabel(label) {
        if (newButtonLabel.text === label)
            return
        originalButtonLabel.text = label
        __revertAnimation.start()
    }

    width: parent ? parent.width : 0
    height: 17

    Item {
        id: textFrame
        width: rootItem.width
        height: 17
        clip: true

        Column {
            id: content
            objectName: "content"
            width: textFrame.width
            y: rootItem.moveOffset + rootItem.permanentOffset

            Text {
                id: newButtonLabel
                objectName: "newButtonLabel"
                width: content.width
                horizontalAlignment: Text.AlignHCenter
                text: "Old Label"
                color: Style.color.foregroundBrightT
                font.family: TembraFonts.regularText.name
                font.pixelSize: 14
                font.capitalization: Font.AllUppercase
            }

            Text {
                id: originalButtonLabel
                objectName: "originalButtonLabel"
                width: content.width
                horizontalAlignment: Text.AlignHCenter
                text: ""
                color: Style.color.foregroundBrightT
                font.family: TembraFonts.regularText.name
                font.pixelSize: 14
                font.capitalization: Font.AllUppercase
            }
        }
    }

    NumberAnimation {
        id: moveLabel
        objectName: "moveLabel"
        target: content
        property: "y"
        from: rootItem.moveOffset + rootItem.permanentOffset
        to: 0
        duration: 500
        easing.type: Easing.OutCubic
        onStopped: {
            originalButtonLabel.text = newButtonLabel.text
            content.y = rootItem.moveOffset + rootItem.permanentOffset
        }
    }

    NumberAnimation {
        id: swapLabel
        objectName: "swapLabel"
        target: content
        property: "y"
        from: rootItem.moveOffset + rootItem.permanentOffset
        to: 0
        duration: 500
        easing.type: Easing.OutCubic
    }

    NumberAnimation {
        id: revertLabel
        objectName: "revertLabel"
        target: content
        property: "y"
        from: 0
        to: rootItem.moveOffset + rootItem.permanentOffset
        duration: 500
        easing.type: Easing.OutCubic
    }
}
