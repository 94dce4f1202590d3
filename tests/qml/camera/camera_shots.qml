import QtQuick 2.8
import QtTest 1.1
import ZUR 1.0
import "qrc:/"
import "data"

// Pictures of the camera view in its six modes and of its toolbar without and with the host's
// frame-source controller, against references checked by eye (remake them with
// VEXO_QML_UPDATE_SHOTS=1 ctest -R camera_shots). The stand-ins draw fixed pictures: each
// camera its coordinate picture, the player a colour from its yaw.
Item {
    id: root
    width: 720
    height: 430

    QtObject {
        id: mainWindow
        function requestActivate() {}
    }

    Component {
        id: managerComponent
        MultiCameraViewManager {}
    }

    Component {
        id: plainHost
        Item {
            property alias view: view
            width: 720
            height: 430
            CameraViewHost { id: view }
        }
    }

    Component {
        id: remoteHost
        RemoteCameraViewHost {}
    }

    TestCase {
        name: "CameraShots"
        when: windowShown

        function open(component) {
            var host = createTemporaryObject(component, root)
            host.view.multiCameraViewManager = createTemporaryObject(managerComponent, root)
            return host
        }

        // Saves what the window shows of the item and compares it with its reference; at most
        // 1 % of the pixels may differ beyond ImageMagick's 12 % fuzz (anti-aliasing).
        function shoot(item, name) {
            // The toolbar's groups and buttons fade between enabled and disabled over 400 ms.
            wait(800)
            waitForRendering(item)
            var path = qmlTest.shotDir + "/" + name + ".png"
            verify(cameraTest.grab(item, path), path)
            var script = Qt.resolvedUrl("../x11/compare_shot.sh").toString().replace("file://", "")
            var result = qmlTest.run(script, [name, path])
            compare(result.exitCode, 0)
            var differing = parseFloat(result.output)
            var allowed = item.width * item.height * 0.01
            verify(differing <= allowed, name + ": " + differing + " pixels differ (allowed " + allowed + ")")
        }

        function test_modes_data() {
            return [
                { tag: "grid", name: "camera_mode_grid", steps: [] },
                { tag: "single camera", name: "camera_mode_single", steps: [["open", 5]] },
                { tag: "next camera, written from the grid", name: "camera_mode_next", state: "nextSingleCamera" },
                { tag: "stitched preview", name: "camera_mode_stitched", steps: [["enableStitchPreview"]] },
                { tag: "pannable, from the stitched preview", name: "camera_mode_pannable",
                  steps: [["enableStitchPreview"], ["enableTembraView", 60, 0]] },
                { tag: "headset", name: "camera_mode_headset", steps: [["enableHmd"]] },
            ]
        }

        function test_modes(data) {
            var host = open(plainHost)
            var view = host.view
            if (data.state) {
                view.viewMode.state = data.state
            } else {
                for (var i = 0; i < data.steps.length; ++i) {
                    var step = data.steps[i]
                    if (step[0] === "open")
                        view.__openCamera(findChild(view, "multiCameraView").cameraRepeater.itemAt(step[1]))
                    else
                        view[step[0]](step[1], step[2])
                    tryCompare(view, "transitionRunning", false)
                }
            }
            compare(view.viewMode.state, data.state || view.viewMode.state)
            shoot(view, data.name)
            if (view.viewMode.hmdMode)
                view.disableHmd()
        }

        function test_toolbar_data() {
            return [
                { tag: "without the controller", name: "camera_toolbar_plain", component: plainHost },
                { tag: "with the controller", name: "camera_toolbar_remote", component: remoteHost,
                  control: { receivingFrames: true, wifiSourceAvailable: true, activeKind: "wifi",
                             activeFrameDevice: "device" },
                  view: { illuminantOverrideVisible: true, illuminantOverrideEnabled: true,
                          illuminantOverrideToggled: true, overExposureToggled: true, enablePitchRoll: true } },
            ]
        }

        function test_toolbar(data) {
            var host = open(data.component)
            for (var c in data.control || {})
                host.control[c] = data.control[c]
            for (var v in data.view || {})
                host.view[v] = data.view[v]
            var bar = findChild(host.view, "viewControls")
            bar.hovered = true
            tryCompare(bar, "opacity", 1)
            shoot(bar, data.name)
        }
    }
}
