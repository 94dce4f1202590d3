import QtQuick 2.8
import QtTest 1.1
import ZUR 1.0
import CameraHostTest 1.0
import "qrc:/"
import "data"

// The multi-camera view inside the camera view: the flip of the grid order, the cross-fade
// with the stitched preview, the activation of the cameras, its geometry and the stored back
// seam; and every document loading quietly with and without a manager.
Item {
    id: root
    width: 1300
    height: 700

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

    TestCase {
        name: "MultiCameraView"
        when: windowShown

        function open(withManager, properties) {
            var p = properties || {}
            if (withManager)
                p.multiCameraViewManager = createTemporaryObject(managerComponent, root)
            var host = createTemporaryObject(hostComponent, root, p)
            waitForRendering(host)
            return { host: host, manager: host.multiCameraViewManager, view: findChild(host, "multiCameraView") }
        }

        function sources(view) {
            var list = []
            for (var i = 0; i < 8; ++i)
                list.push(view.cameraRepeater.itemAt(i).view.sourceId)
            return list
        }

        function labels(view) {
            var list = []
            for (var i = 0; i < 8; ++i)
                list.push(findChild(view.cameraRepeater.itemAt(i), "cameraText").text)
            return list
        }

        function test_flipTwiceRestores() {
            var v = open(true)
            var plain = labels(v.view)
            qmlTest.console.clear()
            v.host.flipViews = true
            compare(JSON.stringify(sources(v.view)), JSON.stringify([3, 2, 1, 0, 7, 6, 5, 4]))
            var model = v.view.cameraRepeater.model
            compare(model.get(0).cameraId, "M4")
            compare(model.get(4).cameraId, "B2")
            // The mirrored grid reads the same labels left to right.
            compare(JSON.stringify(labels(v.view)), JSON.stringify(plain))
            compare(JSON.stringify(plain), JSON.stringify(["Side L", "Front L", "Front R", "Side R",
                                                           "Top L", "Top R", "Bottom L", "Bottom R"]))
            compare(qmlTest.console.count("flipping views: This view has flippedCameraModel: true"), 1)
            v.host.flipViews = false
            compare(JSON.stringify(sources(v.view)), JSON.stringify([0, 1, 2, 3, 4, 5, 6, 7]))
            compare(model.get(0).cameraId, "M1")
            compare(qmlTest.console.count("flipping views: This view has flippedCameraModel: false"), 1)
        }

        // The item is hidden while it reorders only when the preview is partly shown.
        function test_flipHidesOnlyDuringACrossFade_data() {
            return [
                { tag: "grid alone", weight: 0, changes: [] },
                { tag: "mid-fade", weight: 0.5, changes: [false, true] },
            ]
        }

        function test_flipHidesOnlyDuringACrossFade(data) {
            var v = open(true)
            v.view.stitchPreviewEnabled = data.weight
            var changes = []
            v.view.visibleChanged.connect(function () { changes.push(v.view.visible) })
            v.host.flipViews = true
            compare(JSON.stringify(changes), JSON.stringify(data.changes))
            verify(v.view.visible)
            compare(sources(v.view)[0], 3)
        }

        function test_crossFadeAndActivation() {
            var v = open(true)
            var grid = findChild(v.view, "multiCameraGrid")
            var stitched = v.view.stitchedCameraView
            compare(grid.visible, true)
            compare(stitched.visible, false)
            v.view.stitchPreviewEnabled = 0.5
            compare(grid.opacity, 0.5)
            compare(stitched.opacity, 0.5)
            verify(grid.visible && stitched.visible, "both drawn mid-fade")
            v.view.stitchPreviewEnabled = 1
            compare(grid.visible, false)
            v.manager.clearCalls()
            v.view.stitchPreviewEnabled = 0
            var calls = v.manager.calls
            compare(calls.length, 9)
            for (var i = 0; i < 8; ++i) {
                compare(calls[i].name, "setCameraView")
                verify(calls[i].args[1] === findChild(v.view.cameraRepeater.itemAt(i), "fisheye"), "row " + i)
            }
            compare(calls[8].name, "forceRefresh")
            // Also when an ancestor hides and shows the grid.
            v.manager.clearCalls()
            v.host.visible = false
            compare(v.manager.calls.length, 0)
            v.host.visible = true
            compare(v.manager.calls.length, 9)
        }

        function test_geometry_data() {
            return [
                { tag: "fit", crop: false, preview: [600, 300] },
                { tag: "crop", crop: true, preview: [1200, 600] },
            ]
        }

        function test_geometry(data) {
            var v = open(true, { width: 1200, height: 300 })
            compare(v.view.width, 1200)
            compare(v.view.height, 300)
            compare(v.view.cameraColumns, 4)
            compare(v.view.cameraRows, 2)
            compare(v.view.cameraRepeater.itemAt(0).width, 150)
            v.view.stitchPreviewCropMode = data.crop
            var stitched = v.view.stitchedCameraView
            compare(stitched.maxWidth, 600)
            compare(stitched.width, data.preview[0])
            compare(stitched.height, data.preview[1])
            compare(stitched.x + stitched.width / 2, 600, "centred")
            compare(stitched.y + stitched.height / 2, 150)
        }

        function test_flipTurnsThePreviewInEveryMode() {
            var v = open(true, { flipViews: true })
            compare(sources(v.view)[0], 3, "made flipped: mirrored from the start")
            compare(v.view.stitchedCameraView.rotation, 180)
            v.host.enableStitchPreview()
            compare(v.view.stitchedCameraView.rotation, 180)
            compare(sources(v.view)[0], 0, "the grid order is mirrored only in the fisheye modes")
            v.host.flipViews = false
            compare(v.view.stitchedCameraView.rotation, 0)
        }

        function test_saveBackseamConvergence() {
            var v = open(true)
            var asset = createTemporaryObject(assetComponent, root)
            asset.customSettings = { seamMidPoints: [-102.5, -42.5, 42.5, 102.5], seamWidths: [25, 25, 25, 25],
                                     backseamConvergence: 1.02 }
            v.host.stitchSeamsAsset = asset
            compare(v.view.stitchPreviewBackseamConvergence, 1.02, "loaded")
            asset.clearCalls()
            v.view.stitchPreviewBackseamConvergence = 1.08
            compare(v.view.stitchedCameraView.backseamConvergence, 1.08)
            v.view.saveStitchPreviewBackseamConvergence()
            var writes = asset.calls.filter(function (c) { return c.name === "setCustomSettings" })
            compare(writes.length, 1)
            compare(writes[0].args[1].backseamConvergence, 1.08)
            compare(writes[0].args[2], "Adjust backseam")
            compare(writes[0].args[3], false)
            compare(writes[0].args[4], true)
            // The same value again is no change.
            v.view.saveStitchPreviewBackseamConvergence()
            compare(asset.calls.filter(function (c) { return c.name === "setCustomSettings" }).length, 1)
        }

        // Every camera document, in every mode, with and without a manager and an asset: no
        // message but the views' own log lines.
        function test_loadsQuietly_data() {
            return [
                { tag: "without a manager", manager: false },
                { tag: "with a manager and an asset", manager: true },
            ]
        }

        function test_loadsQuietly(data) {
            qmlTest.console.clear()
            var v = open(data.manager, { enableGrid: true, overExposureToggled: true, middleExposureToggled: true })
            if (data.manager)
                v.host.stitchSeamsAsset = createTemporaryObject(assetComponent, root)
            v.host.enableStitchPreview()
            v.host.enableStitchPreviewHighlights()
            v.host.enableStitchPreviewLefteye()
            tryCompare(v.host, "transitionRunning", false)
            waitForRendering(v.host)
            v.host.enableFisheye()
            tryCompare(v.host, "transitionRunning", false)
            v.host.flipViews = true
            mouseDoubleClickSequence(v.view.cameraRepeater.itemAt(1), 40, 40)
            tryCompare(v.host, "transitionRunning", false)
            waitForRendering(v.host)
            v.host.minimize()
            v.host.enabled = false
            waitForRendering(v.host)
            var unexpected = qmlTest.console.lines.filter(function (line) {
                return line !== "Opening camera" && line.indexOf("flipping views: ") !== 0
            })
            compare(unexpected.length, 0, unexpected.join("\n"))
        }
    }
}
