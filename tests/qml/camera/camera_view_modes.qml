import QtQuick 2.8
import QtQuick.Window 2.2
import QtTest 1.1
import ZUR 1.0
import "qrc:/"
import "data"
import "../data/Timeline.js" as Timeline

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

        // Timers and animations run on the animation clock, which advances in frame steps and
        // may run a little ahead of the wall clock: lower bounds allow 50 ms.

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

        // The six states by letter, and what each leaves: multi-camera view (visible, opacity,
        // singleView, singleViewInstant, stitchPreviewEnabled), the selected view (in the single
        // area, opacity), the single area, the manager (enabled, activeCameras: -1 all, "camera"
        // the selected one's, 0 the manager's own value), the player (visible, opacity), the
        // notice (visible, opacity).
        readonly property var names: ({ S: "multiCameraStitchPreviewMode", G: "multiCameraFisheyeMode",
                                         O: "singleCameraFisheyeMode", N: "nextSingleCamera", T: "tembraMode",
                                         H: "hmdMode" })
        readonly property var ends: ({
            S: [true, 1, false, false, 1, false, 0, false, true, -1, false, 0, false, 0],
            G: [true, 1, false, false, 0, false, 1, false, true, -1, false, 0, false, 0],
            O: [false, 0, true, false, 0, true, 1, true, true, "camera", false, 0, false, 0],
            N: [false, 0, false, true, 0, false, 1, true, true, 0, false, 1, false, 0],
            T: [false, 0, true, false, 0, true, 0, false, false, "camera", true, 1, false, 0],
            H: [false, 0, false, false, 0, false, 1, false, false, 0, true, 1, true, 1] })

        function endValues(v) {
            var sel = v.grid.selectedCameraView.view
            var single = findChild(v.view, "singleCameraView")
            var notice = findChild(v.view, "hmdNotification")
            var active = v.manager.activeCameras
            return [v.grid.visible, v.grid.opacity, v.grid.singleView, v.grid.singleViewInstant,
                    v.grid.stitchPreviewEnabled, sel.parent === single, sel.opacity, single.visible,
                    v.manager.enabled, active === sel.camera && active > 0 ? "camera" : active,
                    v.view.player.visible, v.view.player.opacity, notice.visible, notice.opacity]
        }

        // Moves a fresh view into a state by writing it (short transitions).
        function enter(v, letter) {
            if (letter !== "G")
                v.view.viewMode.state = names[letter]
            tryCompare(v.view, "transitionRunning", false)
            compare(v.view.viewMode.state, names[letter])
        }

        // Each ordered pair: the transition that runs (0: none), and for the reversible ones the
        // order of their steps' last writes, which tells the direction.
        function test_pairs_data() {
            var forward7 = ["notice", "pitch"], reverse7 = ["pitch", "notice"]
            var rows = [
                ["S", "G", 11, ["selOpacity", "stitch"]], ["S", "O", 10, ["single", "stitch"]], ["S", "N", 0],
                ["S", "T", 8], ["S", "H", 7, forward7],
                ["G", "S", 11, ["stitch", "selOpacity"]], ["G", "O", 1], ["G", "N", 0], ["G", "T", 0],
                ["G", "H", 7, forward7],
                ["O", "S", 10, ["stitch", "single"]], ["O", "G", 2], ["O", "N", 3], ["O", "T", 4],
                ["O", "H", 7, forward7],
                ["N", "S", 0], ["N", "G", 0], ["N", "O", 0], ["N", "T", 0], ["N", "H", 7, forward7],
                ["T", "S", 9], ["T", "G", 6], ["T", "O", 5], ["T", "N", 0], ["T", "H", 7, forward7],
                ["H", "S", 7, reverse7], ["H", "G", 7, reverse7], ["H", "O", 7, reverse7], ["H", "N", 7, reverse7],
                ["H", "T", 7, reverse7],
            ]
            return rows.map(function (r) {
                return { tag: r[0] + " " + names[r[0]] + " -> " + r[1] + " " + names[r[1]], from: r[0], to: r[1],
                         transition: r[2], order: r[3] }
            })
        }

        function test_pairs(data) {
            var duration = 150
            var v = open()
            enter(v, data.from)
            var player = v.view.player
            player.targetYaw = 33
            player.targetPitch = 12
            player.tembraView.yaw = -5
            player.tembraView.pitch = 7
            v.grid.nextCameraView = cell(v, 3)
            v.view.animationDuration = duration
            var transitions = v.states.transitions
            var ran = []
            var watch = function (object, property, name, log) {
                object[property + "Changed"].connect(function () { log[name] = ++log.count })
            }
            for (var i = 0; i < transitions.length; ++i) {
                (function (n) {
                    transitions[n].runningChanged.connect(function () {
                        if (transitions[n].running)
                            ran.push(n + 1)
                    })
                })(i)
            }
            var last = { count: 0 }
            watch(findChild(v.view, "hmdNotification"), "visible", "notice", last)
            watch(player.tembraView, "pitch", "pitch", last)
            watch(findChild(v.view, "singleCameraView"), "visible", "single", last)
            watch(v.grid, "stitchPreviewEnabled", "stitch", last)
            watch(v.grid.selectedCameraView.view, "opacity", "selOpacity", last)
            var running = Timeline.record(v.view, "transitionRunning")

            v.view.viewMode.state = names[data.to]
            var animated = [0, 3, 7].indexOf(data.transition) < 0
            compare(v.view.transitionRunning, animated, "running after the request")
            var end = data.to === "N" && data.from === "O" ? "O" : data.to
            if (!animated && end === data.to) {
                // Everything at once, within the request.
                compare(JSON.stringify(endValues(v)), JSON.stringify(ends[end]), "at once")
            }
            tryCompare(v.view, "transitionRunning", false, 5000)
            tryCompare(v.view.viewMode, "state", names[end], 2000)
            compare(JSON.stringify(ran), JSON.stringify(data.transition ? [data.transition] : []))
            if (animated) {
                compare(running.events.length, 2, Timeline.describe(running))
                verify(running.events[1].t >= duration - 50, "ran " + running.events[1].t + " ms")
            } else {
                compare(running.events.length, data.transition ? 2 : 0, Timeline.describe(running))
            }
            if (data.order)
                verify(last[data.order[0]] < last[data.order[1]], JSON.stringify(last))
            compare(JSON.stringify(endValues(v)), JSON.stringify(ends[end]))
            var bar = findChild(v.view, "viewControls")
            compare(bar.y, end === "S" || end === "G" ? bar.multiCameraY : bar.bottomY)
            if (data.transition === 7)
                compare(player.tembraView.pitch, 0, "the headset levels the view")
            if (data.transition === 4 || data.transition === 8)
                compare([player.tembraView.yaw, player.tembraView.pitch], [33, 12], "aimed at the target")
            if (data.from === "O" && data.to === "N") {
                verify(v.grid.selectedCameraView === cell(v, 3), "the next camera")
                verify(cell(v, 0).view.parent !== findChild(v.view, "singleCameraView"), "the old one is back")
                compare(v.manager.activeCameras, cell(v, 3).view.camera)
            }
        }

        function test_startsInTheGridAtOnce() {
            var manager = createTemporaryObject(managerComponent, root)
            var view = createTemporaryObject(hostComponent, root, { multiCameraViewManager: manager })
            compare(view.viewMode.state, "multiCameraFisheyeMode")
            compare(view.transitionRunning, false)
            var writes = manager.calls.filter(function (c) { return c.name === "enabled" || c.name === "activeCameras" })
            compare(JSON.stringify(writes.map(function (c) { return [c.name, c.args[0]] })),
                    JSON.stringify([["enabled", true], ["activeCameras", -1]]), "written once, no transition")
            var v = { view: view, manager: manager, grid: findChild(view, "multiCameraView") }
            compare(JSON.stringify(endValues(v)), JSON.stringify(ends.G))
            compare(findChild(view, "viewControls").y, findChild(view, "viewControls").multiCameraY)
        }

        // While an animated transition runs, every mode request is dropped, not queued.
        function test_requestsRefusedDuringATransition() {
            var v = open({ animationDuration: 300 })
            var running = Timeline.record(v.view, "transitionRunning")
            v.view.__openCamera(cell(v, 2))
            verify(v.view.transitionRunning)
            v.view.enableStitchPreview()
            v.view.minimize()
            v.view.nextCamera()
            v.view.enableHmd()
            v.view.enableTembraView(10, 10)
            v.view.__openCamera(cell(v, 4))
            compare(v.view.viewMode.state, "singleCameraFisheyeMode")
            compare(v.view.viewMode.__previousState, "")
            tryCompare(v.view, "transitionRunning", false, 5000)
            wait(350)
            compare(v.view.viewMode.state, "singleCameraFisheyeMode", "nothing ran afterwards")
            verify(v.grid.selectedCameraView === cell(v, 2))
            compare(JSON.stringify(running.events.map(function (e) { return e.v })), "[true,false]")
            verify(running.events[1].t >= 250, "ran " + running.events[1].t + " ms")
            compare(v.view.player.viewInHMD, false)
        }

        // The camera switch: the passing state at once, the new camera on the next pass.
        function test_cameraSwitchLandsOnTheNextPass() {
            var v = open()
            perform(v, ["open", 6])
            var oldView = cell(v, 6).view
            v.view.nextCamera()
            compare(v.view.viewMode.state, "nextSingleCamera")
            verify(v.grid.selectedCameraView === cell(v, 6), "not yet")
            verify(oldView.parent !== findChild(v.view, "singleCameraView"), "the old view went back at once")
            tryCompare(v.view.viewMode, "state", "singleCameraFisheyeMode", 2000)
            verify(v.grid.selectedCameraView === cell(v, 7))
            compare(cell(v, 7).view.parent, findChild(v.view, "singleCameraView"))
            compare(v.manager.activeCameras, cell(v, 7).view.camera)
        }

        function test_headsetNoticeFollowsMirroring() {
            var v = open()
            perform(v, ["enableHmd"])
            var notice = findChild(v.view, "hmdNotification")
            compare(notice.visible, true)
            v.view.player.tembraView.hmdMirroringEnabled = true
            compare(notice.visible, false)
            v.view.player.tembraView.hmdMirroringEnabled = false
            compare(notice.visible, true)
            v.view.hmdNotificationBackgroundColor = "#102030"
            compare(notice.color, "#102030")
        }

        function test_docking() {
            var v = open()
            var bar = findChild(v.view, "viewControls")
            var container = findChild(v.view, "cameraViewContainer")
            compare([container.x, container.y, container.width, container.height], [0, 0, 720, 430])
            compare([bar.y, bar.forceShow, bar.backgroundColor], [360, false, Qt.rgba(0, 0, 0, 0.5)])
            v.view.dockViewControls = true
            compare([container.x, container.y, container.width, container.height], [0, 0, 720, 360], "at once")
            compare(bar.forceShow, true)
            compare(bar.y, v.grid.height, "right under the grid")
            tryCompare(bar, "opacity", 1)
            perform(v, ["open", 1])
            compare(bar.y, 360, "under the picture area")
            // The enlarged camera's square spans the camera area's height, centred on the grid.
            var single = findChild(v.view, "singleCameraView")
            compare([single.y, single.width, single.height], [0, 360, 360])
            compare(single.x + single.width / 2, v.grid.x + v.grid.width / 2)
            v.view.dockViewControls = false
            compare([container.width, container.height, bar.y], [720, 430, 360])
            perform(v, ["enableHmd"])
            compare([bar.forceShow, bar.backgroundColor], [true, Qt.rgba(0, 0, 0, 0.1)])
            tryCompare(bar, "opacity", 1)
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
