import QtQuick 2.8
import QtQuick.Controls 1.3
import QtQuick.Controls.Styles 1.3
import QtQuick.Layouts 1.1
import ZUR 1.0
import "qrc:/"
import "qrc:/TembraStyles"

// The stitched 360-degree view of the rig: both eyes stitched live, one of them panned with
// wrap-around, drawn through the exposure aids, with the optional grid and the seam editor on
// top. Works only inside the multi-camera view of a camera view (`cameraView`, `multiCameraView`).
Item {
    id: stitchedCameraView

    property bool seamHighlights: false
    property real backseamConvergence: 1.0
    property real seam1midpoint: stitchedSeamsView.seamMidPoints[0]
    property real seam2midpoint: stitchedSeamsView.seamMidPoints[1]
    property real seam3midpoint: stitchedSeamsView.seamMidPoints[2]
    property real seam4midpoint: stitchedSeamsView.seamMidPoints[3]
    property real seam1width: stitchedSeamsView.seamWidths[0]
    property real seam2width: stitchedSeamsView.seamWidths[1]
    property real seam3width: stitchedSeamsView.seamWidths[2]
    property real seam4width: stitchedSeamsView.seamWidths[3]
    property bool showLefteye: true
    property bool showRighteye: !showLefteye
    property real cameraConvergence1: 1.0
    property real cameraConvergence2: 1.0
    property real cameraConvergence3: 1.0
    property real cameraConvergence4: 1.0
    property alias stitchedSeamsView: stitchedSeamsView

    // The left eye first; nothing here ever detaches an eye.
    function activateCameras() {
        if (showLefteye)
            previewStichedViewLeft.activateCameras()
        if (showRighteye)
            previewStichedViewRight.activateCameras()
    }

    function centerView() {
        stitchedSeamsView.offset = 0
    }

    // Copies, so later in-place edits never touch the factory arrays; undoable.
    function resetSeamsPositions() {
        stitchedSeamsView.seamsUpdatingExternally = true
        stitchedSeamsView.seamMidPoints = stitchedSeamsView.seamMidPointsDefault.slice(0)
        stitchedSeamsView.seamWidths = stitchedSeamsView.seamWidthsDefault.slice(0)
        stitchedSeamsView.updateSeams(true)
    }

    onVisibleChanged: {
        if (visible)
            activateCameras()
    }
    onShowLefteyeChanged: activateCameras()
    onShowRighteyeChanged: activateCameras()

    // Each eye uses three of the four seams; the blend never widens past 6 degrees.
    StitchedImage {
        id: previewStichedViewRight
        objectName: "previewStichedViewRight"
        anchors.fill: parent
        opacity: 0
        layer.enabled: true
        layer.smooth: true
        seam1midpoint: stitchedCameraView.seam1midpoint
        seam2midpoint: stitchedCameraView.seam2midpoint
        seam3midpoint: stitchedCameraView.seam3midpoint
        seam1width: Math.min(6, stitchedCameraView.seam1width)
        seam2width: Math.min(6, stitchedCameraView.seam2width)
        seam3width: Math.min(6, stitchedCameraView.seam3width)
        cameraConvergence1: stitchedCameraView.cameraConvergence1
        cameraConvergence2: stitchedCameraView.cameraConvergence2
        cameraConvergence3: stitchedCameraView.cameraConvergence3
        cameraConvergence4: stitchedCameraView.cameraConvergence4
        backseamConvergence: stitchedCameraView.backseamConvergence
    }

    StitchedImage {
        id: previewStichedViewLeft
        objectName: "previewStichedViewLeft"
        anchors.fill: parent
        opacity: 0
        layer.enabled: true
        layer.smooth: true
        seam1midpoint: stitchedCameraView.seam2midpoint
        seam2midpoint: stitchedCameraView.seam3midpoint
        seam3midpoint: stitchedCameraView.seam4midpoint
        seam1width: Math.min(6, stitchedCameraView.seam2width)
        seam2width: Math.min(6, stitchedCameraView.seam3width)
        seam3width: Math.min(6, stitchedCameraView.seam4width)
        cameraConvergence1: stitchedCameraView.cameraConvergence1
        cameraConvergence2: stitchedCameraView.cameraConvergence2
        cameraConvergence3: stitchedCameraView.cameraConvergence3
        cameraConvergence4: stitchedCameraView.cameraConvergence4
        backseamConvergence: stitchedCameraView.backseamConvergence
    }

    // The shown eye, moved right by the pan and wrapped around at both ends.
    ShaderEffect {
        id: pannablePreviewStichedView
        objectName: "pannablePreviewStichedView"

        property real relativeOffset: -(stitchedSeamsView.relativeOffset)
        property variant source: stitchedCameraView.showLefteye ? previewStichedViewLeft : previewStichedViewRight

        readonly property string _uniforms: "
uniform highp float relativeOffset;
uniform highp sampler2D source;
uniform lowp float qt_Opacity;
"
        readonly property string _coreProgram: "#version 150
in highp vec2 qt_TexCoord0;
out vec4 fragColor;
" + _uniforms + "
void main() {
    highp vec2 tc = fract(qt_TexCoord0 + vec2(relativeOffset, 0.0));
    fragColor = texture(source, tc) * qt_Opacity;
}
"
        readonly property string _legacyProgram: "
varying highp vec2 qt_TexCoord0;
" + _uniforms + "
void main() {
    highp vec2 tc = fract(qt_TexCoord0 + vec2(relativeOffset, 0.0));
    gl_FragColor = texture2D(source, tc) * qt_Opacity;
}
"

        anchors.fill: source
        opacity: 0
        layer.enabled: true
        layer.smooth: true
        fragmentShader: GraphicsInfo.profile === GraphicsInfo.OpenGLCoreProfile ? _coreProgram : _legacyProgram
    }

    ViewfinderShaderEffect {
        id: viewFinderShaderEffect
        objectName: "viewFinderShaderEffect"
        anchors.fill: pannablePreviewStichedView
        visible: true
        opacity: 1
        source: pannablePreviewStichedView
        patternSource: multiCameraView.patternSourceImage
        overexposureLimit: cameraView.showOverexposure ? 0.99 : 1.1
        underexposureLimit: cameraView.showUnderexposure ? 0.03 : -0.1
        middleZebraValueMin: cameraView.showMiddleexposure ? cameraView.middleZebraValueMin / 100 : -0.1
        middleZebraValueMax: cameraView.showMiddleexposure ? cameraView.middleZebraValueMax / 100 : -0.1
    }

    GridShaderEffect {
        objectName: "gridShaderEffect"
        anchors.fill: pannablePreviewStichedView
        source: pannablePreviewStichedView
        visible: cameraView.enableGrid
    }

    // As tall as the multi-camera view: its label band lies above the 2:1 picture.
    StitchedSeamsView {
        id: stitchedSeamsView
        objectName: "stitchedSeamsView"
        anchors.centerIn: parent
        width: stitchedCameraView.width
        height: multiCameraView.height
        showSeams: stitchedCameraView.seamHighlights
        showLefteye: stitchedCameraView.showLefteye
        asset: cameraView.stitchSeamsAsset
        viewIsFlipped: cameraView.flipViews
    }
}
