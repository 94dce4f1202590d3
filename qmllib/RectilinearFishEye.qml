import QtQuick 2.8

// An equidistant fisheye picture shown rectilinear: each fragment samples the source in its
// own direction from the centre, at correctionRadius * zoom * atan(distance / correctionRadius).
ShaderEffect {
    id: rotate

    property variant source
    property real correctionRadius: 0.34
    property real zoom: 1.0

    // At the very centre atan(r) / r is 0 / 0; its limit, 1, samples the centre itself.
    readonly property string _body: "
    highp vec2 t = qt_TexCoord0 - vec2(0.5);
    highp float dist = length(t);
    highp float r = dist / correctionRadius;
    highp float k = r < 1e-6 ? 1.0 : atan(r) / r;
    highp vec2 samplePos = vec2(0.5) + k * t * zoom;
"
    readonly property string _uniforms: "
uniform sampler2D source;
uniform lowp float correctionRadius;
uniform lowp float zoom;
"
    readonly property string _coreProgram: "#version 150
in highp vec2 qt_TexCoord0;
out vec4 fragColor;
" + _uniforms + "
void main() {
" + _body + "
    fragColor = texture(source, samplePos);
}
"
    readonly property string _legacyProgram: "
varying highp vec2 qt_TexCoord0;
" + _uniforms + "
void main() {
" + _body + "
    gl_FragColor = texture2D(source, samplePos);
}
"

    fragmentShader: GraphicsInfo.profile === GraphicsInfo.OpenGLCoreProfile ? _coreProgram : _legacyProgram
}
