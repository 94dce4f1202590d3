import QtQuick 2.8
import QtQuick.Window 2.2
import QtTest 1.1
import ZUR 1.0
import TembraView 1.0
import CameraHostTest 1.0
import "qrc:/"
import "data"
import "../data/Timeline.js" as Timeline
import "../data/XWindow.js" as XWindow

// The headset player inside the camera view, under a window manager: the headset window maps
// and unmaps as a real X window and shows the view; the device's signals, recentring, the
// view's size and overlay, mouse turning, the lid; and how the camera view embeds the player
// (audio angles, the safety overlay, the headset's disconnection).
Item {
    id: root
    width: 800
    height: 450

    // The host's main window: counts the times it is asked to take the focus back.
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
        CameraViewHost { width: 800; height: 450 }
    }

    Component {
        id: deviceComponent
        OVRDevice {}
    }

    Component {
        id: partialDeviceComponent
        OVRDeviceWithoutLidOpened {}
    }

    SignalSpy { id: disconnectedSpy; signalName: "hmdDisconnected" }
    SignalSpy { id: closedSpy; signalName: "lidClosed" }
    SignalSpy { id: openedSpy; signalName: "lidOpened" }
    SignalSpy { id: doubleClickSpy; signalName: "doubleClicked" }

    TestCase {
        name: "CameraPlayer"
        when: windowShown

        // Timers and animations run on the animation clock, which advances in frame steps and
        // may run a little ahead of the wall clock: lower bounds allow 50 ms.

        function open(properties) {
            var view = createTemporaryObject(hostComponent, root, properties || {})
            view.multiCameraViewManager = createTemporaryObject(managerComponent, root)
            var player = view.player
            var spies = [disconnectedSpy, closedSpy, openedSpy, doubleClickSpy]
            for (var i = 0; i < spies.length; ++i) {
                spies[i].target = player
                spies[i].clear()
            }
            mainWindow.activations = 0
            qmlTest.console.clear()
            return { view: view, player: player, tembraView: player.tembraView,
                     window: findChild(player, "hmdWindow"), screen: findChild(player, "viewContainer"),
                     headset: findChild(player, "hmdViewContainer") }
        }

        function mapped(window) {
            return XWindow.geometry(window).mapped
        }

        // Into the headset and back: the view moves between the two windows, the headset's
        // window maps and unmaps on the X server, the pose is recentred on the way in.
        function test_switchViewMovesTheView() {
            var p = open()
            var device = p.player.ovrDevice
            verify(device, "the player's own device")
            compare([p.player.viewInHMD, p.tembraView.parent, p.tembraView.preview], [false, p.screen, true])
            p.player.switchView()
            compare([p.player.viewInHMD, p.tembraView.parent, p.tembraView.preview], [true, p.headset, false])
            compare(p.window.moveCount, 1)
            compare(mainWindow.activations, 1)
            compare(JSON.stringify(device.calls.map(function (c) { return c.name })), "[\"recenterPose\"]")
            tryVerify(function () { return mapped(p.window) }, 3000, "mapped")
            var g = XWindow.geometry(p.window)
            compare([g.width, g.height], [480, 270])
            tryVerify(function () { return p.tembraView.width === 480 && p.tembraView.height === 270 }, 3000,
                      "the window's size")
            // The headset window shows the view: the stand-in paints a colour from its yaw.
            p.tembraView.yaw = 120
            waitForRendering(p.headset)
            var path = qmlTest.shotDir + "/headset.png"
            verify(qmlTest.saveWindow(p.window, path))
            compare(qmlTest.imagePixels(path, 8, 8, 1, 1)[0], Qt.hsva(120 / 360, 160 / 255, 140 / 255, 1).toString())
            p.player.switchView()
            compare([p.player.viewInHMD, p.tembraView.parent, p.tembraView.preview], [false, p.screen, true])
            tryVerify(function () { return !mapped(p.window) }, 3000, "unmapped")
            compare(p.window.visible, false)
            compare(device.calls.length, 1, "recentred only on the way in")
            compare([p.tembraView.width, p.tembraView.height], [800, 800])
        }

        function test_withoutADeviceTheViewStillMoves() {
            var p = open()
            p.player.useExternalOvrDevice = true
            compare(p.player.ovrDevice, null)
            compare(p.view.hmdIsAvailable, false)
            p.player.switchView()
            compare(p.tembraView.parent, p.headset)
            p.player.switchView()
            compare(p.tembraView.parent, p.screen)
            var external = createTemporaryObject(deviceComponent, root)
            p.view.externalOvrDevice = external
            verify(p.player.ovrDevice === external)
            external.deviceFound = true
            compare(p.view.hmdIsAvailable, true)
            p.view.useExternalOvrDevice = false
            verify(p.player.ovrDevice !== external && p.player.ovrDevice !== null, "its own again")
        }

        // Each signal of the device in use is forwarded once; a device set again (A, B, A) is
        // not forwarded twice, and one that went out of use is not forwarded at all.
        function test_deviceSignals() {
            var p = open()
            var a = createTemporaryObject(deviceComponent, root)
            var b = createTemporaryObject(deviceComponent, root)
            p.player.useExternalOvrDevice = true
            p.player.externalOvrDevice = a
            p.player.externalOvrDevice = b
            p.player.externalOvrDevice = a
            a.hmdDisconnected()
            a.lidOpened()
            b.hmdDisconnected()
            compare([disconnectedSpy.count, openedSpy.count], [1, 1])
            a.lidClosed()
            compare(closedSpy.count, 1)
            compare(p.player.viewInHMD, true, "a closing lid sends the view to the headset once")
            // A device lacking one signal forwards the others.
            var partial = createTemporaryObject(partialDeviceComponent, root)
            p.player.externalOvrDevice = partial
            partial.hmdDisconnected()
            a.hmdDisconnected()
            compare(disconnectedSpy.count, 2)
        }

        function test_viewSize() {
            var p = open()
            waitForRendering(p.view)
            compare([p.tembraView.width, p.tembraView.height], [800, 800])
            compare(p.tembraView.mapToItem(p.player, 0, 0).y, -175, "centred, clipped")
            compare(p.player.clip, true)
            p.view.width = 300
            p.view.height = 500
            compare([p.tembraView.width, p.tembraView.height], [500, 500])
        }

        function test_overlay_data() {
            return [
                { tag: "none", hsw: false, signal: false, overlay: "" },
                { tag: "signal lost", hsw: false, signal: true, overlay: "hmdNotificationOverlay" },
                { tag: "safety warning", hsw: true, signal: false, overlay: "hSWOverlay" },
                { tag: "both: the safety warning", hsw: true, signal: true, overlay: "hSWOverlay" },
            ]
        }

        function test_overlay(data) {
            var p = open()
            p.player.showHSWOverlay = data.hsw
            p.player.showHmdSignalWarning = data.signal
            compare(p.tembraView.overlay ? p.tembraView.overlay.objectName : "", data.overlay)
            compare(p.tembraView.overlayDisparity, 30)
            if (data.overlay) {
                compare([p.tembraView.overlay.width, p.tembraView.overlay.height, p.tembraView.overlay.visible],
                        [1024, 1024, false])
            }
            compare(findChild(p.player, "hmdNotificationMessage").text, "Signal Lost")
        }

        function test_flippedRig() {
            var p = open()
            compare([p.tembraView.roll, p.tembraView.invertTracker], [0, false])
            p.view.flipViews = true
            compare([p.tembraView.roll, p.tembraView.invertTracker], [180, true])
        }

        // Dragging turns the view 0.15 degrees a pixel, wrapping by the remainder (sign kept).
        function test_drag_data() {
            return [
                { tag: "100 right", start: [0, 0], by: [100, 0], end: [15, 0] },
                { tag: "from 350, 100 right", start: [350, 0], by: [100, 0], end: [5, 0] },
                { tag: "100 down", start: [0, 10], by: [0, 100], end: [0, 25] },
                { tag: "from -355, 100 up", start: [0, -355], by: [0, -100], end: [0, -10] },
                { tag: "from -350, 100 left", start: [-350, 0], by: [-100, 0], end: [-5, 0] },
            ]
        }

        function test_drag(data) {
            var p = open()
            p.view.enableTembraView(0, 0)
            tryCompare(p.view, "transitionRunning", false)
            p.tembraView.yaw = data.start[0]
            p.tembraView.pitch = data.start[1]
            var x = 400, y = 400
            mousePress(p.tembraView, x, y)
            mouseMove(p.tembraView, x + data.by[0] / 2, y + data.by[1] / 2)
            mouseMove(p.tembraView, x + data.by[0], y + data.by[1])
            mouseRelease(p.tembraView, x + data.by[0], y + data.by[1])
            fuzzyCompare(p.tembraView.yaw, data.end[0], 1e-9, "yaw")
            fuzzyCompare(p.tembraView.pitch, data.end[1], 1e-9, "pitch")
        }

        // A double click on the player's view: its signal, which the camera view answers by
        // going back to the stitched preview.
        function test_doubleClick() {
            var p = open()
            p.view.enableTembraView(0, 0)
            tryCompare(p.view, "transitionRunning", false)
            mouseDoubleClickSequence(p.tembraView, 400, 400)
            compare(doubleClickSpy.count, 1)
            compare(p.view.viewMode.state, "multiCameraStitchPreviewMode")
        }

        // The lid: closing sends the view to the headset (only from the screen); opening waits
        // 3000 ms and then moves the headset window again, unless it mirrors or the view is on
        // the screen; an opening while it waits does not restart the wait.
        function test_lid_data() {
            return [
                { tag: "closed on the screen", inHeadset: false, act: "close", after: true,
                  log: ["lid closed"], moves: 1 },
                { tag: "closed in the headset", inHeadset: true, act: "close", after: true, log: ["lid closed"], moves: 1 },
                { tag: "opened on the screen", inHeadset: false, act: "open", after: false,
                  log: ["Waiting for displays..."], moves: 0 },
                { tag: "opened in the headset", inHeadset: true, act: "open", after: true,
                  log: ["Waiting for displays...", "Waited for 3s to get displays ready"], moves: 2 },
                { tag: "opened in the headset, mirrored", inHeadset: true, mirrored: true, act: "open", after: true,
                  log: ["Waiting for displays..."], moves: 1 },
                { tag: "opened twice in the headset", inHeadset: true, act: "open twice", after: true,
                  log: ["Waiting for displays...", "Waiting for displays...", "Waited for 3s to get displays ready"],
                  moves: 2 },
            ]
        }

        function test_lid(data) {
            var p = open()
            var device = p.player.ovrDevice
            device.mirroredMode = !!data.mirrored
            if (data.inHeadset)
                p.player.switchView()
            var moves = Timeline.record(p.window, "moveCount")
            var activations = mainWindow.activations
            qmlTest.console.clear()
            var secondOpen = -1
            if (data.act === "close") {
                device.lidClosed()
            } else {
                device.lidOpened()
                if (data.act === "open twice") {
                    wait(1500)
                    secondOpen = Timeline.now(moves)
                    device.lidOpened()
                }
                wait(3300)
                tryVerify(function () { return qmlTest.console.lines.length >= data.log.length }, 3000)
                wait(200)
            }
            compare(p.player.viewInHMD, data.after)
            compare(JSON.stringify(qmlTest.console.lines), JSON.stringify(data.log))
            compare(p.window.moveCount, data.moves)
            if (data.act !== "close" && data.moves === 2) {
                compare(moves.events.length, 1)
                verify(moves.events[0].t >= 2950, "moved after " + moves.events[0].t + " ms")
                // Before a wait restarted by the second opening could have ended, however late
                // the loaded machine let that opening come.
                if (data.act === "open twice")
                    verify(moves.events[0].t < secondOpen + 3000 - Timeline.early,
                           "not restarted: " + moves.events[0].t + " ms, opened again at " + secondOpen)
                compare(mainWindow.activations, activations + 1)
            }
            if (p.player.viewInHMD)
                p.player.switchView()
        }

        function test_disabledPlayerIsTransparent() {
            var p = open()
            compare(p.screen.opacity, 1)
            p.player.enabled = false
            compare(p.screen.opacity, 0)
        }

        // How the camera view embeds the player.
        function test_audioAngles_data() {
            return [
                { tag: "tracking off", tracking: false, angles: [10, -5, 0] },
                { tag: "tracking on", tracking: true, angles: [40, 15, 3] },
            ]
        }

        function test_audioAngles(data) {
            var p = open()
            p.player.ovrDevice.yaw = 30
            p.player.ovrDevice.pitch = 20
            p.player.ovrDevice.roll = 3
            p.tembraView.yaw = 10
            p.tembraView.pitch = -5
            p.view.headTrackingEnabled = data.tracking
            var audio = p.view.audioSourcePlayer
            compare([audio.viewYaw, audio.viewPitch, audio.viewRoll], data.angles)
            verify(audio.tembraProvider === p.view.multiCameraViewManager.provider)
            verify(p.player.provider === p.view.multiCameraViewManager.provider)
        }

        function test_headsetModeTracksTheHead() {
            var p = open()
            compare(p.player.headTrackingEnabled, false)
            p.view.enableHmd()
            compare(p.player.headTrackingEnabled, true)
            compare(p.tembraView.headTracking, true)
            p.view.disableHmd()
        }

        // The headset's disconnection leaves the headset mode once, and means nothing elsewhere.
        function test_disconnection() {
            var p = open()
            p.player.ovrDevice.hmdDisconnected()
            compare(p.view.viewMode.state, "multiCameraFisheyeMode")
            p.view.enableStitchPreview()
            tryCompare(p.view, "transitionRunning", false)
            p.view.enableHmd()
            compare(p.view.viewMode.state, "hmdMode")
            var modes = Timeline.record(p.view.viewMode, "state")
            p.player.ovrDevice.hmdDisconnected()
            compare(p.view.viewMode.state, "multiCameraStitchPreviewMode")
            compare(p.player.viewInHMD, false)
            compare(modes.events.length, 1)
        }

        // The safety overlay: the full width, from the top to the bar (docked) or the bottom,
        // shown exactly while the device asks for it in the headset.
        function test_safetyOverlay() {
            var p = open()
            var overlay = findChild(p.view, "hSWOverlayScreen")
            var device = p.player.ovrDevice
            compare(overlay.visible, false)
            device.deviceFound = true
            device.hswShouldBeDisplayed = true
            compare(overlay.visible, false, "not on the screen")
            p.view.enableHmd()
            compare(p.view.showHSWNotification, true)
            compare(overlay.visible, true)
            compare(p.player.showHSWOverlay, true)
            compare(p.tembraView.overlay.objectName, "hSWOverlay")
            compare([overlay.x, overlay.y, overlay.width, overlay.height], [0, 0, 800, 450])
            p.view.dockViewControls = true
            compare(overlay.height, 380)
            var before = device.calls.length
            overlay.dismiss()
            compare(device.calls.length, before + 1)
            compare(device.calls[before].name, "dismissHSWDisplay")
            device.hswShouldBeDisplayed = false
            compare(overlay.visible, false)
            p.view.disableHmd()
        }

        function test_recentre() {
            var p = open()
            p.tembraView.yaw = 40
            p.tembraView.pitch = 10
            var editor = findChild(p.view, "stitchedSeamsView")
            editor.offset = 30
            p.view.resetHMDCenterPose()
            compare([p.tembraView.yaw, p.tembraView.pitch], [0, 0])
            compare(editor.offset, 0)
            compare(p.player.ovrDevice.calls[0].name, "recenterPose")
            // Without a device only the stitched preview recentres.
            p.player.useExternalOvrDevice = true
            p.tembraView.yaw = 40
            editor.offset = 30
            p.view.resetHMDCenterPose()
            p.view.dismissHSWOverlay()
            compare([p.tembraView.yaw, editor.offset], [40, 0])
        }
    }
}
