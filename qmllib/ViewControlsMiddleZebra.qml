import QtQuick 2.4
import "qrc:/"
import "qrc:/TembraStyles"

// Floating panel that sets the camera view's middle-exposure (zebra) band, in whole per cent.
// Shows with a fade and hides at once.
FloatingItem {
    id: root

    property bool show: false

    visible: false
    opacity: 0
    backgroundColor: Style.color.dialogView

    // Keeps clicks on the panel from reaching the view below.
    MouseArea {
        anchors.fill: parent
    }

    MiddleZebraSlider {
        id: middleExposureSlider
        objectName: "middleExposureSlider"

        // Integers between the slider's real handles and the camera view.
        property int valueMin: sliderComponent.valueMin
        property int valueMax: sliderComponent.valueMax

        anchors.horizontalCenter: parent.horizontalCenter
        width: 200
        label1Text: qsTr("ZEBRA")
        label2Text: qsTr("%")
        valueText: valueMin + "-" + valueMax
        sliderComponent.isOverlay: true
        sliderComponent.min: 40
        sliderComponent.max: 95
        sliderComponent.valueMin: middleZebraValueMin
        sliderComponent.valueMax: middleZebraValueMax

        onValueMinChanged: cameraView.middleZebraValueMin = valueMin
        onValueMaxChanged: cameraView.middleZebraValueMax = valueMax
    }

    states: State {
        name: "show"
        when: root.show
        PropertyChanges { target: root; visible: true; opacity: 1 }
    }

    transitions: Transition {
        to: "show"
        SequentialAnimation {
            PropertyAction { target: root; property: "visible" }
            NumberAnimation { target: root; property: "opacity"; from: 0; to: 1; duration: 200; easing.type: Easing.InOutSine }
        }
    }
}
