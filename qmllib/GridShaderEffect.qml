import QtQuick 2.8

// A framing grid of ten columns and ten rows, one unit wide lines at half opacity, left out
// wherever the picture below is pure black (the surround of a fisheye image).
ShaderEffect {
    id: grid

    property color linecolor: "purple"
    property variant source

    // An item under 10 units would make an interval of 0; one unit keeps the modulo defined
    // (every unit is then a line).
    readonly property string _body: "
    highp float column = width * qt_TexCoord0.x;
    highp float row = height * qt_TexCoord0.y;
    highp float widthInterval = max(floor(width / 10.0), 1.0);
    highp float heightInterval = max(floor(height / 10.0), 1.0);
    highp float mx = floor(mod(column, widthInterval));
    highp float my = floor(mod(row, heightInterval));
    highp float alpha = (mx >= 0.5 && my >= 0.5) ? 0.0 : 0.5;
    if (c.r == 0.0 && c.g == 0.0 && c.b == 0.0)
        alpha = 0.0;
    // Colours arrive premultiplied: the line colour's own alpha is not wanted.
    highp vec3 line = linecolor.a > 0.0 ? linecolor.rgb / linecolor.a : vec3(0.0);
"
    readonly property string _uniforms: "
uniform sampler2D source;
uniform highp float width;
uniform highp float height;
uniform highp vec4 linecolor;
uniform lowp float qt_Opacity;
"
    readonly property string _coreProgram: "#version 150
in highp vec2 qt_TexCoord0;
out vec4 fragColor;
" + _uniforms + "
void main() {
    lowp vec4 c = texture(source, qt_TexCoord0);
" + _body + "
    fragColor = vec4(line * alpha, alpha) * qt_Opacity;
}
"
    readonly property string _legacyProgram: "
varying highp vec2 qt_TexCoord0;
" + _uniforms + "
void main() {
    lowp vec4 c = texture2D(source, qt_TexCoord0);
" + _body + "
    gl_FragColor = vec4(line * alpha, alpha) * qt_Opacity;
}
"

    anchors.fill: parent
    width: parent.width
    height: parent.height
    fragmentShader: GraphicsInfo.profile === GraphicsInfo.OpenGLCoreProfile ? _coreProgram : _legacyProgram
}
