import QtQuick 2.8
import CaptureDevice 1.0
import "qrc:/"
import "qrc:/TembraStyles"

// Camera temperature gauge: a caption over a ring whose arc grows clockwise from 12 o'clock
// with the temperature, in the colour of its threshold. A click switches between Celsius
// and Fahrenheit with a short fade.
Column {
    id: root

    property string label: ""
    property int temperature: 0
    property bool fahrenheitMode: false
    readonly property int temperatureState: temperature < temperatureHigh ? temperatureStateOk
                                            : (temperature < temperatureCritical ? temperatureStateHigh : temperatureStateCritical)
    readonly property int temperatureStateOk: 0
    readonly property int temperatureStateHigh: 1
    readonly property int temperatureStateCritical: 2
    property int temperatureHigh: 70
    property int temperatureCritical: 90
    property int temperatureMax: 100
    readonly property int _temperatureFahrenheit: temperature * 1.8 + 32
    property alias temperatureTextObjectName: temperatureTextItem.objectName

    signal switchFahrenheitMode()

    function triggerFahrenheitModeSwitch(startValue) {
        fahrenheitMode = startValue
        switchFahrenheitModeAnimation.restart()
    }

    spacing: 6

    Text {
        id: titleLabel
        objectName: "titleLabel"
        anchors.horizontalCenter: parent.horizontalCenter
        color: Style.color.foregroundT
        text: root.label
        font.pixelSize: 8
        font.family: TembraFonts.regularText.name
        font.capitalization: Font.AllUppercase
    }

    Item {
        objectName: "gauge"
        width: circleBarBackground.width
        height: circleBarBackground.height

        Image {
            id: circleBarBackground
            objectName: "circleBarBackground"
            source: "images/circle-bar-background-small.png"
            visible: false

            Image {
                id: circleBarBackgroundCritical
                objectName: "circleBarBackgroundCritical"
                source: "images/circle-bar-background-small.png"
                rotation: root.temperatureCritical / root.temperatureMax * 360
            }

            Image {
                id: circleBarBackgroundHigh
                objectName: "circleBarBackgroundHigh"
                source: "images/circle-bar-background-small.png"
                rotation: root.temperatureHigh / root.temperatureMax * 360
            }
        }

        ShaderEffectSource {
            id: shaderSource
            objectName: "shaderSource"
            anchors.fill: circleBarBackground
            sourceItem: circleBarBackground
            opacity: 0.2
            hideSource: true
        }

        Text {
            id: temperatureTextItem
            anchors.centerIn: parent
            anchors.horizontalCenterOffset: -6
            anchors.verticalCenterOffset: -2
            font.pixelSize: 36
            font.family: TembraFonts.lightHeadline.name
            font.weight: Font.Light
            color: ringBarItem.barColor
            text: root.fahrenheitMode ? root._temperatureFahrenheit : root.temperature

            Text {
                id: temperatureUnitTextItem
                objectName: "temperatureUnitTextItem"
                anchors.top: parent.top
                anchors.topMargin: 8
                anchors.left: parent.right
                font.pixelSize: 18
                font.family: TembraFonts.lightHeadline.name
                font.weight: Font.Light
                color: ringBarItem.barColor
                text: root.fahrenheitMode ? "°F" : "°C"
                visible: root.temperature !== CaptureDevice.InvalidTemperature
            }

            states: State {
                name: "invalid"
                when: root.temperature === CaptureDevice.InvalidTemperature
                PropertyChanges {
                    target: temperatureTextItem
                    text: "-"
                    anchors.horizontalCenterOffset: 0
                }
            }
        }

        MouseArea {
            id: mouseArea
            objectName: "mouseArea"
            anchors.fill: parent
            hoverEnabled: true
            onClicked: {
                root.switchFahrenheitMode()
                switchFahrenheitModeAnimation.restart()
            }
        }

        SequentialAnimation {
            id: switchFahrenheitModeAnimation
            PropertyAction { target: circleBarToggleIndicator; property: "initialMode"; value: root.fahrenheitMode }
            NumberAnimation {
                target: temperatureTextItem
                property: "opacity"
                to: 0
                duration: 200
                easing.type: Easing.InOutQuad
            }
            PauseAnimation { duration: 100 }
            PropertyAction { target: root; property: "fahrenheitMode"; value: !root.fahrenheitMode }
            NumberAnimation {
                target: temperatureTextItem
                property: "opacity"
                to: 1
                duration: 200
                easing.type: Easing.InOutQuad
            }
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
            initialMode: !root.fahrenheitMode
        }

        ShaderEffect {
            id: ringBarItem
            objectName: "ringBarItem"

            property real sliderValue: Math.max(0.1, Math.min(root.temperature / root.temperatureMax, 1))
            property real currentAngle: -Math.PI / 2 + 2 * Math.PI * sliderValue
            property color barColor: root.temperatureState === root.temperatureStateOk ? Style.color.activeMedium
                                     : (root.temperatureState === root.temperatureStateHigh ? Style.color.warning
                                                                                           : Style.color.attention)
            property variant source: shaderSource
            property point center: Qt.point(0.5, 0.5)
            // A pixel is lit when its angle clockwise from 12 o'clock is within the arc and a
            // lead of 0.04 radian; right of 12 o'clock the angle is taken a full turn less.
            readonly property string _arc: [
                "    float difX = center.x - qt_TexCoord0.x;",
                "    float difY = center.y - qt_TexCoord0.y;",
                "    float angle = currentAngle;",
                "    if (difX < -0.02 && difY > 0.0)",
                "        angle += 2.0 * 3.14159265;",
                "    angle += 0.04;",
                "    float a = -(atan(difY, difX) + 3.14159265 - angle) * 0.1591549;"].join("\n")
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
            fragmentShader: GraphicsInfo.profile === GraphicsInfo.OpenGLCoreProfile ? _coreProgram : _legacyProgram

            Behavior on barColor {
                ColorAnimation { duration: 200 }
            }

            states: State {
                name: "invalid"
                when: root.temperature === CaptureDevice.InvalidTemperature
                PropertyChanges {
                    target: ringBarItem
                    barColor: Style.color.attention
                    sliderValue: 0
                }
            }
        }
    }
}
