import QtQuick 2.4
import "qrc:/"
import "qrc:/TembraStyles"

// Range slider under a caption of two labels on the left and a large value with its unit
// on the right; the owner supplies the texts and drives the slider through sliderComponent.
Item {
    id: root

    property string label1Text: ""
    property string label2Text: ""
    property string valueText: ""
    property string valueUnitText: ""
    property alias sliderComponent: sliderComponent
    property int mode: 0

    signal valueModifiedByUser()

    width: parent ? parent.width : 0
    implicitHeight: valueTextItem.height + anchorline.height + sliderComponent.height

    TembraText {
        id: label1TextItem
        objectName: "label1TextItem"
        anchors.bottom: label2TextItem.top
        anchors.left: root.left
        text: root.label1Text
        font.pixelSize: 14
        color: enabled ? Style.color.foregroundT : Style.color.foregroundDarkT
    }

    TembraText {
        id: label2TextItem
        objectName: "label2TextItem"
        anchors.baseline: anchorline.top
        anchors.left: root.left
        text: root.label2Text
        font.pixelSize: 14
        color: enabled ? Style.color.foregroundMediumT : Style.color.foregroundDarkT
    }

    TembraText {
        id: valueTextItem
        objectName: "valueTextItem"
        anchors.baseline: anchorline.top
        anchors.right: valueUnitTextItem.left
        anchors.rightMargin: 4
        text: root.valueText
        font.family: TembraFonts.lightHeadline.name
        font.weight: Font.Light
        font.pixelSize: 42
        font.bold: false
        color: enabled ? Style.color.foregroundT : Style.color.foregroundDarkT
    }

    TembraText {
        id: valueUnitTextItem
        objectName: "valueUnitTextItem"
        anchors.baseline: valueTextItem.baseline
        anchors.right: sliderComponent.right
        text: root.valueUnitText
        font.pixelSize: 14
        color: enabled ? Style.color.foregroundMediumT : Style.color.foregroundDarkT
        visible: root.valueUnitText.length > 0
    }

    Item {
        id: anchorline
        objectName: "anchorline"
        height: 20
        width: root.width
        anchors.bottom: sliderComponent.top
    }

    DoubleSlider {
        id: sliderComponent
        width: root.width
        anchors.bottom: root.bottom
        onValueModifiedByUser: root.valueModifiedByUser()
    }

    Component.onCompleted: sliderComponent.mode = Qt.binding(function () { return root.mode })
}
