import QtQuick 2.5
import QtQuick.Controls 1.4
import QtQuick.Controls.Styles 1.4
import "qrc:/TembraStyles"

// Table of the light dialogs: no frame, header or background, 30 px rows, the selected
// row green and a thin green scroll handle. Cells draw only what their columns bring.
TableView {
    id: root

    readonly property int rowHeight: 30

    backgroundVisible: false
    headerVisible: false
    frameVisible: false

    style: TableViewStyle {
        id: tableStyle
        textColor: Style.color.dialogForegroundMedium
        highlightedTextColor: Style.color.dialogForegroundBright
        transientScrollBars: true
        rowDelegate: Rectangle {
            objectName: "tableRow"
            height: root.rowHeight
            color: styleData.selected ? Style.color.dialogActive : tableStyle.backgroundColor
        }
        itemDelegate: Item {}
        headerDelegate: Item {}
        handle: Rectangle {
            implicitWidth: 2
            color: Style.color.dialogActive
        }
        handleOverlap: 0
        scrollBarBackground: Item {
            implicitWidth: 7
            implicitHeight: 20
        }
    }
}
