import QtQuick 2.4
import QtQuick.Controls 1.3
import QtQuick.Controls.Styles 1.3
import "qrc:/"
import "qrc:/TembraStyles"

// One camera of the multi-camera grid: its live fisheye picture through the exposure shader,
// the optional grid, the camera's name, and a dark disc while the view is disabled. Lives only
// as the grid's repeater delegate inside the camera view; `view` is what the single-camera
// mode moves, so everything that travels with the picture is inside it.
Item {
    id: itemRoot

    readonly property alias view: view
    property int index: model.index

    signal singleCameraMode()

    function activateCamera() {
        fisheye.activateCamera()
    }

    Item {
        id: viewContainer
        anchors.fill: parent
        anchors.margins: 2

        Item {
            id: view
            objectName: "view"

            property int sourceId: model.sourceId
            // The host's own number of this camera; none without a manager.
            property int camera: multiCameraViewManager ? multiCameraViewManager.convertSourceId(model.sourceId) : -1

            function enableSingleViewMode() {
                singleView = true
            }

            function disableSingleViewMode() {
                singleView = false
            }

            width: parent.width
            height: parent.height

            Item {
                id: viewFinder
                anchors.fill: parent

                // Stands in for the picture while the view is disabled; it shows at once and
                // leaves only after two seconds and a short fade.
                Rectangle {
                    id: viewFinderBackground
                    objectName: "viewFinderBackground"
                    anchors.fill: parent
                    anchors.margins: 2
                    color: "#2e2f2f"
                    radius: width / 2
                    opacity: cameraView.fisheyeEnabled && !cameraView.viewEnabled ? 1 : 0
                    visible: opacity > 0

                    Behavior on opacity {
                        SequentialAnimation {
                            PauseAnimation { duration: viewFinderBackground.opacity > 0 ? 2000 : 0 }
                            NumberAnimation {
                                duration: viewFinderBackground.opacity > 0 ? 200 : 0
                                easing.type: Easing.InOutQuad
                            }
                        }
                    }

                    Rectangle {
                        anchors.fill: parent
                        anchors.margins: 2
                        radius: width / 2
                        color: "transparent"
                        border.width: 3
                        border.color: Style.color.immersive
                    }
                }

                ViewfinderImageLive {
                    id: fisheye
                    objectName: "fisheye"
                    anchors.fill: parent
                    visible: false
                    layer.enabled: true
                    layer.smooth: true
                }

                ViewfinderShaderEffect {
                    id: viewFinderShaderEffect
                    objectName: "viewFinderShaderEffect"
                    anchors.fill: fisheye
                    source: fisheye
                    patternSource: multiCameraView.patternSourceImage
                    visible: true
                    opacity: 1
                    rotation: cameraView.flipViews ? 180 : 0
                    overexposureLimit: 1.1
                    underexposureLimit: -0.1
                    middleZebraValueMin: cameraView.showMiddleexposure ? cameraView.middleZebraValueMin / 100 : -0.1
                    middleZebraValueMax: cameraView.showMiddleexposure ? cameraView.middleZebraValueMax / 100 : -0.1
                }

                GridShaderEffect {
                    objectName: "gridShaderEffect"
                    anchors.fill: fisheye
                    source: fisheye
                    visible: cameraView.enableGrid
                }

                // Two groups, so either aid can be on without the other.
                StateGroup {
                    states: State {
                        name: "showUnderexposure"
                        when: cameraView.showUnderexposure
                        PropertyChanges { target: viewFinderShaderEffect; underexposureLimit: 0.03 }
                    }
                }

                StateGroup {
                    states: State {
                        name: "showOverexposure"
                        when: cameraView.showOverexposure
                        PropertyChanges { target: viewFinderShaderEffect; overexposureLimit: 0.99 }
                    }
                }
            }

            FloatingItem {
                id: headerContainer
                objectName: "headerContainer"
                width: 80
                height: 24
                anchors.top: view.top
                anchors.topMargin: 8
                anchors.horizontalCenter: view.horizontalCenter
                opacity: cameraView.viewEnabled ? 1.0 : 0.3

                TembraText {
                    id: cameraText
                    objectName: "cameraText"
                    text: flippedCameraModel ? model.flippedCameraText : model.cameraText
                    color: Style.color.foregroundBrightT
                    style: Text.Outline
                    styleColor: "#60000000"
                    font.pixelSize: 12
                    font.family: TembraFonts.lightText.name
                    font.weight: Font.Light
                    verticalAlignment: Qt.AlignBottom
                    anchors.top: headerContainer.top
                    anchors.topMargin: 4
                    anchors.horizontalCenter: headerContainer.horizontalCenter
                }
            }
        }
    }

    MouseArea {
        objectName: "viewfinderMouseArea"
        anchors.fill: itemRoot
        onDoubleClicked: itemRoot.singleCameraMode()
    }
}
