import QtQuick 2.8
import QtTest 1.1
import ZUR 1.0
import "qrc:/"
import "data"
import "../data/Timeline.js" as Timeline

// The rig's spirit level in the camera view: the dot's centre and colour for the tilt and the
// mounting reported by the host, the values and messages on hover, the hint, and the disc's
// lifetime with LEVEL.
Item {
    id: root
    width: 900
    height: 420

    Component {
        id: managerComponent
        MultiCameraViewManager {}
    }

    Component {
        id: remoteHost
        RemoteCameraViewHost { view.width: 900; view.height: 420 }
    }

    // The orientation signal declared, but no frame-source controller: reports are not heard.
    Component {
        id: localHost
        Item {
            property alias view: view
            width: view.width
            height: view.height
            CameraViewHost {
                id: view
                width: 900
                height: 420
                signal cameraOrientationChanged(int orientationType)
            }
        }
    }

    TestCase {
        name: "CameraLevel"
        when: windowShown

        // Timers and animations run on the animation clock, which advances in frame steps and
        // may run a little ahead of the wall clock: lower bounds allow 50 ms.

        readonly property string aligned: "Your VEXO camera is horizontally and vertically aligned, as indicated by the \ngreen circle. Consider making adjustments should the circle turn purple."
        readonly property string adjust: "Please adjust the tilting of your VEXO camera to be horizontally and vertically\n aligned, as indicated by a centralised green circle."

        function open(component, pitch, roll) {
            var host = createTemporaryObject(component || remoteHost, root)
            host.view.multiCameraViewManager = createTemporaryObject(managerComponent, root)
            host.view.cameraPitch = pitch || 0
            host.view.cameraRoll = roll || 0
            host.view.enablePitchRoll = true
            // The grid lays its cells out before the next frame; the disc centres on it.
            waitForRendering(host.view)
            mouseMove(root, root.width - 2, root.height - 2)
            return { host: host, view: host.view, loader: findChild(host.view, "angleComponentLoader"),
                     message: findChild(host.view, "cameraAngleMessageItem") }
        }

        function disc(t) {
            return t.loader.item
        }

        function dot(t) {
            return findChild(disc(t), "currentPositionImage")
        }

        // Dot centre relative to the disc's centre, and its colour as drawn.
        function test_dot_data() {
            return [
                { tag: "level, roll 4", pitch: 1440, roll: 4, at: [1, 0], green: true },
                { tag: "pitch 1660: 55 up, inside the disc", pitch: 1660, roll: 4, at: [1, -55], green: false },
                { tag: "pitch 1840: clamped at 54", pitch: 1840, roll: 4, at: [0.54, -54], green: false },
                { tag: "exactly 60 is not clamped", pitch: 1248, roll: -144, at: [-36, 48], green: false },
                { tag: "roll 40: 10 right, inside", pitch: 1440, roll: 40, at: [10, 0], green: true },
                // The inside test takes the dot's top-left corner, not its centre: 10 left of the
                // centre lies within the 17 px ring, yet counts as outside.
                { tag: "roll -40: 10 left, counted outside", pitch: 1440, roll: -40, at: [-10, 0], green: false },
                { tag: "face down, pitch 2800", orientation: FrameSource.FACE_DOWN, pitch: 2800, roll: 4, at: [1, -20],
                  green: false },
                { tag: "face down, pitch -2800", orientation: FrameSource.FACE_DOWN, pitch: -2800, roll: 4, at: [1, 20],
                  green: true },
                { tag: "face down, pitch 1440: the default rule", orientation: FrameSource.FACE_DOWN, pitch: 1440,
                  roll: 4, at: [1, 0], green: true },
                { tag: "upside down, pitch -1440", orientation: FrameSource.UPSIDE_DOWN, pitch: -1440, roll: 4,
                  at: [1, 0], green: true },
                { tag: "unknown code: the default rule", orientation: 9, pitch: 1540, roll: 4, at: [1, -25],
                  green: false },
            ]
        }

        function test_dot(data) {
            var t = open(remoteHost, data.pitch, data.roll)
            if (data.orientation !== undefined)
                t.view.cameraOrientationChanged(data.orientation)
            var d = dot(t)
            verify(d.visible)
            fuzzyCompare(d.x + 6 - 60, data.at[0], 0.01, "x")
            fuzzyCompare(d.y + 6 - 60, data.at[1], 0.01, "y")
            compare(d.isInside, data.green)
            compare(d.source.toString(), "qrc:/images/circle-spirit-level-" + (data.green ? "green" : "purple") + "-34.png")
            waitForRendering(t.view)
            var path = qmlTest.shotDir + "/level.png"
            verify(cameraTest.grab(disc(t), path))
            var pixel = qmlTest.imagePixels(path, Math.round(d.x + 6), Math.round(d.y + 6), 1, 1)[0]
            var c = [1, 3, 5].map(function (i) { return parseInt(pixel.substr(i, 2), 16) })
            verify(data.green ? c[1] > c[0] + 40 && c[1] > c[2] + 40 : c[2] > c[1] + 40 && c[0] > c[1] + 40,
                   "drawn " + pixel)
        }

        // Pitch or roll 0: no dot, no values; the ring stays.
        function test_zeroHidesTheDot_data() {
            return [
                { tag: "pitch 0", pitch: 0, roll: 8 },
                { tag: "roll 0", pitch: 1440, roll: 0 },
            ]
        }

        function test_zeroHidesTheDot(data) {
            var t = open(remoteHost, data.pitch, data.roll)
            compare(dot(t).visible, false)
            compare(findChild(disc(t), "centerCircle").visible, true)
            var area = findChild(disc(t), "levelMouseArea")
            mouseMove(area, 60, 60)
            compare(findChild(disc(t), "levelValues").visible, false)
            mouseMove(root, root.width - 2, root.height - 2)
        }

        function test_placeAndLifetime() {
            var t = open(remoteHost, 16, -12)
            var grid = findChild(t.view, "multiCameraView")
            compare([t.loader.width, t.loader.height], [120, 120])
            compare(t.loader.x + 60, grid.x + grid.width / 2)
            compare(t.loader.y + 60, grid.y + grid.height / 2)
            compare(disc(t).radius, 60)
            t.view.viewEnabled = false
            compare(t.loader.item, null, "gone while the view is disabled")
            t.view.viewEnabled = true
            verify(disc(t))
            t.view.enablePitchRoll = false
            compare(t.loader.item, null)
        }

        // Hovering shows the values and hides ring, dot and hint; the first hover and each
        // click show the message, leaving takes it away at once; LEVEL off and on starts over.
        function test_hover() {
            var t = open(remoteHost, 16, -12)
            t.view.cameraOrientationChanged(FrameSource.FACE_DOWN)
            var area = findChild(disc(t), "levelMouseArea")
            var hint = findChild(disc(t), "cameraOrientationHint")
            compare(hint.visible, true)
            mouseMove(area, 60, 60)
            compare(findChild(disc(t), "levelValues").visible, true)
            compare(findChild(disc(t), "pitchValue").text, "∼-2°")
            compare(findChild(disc(t), "rollValue").text, "∼1.5°")
            compare([dot(t).visible, findChild(disc(t), "centerCircle").visible, hint.visible], [false, false, false])
            // The box takes a new text after its 200 ms fade-out.
            tryCompare(t.message, "text", adjust)
            mouseMove(root, root.width - 2, root.height - 2)
            tryCompare(t.message, "text", "")
            mouseMove(area, 60, 60)
            wait(400)
            compare(t.message.text, "", "only the first hover")
            mouseClick(area, 60, 60)
            tryCompare(t.message, "text", adjust)
            mouseMove(root, root.width - 2, root.height - 2)
            t.view.enablePitchRoll = false
            t.view.cameraPitch = 1440
            t.view.cameraRoll = 4
            t.view.enablePitchRoll = true
            area = findChild(disc(t), "levelMouseArea")
            mouseMove(area, 60, 60)
            tryCompare(t.message, "text", aligned, 3000, "a new disc shows it again")
            compare(findChild(disc(t), "cameraOrientationHint").text, "Facing Down", "the report outlives the disc")
            mouseMove(root, root.width - 2, root.height - 2)
        }

        // A message clears itself 6000 ms after it was shown (each change of the box's text
        // lands after its 200 ms fade-out).
        function test_messageLastsSixSeconds() {
            var t = open(remoteHost, 1440, 4)
            var shown = Timeline.record(t.message, "text")
            mouseClick(findChild(disc(t), "levelMouseArea"), 60, 60)
            tryCompare(t.message, "text", aligned)
            tryCompare(t.message, "text", "", 12000)
            compare(shown.events.length, 2)
            verify(shown.events[1].t >= 5950, Timeline.describe(shown))
        }

        // Reports: the hint by code, the code kept whatever it is; heard only with the controller.
        function test_reports_data() {
            return [
                { tag: "face down", host: remoteHost, codes: [FrameSource.FACE_DOWN], hint: "Facing Down",
                  type: FrameSource.FACE_DOWN },
                { tag: "upside down", host: remoteHost, codes: [FrameSource.UPSIDE_DOWN], hint: "Upside Down",
                  type: FrameSource.UPSIDE_DOWN },
                { tag: "face down, then default", host: remoteHost, codes: [FrameSource.FACE_DOWN, FrameSource.DEFAULT],
                  hint: "", type: FrameSource.DEFAULT },
                { tag: "face down, then other", host: remoteHost, codes: [FrameSource.FACE_DOWN, FrameSource.OTHER],
                  hint: "", type: FrameSource.OTHER },
                { tag: "face down, then unknown", host: remoteHost, codes: [FrameSource.FACE_DOWN, 9],
                  hint: "Facing Down", type: 9 },
                { tag: "no controller: not heard", host: localHost, codes: [FrameSource.FACE_DOWN], hint: "", type: -1 },
            ]
        }

        function test_reports(data) {
            var t = open(data.host, 1440, 4)
            qmlTest.console.clear()
            for (var i = 0; i < data.codes.length; ++i)
                t.view.cameraOrientationChanged(data.codes[i])
            compare(t.loader.cameraOrientationHint, data.hint)
            compare(t.loader.orientationType, data.type)
            var hint = findChild(disc(t), "cameraOrientationHint")
            compare(hint.visible, data.hint !== "")
            if (data.hint !== "") {
                compare(hint.text, data.hint)
                compare(hint.y, 18)
                fuzzyCompare(hint.x + hint.width / 2, 60, 0.5)
            }
            compare(qmlTest.console.count("CAMERA ORIENTATION CHANGED " + data.codes[0]),
                    data.host === remoteHost ? 1 : 0)
        }
    }
}
