import QtQuick 2.4
import "qrc:/"
import "qrc:/TembraStyles"
import VideoLayerItem 1.0

// The information overlay over the middle of the picture: the view direction graphics of the
// painted layer with the elapsed and total time beside the centre, drawn once as a texture
// whose left and right tenths fade out. Reads playItem from the player screen's context.
Item {
    id: root

    property alias elapsedText: elapsedTextItem.text
    property alias durationText: durationTextItem.text
    property real _fontSize: root.width * 0.03

    layer.enabled: visible

    // Never drawn itself: it reaches the screen through the texture below.
    VideoLayerItem {
        id: videoLayerItem
        objectName: "videoLayerItem"
        width: parent.width * 0.5
        height: width
        anchors.centerIn: parent
        viewYaw: playItem.yaw
        viewPitch: playItem.pitch
        visible: false

        Text {
            id: elapsedTextItem
            objectName: "elapsedTextItem"
            anchors.verticalCenter: parent.verticalCenter
            anchors.verticalCenterOffset: -(root.height * 0.005)
            anchors.right: parent.horizontalCenter
            anchors.rightMargin: root.width * 0.06
            font.family: TembraFonts.regularText.name
            font.pixelSize: root._fontSize
            font.weight: Font.Normal
            color: "#b0b0b0"
        }

        Text {
            id: durationTextItem
            objectName: "durationTextItem"
            anchors.verticalCenter: parent.verticalCenter
            anchors.verticalCenterOffset: -(root.height * 0.005)
            anchors.left: parent.horizontalCenter
            anchors.leftMargin: root.width * 0.06
            font.family: TembraFonts.regularText.name
            font.pixelSize: root._fontSize
            font.weight: Font.Normal
            color: "#b0b0b0"
        }
    }

    ShaderEffectSource {
        id: flickableAreaSource
        anchors.fill: videoLayerItem
        sourceItem: videoLayerItem
        hideSource: true
        visible: false
    }

    // Full strength between u 0.1 and 0.9, fading linearly to nothing at either edge.
    ShaderEffect {
        objectName: "edgeFade"

        property variant src: flickableAreaSource

        width: videoLayerItem.width
        height: videoLayerItem.height
        anchors.centerIn: parent
        fragmentShader: "#version 150
uniform sampler2D src;
uniform float qt_Opacity;
in vec2 qt_TexCoord0;
out vec4 fragColor;
void main()
{
    vec4 c = texture(src, qt_TexCoord0);
    float d = abs(qt_TexCoord0.x - 0.5) * 10.0;
    float f = min(1.0, 5.0 - d);
    fragColor = c * f * qt_Opacity;
}
"
    }
}
