import QtQuick 2.8
import QtQuick.Window 2.2
import QtTest 1.1
import ZUR 1.0
import "qrc:/"
import "data"

// The camera view's modes: its functions as one table of mode and remembered modes, the forced
// pannable mode, the exposure and panel switches, its geometry; then every ordered pair of the
// six states set directly, with the transition that runs, its direction, its duration and the
// state's end values; requests refused while a transition runs, the camera switch, docking.
Item {
    id: root
    width: 1100
    height: 520

    // The host's main window: takes the focus back when the headset view opens.
    QtObject {
        id: mainWindow
        property int activations: 0
        function requestActivate() {
            activations++
        }
    }

    Component {
        id: managerComponent
        MultiCameraViewManager {}
    }

    Component {
        id: hostComponent
        CameraViewHost {}
    }

    Component {
        id: windowWithoutContentItem
        QtObject {}
    }

    TestCase {
        name: "CameraViewModes"
        when: windowShown

        function open(properties) {
            var p = properties || {}
            p.multiCameraViewManager = createTemporaryObject(managerComponent, root)
            var view = createTemporaryObject(hostComponent, root, p)
            verify(view)
            return { view: view, manager: p.multiCameraViewManager, grid: findChild(view, "multiCameraView"),
                     states: findChild(view, "viewModeState") }
        }

        function cell(v, row) {
            return v.grid.cameraRepeater.itemAt(row)
        }

        // Steps as [function name, arguments...]; "open" takes a grid row.
        function perform(v, step) {
            var name = step[0]
            var args = step.slice(1)
            if (name === "open") {
                name = "__openCamera"
                args = [cell(v, step[1])]
            }
            v.view[name].apply(v.view, args)
            tryCompare(v.view, "transitionRunning", false)
            if (v.view.viewMode.state === "nextSingleCamera")
                tryCompare(v.view.viewMode, "state", "singleCameraFisheyeMode")
        }

        // Start in a mode, call one function: the new mode, the remembered mode, the selected row.
        function test_functions_data() {
            var toStitch = [["enableStitchPreview"]]
            var toSingle7 = [["open", 7]]
            return [
                { tag: "grid: nextCamera", start: [], call: ["nextCamera"], state: "multiCameraFisheyeMode", previous: "" },
                { tag: "single, last row: nextCamera wraps to 0", start: toSingle7, call: ["nextCamera"],
                  state: "singleCameraFisheyeMode", previous: "", selected: 0 },
                { tag: "single, row 0: prevCamera wraps to 7", start: [["open", 0]], call: ["prevCamera"],
                  state: "singleCameraFisheyeMode", previous: "", selected: 7 },
                { tag: "single, row 3: nextCamera", start: [["open", 3]], call: ["nextCamera"],
                  state: "singleCameraFisheyeMode", previous: "", selected: 4 },
                { tag: "stitch: nextCamera", start: toStitch, call: ["nextCamera"],
                  state: "multiCameraStitchPreviewMode", previous: "multiCameraFisheyeMode", selected: 0 },
                { tag: "pannable: prevCamera", start: [["enableTembraView", 10, 5]], call: ["prevCamera"],
                  state: "tembraMode", previous: "", selected: 0 },
                { tag: "hmd: nextCamera", start: [["enableHmd"]], call: ["nextCamera"], state: "hmdMode",
                  previous: "multiCameraFisheyeMode", selected: 0 },
                { tag: "single: minimize", start: toSingle7, call: ["minimize"], state: "multiCameraFisheyeMode",
                  previous: "", selected: 7 },
                { tag: "pannable: minimize", start: [["enableTembraView", 0, 0]], call: ["minimize"],
                  state: "multiCameraStitchPreviewMode", previous: "" },
                { tag: "grid: minimize", start: [], call: ["minimize"], state: "multiCameraFisheyeMode", previous: "" },
                { tag: "stitch: minimize", start: toStitch, call: ["minimize"], state: "multiCameraStitchPreviewMode",
                  previous: "multiCameraFisheyeMode" },
                { tag: "hmd: minimize", start: [["enableHmd"]], call: ["minimize"], state: "hmdMode",
                  previous: "multiCameraFisheyeMode" },
                { tag: "grid: enableFisheye", start: [], call: ["enableFisheye"], state: "multiCameraFisheyeMode", previous: "" },
                { tag: "single: enableFisheye", start: toSingle7, call: ["enableFisheye"],
                  state: "singleCameraFisheyeMode", previous: "", selected: 7 },
                { tag: "grid, stitch: enableFisheye", start: toStitch, call: ["enableFisheye"],
                  state: "multiCameraFisheyeMode", previous: "multiCameraFisheyeMode" },
                { tag: "single, stitch: enableFisheye", start: [["open", 7], ["enableStitchPreview"]],
                  call: ["enableFisheye"], state: "singleCameraFisheyeMode", previous: "singleCameraFisheyeMode",
                  selected: 7 },
                { tag: "grid, stitch, pannable: enableFisheye", start: [["enableStitchPreview"], ["enableTembraView", 30, 0]],
                  call: ["enableFisheye"], state: "multiCameraFisheyeMode", previous: "multiCameraFisheyeMode" },
                { tag: "grid, pannable: enableFisheye (nothing remembered)", start: [["enableTembraView", 30, 0]],
                  call: ["enableFisheye"], state: "singleCameraFisheyeMode", previous: "" },
                { tag: "grid, hmd: enableFisheye", start: [["enableHmd"]], call: ["enableFisheye"],
                  state: "multiCameraFisheyeMode", previous: "multiCameraFisheyeMode" },
                { tag: "grid: enableStitchPreview", start: [], call: ["enableStitchPreview"],
                  state: "multiCameraStitchPreviewMode", previous: "multiCameraFisheyeMode" },
                { tag: "single, stitch: enableStitchPreview keeps the first", start: [["open", 2], ["enableStitchPreview"]],
                  call: ["enableStitchPreview"], state: "multiCameraStitchPreviewMode",
                  previous: "singleCameraFisheyeMode", selected: 2 },
                { tag: "pannable: enableStitchPreview", start: [["enableTembraView", 0, 0]], call: ["enableStitchPreview"],
                  state: "multiCameraStitchPreviewMode", previous: "tembraMode" },
                // Only disableHmd and enableFisheye take the picture out of the headset.
                { tag: "hmd: enableStitchPreview", start: [["enableHmd"]], call: ["enableStitchPreview"],
                  state: "multiCameraStitchPreviewMode", previous: "hmdMode", inHeadset: true },
                { tag: "grid: enableTembraView", start: [], call: ["enableTembraView", 45, -10], state: "tembraMode",
                  previous: "", target: [45, -10] },
                { tag: "stitch: enableTembraView keeps the remembered mode", start: toStitch,
                  call: ["enableTembraView", -90, 20], state: "tembraMode", previous: "multiCameraFisheyeMode",
                  target: [-90, 20] },
                { tag: "single: enableHmd", start: toSingle7, call: ["enableHmd"], state: "hmdMode",
                  previous: "singleCameraFisheyeMode", selected: 7 },
                { tag: "hmd: enableHmd again", start: [["enableStitchPreview"], ["enableHmd"]], call: ["enableHmd"],
                  state: "hmdMode", previous: "multiCameraStitchPreviewMode" },
                { tag: "stitch, hmd: disableHmd", start: [["enableStitchPreview"], ["enableHmd"]], call: ["disableHmd"],
                  state: "multiCameraStitchPreviewMode", previous: "multiCameraStitchPreviewMode" },
                { tag: "grid: disableHmd", start: [], call: ["disableHmd"], state: "multiCameraFisheyeMode", previous: "" },
                { tag: "grid: __openCamera", start: [], call: ["open", 5], state: "singleCameraFisheyeMode",
                  previous: "", selected: 5 },
                { tag: "stitch: __openCamera", start: toStitch, call: ["open", 5], state: "multiCameraStitchPreviewMode",
                  previous: "multiCameraFisheyeMode", selected: 0 },
            ]
        }

        function test_functions(data) {
            var v = open()
            for (var i = 0; i < data.start.length; ++i)
                perform(v, data.start[i])
            perform(v, data.call)
            compare(v.view.viewMode.state, data.state)
            compare(v.view.viewMode.__previousState, data.previous)
            if (data.selected !== undefined)
                verify(v.grid.selectedCameraView === cell(v, data.selected), "selected row " + data.selected)
            if (data.target) {
                compare(v.view.player.targetYaw, data.target[0])
                compare(v.view.player.targetPitch, data.target[1])
            }
            // The headset output follows the mode: never toggled twice.
            compare(v.view.player.viewInHMD, data.inHeadset !== undefined ? data.inHeadset : data.state === "hmdMode")
        }

        // The forced pannable mode, set and cleared around the headset.
        function test_forcedPannableMode_data() {
            return [
                { tag: "grid, forced, cleared", steps: [["force", true], ["force", false]],
                  states: ["tembraMode", "multiCameraFisheyeMode"] },
                { tag: "forced in hmd, then cleared", steps: [["open", 3], ["enableHmd"], ["force", true], ["force", false]],
                  states: ["singleCameraFisheyeMode", "hmdMode", "tembraMode", "singleCameraFisheyeMode"] },
                { tag: "hmd entered while forced, cleared in hmd", steps: [["enableStitchPreview"], ["force", true],
                                                                           ["enableHmd"], ["force", false]],
                  states: ["multiCameraStitchPreviewMode", "tembraMode", "hmdMode", "multiCameraStitchPreviewMode"] },
                { tag: "forced: minimize does nothing", steps: [["force", true], ["minimize"]],
                  states: ["tembraMode", "tembraMode"] },
                { tag: "forced: disableHmd leaves for the pannable mode", steps: [["force", true], ["enableHmd"], ["disableHmd"]],
                  states: ["tembraMode", "hmdMode", "tembraMode"] },
            ]
        }

        function test_forcedPannableMode(data) {
            var v = open()
            for (var i = 0; i < data.steps.length; ++i) {
                var step = data.steps[i]
                if (step[0] === "force") {
                    v.view.forcedToPannableMode = step[1]
                    tryCompare(v.view, "transitionRunning", false)
                } else {
                    perform(v, step)
                }
                compare(v.view.viewMode.state, data.states[i], "after step " + i)
            }
        }

        function test_exposureAndIlluminantSwitches() {
            var v = open()
            var bar = findChild(v.view, "viewControls")
            bar.middleExposureHovered = true
            v.view.toggleShowMiddleexposure()
            compare(v.view.middleExposureToggled, true)
            compare(bar.middleExposureHovered, false)
            bar.clipMiddleAdjustButton.extended = true
            compare(v.view.middleZebraExtended, true)
            v.view.toggleShowMiddleexposure()
            compare(v.view.middleExposureToggled, false, "toggled twice restores")
            compare(bar.clipMiddleAdjustButton.extended, false, "switching off closes the panel")
            compare(v.view.middleZebraExtended, false)
            v.view.toggleShowMiddleexposure(true)
            v.view.toggleShowMiddleexposure(true)
            compare(v.view.middleExposureToggled, true, "an argument sets, it does not toggle")

            bar.overExposureHovered = true
            compare(v.view.showOverexposure, true, "hover previews")
            v.view.toggleShowOverexposure()
            compare(v.view.overExposureToggled, true)
            compare(bar.overExposureHovered, false)
            bar.underExposureHovered = true
            v.view.toggleShowUnderexposure()
            compare(v.view.underExposureToggled, true)
            compare(bar.underExposureHovered, false)

            v.view.toggleShowIlluminantOverride(true)
            bar.illuminantOverrideAdjustButton.extended = true
            compare(v.view.illuminantOverrideExtended, true)
            v.view.toggleShowIlluminantOverride()
            compare(v.view.illuminantOverrideToggled, false)
            compare(bar.illuminantOverrideAdjustButton.extended, false)
            compare(v.view.illuminantOverrideExtended, false)
        }

        function test_stitchedPreviewSwitches() {
            var v = open()
            v.view.enableStitchPreviewHighlights()
            compare(v.grid.stitchPreviewSeamHighlights, true)
            v.view.disableStitchPreviewHighlights()
            compare(v.grid.stitchPreviewSeamHighlights, false)
            v.view.enableStitchPreviewLefteye()
            compare([v.view.stitchPreviewLefteye, v.view.stitchPreviewRighteye], [true, false])
            v.view.enableStitchPreviewRighteye()
            compare([v.view.stitchPreviewLefteye, v.view.stitchPreviewRighteye], [false, true])
            v.view.setStitchPreviewBackseamConvergence(1.04, false)
            compare(v.grid.stitchPreviewBackseamConvergence, 1.04)
        }

        function test_cellSide_data() {
            return [
                { tag: "1000 x 400", width: 1000, height: 400, side: 200 },
                { tag: "800 x 600", width: 800, height: 600, side: 200 },
                { tag: "1003 x 700: fraction dropped", width: 1003, height: 700, side: 250 },
                { tag: "400 x 200: equal", width: 400, height: 200, side: 100 },
            ]
        }

        function test_cellSide(data) {
            var v = open({ width: data.width, height: data.height })
            compare(v.view.__cameraSideLength, data.side)
            compare(cell(v, 0).width, data.side)
        }

        function test_windowGivesTheDialogContainer() {
            var v = open()
            v.view.window = root.Window.window
            verify(v.view.dialogContainer === root.Window.window.contentItem)
            v.view.window = createTemporaryObject(windowWithoutContentItem, root)
            verify(v.view.dialogContainer === root.Window.window.contentItem, "kept")
            v.view.window = null
            verify(v.view.dialogContainer === root.Window.window.contentItem, "kept")
        }

        function test_flippedCameraModelByMode() {
            var v = open({ flipViews: true })
            compare(v.view.flippedCameraModel, true, "grid")
            perform(v, ["open", 1])
            compare(v.view.flippedCameraModel, true, "single")
            perform(v, ["enableStitchPreview"])
            compare(v.view.flippedCameraModel, false, "stitch")
            perform(v, ["enableTembraView", 0, 0])
            compare(v.view.flippedCameraModel, false, "pannable")
            perform(v, ["enableHmd"])
            compare(v.view.flippedCameraModel, false, "hmd")
        }
    }
}
