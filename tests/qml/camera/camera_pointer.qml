import QtQuick 2.8
import QtQuick.Window 2.7
import QtTest 1.1
import ZUR 1.0
import CameraHostTest 1.0
import "qrc:/"
import "data"
import "../data/XWindow.js" as XWindow

// The camera views under the real pointer and keyboard of an X server of their own (xdotool):
// a double click opens a grid cell, a seam edge under the pointer asks for the move cursor, an
// edge drag is one snapshot and one undoable step, and the safety warning dismisses on a click
// or a key.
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

        function park() {
            moveTo(root, root.width - 2, root.height - 2)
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
