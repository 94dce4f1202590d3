import QtQuick 2.8
import QtQuick.Window 2.2
import QtTest 1.1
import ZUR 1.0
import CameraHostTest 1.0
import "qrc:/"
import "data"
import "../data/Timeline.js" as Timeline

// The camera view's toolbar and its two panels, inside the view, without the host's frame-
// source controller (undefined) and with it: which groups show and are enabled, what the
// buttons call, one panel at a time, the headset warning, the convergence slider, the fade;
// the zebra and illuminant panels' values, texts and show state.
Item {
    id: root
    width: 1100
    height: 560

    // The host's main window, hidden: the headset view hands the focus back to it.
    Window {
        id: mainWindow
        width: 400
        height: 300
    }

    Component {
        id: managerComponent
        MultiCameraViewManager {}
    }

    Component {
        id: assetComponent
        SeamsAsset {}
    }

    Component {
        id: plainHost
        Item {
            property alias view: view
            width: view.width
            height: view.height
            CameraViewHost { id: view; width: 1100; height: 520 }
        }
    }

    Component {
        id: remoteHost
        RemoteCameraViewHost { view.width: 1100; view.height: 520 }
    }

    // The controller without the host's preview container.
    Component {
        id: remoteWithoutPreview
        Item {
            property alias view: view
            property alias control: frameSourceControl
            width: view.width
            height: view.height
            FrameSourceControl { id: frameSourceControl }
            CameraViewHost { id: view; width: 1100; height: 520 }
        }
    }

    // A view whose dialog container is set from the start.
    Component {
        id: containedHost
        Item {
            id: box
            width: 600
            height: 400
            CameraViewHost { dialogContainer: box }
        }
    }

    // Docked from the start: the bar is asked to show while it is being made.
    Component {
        id: dockedHost
        CameraViewHost { dockViewControls: true }
    }

    SignalSpy { id: applySpy; signalName: "applyIlluminantToCamera" }

    TestCase {
        name: "CameraToolbar"
        when: windowShown

        // Timers and animations run on the animation clock, which advances in frame steps and
        // may run a little ahead of the wall clock: lower bounds allow 50 ms.

        // kind: "plain", "remote" or "remoteWithoutPreview"; view and controller properties.
        function open(kind, viewProperties, controlProperties) {
            var component = { plain: plainHost, remote: remoteHost, remoteWithoutPreview: remoteWithoutPreview }[kind]
            var host = createTemporaryObject(component, root)
            verify(host)
            var view = host.view
            view.multiCameraViewManager = createTemporaryObject(managerComponent, root)
            for (var key in viewProperties || {})
                view[key] = viewProperties[key]
            for (var c in controlProperties || {})
                host.control[c] = controlProperties[c]
            var bar = findChild(view, "viewControls")
            // Shown, so its buttons are drawn where the pointer goes.
            bar.hovered = true
            return { host: host, view: view, bar: bar, control: host.control, grid: findChild(view, "multiCameraView") }
        }

        function part(t, name) {
            var item = findChild(t.bar, name)
            verify(item, name)
            return item
        }

        function click(t, name) {
            var item = part(t, name)
            mouseClick(item, item.width / 2, item.height / 2)
        }

        function settle(t) {
            tryCompare(t.view, "transitionRunning", false)
        }

        readonly property var groups: ["sourceGroup", "levelGroup", "rotateGroup", "freezeGroup", "illuminantGroup",
                                       "clippingGroup", "viewModeGroup", "eyesGroup", "seamsGroup",
                                       "convergenceSlider", "maximizeGroup"]

        // Per group of the row, in order: "-" hidden, "d" shown and disabled, "e" shown and enabled.
        function test_groups_data() {
            return [
                { tag: "no controller", kind: "plain", looks: "- - - - - d d d d d d" },
                { tag: "no controller, illuminant shown", kind: "plain",
                  view: { illuminantOverrideVisible: true, illuminantOverrideEnabled: true },
                  looks: "- - - - d d d d d d d" },
                { tag: "no controller, stitched preview", kind: "plain", mode: "enableStitchPreview",
                  looks: "- - - - - d d d d e d" },
                { tag: "controller, no frames", kind: "remote", looks: "e d d d - d d d d - -" },
                { tag: "controller, frames", kind: "remote", control: { receivingFrames: true },
                  looks: "e e e e - e e d d - -" },
                { tag: "frames, illuminant enabled", kind: "remote", control: { receivingFrames: true },
                  view: { illuminantOverrideVisible: true, illuminantOverrideEnabled: true },
                  looks: "e e e e e e e d d - -" },
                { tag: "frames, illuminant not enabled", kind: "remote", control: { receivingFrames: true },
                  view: { illuminantOverrideVisible: true }, looks: "e e e e d e e d d - -" },
                { tag: "frames, stitched preview", kind: "remote", control: { receivingFrames: true },
                  mode: "enableStitchPreview", looks: "e e e e - e e e e - -" },
                { tag: "frames, pannable", kind: "remote", control: { receivingFrames: true },
                  mode: "enableTembraView", looks: "e e e e - d e d d - -" },
                { tag: "frames, clipping switched off", kind: "remote", control: { receivingFrames: true },
                  view: { clippingControlsEnabled: false }, looks: "e e e e - d e d d - -" },
                { tag: "frames, view disabled", kind: "remote", control: { receivingFrames: true },
                  view: { viewEnabled: false }, looks: "e d d d - d d d d - -" },
                // A listed source keeps the bar usable while the picture is disabled.
                { tag: "frames, view disabled, one source", kind: "remote",
                  control: { receivingFrames: true, frameDevices: ["camera"] }, view: { viewEnabled: false },
                  looks: "e e e e - e e d d - -" },
            ]
        }

        function test_groups(data) {
            var t = open(data.kind, data.view, data.control)
            if (data.mode) {
                t.view[data.mode](0, 0)
                settle(t)
            }
            var looks = []
            for (var i = 0; i < groups.length; ++i) {
                var g = part(t, groups[i])
                looks.push(!g.visible ? "-" : g.enabled ? "e" : "d")
            }
            compare(looks.join(" "), data.looks)
            compare(t.bar.isRemote, data.kind !== "plain")
            // Hidden items take no room: the row is exactly its shown items and their spacing.
            var row = part(t, "viewControlsRow")
            verify(waitForItemPolished(row))
            var width = 0, shown = 0
            for (var j = 0; j < row.children.length; ++j) {
                if (row.children[j].visible) {
                    width += row.children[j].width
                    ++shown
                }
            }
            compare(row.width, width + 24 * (shown - 1))
            compare(findChild(t.view, "cameraViewContainer").enabled, t.view.viewEnabled)
        }

        // CLIPPING turning disabled clears the three exposure toggles, whatever disabled it.
        function test_clippingDisabledClearsTheToggles_data() {
            return [
                { tag: "frames stop", act: function (t) { t.control.receivingFrames = false } },
                { tag: "pannable mode", act: function (t) { t.view.enableTembraView(0, 0) } },
                { tag: "headset mode", act: function (t) { t.view.enableHmd() } },
                { tag: "switched off", act: function (t) { t.view.clippingControlsEnabled = false } },
                { tag: "view disabled", act: function (t) { t.view.enabled = false } },
            ]
        }

        function test_clippingDisabledClearsTheToggles(data) {
            var t = open("remote", {}, { receivingFrames: true })
            click(t, "clipUpButton")
            click(t, "clipDownButton")
            click(t, "clipMiddleButton")
            compare([t.view.overExposureToggled, t.view.underExposureToggled, t.view.middleExposureToggled],
                    [true, true, true])
            data.act(t)
            compare([t.view.overExposureToggled, t.view.underExposureToggled, t.view.middleExposureToggled],
                    [false, false, false])
            compare([t.view.showOverexposure, t.view.showUnderexposure, t.view.showMiddleexposure], [false, false, false])
        }

        function test_onePanelAtATime() {
            var t = open("remote", { illuminantOverrideVisible: true, illuminantOverrideEnabled: true,
                                     illuminantOverrideToggled: true, middleExposureToggled: true },
                         { receivingFrames: true })
            var zebra = part(t, "clipMiddleAdjustButton"), light = part(t, "illuminantOverrideAdjustButton")
            compare(light.text, "5000 K")
            compare(zebra.text, "49-52")
            click(t, "illuminantOverrideAdjustButton")
            compare([light.extended, t.view.illuminantOverrideExtended], [true, true])
            click(t, "clipMiddleAdjustButton")
            compare([zebra.extended, t.view.middleZebraExtended], [true, true])
            compare([light.extended, t.view.illuminantOverrideExtended], [false, false], "the other one closed")
            click(t, "illuminantOverrideAdjustButton")
            compare([zebra.extended, t.view.middleZebraExtended], [false, false], "and the other way round")
            compare(light.extended, true)
            // The illuminant button switches the override and always closes its panel.
            click(t, "illuminantOverrideButton")
            compare(t.view.illuminantOverrideToggled, false)
            compare([light.extended, t.view.illuminantOverrideExtended], [false, false])
            compare(light.extendingEnabled, false)
            click(t, "illuminantOverrideAdjustButton")
            compare(light.extended, false, "does not open while the override is off")
        }

        function test_levelAndFreeze() {
            var t = open("remote", {}, { receivingFrames: true })
            click(t, "cameraAngleButton")
            compare(t.view.enablePitchRoll, true)
            compare(part(t, "cameraAngleButton").source.toString(), "qrc:/images/icon-spirit-level-34-selected.png")
            click(t, "cameraAngleButton")
            compare(t.view.enablePitchRoll, false)
            compare(JSON.stringify(t.control.calls), JSON.stringify([{ name: "enableMotionData", args: [true] },
                                                                    { name: "enableMotionData", args: [false] }]))
            // FREEZE on while LEVEL is on: LEVEL goes off, quietly, and is disabled until FREEZE is off.
            click(t, "cameraAngleButton")
            t.control.calls = []
            click(t, "stillButton")
            compare(t.control.stillImageRequested, true)
            compare(part(t, "stillButton").toggled, true)
            compare(t.view.enablePitchRoll, false)
            compare(part(t, "cameraAngleButton").enabled, false)
            compare(t.control.calls.length, 0, "no motion data call")
            click(t, "cameraAngleButton")
            compare(t.view.enablePitchRoll, false, "disabled")
            click(t, "stillButton")
            compare(t.control.stillImageRequested, false)
            compare(part(t, "cameraAngleButton").enabled, true)
            // ROTATE copies its state to the view.
            click(t, "flipViewsButton")
            compare(t.view.flipViews, true)
            compare(part(t, "flipViewsButton").source.toString(), "qrc:/images/icon-rotate-horizontal-back.png")
        }

        function test_sources_data() {
            return [
                { tag: "Wi-Fi unavailable", kind: "remote", button: "wifiSourceButton",
                  help: ["To monitor over WIFI, please connect to camera via WIFI first."], calls: [] },
                { tag: "SDI unavailable", kind: "remote", button: "bMSourceButton",
                  help: ["To monitor over SDI, please install a SDI adapter first."], calls: [] },
                { tag: "Wi-Fi available", kind: "remote", button: "wifiSourceButton", control: { wifiSourceAvailable: true },
                  help: [], calls: ["activateFirstWifiSource"] },
                { tag: "SDI available", kind: "remote", button: "bMSourceButton", control: { sdiSourceAvailable: true },
                  help: [], calls: ["activateFirstSdiSource"] },
                { tag: "unavailable, no preview container", kind: "remoteWithoutPreview", button: "wifiSourceButton",
                  calls: [] },
            ]
        }

        function test_sources(data) {
            var t = open(data.kind, {}, data.control)
            click(t, data.button)
            compare(JSON.stringify(t.control.calls.map(function (c) { return c.name })), JSON.stringify(data.calls))
            if (data.help)
                compare(JSON.stringify(t.host.previewContainer.messages), JSON.stringify(data.help))
        }

        function test_activeSourceIsSelected_data() {
            return [
                { tag: "none", device: null, kind: "", wifi: false, sdi: false },
                { tag: "Wi-Fi", device: "device", kind: "wifi", wifi: true, sdi: false },
                { tag: "SDI", device: "device", kind: "sdi", wifi: false, sdi: true },
            ]
        }

        function test_activeSourceIsSelected(data) {
            var t = open("remote", {}, { activeKind: data.kind })
            t.control.activeFrameDevice = data.device
            compare([part(t, "wifiSourceButton").toggled, part(t, "bMSourceButton").toggled], [data.wifi, data.sdi])
            compare(part(t, "wifiSourceButton").source.toString(),
                    "qrc:/images/icon-wifi-preview-" + (data.wifi ? "on" : "off") + ".png")
        }

        // The view-mode buttons by mode: selected rectilinear / fisheye / headset, and enabled.
        function test_viewModeButtons_data() {
            return [
                { tag: "grid", steps: [], looks: [false, true, false, true] },
                { tag: "single", steps: [["__openCamera"]], looks: [false, true, false, true] },
                { tag: "stitched", steps: [["enableStitchPreview"]], looks: [true, false, false, true] },
                { tag: "pannable", steps: [["enableTembraView", 0, 0]], looks: [true, false, false, true] },
                { tag: "headset", steps: [["enableHmd"]], looks: [false, false, true, false] },
                { tag: "forced pannable", steps: [["force"]], looks: [true, false, false, false] },
            ]
        }

        function test_viewModeButtons(data) {
            var t = open("remote", {}, { receivingFrames: true })
            for (var i = 0; i < data.steps.length; ++i) {
                var step = data.steps[i]
                if (step[0] === "force")
                    t.view.forcedToPannableMode = true
                else if (step[0] === "__openCamera")
                    t.view.__openCamera(t.grid.cameraRepeater.itemAt(1))
                else
                    t.view[step[0]](step[1], step[2])
                settle(t)
            }
            var rect = part(t, "rectilinearButton"), fish = part(t, "fisheyeButton"), hmd = part(t, "hmdButton")
            compare([rect.toggled, fish.toggled, hmd.toggled, rect.enabled && fish.enabled], data.looks)
            compare(rect.source.toString(), "qrc:/images/icon-rectilinear-34" + (data.looks[0] ? "-selected" : "") + ".png")
        }

        function test_viewModeButtonsCall() {
            var t = open("remote", {}, { receivingFrames: true })
            click(t, "rectilinearButton")
            compare(t.view.viewMode.state, "multiCameraStitchPreviewMode")
            settle(t)
            click(t, "fisheyeButton")
            compare(t.view.viewMode.state, "multiCameraFisheyeMode")
            settle(t)
            // With a headset the icon switches the headset mode both ways.
            t.view.player.ovrDevice.deviceFound = true
            compare(t.view.hmdIsAvailable, true)
            click(t, "hmdButton")
            compare(t.view.viewMode.state, "hmdMode")
            click(t, "hmdButton")
            compare(t.view.viewMode.state, "multiCameraFisheyeMode")
            compare(t.view.player.viewInHMD, false)
            compare(part(t, "hmdNotActive").active, false)
        }

        // Without a headset the disabled icon opens the warning, and nothing else.
        function test_headsetIconWithoutAHeadset() {
            var t = open("remote", {}, { receivingFrames: true })
            var warning = part(t, "hmdNotActive")
            compare(t.view.hmdIsAvailable, false)
            compare(part(t, "hmdButton").enabled, false)
            click(t, "hmdButtonOverlay")
            compare(warning.active, true)
            tryCompare(warning, "status", Loader.Ready)
            tryCompare(warning.item, "visible", true)
            compare(warning.item.text, "Head-mount display view not available")
            compare(t.view.viewMode.state, "multiCameraFisheyeMode")
            warning.item.reject({ type: 1 })
            compare(warning.active, false)
            click(t, "hmdButtonOverlay")
            tryCompare(warning, "status", Loader.Ready)
            tryCompare(warning.item, "visible", true, 2000, "opens again")
            warning.active = false
        }

        // LEVEL, ROTATE and HMD show the view's state after any number of clicks: each row
        // clicks its button, changes the state from code, and clicks again.
        function test_buttonsFollowTheViewAfterClicks_data() {
            return [
                { tag: "LEVEL, then FREEZE", button: "cameraAngleButton", state: "enablePitchRoll",
                  on: "qrc:/images/icon-spirit-level-34-selected.png", off: "qrc:/images/icon-spirit-level-34.png" },
                { tag: "ROTATE, then reset", button: "flipViewsButton", state: "flipViews",
                  on: "qrc:/images/icon-rotate-horizontal-back.png", off: "qrc:/images/icon-rotate-horizontal.png" },
                { tag: "HMD, then headset view from code", button: "hmdButton", state: "hmdEnabled",
                  on: "qrc:/images/icon-hmd-on.png", off: "qrc:/images/icon-hmd-off.png" },
            ]
        }

        function test_buttonsFollowTheViewAfterClicks(data) {
            var t = open("remote", {}, { receivingFrames: true })
            t.view.player.ovrDevice.deviceFound = true
            var button = part(t, data.button)
            function follows(on, what) {
                settle(t)
                compare(t.view[data.state], on, what)
                compare([button.toggled, button.source.toString()], [on, on ? data.on : data.off], what)
            }
            click(t, data.button)
            follows(true, "clicked on")
            if (data.button === "cameraAngleButton") {
                t.control.stillImageRequested = true
                follows(false, "off by FREEZE")
                t.control.stillImageRequested = false
                // Once the bar's first second is over, the button's own change shows it.
                mouseMove(root, root.width - 2, root.height - 2)
                tryVerify(function () {
                    t.bar.hovered = false
                    t.view.overExposureToggled = !t.view.overExposureToggled
                    return t.bar.hovered
                }, 5000, "the bar's first second")
                t.view.overExposureToggled = false
                t.bar.hovered = false
                t.view.enablePitchRoll = true
                compare(t.bar.hovered, true, "the change shows the bar")
                follows(true, "on from code")
                t.view.enablePitchRoll = false
                follows(false, "off from code")
            } else if (data.button === "flipViewsButton") {
                t.view.flipViews = false
                follows(false, "reset from code")
            } else {
                t.view.disableHmd()
                follows(false, "left from code")
                t.view.enableHmd()
                follows(true, "entered from code")
                compare([part(t, "rectilinearButton").toggled, part(t, "fisheyeButton").toggled], [false, false])
                t.view.disableHmd()
                follows(false, "left again from code")
                compare(part(t, "fisheyeButton").toggled, true, "the grid's button is selected again")
            }
            click(t, data.button)
            follows(true, "clicked on again")
            click(t, data.button)
            follows(false, "clicked off")
        }

        // Given a dialog container at completion, the warning moves there.
        function test_warningMovesToTheDialogContainer() {
            var plain = createTemporaryObject(plainHost, root)
            compare(findChild(plain.view, "hmdNotActive").parent, findChild(plain.view, "viewControls"))
            var box = createTemporaryObject(containedHost, root)
            var warning = findChild(box, "hmdNotActive")
            compare(warning.parent, box)
            compare([warning.width, warning.height], [box.width, box.height])
        }

        function test_stitchedPreviewButtons() {
            var t = open("remote", {}, { receivingFrames: true })
            t.view.enableStitchPreview()
            settle(t)
            click(t, "leftEyeButton")
            compare([t.view.stitchPreviewLefteye, t.view.stitchPreviewRighteye], [true, false])
            compare([part(t, "leftEyeButton").toggled, part(t, "rightEyeButton").toggled], [true, false])
            click(t, "rightEyeButton")
            compare([t.view.stitchPreviewLefteye, t.view.stitchPreviewRighteye], [false, true])
            var reset = part(t, "seamResetButton")
            compare(reset.enabled, false)
            compare([reset.width, reset.height], [20, 20])
            click(t, "seamHighlighButton")
            compare(t.grid.stitchPreviewSeamHighlights, true)
            compare(reset.enabled, true)
            mousePress(reset, 10, 10)
            compare(reset.source.toString(), "qrc:/images/icon-seams-reset-34-pressed.png")
            compare(reset.toggled, false)
            mouseRelease(reset, 10, 10)
            compare(reset.source.toString(), "qrc:/images/icon-seams-reset-34.png")
            click(t, "seamHighlighButton")
            compare(t.grid.stitchPreviewSeamHighlights, false)
            // MAXIMIZE (shown only without the controller, so never enabled) mirrors the crop mode
            // and writes its own changes back.
            var plain = open("plain")
            var maximize = part(plain, "previewMaximizeButton")
            plain.grid.stitchPreviewCropMode = true
            compare(maximize.toggled, true)
            compare(maximize.source.toString(), "qrc:/images/icon-contract-34.png")
            maximize.toggled = false
            compare(plain.grid.stitchPreviewCropMode, false)
        }

        // The convergence slider shows the view's value with three decimals; a program change
        // moves it without saving, a user drag saves once, on release.
        function test_convergence() {
            var t = open("plain")
            var asset = createTemporaryObject(assetComponent, root)
            t.view.stitchSeamsAsset = asset
            t.view.enableStitchPreview()
            settle(t)
            var slider = part(t, "convergenceSlider")
            var text = part(t, "convergenceValueItem")
            compare(text.text, "1.000")
            asset.clearCalls()
            t.grid.stitchPreviewBackseamConvergence = 1.09
            compare(slider.value, 1.09)
            compare(text.text, "1.090")
            compare(asset.calls.length, 0, "a program change saves nothing")
            t.grid.stitchPreviewBackseamConvergence = 1.0
            var rail = findChild(slider, "rail")
            var handle = findChild(slider, "handle")
            var from = handle.mapToItem(rail, handle.width / 2, handle.height / 2).x
            mouseMove(rail, from, rail.height / 2)
            mousePress(rail, from, rail.height / 2)
            mouseMove(rail, from + 20, rail.height / 2)
            mouseMove(rail, from + 34, rail.height / 2)
            verify(t.grid.stitchPreviewBackseamConvergence > 1.02, "follows the drag: " + t.grid.stitchPreviewBackseamConvergence)
            compare(asset.calls.filter(function (c) { return c.name === "setCustomSettings" }).length, 0, "not while dragging")
            mouseRelease(rail, from + 34, rail.height / 2)
            var saves = asset.calls.filter(function (c) { return c.name === "setCustomSettings" })
            compare(saves.length, 1)
            compare(saves[0].args[2], "Adjust backseam")
            compare(saves[0].args[1].backseamConvergence, t.grid.stitchPreviewBackseamConvergence)
            // Off the stitched preview the slider dims and takes no drag.
            t.view.enableFisheye()
            settle(t)
            compare(slider.enabled, false)
            tryCompare(slider, "opacity", 0.3)
            var caption = part(t, "convergenceCaption")
            compare(caption.x, (slider.width + 10 + text.width - caption.width) * 0.5)
            compare(caption.y + caption.height, -5)
            compare([text.x, text.y + text.height / 2], [slider.width + 10, slider.height / 2])
        }

        // The pointer on a clipping or adjust button keeps the bar shown while it floats; docked,
        // only the clipping flag follows.
        function test_pointerRule_data() {
            return [
                { tag: "floating clip button", docked: false, button: "clipUpButton", flag: "overExposureHovered",
                  force: [true, false] },
                { tag: "docked clip button", docked: true, button: "clipDownButton", flag: "underExposureHovered",
                  force: [true, true] },
                { tag: "floating zebra button", docked: false, button: "clipMiddleButton", flag: "middleExposureHovered",
                  force: [true, false] },
                { tag: "floating adjust button", docked: false, button: "clipMiddleAdjustButton", force: [true, false] },
            ]
        }

        function test_pointerRule(data) {
            var t = open("remote", { dockViewControls: data.docked, middleExposureToggled: true }, { receivingFrames: true })
            var button = part(t, data.button)
            mouseMove(root, 2, 2)
            compare(t.bar.forceShow, data.docked)
            mouseMove(button, button.width / 2, button.height / 2)
            compare(t.bar.forceShow, data.force[0])
            if (data.flag) {
                compare(t.bar[data.flag], true)
                compare(button.source.toString().indexOf("-selected") > 0, true, "previewed look")
            }
            mouseMove(root, 2, 2)
            compare(t.bar.forceShow, data.force[1])
            if (data.flag)
                compare(t.bar[data.flag], false)
        }

        // A state change away from the pointer shows the bar for one hover time-out, except in
        // the first second or while something keeps it shown.
        function test_buttonStateChangeShowsTheBar() {
            var t = open("plain")
            mouseMove(root, root.width - 2, root.height - 2)
            t.bar.hovered = false
            t.view.overExposureToggled = true
            compare(t.bar.hovered, false, "within the first second")
            // The first second runs on the animation clock, which a loaded machine holds back.
            tryCompare(findChild(t.bar, "viewControlsStartupDelayTimer"), "running", false, 5000 * qmlTest.timeScale)
            var shown = Timeline.record(t.bar, "hovered")
            t.view.overExposureToggled = false
            tryCompare(t.bar, "hovered", false, 3000 * qmlTest.timeScale)
            compare(JSON.stringify(shown.events.map(function (e) { return e.v })), "[true,false]")
            verify(shown.events[1].t >= 150, "hidden after " + shown.events[1].t + " ms")
            t.bar.forceShow = true
            t.view.underExposureToggled = true
            compare(t.bar.hovered, false, "forced: no change")
        }

        // A show request made during creation is applied at once, without the fade.
        function test_shownDuringCreationWithoutFade() {
            var view = createTemporaryObject(dockedHost, root)
            var bar = findChild(view, "viewControls")
            compare([bar.forceShow, bar.opacity], [true, 1])
        }

        // The bar fades in and out over the view's animation time.
        function test_fade() {
            var t = open("plain", { animationDuration: 300 })
            t.bar.hovered = false
            tryCompare(t.bar, "opacity", 0, 3000)
            var fade = Timeline.record(t.bar, "opacity")
            t.bar.hovered = true
            tryCompare(t.bar, "opacity", 1, 3000)
            verify(Timeline.end(fade) >= 250, "in over " + Timeline.end(fade) + " ms")
            fade = Timeline.record(t.bar, "opacity")
            t.bar.hovered = false
            tryCompare(t.bar, "opacity", 0, 3000)
            verify(Timeline.end(fade) >= 250, "out over " + Timeline.end(fade) + " ms")
        }

        // The panels: show at once and fade in, hide at once; their values.
        function test_panelsShowAndHide_data() {
            return [
                { tag: "zebra", panel: "viewControlsMiddleZebra", flag: "middleZebraExtended" },
                { tag: "illuminant", panel: "viewControlsIlluminantOverride", flag: "illuminantOverrideExtended" },
            ]
        }

        function test_panelsShowAndHide(data) {
            var t = open("plain")
            var panel = findChild(t.view, data.panel)
            compare([panel.visible, panel.opacity], [false, 0])
            var fade = Timeline.record(panel, "opacity")
            t.view[data.flag] = true
            compare(panel.visible, true, "at once")
            tryCompare(panel, "opacity", 1, 3000)
            verify(Timeline.end(fade) >= 150, "faded in over " + Timeline.end(fade) + " ms")
            t.view[data.flag] = false
            compare([panel.visible, panel.opacity], [false, 0], "at once")
            // Placed on the bar's top edge from its button row.
            var bar = t.bar
            compare(panel.y + panel.height, bar.y)
            compare(panel.x, bar.rowX + (data.tag === "zebra" ? 130 : -16))
        }

        function test_zebraPanel() {
            var t = open("plain")
            t.view.middleZebraExtended = true
            var panel = findChild(t.view, "viewControlsMiddleZebra")
            tryCompare(panel, "opacity", 1, 3000)
            var zebra = findChild(panel, "middleExposureSlider")
            compare(findChild(zebra, "valueTextItem").text, "49-52")
            compare(findChild(zebra, "label1TextItem").text, "ZEBRA")
            var slider = zebra.sliderComponent
            compare([slider.min, slider.max], [40, 95])
            var rail = findChild(slider, "rail")
            var centre = function (name) {
                var h = findChild(slider, name)
                return h.mapToItem(rail, h.width / 2, h.height / 2).x
            }
            // Dragged past the ends: the handles stop at 40 and 95.
            var from = centre("handleMin")
            mouseMove(rail, from, 6)
            mousePress(rail, from, 6)
            mouseMove(rail, from - 100, 6)
            mouseMove(rail, from - 300, 6)
            mouseRelease(rail, from - 300, 6)
            compare(slider.valueMin, 40)
            compare(t.view.middleZebraValueMin, 40)
            from = centre("handleMax")
            mouseMove(rail, from, 6)
            mousePress(rail, from, 6)
            mouseMove(rail, from + 100, 6)
            mouseMove(rail, from + 300, 6)
            mouseRelease(rail, from + 300, 6)
            compare(t.view.middleZebraValueMax, 95)
            // A position between whole numbers reaches the view as a whole number.
            from = centre("handleMax")
            mouseMove(rail, from, 6)
            mousePress(rail, from, 6)
            mouseMove(rail, from - 17, 6)
            mouseMove(rail, from - 33, 6)
            mouseRelease(rail, from - 33, 6)
            verify(slider.valueMax !== Math.floor(slider.valueMax), "between whole numbers: " + slider.valueMax)
            compare(t.view.middleZebraValueMax, zebra.valueMax)
            verify(Math.abs(t.view.middleZebraValueMax - slider.valueMax) < 1)
            compare(findChild(zebra, "valueTextItem").text, "40-" + t.view.middleZebraValueMax)
            compare(findChild(t.bar, "clipMiddleAdjustButton").text, "40-" + t.view.middleZebraValueMax)
        }

        // A click on a panel's empty part stays there: the single-camera area below would
        // return to the grid on a double click.
        function test_panelTakesItsClicks() {
            var t = open("plain")
            t.view.__openCamera(t.grid.cameraRepeater.itemAt(0))
            settle(t)
            t.view.illuminantOverrideExtended = true
            var panel = findChild(t.view, "viewControlsIlluminantOverride")
            var single = findChild(t.view, "singleCameraView")
            var at = panel.mapToItem(single, panel.width - 4, 4)
            verify(at.x > 0 && at.x < single.width && at.y > 0, "over the single-camera area")
            mouseDoubleClickSequence(panel, panel.width - 4, 4)
            compare(t.view.viewMode.state, "singleCameraFisheyeMode")
            t.view.illuminantOverrideExtended = false
            mouseDoubleClickSequence(t.view, t.view.width / 2, 40)
            compare(t.view.viewMode.state, "multiCameraFisheyeMode", "once hidden, the click goes through")
        }

        function test_illuminantUIValues_data() {
            return [
                { tag: "5003", value: 5003, ui: 5000 },
                { tag: "7504", value: 7504, ui: 7500 },
                { tag: "2856", value: 2856, ui: 2800 },
                { tag: "5503", value: 5503, ui: 5600 },
                // Between stops: the nearest one, the lower of two as near.
                { tag: "5000 is a shown value, nearest 5003", value: 5000, ui: 5000 },
                { tag: "5500, nearest 5503", value: 5500, ui: 5600 },
                { tag: "6004, nearer 6504", value: 6004, ui: 6500 },
                { tag: "3100, as near to 3000 as to 3200", value: 3100, ui: 3000 },
                { tag: "below the table", value: 1000, ui: 2800 },
                { tag: "above the table", value: 10000, ui: 7500 },
                { tag: "string 5003", value: "5003", ui: 2800 },
            ]
        }

        // The panel's reading, and for the view's own temperature the adjust button's and the
        // panel's slider's, the same one.
        function test_illuminantUIValues(data) {
            var t = open("plain")
            var panel = findChild(t.view, "viewControlsIlluminantOverride")
            compare(panel.getUIValue(data.value), data.ui)
            if (typeof data.value !== "number")
                return
            var slider = findChild(panel, "illuminanceSlider")
            t.view.illuminantOverrideValue = data.value
            compare(part(t, "illuminantOverrideAdjustButton").text, data.ui + " K")
            compare(slider.valueText + " " + slider.valueUnitText, data.ui + " K")
            compare(t.view.illuminantOverrideValue, data.value, "the slider's move writes nothing")
        }

        // The nine stops: the kelvin value written, the value shown, the name.
        function test_illuminantStops_data() {
            var kelvin = [2856, 3000, 3200, 4000, 4230, 5003, 5503, 6504, 7504]
            var shown = [2800, 3000, 3200, 4000, 4200, 5000, 5600, 6500, 7500]
            var names = ["HalogenA", "F12", "HalogenT", "F11", "F2", "D50", "D55", "D65", "D75"]
            return kelvin.map(function (k, i) {
                return { tag: names[i], position: i, kelvin: k, shown: shown[i], name: names[i] }
            })
        }

        function test_illuminantStops(data) {
            var t = open("plain")
            var slider = findChild(findChild(t.view, "viewControlsIlluminantOverride"), "illuminanceSlider")
            slider.sliderComponent.value = data.position
            compare(slider.value, data.kelvin)
            compare(slider.valueText, String(data.shown))
            compare(slider.label2Text, data.name)
            slider.valueModifiedByUser()
            compare(t.view.illuminantOverrideValue, data.kelvin)
        }

        function test_illuminantPanel() {
            var t = open("plain", { illuminantOverrideValue: 3000 })
            var panel = findChild(t.view, "viewControlsIlluminantOverride")
            var slider = findChild(panel, "illuminanceSlider")
            compare(t.view.illuminantOverrideValue, 3000, "the start position is not written")
            compare(t.view.illuminantOverrideValueUI, 3000)
            // At the view's own stop.
            compare([findChild(slider, "valueUnitTextItem").text, findChild(slider, "label2TextItem").text], ["K", "F12"])
            compare([slider.sliderComponent.min, slider.sliderComponent.max, slider.sliderComponent.value], [0, 8, 1])
            // A program move writes nothing.
            slider.sliderComponent.value = 2
            compare(t.view.illuminantOverrideValue, 3000)
            slider.sliderComponent.value = 5
            // A user's press to the right moves to whole positions and writes the kelvin value.
            t.view.illuminantOverrideExtended = true
            tryCompare(panel, "opacity", 1, 3000)
            // A press beside the handle jumps to (x - 6) / width of the rail, in whole positions.
            var rail = findChild(slider.sliderComponent, "rail")
            mousePress(rail, 6 + rail.width * 6 / 8, rail.height / 2)
            mouseRelease(rail, 6 + rail.width * 6 / 8, rail.height / 2)
            compare(slider.sliderComponent.value, 6)
            compare(t.view.illuminantOverrideValue, 5503)
            compare(t.view.illuminantOverrideValueUI, 5600)
            compare(findChild(slider, "label2TextItem").text, "D55")
            mousePress(rail, rail.width + 10, rail.height / 2)
            mouseMove(rail, rail.width + 150, rail.height / 2)
            mouseRelease(rail, rail.width + 150, rail.height / 2)
            compare(t.view.illuminantOverrideValue, 7504, "stops at position 8")
            compare(findChild(t.bar, "illuminantOverrideAdjustButton").text, "7500 K")
            // A temperature set from outside after the user's moves: the slider goes to its stop.
            t.view.illuminantOverrideValue = 5500
            compare([slider.sliderComponent.value, slider.valueText], [6, "5600"])
            compare(findChild(t.bar, "illuminantOverrideAdjustButton").text, "5600 K")
            compare(t.view.illuminantOverrideValue, 5500)
        }

        function test_cameraSettingText_data() {
            return [
                { tag: "none", original: 0, visible: false },
                { tag: "4230", original: 4230, visible: true, text: "4200 K" },
                { tag: "not in the table", original: 5500, visible: true, text: "5600 K" },
            ]
        }

        function test_cameraSettingText(data) {
            // Shown, so the text's own visibility reads through.
            var t = open("plain", { illuminantOriginalValue: data.original, illuminantOverrideExtended: true })
            var label = findChild(findChild(t.view, "viewControlsIlluminantOverride"), "label3TextItem")
            compare(label.visible, data.visible)
            if (data.visible)
                compare(label.text, data.text)
        }

        function test_applyToCamera() {
            var t = open("plain", { illuminantOverrideExtended: true })
            var panel = findChild(t.view, "viewControlsIlluminantOverride")
            tryCompare(panel, "opacity", 1, 3000)
            var button = findChild(panel, "applyToCameraButton")
            applySpy.target = t.view
            applySpy.clear()
            compare(button.enabled, false)
            mouseClick(button, button.width / 2, button.height / 2)
            compare(applySpy.count, 0)
            t.view.illuminantOverrideToCameraEnabled = true
            mouseClick(button, button.width / 2, button.height / 2)
            compare(applySpy.count, 1)
        }
    }
}
