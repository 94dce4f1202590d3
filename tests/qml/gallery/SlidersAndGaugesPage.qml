import QtQuick 2.5
import CaptureDevice 1.0
import "qrc:/"
import "qrc:/TembraStyles"

// Sliders, gauges, the timer label and the extending button in their looks and states.
Flow {
    width: 1260
    spacing: 10

    GalleryCell {
        name: "slider-active"
        TembraSlider { objectName: "control"; width: parent.width; anchors.centerIn: parent; value: 30 }
    }
    GalleryCell {
        name: "slider-remote"
        TembraSlider { objectName: "control"; width: parent.width; anchors.centerIn: parent; value: 60; mode: remotemode }
    }
    GalleryCell {
        name: "slider-overlay"
        overPicture: true
        TembraSlider { objectName: "control"; width: parent.width; anchors.centerIn: parent; value: 45; isOverlay: true }
    }
    GalleryCell {
        name: "slider-pressed"
        pressOn: "handle"
        TembraSlider { objectName: "control"; width: parent.width; anchors.centerIn: parent; value: 70 }
    }
    GalleryCell {
        name: "slider-disabled"
        TembraSlider { objectName: "control"; width: parent.width; anchors.centerIn: parent; value: 50; enabled: false }
    }
    GalleryCell {
        name: "slider-labeled"
        height: 140
        TembraSliderLabeled {
            objectName: "control"
            anchors.bottom: parent.bottom
            label1Text: "WHITE"
            label2Text: "BALANCE"
            valueText: "5600"
            valueUnitText: "K"
            sliderComponent.value: 60
        }
    }
    GalleryCell {
        name: "doubleslider-active"
        DoubleSlider { objectName: "control"; width: parent.width; anchors.centerIn: parent; valueMin: 20; valueMax: 80 }
    }
    GalleryCell {
        name: "doubleslider-remote"
        DoubleSlider { objectName: "control"; width: parent.width; anchors.centerIn: parent; valueMin: 30; valueMax: 60; mode: remotemode }
    }
    GalleryCell {
        name: "doubleslider-overlay"
        overPicture: true
        DoubleSlider { objectName: "control"; width: parent.width; anchors.centerIn: parent; valueMin: 10; valueMax: 90; isOverlay: true }
    }
    GalleryCell {
        name: "doubleslider-pressed"
        pressOn: "handleMax"
        DoubleSlider { objectName: "control"; width: parent.width; anchors.centerIn: parent; valueMin: 25; valueMax: 75 }
    }
    GalleryCell {
        name: "zebraslider-overlay"
        overPicture: true
        height: 130
        MiddleZebraSlider {
            objectName: "control"
            anchors.bottom: parent.bottom
            label1Text: "ZEBRA"
            label2Text: "LEVELS"
            valueText: "70-95"
            valueUnitText: "%"
            sliderComponent.isOverlay: true
            sliderComponent.valueMin: 70
            sliderComponent.valueMax: 95
        }
    }
    GalleryCell {
        name: "singleslider-active"
        SingleSlider { objectName: "control"; width: parent.width; anchors.centerIn: parent; value: 40 }
    }
    GalleryCell {
        name: "singleslider-remote"
        SingleSlider { objectName: "control"; width: parent.width; anchors.centerIn: parent; value: 65; mode: remotemode }
    }
    GalleryCell {
        name: "singleslider-overlay"
        overPicture: true
        SingleSlider { objectName: "control"; width: parent.width; anchors.centerIn: parent; value: 55; isOverlay: true }
    }
    GalleryCell {
        name: "singleslider-pressed"
        pressOn: "handle"
        SingleSlider { objectName: "control"; width: parent.width; anchors.centerIn: parent; value: 35 }
    }
    GalleryCell {
        name: "extendingbutton"
        width: 120
        ExtendingButton { objectName: "control"; anchors.centerIn: parent; text: "ISO 800" }
    }
    GalleryCell {
        name: "extendingbutton-extended"
        width: 120
        ExtendingButton { objectName: "control"; anchors.centerIn: parent; text: "ISO 800"; extended: true }
    }
    GalleryCell {
        name: "extendingbutton-disabled"
        width: 120
        ExtendingButton { objectName: "control"; anchors.centerIn: parent; text: "ISO 800"; extendingEnabled: false }
    }
    GalleryCell {
        name: "circlebar-ok"
        width: 160
        height: 160
        TembraCircleBar {
            objectName: "control"; anchors.centerIn: parent; valueTransitionEnabled: false
            value: 0.6; valueWarningLevel: 0.2; valueCriticalLevel: 0.1; valueText: "60"; title: "STORAGE"; text: "% FREE"
        }
    }
    GalleryCell {
        name: "circlebar-warning"
        width: 160
        height: 160
        TembraCircleBar {
            objectName: "control"; anchors.centerIn: parent; valueTransitionEnabled: false
            value: 0.15; valueWarningLevel: 0.2; valueCriticalLevel: 0.1; valueText: "15"; text: "% FREE"
        }
    }
    GalleryCell {
        name: "circlebar-critical"
        width: 160
        height: 160
        TembraCircleBar {
            objectName: "control"; anchors.centerIn: parent; valueTransitionEnabled: false
            value: 0.05; valueWarningLevel: 0.2; valueCriticalLevel: 0.1; valueText: "5"; text: "% FREE"
        }
    }
    GalleryCell {
        name: "battery-time"
        width: 160
        height: 160
        TembraBatteryBar { objectName: "control"; anchors.centerIn: parent; valueTransitionEnabled: false; value: 0.5 }
    }
    GalleryCell {
        name: "battery-percentage-warning"
        width: 160
        height: 160
        TembraBatteryBar { objectName: "control"; anchors.centerIn: parent; valueTransitionEnabled: false; value: 0.125; timeMode: false }
    }
    GalleryCell {
        name: "battery-critical"
        width: 160
        height: 160
        TembraBatteryBar { objectName: "control"; anchors.centerIn: parent; valueTransitionEnabled: false; value: 0.04 }
    }
    GalleryCell {
        name: "battery-none"
        width: 160
        height: 160
        TembraBatteryBar { objectName: "control"; anchors.centerIn: parent; valueTransitionEnabled: false; value: 0.8; showError: true }
    }
    GalleryCell {
        name: "temperature-ok"
        width: 140
        height: 150
        TembraTemperatureBar { objectName: "control"; anchors.centerIn: parent; label: "Sensor"; temperature: 37 }
    }
    GalleryCell {
        name: "temperature-high"
        width: 140
        height: 150
        TembraTemperatureBar { objectName: "control"; anchors.centerIn: parent; label: "Sensor"; temperature: 75; fahrenheitMode: true }
    }
    GalleryCell {
        name: "temperature-critical"
        width: 140
        height: 150
        TembraTemperatureBar { objectName: "control"; anchors.centerIn: parent; label: "Sensor"; temperature: 95 }
    }
    GalleryCell {
        name: "temperature-invalid"
        width: 140
        height: 150
        TembraTemperatureBar { objectName: "control"; anchors.centerIn: parent; label: "Sensor"; temperature: CaptureDevice.InvalidTemperature }
    }
    GalleryCell {
        name: "timerlabel"
        width: 300
        height: 110
        TembraTimerLabel {
            objectName: "control"
            anchors.centerIn: parent
            textColor: Style.color.foregroundDarkT
            highlightcolor: Style.color.foregroundBrightT
            smallfirstdigit: "2"
            smallseconddigit: "4"
            Component.onCompleted: { startTime = 0; currentTime = 754000 }
        }
    }
    GalleryCell {
        name: "wheel-in-flickable"
        height: 140
        Flickable {
            objectName: "flickable"
            anchors.fill: parent
            contentHeight: 400
            clip: true
            Column {
                y: 30
                spacing: 40
                TembraSlider { objectName: "wheelSlider"; width: 200; value: 50; stepSize: 10; wheelEnabled: true }
                TembraSlider { objectName: "plainSlider"; width: 200; value: 50; stepSize: 10 }
            }
        }
    }
}
