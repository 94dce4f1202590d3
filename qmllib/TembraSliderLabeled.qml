import QtQuick 2.4
import "qrc:/"
import "qrc:/TembraStyles"

// The library's slider under two small labels on the left and a large value with its unit
// on the right, their baselines 20 pixels above the slider. Its owner may position the
// slider by an index into a list of allowed values (a `valueArray` it declares).
Item {
    id: root

    property string label1Text: ""
    property string label2Text: ""
    property string valueText: ""
    property string valueUnitText: ""
    property alias sliderComponent: sliderComponent
    property int mode: 0
    property alias sliderTextObjectName: valueTextItem.objectName
    property alias sliderHandleObjectName: sliderComponent.sliderHandleObjectName
    property alias sliderCurrentObjectName: sliderComponent.sliderCurrentObjectName

    signal valueModifiedByUser()
    signal pressed()

    function setValue(inValue) {
        sliderComponent.value = getArrayValue(inValue)
    }

    // Index of the first element strictly equal to inValue, 0 when there is none.
    function getArrayValue(inValue) {
        for (var i = 0; i < valueArray.length; ++i) {
            if (valueArray[i] === inValue)
                return i
        }
        return 0
    }

    width: parent ? parent.width : 0
    implicitHeight: valueTextItem.height + anchorline.height + sliderComponent.height

    TembraText {
        id: label1TextItem
        objectName: "label1TextItem"
        anchors.bottom: label2TextItem.top
        text: root.label1Text
        font.pixelSize: 14
        color: enabled ? Style.color.foregroundT : Style.color.foregroundDarkT
    }

    TembraText {
        id: label2TextItem
        objectName: "label2TextItem"
        anchors.baseline: anchorline.top
        text: root.label2Text
        font.pixelSize: 14
        color: enabled ? Style.color.foregroundMediumT : Style.color.foregroundDarkT
    }

    TembraText {
        id: valueTextItem
        anchors.baseline: anchorline.top
        anchors.right: valueUnitTextItem.left
        anchors.rightMargin: 4
        text: root.valueText
        font.family: TembraFonts.lightHeadline.name
        font.weight: Font.Light
        font.pixelSize: 36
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

    TembraSlider {
        id: sliderComponent
        width: root.width
        anchors.bottom: root.bottom
        anchors.bottomMargin: 14
        onValueModifiedByUser: root.valueModifiedByUser()
        onPressed: root.pressed()
    }

    Component.onCompleted: sliderComponent.mode = Qt.binding(function () { return root.mode })
}
