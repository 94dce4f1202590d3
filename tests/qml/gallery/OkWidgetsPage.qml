import QtQuick 2.7
import "qrc:/"
import "qrc:/TembraStyles"

// The older widget set in its looks and states. Every cell shows a settled look at once:
// opened things are declared open, so no animation runs when the gallery is grabbed.
Flow {
    width: 1260
    spacing: 10

    GalleryCell {
        name: "ok-button"
        OkButton { objectName: "control"; width: parent.width; anchors.centerIn: parent; text: "Record"; isToggle: true }
    }
    GalleryCell {
        name: "ok-button-toggled"
        OkButton { objectName: "control"; width: parent.width; anchors.centerIn: parent; text: "Record"; isToggle: true; toggled: true }
    }
    GalleryCell {
        name: "ok-button-overlay"
        overPicture: true
        OkButton {
            objectName: "control"; width: parent.width; anchors.centerIn: parent
            text: "Live"; isOverlay: true; isToggle: true; toggled: true
        }
    }
    GalleryCell {
        name: "ok-button-pressed"
        pressOn: "control"
        pressedArea: "mousearea"
        OkButton { objectName: "control"; width: parent.width; anchors.centerIn: parent; text: "Stop" }
    }
    GalleryCell {
        name: "ok-buttonlabel"
        // Offsets of 0 rest on the upper line, so the text shows without a slide.
        OkButtonLabel {
            objectName: "control"; anchors.centerIn: parent; moveOffset: 0; permanentOffset: 0
            Component.onCompleted: switchLabel("Recording")
        }
    }
    GalleryCell {
        name: "ok-iconbutton"
        width: 120
        OkIconButton { objectName: "control"; anchors.centerIn: parent }
    }
    GalleryCell {
        name: "ok-iconbutton-toggled"
        width: 120
        OkIconButton { objectName: "control"; anchors.centerIn: parent; toggled: true }
    }
    GalleryCell {
        name: "ok-closebutton"
        width: 120
        height: 90
        OkCloseButton { objectName: "control"; anchors.centerIn: parent }
    }
    GalleryCell {
        name: "ok-checkbox"
        OkCheckbox { objectName: "control"; anchors.verticalCenter: parent.verticalCenter; text: "Remember the choice" }
    }
    GalleryCell {
        name: "ok-checkbox-checked"
        OkCheckbox { objectName: "control"; anchors.verticalCenter: parent.verticalCenter; text: "Remember the choice"; toggled: true }
    }
    GalleryCell {
        name: "ok-slider2"
        OkSlider2 { objectName: "control"; width: parent.width; anchors.centerIn: parent; value: 30 }
    }
    GalleryCell {
        name: "ok-slider2-overlay"
        overPicture: true
        OkSlider2 { objectName: "control"; width: parent.width; anchors.centerIn: parent; value: 70; isOverlay: true }
    }
    GalleryCell {
        name: "ok-slider2-pressed"
        pressOn: "handle"
        pressedArea: "handleArea"
        OkSlider2 { objectName: "control"; width: parent.width; anchors.centerIn: parent }
    }
    GalleryCell {
        name: "ok-sliderlabel"
        OkSliderLabel { objectName: "control"; anchors.verticalCenter: parent.verticalCenter; label: "Exposure"; leftText: "-2"; rightText: "+2" }
    }
    GalleryCell {
        name: "ok-readout"
        height: 100
        OkSliderTextInputLabel { objectName: "control"; anchors.centerIn: parent; label: "Shutter"; units: "deg"; value: 180; decimals: 0 }
    }
    GalleryCell {
        name: "ok-readout-overlay"
        overPicture: true
        height: 100
        OkSliderTextInputLabel {
            objectName: "control"; anchors.centerIn: parent; label: "Shutter"; units: "deg"; value: 172.8; isOverlay: true
        }
    }
    GalleryCell {
        name: "ok-list"
        height: 110
        Column {
            objectName: "control"
            width: parent.width
            OkListGroupheader { label: "Cameras" }
            Repeater {
                model: ["Front", "Rear"]
                Column {
                    width: parent.width
                    Text {
                        height: 24
                        verticalAlignment: Text.AlignVCenter
                        leftPadding: 8
                        text: modelData
                        color: Style.color.foregroundT
                        font.family: TembraFonts.regularText.name
                        font.pixelSize: 12
                    }
                    OkListDivider {}
                }
            }
        }
    }
    GalleryCell {
        name: "ok-groupheader-closed"
        height: 90
        OkGroupheader {
            objectName: "control"; label: "Lens"; hasIndicator: true; mode: 2
            Rectangle { width: 60; height: 20; color: Style.color.control }
        }
    }
    GalleryCell {
        name: "ok-slider"
        height: 170
        OkSlider { objectName: "control"; anchors.centerIn: parent; label: "Gain"; units: "dB"; value: -3.5 }
    }
    GalleryCell {
        name: "ok-slider-overlay"
        overPicture: true
        height: 170
        OkSlider { objectName: "control"; anchors.centerIn: parent; label: "Iris"; units: "f"; value: 2.8; overlay: true }
    }
    GalleryCell {
        name: "ok-groupheader-open"
        height: 150
        OkGroupheader {
            objectName: "control"; label: "Lens"; isOpen: true
            OkCheckbox { text: "Stabiliser" }
            Item { width: 1; height: 8 }
            OkCheckbox { text: "Auto focus"; toggled: true }
        }
    }
    GalleryCell {
        name: "ok-pattern"
        width: 140
        height: 140
        OkPattern1 { objectName: "control"; anchors.centerIn: parent }
    }
    GalleryCell {
        name: "ok-systemmessage"
        height: 100
        // Declared shown: no fade-in to wait for.
        OkSystemMessage {
            objectName: "control"; anchors.verticalCenter: parent.verticalCenter; state: "shown"
            title: "Low battery"; subtitle: "12 minutes of recording left"
        }
    }
    GalleryCell {
        name: "ok-notification-open"
        width: 300
        height: 270
        OkSystemNotification {
            objectName: "control"; isOpen: true; autoHides: false
            title: "Recording"; subtitle: "All cameras are recording"
            icon: "images/icon-notification-overlay-success.png"
        }
    }
    GalleryCell {
        name: "ok-notification-modal"
        width: 300
        height: 270
        OkSystemNotification {
            objectName: "control"; isOpen: true; isModal: true
            title: "Camera lost"; subtitle: "Reconnect the cable of camera 3"
        }
    }
    GalleryCell {
        name: "ok-dialog"
        width: 300
        height: 270
        OkDialog {
            objectName: "control"; width: parent.width; title: "Settings"
            OkCheckbox { text: "Record sound" }
        }
    }
    GalleryCell {
        name: "ok-dialog-overlay"
        overPicture: true
        width: 300
        height: 270
        OkDialog {
            objectName: "control"; width: parent.width; title: "Settings"; isOverlay: true
            OkCheckbox { text: "Record sound"; toggled: true }
        }
    }
}
