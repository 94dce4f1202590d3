import QtQuick 2.4
import QtQuick.Controls 1.3
import QtQuick.Layouts 1.1
import "qrc:/"
import "qrc:/TembraStyles"

// The camera view's toolbar: a row of titled button groups for the frame source, level,
// rotation, still image, illuminant preview, exposure aids, view mode, eyes, seams, back-seam
// convergence and crop. Hidden until the pointer is over the view or something forces it;
// it lives only inside TembraCameraView, whose ids and properties it reads by name.
FloatingItem {
    id: viewControls

    property bool hovered: false
    property bool viewEnabled: true
    property bool forceShow: false
    property bool overExposureHovered: false
    property bool underExposureHovered: false
    property bool middleExposureHovered: false
    property alias clipMiddleAdjustButton: clipMiddleAdjustButton
    property alias illuminantOverrideAdjustButton: illuminantOverrideAdjustButton
    property real rowX: viewControlsRow.x
    property bool isRemote: typeof frameSourceControl !== "undefined"
    property bool enableSourceSelection: isRemote && frameSourceControl.frameDevices.length > 0
    property bool isReceivingFrames: isRemote && frameSourceControl.receivingFrames
    property bool enableTransitions: false

    // A state change away from the pointer shows the bar for one hover time-out; not during
    // the first second, nor while the pointer or a control already keeps it shown.
    function buttonStateChanged() {
        if (cameraViewMouseArea.containsMouse)
            return
        if (forceShow)
            return
        if (viewControlsStartupDelayTimer.running)
            return
        viewControls.hovered = true
        hoverTimeout.restart()
    }

    function _pointerOverControl(entered) {
        if (!dockViewControls)
            viewControls.forceShow = entered
    }

    opacity: 0

    Component.onCompleted: {
        enableTransitions = true
        if (cameraView.dialogContainer)
            hmdNotActive.parent = cameraView.dialogContainer
    }

    Timer {
        id: viewControlsStartupDelayTimer
        interval: 1000
        running: true
        repeat: false
    }

    // Takes presses on the bar's empty parts away from the view below.
    MouseArea {
        anchors.fill: parent
    }

    RowLayout {
        id: viewControlsRow
        objectName: "viewControlsRow"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.top
        anchors.topMargin: 6
        spacing: 24

        ExclusiveGroup { id: sourceGroup }

        TembraIconButtonGroup {
            id: sourceButtonGroup
            objectName: "sourceGroup"
            text: qsTr("SOURCE")
            visible: isRemote
            enabled: visible
            Layout.alignment: Qt.AlignVCenter

            Item {
                width: wifiSourceButton.width
                height: wifiSourceButton.height

                TembraIconButton {
                    id: wifiSourceButton
                    objectName: "wifiSourceButton"
                    togglable: false
                    toggled: isRemote && frameSourceControl.activeFrameDevice && frameSourceControl.activeDeviceIsWifi()
                    exclusiveGroup: sourceGroup
                    source: toggled ? "images/icon-wifi-preview-on.png" : "images/icon-wifi-preview-off.png"
                    enabled: isRemote && frameSourceControl.wifiSourceAvailable
                    onClicked: frameSourceControl.activateFirstWifiSource()
                }

                // Catches the clicks the disabled button ignores, to explain why.
                Rectangle {
                    id: wifiSourceButtonOverlay
                    objectName: "wifiSourceButtonOverlay"
                    z: 1
                    opacity: 0
                    anchors.fill: parent
                    enabled: !wifiSourceButton.enabled

                    MouseArea {
                        anchors.fill: parent
                        onClicked: {
                            if (isRemote && typeof __previewContainer !== "undefined" && __previewContainer)
                                __previewContainer.showHelpMessage(
                                            qsTr("To monitor over WIFI, please connect to camera via WIFI first."))
                        }
                    }
                }
            }

            Item {
                width: bMSourceButton.width
                height: bMSourceButton.height

                TembraIconButton {
                    id: bMSourceButton
                    objectName: "bMSourceButton"
                    togglable: false
                    toggled: isRemote && frameSourceControl.activeFrameDevice && frameSourceControl.activeDeviceIsSdi()
                    exclusiveGroup: sourceGroup
                    source: toggled ? "images/icon-sdi-preview-on.png" : "images/icon-sdi-preview-off.png"
                    enabled: isRemote && frameSourceControl.sdiSourceAvailable
                    onClicked: frameSourceControl.activateFirstSdiSource()
                }

                Rectangle {
                    id: bMSourceButtonOverlay
                    objectName: "bMSourceButtonOverlay"
                    z: 1
                    opacity: 0
                    anchors.fill: parent
                    enabled: !bMSourceButton.enabled

                    MouseArea {
                        anchors.fill: parent
                        onClicked: {
                            if (isRemote && typeof __previewContainer !== "undefined" && __previewContainer)
                                __previewContainer.showHelpMessage(
                                            qsTr("To monitor over SDI, please install a SDI adapter first."))
                        }
                    }
                }
            }
        }

        ExclusiveGroup { id: eyeGroup }

        TembraIconButtonGroup {
            objectName: "levelGroup"
            text: qsTr("LEVEL")
            visible: isRemote
            enabled: viewEnabled && isReceivingFrames
            Layout.alignment: Qt.AlignVCenter

            // Not togglable: a click flipping the button itself would end the binding, and the
            // button would stop following the view (the same for ROTATE and HMD).
            TembraIconButton {
                id: cameraAngleButton
                objectName: "cameraAngleButton"
                togglable: false
                toggled: cameraView.enablePitchRoll
                source: cameraView.enablePitchRoll ? "images/icon-spirit-level-34-selected.png"
                                                   : "images/icon-spirit-level-34.png"
                enabled: !stillButton.toggled
                onClicked: {
                    cameraView.enablePitchRoll = !cameraView.enablePitchRoll
                    frameSourceControl.enableMotionData(cameraView.enablePitchRoll)
                }
                onToggledChanged: buttonStateChanged()
            }
        }

        TembraIconButtonGroup {
            objectName: "rotateGroup"
            text: qsTr("ROTATE")
            visible: isRemote
            enabled: viewEnabled && isReceivingFrames
            Layout.alignment: Qt.AlignVCenter

            TembraIconButton {
                id: flipViewsButton
                objectName: "flipViewsButton"
                togglable: false
                toggled: cameraView.flipViews
                source: cameraView.flipViews ? "images/icon-rotate-horizontal-back.png"
                                             : "images/icon-rotate-horizontal.png"
                onClicked: cameraView.flipViews = !cameraView.flipViews
            }
        }

        TembraIconButtonGroup {
            objectName: "freezeGroup"
            text: qsTr("FREEZE")
            visible: isRemote && frameSourceControl ? true : false
            enabled: viewEnabled && isReceivingFrames
            Layout.alignment: Qt.AlignVCenter

            TembraIconButton {
                id: stillButton
                objectName: "stillButton"
                togglable: false
                toggled: typeof frameSourceControl === "undefined" ? false
                                                                   : frameSourceControl && frameSourceControl.stillImageRequested
                source: toggled ? "images/icon-stillimage-34-selected.png" : "images/icon-stillimage-34.png"
                onClicked: frameSourceControl.stillImageRequested = !frameSourceControl.stillImageRequested
                onToggledChanged: {
                    if (toggled && cameraView.enablePitchRoll)
                        cameraView.enablePitchRoll = false
                    buttonStateChanged()
                }
            }
        }

        TembraIconButtonGroup {
            objectName: "illuminantGroup"
            text: qsTr("PREVIEW ILLUMINANT")
            visible: cameraView.illuminantOverrideVisible
            enabled: viewEnabled && isReceivingFrames && cameraView.illuminantOverrideEnabled
            Layout.alignment: Qt.AlignVCenter

            TembraIconButton {
                id: illuminantOverrideButton
                objectName: "illuminantOverrideButton"
                togglable: false
                toggled: cameraView.illuminantOverrideToggled
                source: toggled ? "images/icon-illuminant-34-selected.png" : "images/icon-illuminant-34.png"
                onClicked: {
                    cameraView.illuminantOverrideToggled = !cameraView.illuminantOverrideToggled
                    illuminantOverrideAdjustButton.extended = false
                }
                onToggledChanged: buttonStateChanged()
            }

            ExtendingButton {
                id: illuminantOverrideAdjustButton
                objectName: "illuminantOverrideAdjustButton"
                text: cameraView.illuminantOverrideValueUI + " K"
                extendingEnabled: illuminantOverrideButton.toggled
                onExtendedChanged: {
                    cameraView.illuminantOverrideExtended = extended
                    if (extended) {
                        cameraView.middleZebraExtended = false
                        clipMiddleAdjustButton.extended = false
                    }
                }
                onEntered: _pointerOverControl(true)
                onExited: _pointerOverControl(false)
            }
        }

        TembraIconButtonGroup {
            objectName: "clippingGroup"
            text: qsTr("CLIPPING")
            enabled: viewEnabled && isReceivingFrames && !cameraView.viewMode.tembraMode && !cameraView.viewMode.hmdMode
                     && cameraView.clippingControlsEnabled
            Layout.alignment: Qt.AlignVCenter

            onEnabledChanged: {
                if (enabled)
                    return
                cameraView.overExposureToggled = false
                cameraView.underExposureToggled = false
                cameraView.middleExposureToggled = false
            }

            TembraIconButton {
                id: clipUpButton
                objectName: "clipUpButton"
                togglable: false
                hoverEnabled: true
                toggled: cameraView.overExposureToggled
                source: toggled || isHovered ? "images/icon-clipping-high-34-selected.png"
                                             : "images/icon-clipping-high-34.png"
                onClicked: cameraView.toggleShowOverexposure()
                onToggledChanged: buttonStateChanged()
                onEntered: {
                    _pointerOverControl(true)
                    viewControls.overExposureHovered = true
                }
                onExited: {
                    _pointerOverControl(false)
                    viewControls.overExposureHovered = false
                }
            }

            TembraIconButton {
                id: clipDownButton
                objectName: "clipDownButton"
                togglable: false
                hoverEnabled: true
                toggled: cameraView.underExposureToggled
                source: toggled || isHovered ? "images/icon-clipping-low-34-selected.png"
                                             : "images/icon-clipping-low-34.png"
                onClicked: cameraView.toggleShowUnderexposure()
                onToggledChanged: buttonStateChanged()
                onEntered: {
                    _pointerOverControl(true)
                    viewControls.underExposureHovered = true
                }
                onExited: {
                    _pointerOverControl(false)
                    viewControls.underExposureHovered = false
                }
            }

            TembraIconButton {
                id: clipMiddleButton
                objectName: "clipMiddleButton"
                togglable: false
                hoverEnabled: true
                toggled: cameraView.middleExposureToggled
                source: toggled || isHovered ? "images/icon-zebra-34-selected.png" : "images/icon-zebra-34.png"
                onClicked: cameraView.toggleShowMiddleexposure()
                onToggledChanged: buttonStateChanged()
                onEntered: {
                    _pointerOverControl(true)
                    viewControls.middleExposureHovered = true
                }
                onExited: {
                    _pointerOverControl(false)
                    viewControls.middleExposureHovered = false
                }
            }

            ExtendingButton {
                id: clipMiddleAdjustButton
                objectName: "clipMiddleAdjustButton"
                text: cameraView.middleZebraValueMin + "-" + cameraView.middleZebraValueMax
                extendingEnabled: clipMiddleButton.toggled
                onExtendedChanged: {
                    cameraView.middleZebraExtended = extended
                    if (extended) {
                        cameraView.illuminantOverrideExtended = false
                        illuminantOverrideAdjustButton.extended = false
                    }
                }
                onEntered: _pointerOverControl(true)
                onExited: _pointerOverControl(false)
            }
        }

        ExclusiveGroup { id: viewModeGroup }

        TembraIconButtonGroup {
            objectName: "viewModeGroup"
            text: qsTr("VIEW-MODE")
            enabled: viewControls.viewEnabled && viewControls.isReceivingFrames
            Layout.alignment: Qt.AlignVCenter

            TembraIconButton {
                id: rectilinearButton
                objectName: "rectilinearButton"
                exclusiveGroup: viewModeGroup
                togglable: false
                toggled: viewMode.tembraMode || viewMode.multiCameraStitchPreviewMode
                source: toggled ? "images/icon-rectilinear-34-selected.png" : "images/icon-rectilinear-34.png"
                enabled: !(viewMode.hmdMode || cameraView.forcedToPannableMode)
                onClicked: cameraView.enableStitchPreview()
                onToggledChanged: buttonStateChanged()
            }

            TembraIconButton {
                id: fisheyeButton
                objectName: "fisheyeButton"
                exclusiveGroup: viewModeGroup
                togglable: false
                toggled: cameraView.fisheyeEnabled && !cameraView.stitchPreviewEnabled
                source: toggled ? "images/icon-fisheye-34-selected.png" : "images/icon-fisheye-34.png"
                enabled: !(viewMode.hmdMode || cameraView.forcedToPannableMode)
                onClicked: cameraView.enableFisheye()
                onToggledChanged: buttonStateChanged()
            }

            Item {
                width: hmdButton.width
                height: hmdButton.height

                TembraIconButton {
                    id: hmdButton
                    objectName: "hmdButton"
                    exclusiveGroup: viewModeGroup
                    togglable: false
                    toggled: cameraView.hmdEnabled
                    source: toggled ? "images/icon-hmd-on.png" : "images/icon-hmd-off.png"
                    enabled: hmdIsAvailable
                    onClicked: {
                        if (viewMode.hmdMode)
                            cameraView.disableHmd()
                        else
                            cameraView.enableHmd()
                    }
                    onToggledChanged: buttonStateChanged()
                }

                // Without a headset the disabled icon opens the warning instead.
                MouseArea {
                    id: hmdButtonOverlay
                    objectName: "hmdButtonOverlay"
                    anchors.fill: parent
                    enabled: !hmdIsAvailable
                    onClicked: hmdNotActive.active = true
                }
            }
        }

        TembraIconButtonGroup {
            objectName: "eyesGroup"
            text: qsTr("EYES")
            enabled: viewControls.viewEnabled && viewControls.isReceivingFrames && cameraView.stitchPreviewEnabled
            Layout.alignment: Qt.AlignVCenter

            TembraIconButton {
                id: leftEyeButton
                objectName: "leftEyeButton"
                exclusiveGroup: eyeGroup
                togglable: false
                toggled: cameraView.stitchPreviewLefteye
                source: toggled ? "images/icon-lefteye-34-selected.png" : "images/icon-lefteye-34.png"
                onClicked: cameraView.enableStitchPreviewLefteye()
                onToggledChanged: buttonStateChanged()
            }

            TembraIconButton {
                id: rightEyeButton
                objectName: "rightEyeButton"
                exclusiveGroup: eyeGroup
                togglable: false
                toggled: cameraView.stitchPreviewRighteye
                source: toggled ? "images/icon-righteye-34-selected.png" : "images/icon-righteye-34.png"
                onClicked: cameraView.enableStitchPreviewRighteye()
                onToggledChanged: buttonStateChanged()
            }
        }

        TembraIconButtonGroup {
            objectName: "seamsGroup"
            text: qsTr("SEAMS")
            contentSpacing: 2
            enabled: viewControls.viewEnabled && viewControls.isReceivingFrames && cameraView.stitchPreviewEnabled
            Layout.alignment: Qt.AlignVCenter

            TembraIconButton {
                id: seamHighlighButton
                objectName: "seamHighlighButton"
                togglable: true
                toggled: false
                source: toggled ? "images/icon-seams-34-selected.png" : "images/icon-seams-34.png"
                onClicked: {
                    if (toggled)
                        cameraView.enableStitchPreviewHighlights()
                    else
                        cameraView.disableStitchPreviewHighlights()
                }
                onToggledChanged: buttonStateChanged()
            }

            TembraIconButton {
                objectName: "seamResetButton"
                implicitWidth: 20
                implicitHeight: 20
                anchors.verticalCenter: seamHighlighButton.verticalCenter
                togglable: false
                toggled: false
                source: pressed ? "images/icon-seams-reset-34-pressed.png" : "images/icon-seams-reset-34.png"
                enabled: seamHighlighButton.toggled
                onClicked: multiCameraView.stitchedCameraView.resetSeamsPositions()
                onToggledChanged: buttonStateChanged()
            }
        }

        SingleSlider {
            id: convergenceSlider
            objectName: "convergenceSlider"
            min: 1.0
            max: 1.09
            value: 1.0
            width: 80
            implicitWidth: width
            // From 18 below the row's top down to its bottom.
            Layout.alignment: Qt.AlignTop
            Layout.topMargin: 18
            Layout.fillHeight: true
            isOverlay: true
            opacity: cameraView.stitchPreviewEnabled ? 1 : Style.color.disabled
            visible: !isRemote
            enabled: cameraView.stitchPreviewEnabled

            Behavior on opacity {
                NumberAnimation {
                    duration: Style.animations.disableAnimationDuration
                    easing.type: Easing.InOutSine
                }
            }

            onValueChanged: cameraView.setStitchPreviewBackseamConvergence(value, false)
            onValueModifiedByUser: cameraView.setStitchPreviewBackseamConvergence(value, true)
            onEntered: {
                if (!dockViewControls)
                    viewControls.forceShow = true
            }
            onExited: {
                if (!dockViewControls)
                    viewControls.forceShow = false
            }

            // Always shows the view's current convergence.
            Binding {
                target: convergenceSlider
                property: "value"
                value: multiCameraView.stitchPreviewBackseamConvergence
            }

            TembraText {
                id: convergenceValueItem
                objectName: "convergenceValueItem"
                text: convergenceSlider.value.toFixed(3)
                anchors.left: convergenceSlider.right
                anchors.leftMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                color: Style.color.foregroundBrightT
                font.pixelSize: 10
                font.capitalization: Font.AllUppercase
            }

            TembraText {
                objectName: "convergenceCaption"
                text: qsTr("BACKSEAM CONVERGENCE")
                anchors.bottom: convergenceSlider.top
                anchors.bottomMargin: 5
                x: (parent.width + 10 + convergenceValueItem.width - width) * 0.5
                color: Style.color.foregroundBrightT
                font.pixelSize: 10
                font.capitalization: Font.AllUppercase
            }

            // Keeps the handle from being dragged while the stitched preview is off.
            MouseArea {
                anchors.fill: parent
                enabled: !cameraView.stitchPreviewEnabled
            }
        }

        Item {
            width: 1
            height: 1
            visible: convergenceSlider.visible
        }

        TembraIconButtonGroup {
            objectName: "maximizeGroup"
            text: qsTr("MAXIMIZE")
            visible: !isRemote
            enabled: viewControls.viewEnabled && viewControls.isReceivingFrames && cameraView.stitchPreviewEnabled
            Layout.alignment: Qt.AlignVCenter

            TembraIconButton {
                id: previewMaximizeButton
                objectName: "previewMaximizeButton"
                togglable: true
                toggled: multiCameraView.stitchPreviewCropMode
                source: toggled ? "images/icon-contract-34.png" : "images/icon-expand-34.png"
                onToggledChanged: {
                    multiCameraView.stitchPreviewCropMode = toggled
                    buttonStateChanged()
                }
            }
        }
    }

    TembraHMDWarning {
        id: hmdNotActive
        objectName: "hmdNotActive"
        active: false
    }

    states: State {
        name: "show"
        when: viewControls.hovered || viewControls.forceShow
        PropertyChanges { target: viewControls; opacity: 1.0 }
    }

    transitions: Transition {
        to: "show"
        reversible: true
        enabled: viewControls.enableTransitions
        NumberAnimation {
            property: "opacity"
            duration: cameraView.animationDuration
            easing.type: Easing.InOutSine
        }
    }
}
