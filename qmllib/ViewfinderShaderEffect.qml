import QtQuick 2.8

// A camera picture with its exposure marked: channels above the over-exposure limit in one
// colour, opaque dark pixels below the under-exposure limit in another, and luma inside the
// middle band replaced by a drifting zebra pattern. A limit outside 0..1 switches its aid off.
ShaderEffect {
    id: rotate

    property variant source
    property Image patternSource
    property real patternAnimationState: 0
    property real overexposureLimit: 1.0
    property real underexposureLimit: 0.0
    property real middleZebraValueMin: -0.1
    property real middleZebraValueMax: -0.1
    property color overexposureColor: "#ff0000"
    property color underexposureColor: "#0000ff"

    // Over-exposure on the brightest channel (red or blue can clip while luma stays low);
    // the other two aids on BT.709 luma; only opaque pixels count as dark.
    readonly property string _body: "
    lowp float luma = 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b;
    lowp float maxval = max(c.r, max(c.g, c.b));
    if (overexposureLimit <= 1.0 && maxval > overexposureLimit) {
        c = overexposureColor;
    } else if (underexposureLimit >= 0.0 && c.a >= 1.0 && luma < underexposureLimit) {
        c = underexposureColor;
    } else if (middleZebraValueMin >= 0.0 && luma > middleZebraValueMin && luma < middleZebraValueMax) {
        lowp vec2 patternCoord = fract(vec2(90.0 * qt_TexCoord0.x - patternAnimationState,
                                            90.0 * qt_TexCoord0.y - patternAnimationState));
        c = SAMPLE(patternSource, patternCoord);
    }
"
    readonly property string _uniforms: "
uniform sampler2D source;
uniform sampler2D patternSource;
uniform lowp float qt_Opacity;
uniform lowp float patternAnimationState;
uniform lowp float overexposureLimit;
uniform lowp float underexposureLimit;
uniform lowp float middleZebraValueMin;
uniform lowp float middleZebraValueMax;
uniform lowp vec4 overexposureColor;
uniform lowp vec4 underexposureColor;
"
    // Core contexts take GLSL 150 only; the others this text without a version line.
    readonly property string _coreProgram: "#version 150
in highp vec2 qt_TexCoord0;
out vec4 fragColor;
#define SAMPLE texture
" + _uniforms + "
void main() {
    lowp vec4 c = texture(source, qt_TexCoord0);
" + _body + "
    fragColor = c * qt_Opacity;
}
"
    readonly property string _legacyProgram: "
varying highp vec2 qt_TexCoord0;
#define SAMPLE texture2D
" + _uniforms + "
void main() {
    lowp vec4 c = texture2D(source, qt_TexCoord0);
" + _body + "
    gl_FragColor = c * qt_Opacity;
}
"

    fragmentShader: GraphicsInfo.profile === GraphicsInfo.OpenGLCoreProfile ? _coreProgram : _legacyProgram

    // One pattern repeat every two seconds, only while the zebra is on; it starts from 0 again.
    NumberAnimation on patternAnimationState {
        from: 0
        to: 1
        duration: 2000
        loops: Animation.Infinite
        easing.type: Easing.Linear
        running: rotate.middleZebraValueMin >= 0
    }
}
