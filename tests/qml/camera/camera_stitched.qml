import QtQuick 2.8
import QtTest 1.1
import ZUR 1.0
import CameraHostTest 1.0
import "qrc:/"
import "data"

// The stitching program against a CPU reference of its lens model and blends, with cameras
// that show their own texture coordinates; fisheye views made here from an ffmpeg panorama
// stitched back into it; and the stitched view's eyes, pan (against ffmpeg's v360), aids and
// seam reset inside the camera view.
Item {
    id: root
    width: 800
    height: 500

    // What the stitch images read from the camera view by name.
    property var multiCameraViewManager: null

    ListModel {
        id: cameraModel
        ListElement { sourceId: 0 }
        ListElement { sourceId: 1 }
        ListElement { sourceId: 2 }
        ListElement { sourceId: 3 }
        ListElement { sourceId: 4 }
        ListElement { sourceId: 5 }
        ListElement { sourceId: 6 }
        ListElement { sourceId: 7 }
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
        id: stitchComponent
        StitchedImage { width: 720; height: 360 }
    }

    Component {
        id: hostComponent
        CameraViewHost {}
    }

    TestCase {
        name: "Stitched"
        when: windowShown

        function cleanup() {
            root.multiCameraViewManager = null
        }

        function path(name) {
            return qmlTest.shotDir + "/" + name + ".png"
        }

        // A window grab renders a frame of its own; the first one brings every layer up to date.
        function grabTo(item, name) {
            verify(cameraTest.grab(item, path(name)), "grab " + name)
            verify(cameraTest.grab(item, path(name)), "grab " + name)
            return path(name)
        }

        function near(actual, expected, tolerance, what) {
            verify(Math.abs(actual - expected) <= tolerance, what + ": " + actual + ", expected " + expected)
        }

        function stitch(properties, width, height) {
            var manager = createTemporaryObject(managerComponent, root)
            root.multiCameraViewManager = manager
            var image = createTemporaryObject(stitchComponent, root, properties || {})
            if (width) {
                image.width = width
                image.height = height
            }
            image.activateCameras()
            return { image: image, manager: manager }
        }

        function params(image) {
            return { seamMid: [image.seam1midpoint, image.seam2midpoint, image.seam3midpoint],
                     seamWidth: [image.seam1width, image.seam2width, image.seam3width],
                     convergence: [image.cameraConvergence1, image.cameraConvergence2,
                                   image.cameraConvergence3, image.cameraConvergence4],
                     backseamConvergence: image.backseamConvergence }
        }

        // The reference itself against the lens table it was written from.
        function test_lensModelRadii() {
            var table = [[0, 0], [30, 0.1471], [45, 0.2217], [60, 0.2965], [90, 0.4460], [97.5, 0.4766]]
            for (var i = 0; i < table.length; ++i)
                near(cameraTest.lensRadius(table[i][0], 1), table[i][1], 0.00006, "radius at " + table[i][0])
            near(cameraTest.lensRadius(60, 1.1), 1.1 * cameraTest.lensRadius(60, 1), 1e-12, "convergence scales")
        }

        function test_againstReference_data() {
            return [
                { tag: "defaults", properties: {} },
                { tag: "convergences and back seam", properties: { cameraConvergence1: 1.1, cameraConvergence2: 0.9,
                  cameraConvergence3: 1.05, cameraConvergence4: 1.1, backseamConvergence: 1.2 } },
                { tag: "moved and wide seams", properties: { seam1midpoint: -60, seam2midpoint: -10, seam3midpoint: 50,
                  seam1width: 20, seam2width: 2, seam3width: 30 } },
                { tag: "seam in camera 2's blind side", properties: { seam1midpoint: -150, seam1width: 6 } },
            ]
        }

        function test_againstReference(data) {
            var s = stitch(data.properties)
            var grabbed = grabTo(s.image, "stitch " + data.tag)
            var reference = path("stitch reference " + data.tag)
            verify(cameraTest.stitchReference(["coordinates:0", "coordinates:1", "coordinates:2", "coordinates:3"],
                                              720, 360, params(s.image), reference))
            var result = cameraTest.compareImages(grabbed, reference, { tolerance: 3 })
            console.log("stitch " + data.tag + " against the reference: " + JSON.stringify(result))
            // Only pixels at the edge of a lens's field, where the lookup jumps, may differ.
            verify(result.over < result.total * 0.002, JSON.stringify(result))
            verify(result.psnr > 40, JSON.stringify(result))
        }

        // Camera weights read from the blue of the coordinate cameras (16, 48, 80, 112), one
        // pixel per degree so that pixel x is centred on yaw x + 0.5 - 180.
        function test_weights_data() {
            var seamAt60 = { seam1midpoint: -60, seam1width: 6, seam2midpoint: -10 }
            var close = { seam1midpoint: -60.5, seam1width: 30, seam2midpoint: -40.5, seam2width: 30 }
            return [
                { tag: "camera 1 alone before the zone", yaw: -63.5, properties: seamAt60, weights: [1, 0, 0, 0] },
                { tag: "-61.5: 0.84375 of camera 1", yaw: -61.5, properties: seamAt60, weights: [0.84375, 0.15625, 0, 0] },
                { tag: "camera 2 alone after the zone", yaw: -56.5, properties: seamAt60, weights: [0, 1, 0, 0] },
                { tag: "nearer seam: the left one", yaw: -51.5, properties: close },
                { tag: "equal distance: the right one", yaw: -50.5, properties: close },
                { tag: "left end: camera 4 and camera 1", yaw: -179.5, properties: {} },
                { tag: "camera 1 alone at -177.5", yaw: -177.5, properties: {}, weights: [1, 0, 0, 0] },
                { tag: "right end: camera 1 and camera 4", yaw: 179.5, properties: {} },
            ]
        }

        function test_weights(data) {
            var s = stitch(data.properties, 360, 180)
            var x = Math.round(data.yaw + 180 - 0.5)
            var shot = grabTo(s.image, "weights")
            var blue = parseInt(qmlTest.imagePixels(shot, x, 90, 1, 1)[0].substr(5, 2), 16)
            var reference = cameraTest.stitchWeights((x + 0.5) / 360, 90.5 / 180, params(s.image))
            if (data.weights) {
                for (var n = 0; n < 4; ++n)
                    near(reference.weights[n], data.weights[n], 1e-9, "reference weight " + n)
            }
            var expected = 0
            for (n = 0; n < 4; ++n)
                expected += reference.weights[n] * (32 * n + 16)
            near(blue, expected, 1.5, "blue at yaw " + data.yaw + " for weights " + JSON.stringify(reference.weights))
        }

        function test_activateCameras() {
            var s = stitch({})
            var calls = s.manager.calls
            compare(calls.length, 9)
            for (var i = 0; i < 8; ++i) {
                compare(calls[i].name, "setCameraView")
                compare(calls[i].args[0], i)
                compare(calls[i].args[1].sourceId, i)
                compare(calls[i].args[1].width, 1024)
                compare(calls[i].args[1].showTexture, true)
                compare(calls[i].args[1].targetRadius, 990)
                compare(calls[i].args[1].visible, false)
            }
            compare(calls[8].name, "forceRefresh")
            var program = findChild(s.image, "stitchedImage")
            verify(program.camera1 === calls[0].args[1] && program.camera4 === calls[3].args[1])
            compare(("" + program.fragmentShader).indexOf("#version 150") === 0, qmlTest.glFormat === "core32")
        }

        // Without a manager the eye still draws its cameras' items (here: nothing), quietly.
        function test_withoutManager() {
            qmlTest.console.clear()
            var image = createTemporaryObject(stitchComponent, root)
            image.activateCameras()
            grabTo(image, "stitch without manager")
            verify(findChild(image, "stitchedImage").camera1 !== undefined)
            compare(qmlTest.console.lines.length, 0, qmlTest.console.lines.join("\n"))
        }

        // Fisheye views that a camera of this lens would take of an ffmpeg panorama stitch
        // back into the panorama.
        function test_stitchesAPanoramaBack() {
            var s = stitch({})
            var views = cameraTest.fisheyeViews(cameraTest.pictures + "/equirect.png", qmlTest.shotDir + "/views")
            compare(views.length, 4)
            for (var n = 0; n < 4; ++n)
                verify(s.manager.provider.setImageFile(n, views[n]))
            var shot = grabTo(s.image, "stitched panorama")
            var all = cameraTest.compareImages(shot, cameraTest.pictures + "/equirect.png")
            // Blend zones: the three seams (+-3 degrees) and the back seam (2 degrees each end).
            var off = cameraTest.compareImages(shot, cameraTest.pictures + "/equirect.png", { excludeColumns:
                [[0, 4], [154, 166], [244, 256], [464, 476], [716, 719]] })
            console.log("panorama stitched back: PSNR " + all.psnr.toFixed(2) + " dB, off the blends "
                        + off.psnr.toFixed(2) + " dB")
            verify(off.psnr > 30, JSON.stringify(off))
            verify(all.psnr > 28, JSON.stringify(all))
        }

        // The stitched view inside the camera view, in stitched mode.
        function openView(properties) {
            var manager = createTemporaryObject(managerComponent, root)
            var host = createTemporaryObject(hostComponent, root, { multiCameraViewManager: manager })
            var asset = createTemporaryObject(assetComponent, root)
            host.stitchSeamsAsset = asset
            for (var key in properties || {})
                host[key] = properties[key]
            host.enableStitchPreview()
            var multiView = findChild(host, "multiCameraView")
            waitForRendering(host)
            return { host: host, manager: manager, asset: asset, multiView: multiView,
                     view: multiView.stitchedCameraView, editor: findChild(host, "stitchedSeamsView"),
                     left: findChild(host, "previewStichedViewLeft"), right: findChild(host, "previewStichedViewRight"),
                     pannable: findChild(host, "pannablePreviewStichedView") }
        }

        function test_seamsPerEye_data() {
            return [
                { tag: "defaults", widths: [25, 25, 25, 25],
                  right: [-102.5, -42.5, 42.5, 6, 6, 6], left: [-42.5, 42.5, 102.5, 6, 6, 6] },
                { tag: "narrow widths pass, wide ones are capped", widths: [2, 6, 10, 5],
                  right: [-102.5, -42.5, 42.5, 2, 6, 6], left: [-42.5, 42.5, 102.5, 6, 6, 5] },
            ]
        }

        function test_seamsPerEye(data) {
            var v = openView()
            v.editor.seamWidths = data.widths
            var eyes = [[v.right, data.right], [v.left, data.left]]
            for (var i = 0; i < 2; ++i) {
                var image = eyes[i][0]
                var got = [image.seam1midpoint, image.seam2midpoint, image.seam3midpoint,
                           image.seam1width, image.seam2width, image.seam3width]
                compare(JSON.stringify(got), JSON.stringify(eyes[i][1]), i ? "left eye" : "right eye")
            }
        }

        function owner(v, sourceId) {
            var item = v.manager.cameraView(sourceId)
            return item.parent === v.left ? "left" : (item.parent === v.right ? "right" : "grid")
        }

        function activated(v) {
            return v.manager.calls.filter(function (c) {
                return c.name === "setCameraView" && c.args[0] === 0 && (c.args[1].parent === v.left || c.args[1].parent === v.right)
            }).map(function (c) { return c.args[1].parent === v.left ? "left" : "right" })
        }

        function test_eyes() {
            var v = openView()
            compare(owner(v, 0), "right", "the right eye by default")
            verify(v.pannable.source === v.right)
            v.manager.clearCalls()
            v.host.enableStitchPreviewLefteye()
            // Left true (both flags true for a moment), then right false.
            compare(JSON.stringify(activated(v)), JSON.stringify(["left", "right", "left"]))
            compare(owner(v, 3), "left")
            verify(v.pannable.source === v.left)
            v.manager.clearCalls()
            v.multiView.stitchPreviewRighteye = true
            compare(JSON.stringify(activated(v)), JSON.stringify(["left", "right"]), "both: the left first")
            verify(v.pannable.source === v.left, "both: the left is shown")
            v.manager.clearCalls()
            v.multiView.stitchPreviewLefteye = false
            v.multiView.stitchPreviewRighteye = false
            compare(JSON.stringify(activated(v)), JSON.stringify(["right"]))
            verify(v.pannable.source === v.right, "neither: the right is shown")
            // Hiding releases nothing; showing again activates anew.
            v.multiView.stitchPreviewRighteye = true
            v.manager.clearCalls()
            v.host.enableFisheye()
            compare(activated(v).length, 0)
            v.manager.clearCalls()
            v.host.enableStitchPreview()
            compare(JSON.stringify(activated(v)), JSON.stringify(["right"]))
            compare(v.manager.calls[v.manager.calls.length - 1].name, "forceRefresh")
        }

        // A pan of 90 degrees moves the picture right by a quarter and wraps it: ffmpeg's v360
        // turning our unpanned picture by yaw -90 gives the same.
        function test_panAgainstV360() {
            var v = openView()
            var views = cameraTest.fisheyeViews(cameraTest.pictures + "/equirect.png", qmlTest.shotDir + "/views")
            for (var n = 0; n < 4; ++n)
                verify(v.manager.provider.setImageFile(n, views[n]))
            var centred = grabTo(v.view, "pan 0")
            v.editor.offset = 90
            var panned = grabTo(v.view, "pan 90")
            var turned = path("pan 0 v360")
            var ffmpeg = qmlTest.run("ffmpeg", ["-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-i", centred,
                                                "-vf", "v360=e:e:yaw=-90:interp=near", turned])
            compare(ffmpeg.exitCode, 0)
            var result = cameraTest.compareImages(panned, turned, { tolerance: 1 })
            console.log("pan 90 against v360 yaw -90: " + JSON.stringify(result))
            compare(result.over, 0, JSON.stringify(result))
            v.view.centerView()
            compare(v.editor.offset, 0)
            compare(cameraTest.compareImages(grabTo(v.view, "pan centred again"), centred).maxDiff, 0)
        }

        function test_aids_data() {
            return [
                { tag: "all off", on: false, limits: [1.1, -0.1, -0.1, -0.1] },
                { tag: "all on", on: true, limits: [0.99, 0.03, 0.49, 0.52] },
            ]
        }

        function test_aids(data) {
            var v = openView({ underExposureToggled: data.on, overExposureToggled: data.on,
                               middleExposureToggled: data.on, enableGrid: data.on })
            var effect = findChild(v.view, "viewFinderShaderEffect")
            var got = [effect.overexposureLimit, effect.underexposureLimit, effect.middleZebraValueMin, effect.middleZebraValueMax]
            for (var i = 0; i < 4; ++i)
                near(got[i], data.limits[i], 1e-6, "limit " + i)
            compare(findChild(v.view, "gridShaderEffect").visible, data.on)
            verify(effect.source === v.pannable)
            verify(effect.patternSource === v.multiView.patternSourceImage)
        }

        function test_resetSeams() {
            var v = openView()
            v.editor.seamMidPoints = [-110, -50, 50, 110]
            v.editor.seamWidths = [10, 10, 10, 10]
            v.editor.updateSeams(false)
            compare(v.right.seam1midpoint, -110)
            v.asset.clearCalls()
            v.view.resetSeamsPositions()
            compare(JSON.stringify(v.editor.seamMidPoints), JSON.stringify([-102.5, -42.5, 42.5, 102.5]))
            compare(JSON.stringify(v.editor.seamWidths), JSON.stringify([25, 25, 25, 25]))
            compare(v.right.seam1midpoint, -102.5)
            compare(v.left.seam3width, 6)
            var writes = v.asset.calls.filter(function (c) { return c.name === "setCustomSettings" })
            var last = writes[writes.length - 1]
            compare(last.args[2], "Adjust seams")
            compare(last.args[4], true, "undoable")
            compare(v.editor.seamsUpdatingExternally, false)
            // Copies: editing the seams leaves the factory arrays alone.
            v.editor.seamMidPoints[0] = -100
            compare(v.editor.seamMidPointsDefault[0], -102.5)
        }
    }
}
