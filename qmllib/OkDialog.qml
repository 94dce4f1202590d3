import QtQuick 2.4
import "qrc:/"
import "qrc:/TembraStyles"

// Panel of the older widget set: a large one-line title over a column that takes the
// children declared inside it, and a close button. Filled, or outlined over a picture.
Rectangle {
    id: itemRoot

    property bool isOverlay: false
    property color backgroundColor: Style.color.activeMedium
    property string title: "Dialog"
    default property alias contentChildren: content.data

    // From the close button's top (14) to the column's bottom: the visible bottom padding is
    // the style's less 14 pixels.
    height: childrenRect.height
    color: isOverlay ? Qt.rgba(0, 0, 0, 0) : backgroundColor
    border.width: isOverlay ? 1 : 0
    border.color: Style.color.foregroundBright

    Column {
        id: dialogColumn
        anchors.left: itemRoot.left
        anchors.top: itemRoot.top
        anchors.right: itemRoot.right
        anchors.leftMargin: Style.margin.dialogPaddingLeft
        anchors.topMargin: Style.margin.dialogPaddingTop
        anchors.rightMargin: Style.margin.dialogPaddingRight

        // No wrapping: a long title runs past the right padding.
        Text {
            id: dialogTitle
            objectName: "dialogTitle"
            text: itemRoot.title
            color: Style.color.foregroundT
            font.family: TembraFonts.lightHeadline.name
            font.pixelSize: 40
            lineHeightMode: Text.FixedHeight
            lineHeight: 46
        }

        Item {
            width: dialogColumn.width
            height: 50
        }

        Column {
            id: content
            objectName: "content"
            width: dialogColumn.width
        }

        Item {
            width: dialogColumn.width
            height: Style.margin.dialogPaddingBottom
        }
    }

    // The owner learns nothing of the click; "Close" hides the panel until it is shown again.
    OkCloseButton {
        id: closeButton
        objectName: "closeButton"
        anchors.top: itemRoot.top
        anchors.right: itemRoot.right
        anchors.topMargin: 14
        anchors.rightMargin: 14
        onClicked: itemRoot.visible = false
    }
}
