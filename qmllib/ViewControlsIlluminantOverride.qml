import QtQuick 2.4
import "qrc:/"
import "qrc:/TembraStyles"

// Floating panel that picks the illuminant the camera view previews with, from nine fixed
// stops, and can send it to the camera. Only the user's moves are written to the view.
FloatingItem {
    id: root

    property bool show: false

    // Position of the stop nearest to a colour temperature (of two as near, the lower); not a
    // number: the first stop.
    function nearestStop(value) {
        var stops = illuminanceSliderRoot.valueArray
        var nearest = 0
        if (typeof value === "number") {
            for (var i = 1; i < stops.length; ++i) {
                if (Math.abs(stops[i] - value) < Math.abs(stops[nearest] - value))
                    nearest = i
            }
        }
        return nearest
    }

    // The shown value of the stop nearest to a colour temperature, so a camera set between stops
    // reads close to its own value.
    function getUIValue(value) {
        return illuminanceSliderRoot.valueUIArray[nearestStop(value)]
    }

    visible: false
    opacity: 0
    backgroundColor: Style.color.dialogView

    // Keeps clicks on the panel from reaching the view below.
    MouseArea {
        anchors.fill: parent
    }

    TembraSliderLabeled {
        id: illuminanceSliderRoot
        objectName: "illuminanceSlider"

        property var valueArray: [2856, 3000, 3200, 4000, 4230, 5003, 5503, 6504, 7504]
        property var valueUIArray: [2800, 3000, 3200, 4000, 4200, 5000, 5600, 6500, 7500]
        property var valueLabelsArray: ["HalogenA", "F12", "HalogenT", "F11", "F2", "D50", "D55", "D65", "D75"]
        property real value: valueArray.length > sliderComponent.value ? valueArray[sliderComponent.value] : 0

        anchors.horizontalCenter: parent.horizontalCenter
        y: 24
        width: 200
        label1Text: qsTr("ILLUMINANT")
        label2Text: valueLabelsArray.length > sliderComponent.value ? valueLabelsArray[sliderComponent.value] : ""
        valueText: valueUIArray.length > sliderComponent.value ? valueUIArray[sliderComponent.value] : ""
        valueUnitText: "K"
        // At the stop the camera view's temperature reads as, as the adjust button reads it; a
        // user's move writes its stop's own temperature, which leaves it there.
        sliderComponent.value: root.nearestStop(cameraView.illuminantOverrideValue)
        sliderComponent.min: 0
        sliderComponent.max: valueArray.length > 0 ? valueArray.length - 1 : 0
        sliderComponent.stepSize: 1
        sliderComponent.isOverlay: true

        onValueModifiedByUser: cameraView.illuminantOverrideValue = illuminanceSliderRoot.value
    }

    // The view's temperature set from outside after a user's move, which ended the binding above.
    Connections {
        target: cameraView
        function onIlluminantOverrideValueChanged() {
            illuminanceSliderRoot.sliderComponent.value = root.nearestStop(cameraView.illuminantOverrideValue)
        }
    }

    TembraText {
        id: label3TextItem
        objectName: "label3TextItem"
        anchors.bottom: illuminanceSliderRoot.top
        anchors.bottomMargin: -12
        anchors.right: illuminanceSliderRoot.right
        font.pixelSize: 14
        color: Style.color.foregroundMediumT
        visible: cameraView.illuminantOriginalValue !== 0
        text: root.getUIValue(cameraView.illuminantOriginalValue) + " K"
    }

    TembraButton {
        id: applyToCameraButton
        objectName: "applyToCameraButton"
        text: qsTr("APPLY TO CAMERA")
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 24
        mode: defaultmode
        isOverlay: true
        enabled: cameraView.illuminantOverrideToCameraEnabled
        onClicked: cameraView.applyIlluminantToCamera()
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
