import QtQuick 2.8
import "qrc:/"
import "qrc:/TembraStyles"

// Circular gauge of a value from 0 to 1: a dim ring with ticks at the warning and critical
// levels, and an arc from 12 o'clock counter-clockwise in the colour of the value's state.
// A click lets the owner switch between two display modes, shown by a two-dot indicator.
Item {
    id: root

    property real value: 0
    property alias valueTransitionEnabled: valueTransition.enabled
    property real _value: value
    property string valueText: _value
    property string text: ""
    property string title: ""
    property bool initialMode: true
    property bool modeToggleEnabled: true
    readonly property int valueState: overrideValueState !== valueStateInvalid ? overrideValueState : _currentValueState
    readonly property int valueStateOk: 0
    readonly property int valueStateWarning: 1
    readonly property int valueStateCritical: 2
    readonly property int valueStateInvalid: -1
    property int overrideValueState: valueStateInvalid
    readonly property int _currentValueState: value > valueWarningLevel ? valueStateOk
                                              : (value > valueCriticalLevel ? valueStateWarning : valueStateCritical)
    property alias valueTextItem: valueTextItem
    property alias textTextItem: textTextItem
    property real valueWarningLevel: 0
    property real valueCriticalLevel: 0

    signal clicked()

    width: circleBarBackground.width
    height: circleBarBackground.height

    Behavior on _value {
        id: valueTransition
        SmoothedAnimation { velocity: 0.7; easing.type: Easing.InOutSine }
    }

    Image {
        id: circleBarBackground
        objectName: "circleBarBackground"
        source: "images/circle-bar-background.png"
        visible: false

        Image {
            id: circleBarBackgroundWarning
            objectName: "circleBarBackgroundWarning"
            source: "images/circle-bar-background.png"
            rotation: -360 * root.valueWarningLevel
            visible: root.valueWarningLevel > 0
        }

        Image {
            id: circleBarBackgroundCritical
            objectName: "circleBarBackgroundCritical"
            source: "images/circle-bar-background.png"
            rotation: -360 * root.valueCriticalLevel
            visible: root.valueCriticalLevel > 0
        }
    }

    ShaderEffectSource {
        id: shaderSource
        objectName: "shaderSource"
        anchors.fill: circleBarBackground
        sourceItem: circleBarBackground
        hideSource: true
        opacity: 0.2
    }

    Text {
        id: valueTextItem
        objectName: "valueTextItem"
        anchors.centerIn: parent
        font.pixelSize: 42
        font.family: TembraFonts.lightHeadline.name
        font.weight: Font.Light
        color: ringBarItem.barColor
        text: root.valueText
    }

    Text {
        id: textTextItem
        objectName: "textTextItem"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.verticalCenter: parent.verticalCenter
        anchors.verticalCenterOffset: 0.24 * root.height
        font.pixelSize: 11
        font.family: TembraFonts.regularText.name
        color: "#ffffff"
        opacity: 0.3
        text: root.text
    }

    Text {
        id: titleTextItem
        objectName: "titleTextItem"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.verticalCenter: parent.verticalCenter
        anchors.verticalCenterOffset: -0.22 * root.height
        font.pixelSize: 11
        font.family: TembraFonts.regularText.name
        color: "#ffffff"
        opacity: 0.3
        text: root.title
        visible: root.title.length > 0
    }

    MouseArea {
        id: mouseArea
        objectName: "mouseArea"
        anchors.fill: parent
        enabled: root.modeToggleEnabled
        hoverEnabled: true
        onClicked: root.clicked()
    }

    CircleBarToggleIndicator {
        id: circleBarToggleIndicator
        objectName: "circleBarToggleIndicator"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 16
        selectedColor: ringBarItem.barColor
        unselectedColor: "#20ffffff"
        opacity: mouseArea.containsMouse ? 1 : 0
        initialMode: root.initialMode
    }

    ShaderEffect {
        id: ringBarItem
        objectName: "ringBarItem"

        property real sliderValue: Math.max(0, Math.min(root._value, 1))
        property real currentAngle: Math.PI * 0.5 + 2 * Math.PI * sliderValue
        property color barColor: root.valueState === root.valueStateOk ? Style.color.activeMedium
                                 : (root.valueState === root.valueStateWarning ? Style.color.warning : Style.color.attention)
        property variant source: shaderSource
        property point center: Qt.point(0.5, 0.5)

        // A pixel is lit when its angle counter-clockwise from 12 o'clock is within the
        // arc; right of 12 o'clock the angle is taken a full turn further. Hard edge.
        readonly property string _arc: [
            "    float difX = center.x - qt_TexCoord0.x;",
            "    float difY = center.y - qt_TexCoord0.y;",
            "    float angle = currentAngle;",
            "    if (difX < -0.012 && difY > 0.0)",
            "        angle -= 2.0 * 3.14159265;",
            "    float a = (atan(difY, difX) - 3.14159265 + angle) * 0.1591549;"].join("\n")
        // A core context takes GLSL 150 only; other contexts the ES-style dialect.
        readonly property string _coreProgram: [
            "#version 150",
            "in vec2 qt_TexCoord0;",
            "out vec4 fragColor;",
            "uniform sampler2D source;",
            "uniform float qt_Opacity;",
            "uniform vec2 center;",
            "uniform float currentAngle;",
            "uniform vec4 barColor;",
            "void main() {",
            "    vec4 pix = texture(source, qt_TexCoord0);",
            _arc,
            "    fragColor = step(0.0, a) * pix * qt_Opacity * barColor;",
            "}"].join("\n")
        readonly property string _legacyProgram: [
            "varying highp vec2 qt_TexCoord0;",
            "uniform sampler2D source;",
            "uniform lowp float qt_Opacity;",
            "uniform highp vec2 center;",
            "uniform highp float currentAngle;",
            "uniform lowp vec4 barColor;",
            "void main() {",
            "    lowp vec4 pix = texture2D(source, qt_TexCoord0);",
            _arc,
            "    gl_FragColor = step(0.0, a) * pix * qt_Opacity * barColor;",
            "}"].join("\n")

        anchors.fill: shaderSource
        visible: sliderValue > 0
        fragmentShader: GraphicsInfo.profile === GraphicsInfo.OpenGLCoreProfile ? _coreProgram : _legacyProgram

        Behavior on barColor {
            ColorAnimation { duration: 200 }
        }
    }
}
