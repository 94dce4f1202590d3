import QtQuick 2.5
import QtQuick.Controls 1.4
import QtQuick.Controls.Styles 1.4
import "qrc:/"
import "qrc:/TembraStyles"

// Radio button of the light dialogs: a round picture, a one-line label and an optional
// wrapped explanation. A click on the label checks the button and reports clicked(),
// as a click on the button would; it never unchecks it.
RadioButton {
    id: radio

    property string informativeText: ""
    readonly property bool _hasInformativeText: informativeText !== ""
    readonly property int _indicatorHeight: 16
    readonly property int _indicatorWidth: 16
    property Item _labelText: null

    // From the label's own advance, not the style's panel: the label is sized from the
    // control's width, which would otherwise follow the label.
    implicitWidth: _indicatorWidth + Math.ceil(labelMetrics.advanceWidth)

    TextMetrics {
        id: labelMetrics
        font.family: TembraFonts.regularText.name
        font.pixelSize: 14
        text: radio.text
    }

    style: RadioButtonStyle {
        indicator: Item {
            implicitWidth: control._indicatorWidth
            implicitHeight: control._indicatorHeight

            Item {
                id: indicatorPicture
                implicitWidth: 16
                implicitHeight: 16
                width: 16
                height: 16
                anchors.top: parent.top

                Image {
                    id: background
                    objectName: "radioIndicator"
                    anchors.centerIn: parent
                    source: "qrc:/images/icon-dialog-radiobutton.png"
                }

                states: State {
                    name: "checked"
                    when: control.checked
                    PropertyChanges { target: background; source: "qrc:/images/icon-dialog-radiobutton-on.png" }
                }
            }
        }
        label: Item {
            id: labels
            implicitWidth: control.width - control._indicatorWidth
            implicitHeight: labelText.height + (control._hasInformativeText ? informativeText.height : 0)

            Text {
                id: labelText
                objectName: "radioLabel"
                text: control.text
                width: parent.width
                height: control._indicatorHeight
                lineHeightMode: Text.FixedHeight
                lineHeight: 14
                verticalAlignment: Text.AlignVCenter
                font.family: TembraFonts.regularText.name
                font.pixelSize: 14
                color: Style.color.dialogForegroundDark

                Component.onCompleted: control._labelText = labelText
            }

            Text {
                id: informativeText
                objectName: "radioInformativeText"
                visible: control._hasInformativeText
                width: parent.width
                text: control.informativeText
                lineHeightMode: Text.FixedHeight
                lineHeight: 14
                font.family: TembraFonts.regularText.name
                font.pixelSize: 12
                color: Style.color.dialogForegroundMedium
                wrapMode: Text.Wrap
                anchors.top: labelText.bottom
                anchors.left: labelText.left
            }
        }
    }

    // Above the control's own mouse area: takes only presses on the label text.
    MouseArea {
        anchors.fill: parent
        onPressed: {
            var label = radio._labelText
            mouse.accepted = label !== null && label.contains(mapToItem(label, mouse.x, mouse.y))
        }
        onClicked: {
            if (!radio.checked)
                radio.checked = true
            radio.clicked()
        }
    }
}
