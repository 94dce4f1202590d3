import QtQuick 2.8
import QtQuick.Controls 1.3
import QtQuick.Controls.Styles 1.3
import QtQuick.Layouts 1.1
import ZUR 1.0
import "qrc:/"
import "qrc:/TembraStyles"

// One eye of the stitched preview: an equirectangular panorama blended live from the four
// cameras of the middle ring through a fixed polynomial fisheye lens model, with three movable
// seams and a fixed back seam at +-180 degrees.
Item {
    id: root

    property real seam1midpoint: -100
    property real seam2midpoint: -55
    property real seam3midpoint: 55
    property real seam1width: 6
    property real seam2width: 6
    property real seam3width: 6
    property real cameraConvergence1: 1
    property real cameraConvergence2: 1
    property real cameraConvergence3: 1
    property real cameraConvergence4: 1
    property real backseamConvergence: 1

    // Registers this eye's camera items with the manager (the last eye activated owns the
    // frames) and hands the middle ring to the program. Without a manager only the latter.
    function activateCameras() {
        var i
        if (multiCameraViewManager) {
            for (i = 0; i < 8; ++i)
                multiCameraViewManager.setCameraView(i, stitchCameraRepeater.itemAt(i))
        }
        stitchedImage.camera1 = stitchCameraRepeater.itemAt(0)
        stitchedImage.camera2 = stitchCameraRepeater.itemAt(1)
        stitchedImage.camera3 = stitchCameraRepeater.itemAt(2)
        stitchedImage.camera4 = stitchCameraRepeater.itemAt(3)
        if (multiCameraViewManager)
            multiCameraViewManager.forceRefresh()
    }

    Repeater {
        id: stitchCameraRepeater
        model: cameraModel

        delegate: CameraView {
            id: fisheyeForStitching
            width: 1024
            height: 1024
            provider: multiCameraViewManager ? multiCameraViewManager.provider : null
            sourceId: model.sourceId
            showTexture: true
            zoom: 1
            targetRadius: 990
            visible: false
            layer.enabled: true
            layer.smooth: true
        }
    }

    ShaderEffect {
        id: stitchedImage
        objectName: "stitchedImage"

        property variant camera1
        property variant camera2
        property variant camera3
        property variant camera4
        property real cameraDirection1: -90
        property real cameraDirection2: -30
        property real cameraDirection3: 30
        property real cameraDirection4: 90
        property real cameraConvergence1: root.cameraConvergence1
        property real cameraConvergence2: root.cameraConvergence2
        property real cameraConvergence3: root.cameraConvergence3
        property real cameraConvergence4: root.cameraConvergence4
        property real seam1midpoint: root.seam1midpoint
        property real seam2midpoint: root.seam2midpoint
        property real seam3midpoint: root.seam3midpoint
        property real seam1width: root.seam1width
        property real seam2width: root.seam2width
        property real seam3width: root.seam3width
        property real backseamConvergence: root.backseamConvergence
        property real backseamwidth: 4
        property real fov: 195

        // Everything but the texture reads and the output, shared by both dialects.
        readonly property string _functions: "
uniform highp float cameraDirection1;
uniform highp float cameraDirection2;
uniform highp float cameraDirection3;
uniform highp float cameraDirection4;
uniform highp float cameraConvergence1;
uniform highp float cameraConvergence2;
uniform highp float cameraConvergence3;
uniform highp float cameraConvergence4;
uniform highp float seam1midpoint;
uniform highp float seam2midpoint;
uniform highp float seam3midpoint;
uniform highp float seam1width;
uniform highp float seam2width;
uniform highp float seam3width;
uniform highp float backseamConvergence;
uniform highp float backseamwidth;
uniform highp float fov;
uniform lowp float qt_Opacity;
uniform sampler2D camera1;
uniform sampler2D camera2;
uniform sampler2D camera3;
uniform sampler2D camera4;

const highp float PI = 3.14159265;

highp vec4 quat(highp vec3 axis, highp float angle)
{
    return vec4(axis * sin(angle * 0.5), cos(angle * 0.5));
}

highp vec3 rotq(highp vec4 q, highp vec3 v)
{
    return v + 2.0 * cross(cross(v, q.xyz) + q.w * v, q.xyz);
}

// Normalised fisheye radius of a direction phi radians off the optical axis.
highp float phi2r(highp float phi, highp float f, highp float k1, highp float k2, highp float k3,
                  highp float k4, highp float convergence)
{
    highp float phid = phi * (1.0 + k1 * pow(phi, 2.0) + k2 * pow(phi, 4.0) + k3 * pow(phi, 6.0)
                              + k4 * pow(phi, 8.0));
    highp float rD = f * phid;
    return (990.0 / 1024.0) * (rD * convergence) / 1024.0;
}

// Where one camera's fisheye texture sees the panorama pixel tc; (-1, -1) outside its field.
highp vec2 fisheyecoords(highp vec2 tc, highp float cameraDirection, highp float convergence)
{
    highp float theta = 2.0 * PI * (tc.x - 0.5);
    highp float phi = PI * (tc.y - 0.5);
    highp vec3 P = vec3(cos(phi) * sin(theta), cos(phi) * cos(theta), sin(phi));
    P = rotq(quat(vec3(0.0, 0.0, 1.0), -radians(cameraDirection)), P);
    theta = atan(P.z, P.x);
    phi = atan(sqrt(P.x * P.x + P.z * P.z), P.y);
    highp float r = phi2r(phi, 590.9091, 0.03456, -0.0356, 0.0192, -0.00375, convergence) * 0.5;
    if (phi > radians(fov) * 0.5)
        return vec2(-1.0, -1.0);
    return vec2(0.5 + r * cos(theta), 0.5 + r * sin(theta));
}

lowp vec4 crossBlend(lowp vec4 first, lowp vec4 second, highp float a)
{
    highp float ac = clamp(a, 0.0, 1.0);
    lowp vec4 c = ac * first + (1.0 - ac) * second;
    return c.a > 0.99 ? c : vec4(0.0);
}

highp vec3 tc2vector(highp vec2 tc, highp float fov)
{
    highp float x = 2.0 * tc.x - 1.0;
    highp float y = 2.0 * tc.y - 1.0;
    highp float r = sqrt(x * x + y * y);
    highp float theta = atan(y, x);
    highp float phi = 0.5 * r * fov;
    return vec3(sin(phi) * cos(theta), sin(phi) * sin(theta), cos(phi));
}

// Convergence ramping towards the back seam, by the direction's yaw from the optical axis.
highp float estimateBackseamConvergence(highp vec2 tc, highp float fov, highp float minvalue,
                                        highp float maxvalue, highp vec4 angles)
{
    highp vec3 v = tc2vector(tc, fov);
    highp float yaw = -atan(v.z, v.x) * 180.0 / PI + 90.0;
    if (angles.x < yaw && yaw < angles.y)
        return minvalue + (maxvalue - minvalue) * (1.0 - abs(angles.x - yaw) / abs(angles.x - angles.y));
    if (angles.z < yaw && yaw < angles.w)
        return minvalue + (maxvalue - minvalue) * (1.0 - abs(angles.w - yaw) / abs(angles.w - angles.z));
    if (angles.y < yaw && yaw < angles.z)
        return minvalue;
    return 1.0;
}

highp float seamWeight(highp float midpoint, highp float width, highp float Y)
{
    return 1.0 - smoothstep(midpoint - width * 0.5, midpoint + width * 0.5, Y);
}

lowp vec4 stitch(highp vec2 tc, lowp vec4 c1, lowp vec4 c2, lowp vec4 c3, lowp vec4 c4)
{
    highp float Y = tc.x * 360.0 - 180.0;
    highp float h = backseamwidth * 0.5;
    if (Y < -180.0 + h)
        return crossBlend(c4, c1, 0.5 - 0.5 * smoothstep(-180.0, -180.0 + h, Y));
    if (Y < seam1midpoint)
        return crossBlend(c1, c2, seamWeight(seam1midpoint, seam1width, Y));
    if (Y < seam2midpoint) {
        if (abs(Y - seam1midpoint) < abs(Y - seam2midpoint))
            return crossBlend(c1, c2, seamWeight(seam1midpoint, seam1width, Y));
        return crossBlend(c2, c3, seamWeight(seam2midpoint, seam2width, Y));
    }
    if (Y < seam3midpoint) {
        if (abs(Y - seam2midpoint) < abs(Y - seam3midpoint))
            return crossBlend(c2, c3, seamWeight(seam2midpoint, seam2width, Y));
        return crossBlend(c3, c4, seamWeight(seam3midpoint, seam3width, Y));
    }
    if (Y > 180.0 - h)
        return crossBlend(c1, c4, 0.5 * smoothstep(180.0 - h, 180.0, Y));
    return crossBlend(c3, c4, seamWeight(seam3midpoint, seam3width, Y));
}
"
        // The outer cameras look up twice: the first lookup places the back-seam ramp.
        readonly property string _main: "
    highp vec2 tc = qt_TexCoord0;
    highp vec2 pfish1 = fisheyecoords(tc, cameraDirection1, cameraConvergence1);
    highp vec2 pfish2 = fisheyecoords(tc, cameraDirection2, cameraConvergence2);
    highp vec2 pfish3 = fisheyecoords(tc, cameraDirection3, cameraConvergence3);
    highp vec2 pfish4 = fisheyecoords(tc, cameraDirection4, cameraConvergence4);
    highp float conv1 = estimateBackseamConvergence(pfish1, radians(fov), 1.0, backseamConvergence,
                                                    vec4(-90.0, -60.0, 90.0, 90.0));
    highp float conv4 = estimateBackseamConvergence(pfish4, radians(fov), 1.0, backseamConvergence,
                                                    vec4(-90.0, -90.0, 60.0, 90.0));
    pfish1 = fisheyecoords(tc, cameraDirection1, conv1);
    pfish4 = fisheyecoords(tc, cameraDirection4, conv4);
    lowp vec4 c1 = SAMPLE(camera1, pfish1);
    lowp vec4 c2 = SAMPLE(camera2, pfish2);
    lowp vec4 c3 = SAMPLE(camera3, pfish3);
    lowp vec4 c4 = SAMPLE(camera4, pfish4);
    c1.a = 1.0;
    c2.a = 1.0;
    c3.a = 1.0;
    c4.a = 1.0;
    lowp vec4 c = stitch(tc, c1, c2, c3, c4) * qt_Opacity;
"
        readonly property string _coreProgram: "#version 150
in highp vec2 qt_TexCoord0;
out vec4 fragColor;
#define SAMPLE texture
" + _functions + "
void main()
{
" + _main + "
    fragColor = c;
}
"
        readonly property string _legacyProgram: "
varying highp vec2 qt_TexCoord0;
#define SAMPLE texture2D
" + _functions + "
void main()
{
" + _main + "
    gl_FragColor = c;
}
"

        anchors.fill: parent
        layer.enabled: true
        layer.smooth: true
        fragmentShader: GraphicsInfo.profile === GraphicsInfo.OpenGLCoreProfile ? _coreProgram : _legacyProgram
    }
}
