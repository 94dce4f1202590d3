import QtQuick 2.5
import QtQuick.Controls 1.4
import QtQuick.Controls.Styles 1.4
import "qrc:/TembraStyles"

// Check box of the light dialogs: a white square that turns green with its tick, a
// wrapped label and an optional grey explanation below it. A click on the label is the
// control's own click (toggle, then clicked()), so owners acting in onClicked see it.
CheckBox {
    id: rootItem

    property string informativeText: ""
    readonly property bool _hasInformativeText: informativeText !== ""
    readonly property int _indicatorHeight: 14
    readonly property int _indicatorWidth: 14
    readonly property int _spacing: 6
    readonly property int _informativeTextTopMargin: 3
    property string labelTextColor: Style.color.dialogForegroundDark

    style: CheckBoxStyle {
        spacing: control._spacing
        background: Item {}
        // The row centres the indicator; the square stays level with the label's first line.
        indicator: Item {
            id: indicator
            implicitWidth: control._indicatorWidth
            implicitHeight: control._indicatorHeight

            Rectangle {
                id: background
                objectName: "checkBoxSquare"
                y: indicator.parent ? -indicator.parent.y : 0
                width: 14
                height: 14
                color: Style.color.dialogForegroundBright

                Image {
                    id: checkImage
                    anchors.centerIn: parent
                    source: "qrc:/images/icon-dialog-checkbox-on.png"
                    visible: false
                }

                states: State {
                    name: "checked"
                    when: control.checked
                    PropertyChanges { target: background; color: Style.color.dialogActive }
                    PropertyChanges { target: checkImage; visible: true }
                }
            }
        }
        label: Item {
            implicitWidth: Math.max(labelText.implicitWidth, informativeText.implicitWidth)
            implicitHeight: labelText.height + (control._hasInformativeText
                                                ? informativeText.height + control._informativeTextTopMargin : 0)

            Text {
                id: labelText
                objectName: "checkBoxLabel"
                width: parent.width
                height: control._indicatorHeight * lineCount
                lineHeightMode: Text.FixedHeight
                lineHeight: 12
                font.family: TembraFonts.regularText.name
                font.pixelSize: 12
                color: control.labelTextColor
                verticalAlignment: Text.AlignVCenter
                wrapMode: Text.WordWrap
                text: control.text
            }

            Text {
                id: informativeText
                objectName: "checkBoxInformativeText"
                width: parent.width
                lineHeightMode: Text.FixedHeight
                lineHeight: 12
                wrapMode: Text.WordWrap
                anchors.top: labelText.bottom
                anchors.topMargin: control._informativeTextTopMargin
                anchors.left: labelText.left
                font.family: TembraFonts.regularText.name
                font.pixelSize: 12
                color: Style.color.dialogForegroundMedium
                text: control.informativeText
            }
        }
    }
}
