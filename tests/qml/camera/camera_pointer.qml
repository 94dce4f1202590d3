import QtQuick 2.8
import QtQuick.Window 2.7
import QtTest 1.1
import ZUR 1.0
import CameraHostTest 1.0
import "qrc:/"
import "data"
import "../data/XWindow.js" as XWindow
import "../data/Timeline.js" as Timeline

// The camera views under the real pointer and keyboard of an X server of their own (xdotool):
// a double click opens a grid cell, a seam edge under the pointer asks for the move cursor, an
// edge drag is one snapshot and one undoable step, the safety warning dismisses on a click
// or a key, and the camera view's toolbar shows and hides with the pointer.
Item {
    id: root
    width: 760
    height: 480

    Component {
        id: managerComponent
        MultiCameraViewManager {}
    }

    Component {
        id: assetComponent
        SeamsAsset {}
    }

    Component {
        id: hostComponent
        CameraViewHost {}
    }

    Component {
        id: overlayComponent
        TembraHSWOverlay { width: 400; height: 400 }
    }

    SignalSpy { id: dismissSpy; signalName: "dismiss" }

    TestCase {
        name: "CameraPointer"
        when: windowShown

        // Timers and animations run on the animation clock, which advances in frame steps and
        // may run a little ahead of the wall clock: lower bounds allow 50 ms.

        function xdotool(args) {
            compare(qmlTest.run("xdotool", args).exitCode, 0, "xdotool " + args.join(" "))
        }

        function onScreen(item, x, y) {
            var g = XWindow.geometry(root.Window.window)
            var p = item.mapToItem(null, x, y)
            return { x: Math.round(g.x + p.x), y: Math.round(g.y + p.y) }
        }

        function moveTo(item, x, y) {
            var p = onScreen(item, x, y)
            xdotool(["mousemove", "--sync", p.x, p.y])
            return p
        }

        // Outside the views, on one of two spots: a move with --sync to where the pointer
        // already is would wait for ever.
        property int parkings: 0
        function park() {
            moveTo(root, root.width - 2 - parkings++ % 2, root.height - 2)
        }

        // Changes of a mouse area's containsMouse, timed as Timeline.record does.
        function recordHover(area) {
            var log = { start: Date.now(), events: [] }
            area.hoveredChanged.connect(function () { log.events.push({ t: Date.now() - log.start, v: area.containsMouse }) })
            return log
        }

        function initTestCase() {
            tryVerify(function () { return XWindow.geometry(root.Window.window).mapped }, 3000)
        }

        function init() {
            park()
        }

        function open() {
            var host = createTemporaryObject(hostComponent, root,
                                             { multiCameraViewManager: createTemporaryObject(managerComponent, root) })
            waitForRendering(host)
            return host
        }

        function test_doubleClickOpensACell() {
            var host = open()
            var view = findChild(host, "multiCameraView")
            var cell = view.cameraRepeater.itemAt(5)
            moveTo(cell, cell.width / 2, cell.height / 2)
            xdotool(["click", "1"])
            wait(600)
            compare(host.viewMode.state, "multiCameraFisheyeMode", "a single click opens nothing")
            xdotool(["click", "--repeat", "2", "--delay", "80", "1"])
            tryCompare(host.viewMode, "state", "singleCameraFisheyeMode", 2000)
            verify(view.selectedCameraView === cell)
        }

        // The stitched preview's editor: 720 wide, two units a degree, yaw 0 at x 360.
        function openSeams() {
            var host = open()
            var asset = createTemporaryObject(assetComponent, root)
            host.stitchSeamsAsset = asset
            host.enableStitchPreview()
            tryCompare(host, "transitionRunning", false)
            host.enableStitchPreviewHighlights()
            var editor = findChild(host, "stitchedSeamsView")
            waitForRendering(host)
            compare(editor.width, 720)
            asset.clearCalls()
            videoComposer.clearCalls()
            return { host: host, editor: editor, asset: asset }
        }

        function cursors() {
            return videoComposer.calls.map(function (c) { return c.args[0] })
        }

        // One move at a time: the X connection merges pending moves into the last one, and a
        // move that only enters the area runs no hover test.
        function pointTo(v, x, y) {
            var area = findChild(v.editor, "mouseArea")
            var p = moveTo(v.editor, x, y)
            tryVerify(function () { return area.mouseX === x && area.mouseY === y }, 2000, "pointer at " + x)
            return p
        }

        function test_hoveringASeamEdgeAsksForTheMoveCursor() {
            var v = openSeams()
            pointTo(v, 200, 150)
            pointTo(v, 249, 150) // seam 1's left edge lies at yaw -55, x 250
            compare(v.editor.hoveredSeam, 1)
            compare(v.editor.seamSelectedArea, -1)
            compare(JSON.stringify(cursors()), JSON.stringify(["MoveCursor"]))
            pointTo(v, 215, 150)
            compare(v.editor.hoveredSeam, -1)
            compare(JSON.stringify(cursors()), JSON.stringify(["MoveCursor", ""]))
        }

        // Seam 1's right edge (yaw -30, x 300) dragged 10 units right: width 30, midpoint -40.
        function test_edgeDragIsOneUndoableStep() {
            var v = openSeams()
            pointTo(v, 320, 150)
            var p = pointTo(v, 300, 150)
            compare(v.editor.hoveredSeam, 1)
            compare(v.editor.seamSelectedArea, 1)
            xdotool(["mousedown", "1"])
            tryVerify(function () { return v.asset.calls.length > 0 }, 2000)
            xdotool(["mousemove", "--sync", p.x + 4, p.y])
            tryVerify(function () { return v.editor.seamWidths[1] === 27 }, 2000, "width " + v.editor.seamWidths[1])
            xdotool(["mousemove", "--sync", p.x + 10, p.y])
            tryVerify(function () { return v.editor.seamWidths[1] === 30 }, 2000, "width " + v.editor.seamWidths[1])
            xdotool(["mouseup", "1"])
            tryVerify(function () {
                return v.asset.calls.some(function (c) { return c.name === "setCustomSettings" && c.args[4] })
            }, 2000)
            compare(v.editor.seamMidPoints[1], -40)
            var calls = v.asset.calls
            compare(calls[0].name, "storeCustomSettings", "the snapshot comes first")
            compare(calls.filter(function (c) { return c.name === "storeCustomSettings" }).length, 1)
            var undoable = calls.filter(function (c) { return c.name === "setCustomSettings" && c.args[4] })
            compare(undoable.length, 1)
            compare(undoable[0].args[2], "Adjust seams")
            compare(JSON.stringify(undoable[0].args[1].seamWidths), JSON.stringify([25, 30, 25, 25]))
            verify(calls[calls.length - 1].args[4], "the release's write comes last")
            compare(JSON.stringify(v.asset.customSettings.seamMidPoints), JSON.stringify([-102.5, -40, 42.5, 102.5]))
        }

        // The camera view's toolbar and its hover detector, with the pointer outside the view.
        function openBar(properties) {
            var host = open()
            for (var key in properties || {})
                host[key] = properties[key]
            var bar = findChild(host, "viewControls")
            var area = findChild(host, "cameraViewMouseArea")
            return { host: host, bar: bar, area: area }
        }

        function enterView(v, at) {
            moveTo(v.host, at ? at[0] : 300, at ? at[1] : 100)
            tryCompare(v.area, "containsMouse", true, 3000)
        }

        // Entering shows the bar; leaving hides it 200 ms after the pointer left.
        function test_barFollowsThePointer() {
            var v = openBar()
            compare([v.bar.hovered, v.bar.opacity], [false, 0])
            enterView(v)
            compare(v.bar.hovered, true)
            tryCompare(v.bar, "opacity", 1, 3000)
            var inside = recordHover(v.area)
            var shown = Timeline.record(v.bar, "hovered")
            park()
            tryCompare(v.bar, "hovered", false, 3000)
            compare(inside.events.length, 1)
            var hiddenAfter = shown.events[0].t - inside.events[0].t
            verify(hiddenAfter >= 150, "hidden " + hiddenAfter + " ms after the pointer left")
            tryCompare(v.bar, "opacity", 0, 3000)
        }

        // Back before the 200 ms are over: the time-out is cancelled and the bar never hides.
        // xdotool blocks the test while it runs, so on a loaded machine the time-out may have
        // fired before the pointer is seen back: such an attempt proves nothing and is made again.
        function test_reentryCancelsTheTimeOut() {
            var v = openBar()
            enterView(v)
            var order = []
            v.area.hoveredChanged.connect(function () { order.push(v.area.containsMouse ? "in" : "out") })
            v.bar.hoveredChanged.connect(function () { order.push(v.bar.hovered ? "shown" : "hidden") })
            var conclusive = false
            for (var attempt = 0; attempt < 10 && !conclusive; ++attempt) {
                // Found before leaving: one process between the pointer leaving and coming back.
                var back = onScreen(v.host, 300 + attempt, 100)
                order = []
                park()
                tryCompare(v.area, "containsMouse", false, 3000 * qmlTest.timeScale)
                xdotool(["mousemove", "--sync", back.x, back.y])
                tryCompare(v.area, "containsMouse", true, 3000 * qmlTest.timeScale)
                conclusive = order[0] === "out" && order[1] === "in"
            }
            console.log("conclusive at attempt " + attempt)
            verify(conclusive, "the pointer came back before the time-out fired once: " + JSON.stringify(order))
            // A time-out still running would fire before this timer, started later on its clock.
            var later = Qt.createQmlObject("import QtQuick 2.0; Timer { interval: 300; running: true }", v.host)
            tryCompare(later, "running", false, 3000 * qmlTest.timeScale)
            wait(0)
            compare(JSON.stringify(order), JSON.stringify(["out", "in"]))
            compare(v.bar.hovered, true)
        }

        // An open panel keeps the bar: no time-out starts. The seam highlights keep it when
        // the time-out fires.
        function test_barKeptWhileLeaving_data() {
            return [
                { tag: "zebra panel open", props: { middleZebraExtended: true } },
                { tag: "illuminant panel open", props: { illuminantOverrideExtended: true } },
                { tag: "seam highlights", props: {}, highlights: true },
                { tag: "forced", props: {}, force: true },
            ]
        }

        function test_barKeptWhileLeaving(data) {
            var v = openBar(data.props)
            if (data.highlights) {
                v.host.enableStitchPreview()
                tryCompare(v.host, "transitionRunning", false)
                v.host.enableStitchPreviewHighlights()
            }
            // Beside the stitched preview, whose seam editor takes the hover over it.
            enterView(v, data.highlights ? [5, 400] : undefined)
            // Shown in full before the pointer leaves: a slow build may still be fading it in.
            tryCompare(v.bar, "opacity", 1, 3000 * qmlTest.timeScale)
            if (data.force)
                v.bar.forceShow = true
            park()
            tryCompare(v.area, "containsMouse", false, 3000 * qmlTest.timeScale)
            // Past the 200 ms time-out and a fade out on the clock they run on.
            var later = Qt.createQmlObject("import QtQuick 2.0; Timer { interval: 450; running: true }", v.host)
            tryCompare(later, "running", false, 3000 * qmlTest.timeScale)
            compare(v.bar.hovered, true)
            compare(v.bar.opacity, 1)
        }

        // Docked, the bar is always shown and the pointer changes nothing.
        function test_dockedBarIgnoresThePointer() {
            var v = openBar({ dockViewControls: true })
            tryCompare(v.bar, "opacity", 1, 3000)
            compare(v.area.enabled, false)
            moveTo(v.host, 300, 100)
            wait(100)
            compare([v.area.containsMouse, v.bar.hovered], [false, false])
            park()
            wait(400)
            compare([v.bar.forceShow, v.bar.opacity], [true, 1])
        }

        function test_overlayDismissesOnAClickOrAKey() {
            var overlay = createTemporaryObject(overlayComponent, root)
            dismissSpy.target = overlay
            dismissSpy.clear()
            overlay.visible = true
            xdotool(["windowfocus", "--sync", "" + qmlTest.windowId(root.Window.window)])
            tryVerify(function () { return overlay.activeFocus }, 2000)
            moveTo(overlay, 100, 300)
            xdotool(["click", "1"])
            tryCompare(dismissSpy, "count", 1, 2000)
            xdotool(["key", "x"])
            tryCompare(dismissSpy, "count", 2, 2000)
            xdotool(["key", "Escape"])
            tryCompare(dismissSpy, "count", 3, 2000)
        }
    }
}
