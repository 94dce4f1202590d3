import QtQuick 2.8
import QtTest 1.1
import ZUR 1.0
import CameraHostTest 1.0
import "qrc:/"
import "data"

// The seam editor of the stitched preview, in the camera view's stitched mode with seam
// highlights: loading and storing through the host's seams asset, hover areas, drag limits,
// panning, double clicks, and the markers and labels that show it all. The editor is 720
// units wide, so one degree is two units; yaw 0 lies at x 360 before any pan.
Item {
    id: root
    width: 800
    height: 500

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
        name: "SeamEditor"
        when: windowShown

        readonly property var factoryMidPoints: [-102.5, -42.5, 42.5, 102.5]
        readonly property var factoryWidths: [25, 25, 25, 25]

        // The view in stitched mode with seams shown; `stored` preloads the asset's settings
        // (null: no asset at all).
        function open(stored, leftEye) {
            var host = createTemporaryObject(hostComponent, root,
                                             { multiCameraViewManager: createTemporaryObject(managerComponent, root) })
            var asset = null
            if (stored !== null) {
                asset = createTemporaryObject(assetComponent, root)
                asset.customSettings = stored || {}
                asset.clearCalls()
                host.stitchSeamsAsset = asset
            }
            if (leftEye)
                host.enableStitchPreviewLefteye()
            host.enableStitchPreview()
            tryCompare(host, "transitionRunning", false)
            host.enableStitchPreviewHighlights()
            var editor = findChild(host, "stitchedSeamsView")
            waitForRendering(host)
            videoComposer.clearCalls()
            return { host: host, editor: editor, asset: asset, multiView: findChild(host, "multiCameraView") }
        }

        function writes(asset) {
            return asset.calls.filter(function (c) { return c.name === "setCustomSettings" }).map(function (c) {
                return { settings: c.args[1], reason: c.args[2], externalUndo: c.args[3], canUndo: c.args[4] }
            })
        }

        // Entering the area gives no position change; the second move runs the hover test.
        function hover(item, x, y) {
            mouseMove(item, x, y + 1)
            mouseMove(item, x, y)
        }

        function same(actual, expected, what) {
            compare(JSON.stringify(actual), JSON.stringify(expected), what)
        }

        function near(actual, expected, tolerance, what) {
            verify(Math.abs(actual - expected) <= tolerance, what + ": " + actual + ", expected " + expected)
        }

        function test_loading_data() {
            return [
                { tag: "nothing stored: factory seams written back", stored: {},
                  mid: factoryMidPoints, widths: factoryWidths, convergence: 1,
                  written: [["seamMidPoints", factoryMidPoints], ["seamWidths", factoryWidths], ["backseamConvergence", 1]] },
                { tag: "stored seams taken as they are", stored: { seamMidPoints: [-130, -40, 40, 130], seamWidths: [1, 2, 3, 70], backseamConvergence: 1.05 },
                  mid: [-130, -40, 40, 130], widths: [1, 2, 3, 70], convergence: 1.05, written: [] },
                { tag: "widths missing", stored: { seamMidPoints: [-100, -40, 40, 100], backseamConvergence: 1.04 },
                  mid: [-100, -40, 40, 100], widths: factoryWidths, convergence: 1.04, written: [] },
                { tag: "three midpoints", stored: { seamMidPoints: [-100, -40, 40], seamWidths: [5, 6, 7, 8], backseamConvergence: 1.04 },
                  mid: factoryMidPoints, widths: [5, 6, 7, 8], convergence: 1.04, written: [] },
                { tag: "a midpoint not finite", stored: { seamMidPoints: [-100, NaN, 40, 100], seamWidths: [5, 6, 7, 8], backseamConvergence: 1.04 },
                  mid: factoryMidPoints, widths: [5, 6, 7, 8], convergence: 1.04, written: [] },
                { tag: "widths not numbers", stored: { seamMidPoints: [-100, -40, 40, 100], seamWidths: ["5", 6, 7, 8], backseamConvergence: 1.04 },
                  mid: [-100, -40, 40, 100], widths: factoryWidths, convergence: 1.04, written: [] },
                { tag: "back seam 0 becomes 1", stored: { seamMidPoints: [-100, -40, 40, 100], seamWidths: [5, 6, 7, 8], backseamConvergence: 0 },
                  mid: [-100, -40, 40, 100], widths: [5, 6, 7, 8], convergence: 1, written: [["backseamConvergence", 1]] },
                // The back seam reaches the stitch shaders and the toolbar's slider (1.0 to 1.09).
                { tag: "back seam at the slider's top", stored: { seamMidPoints: [-100, -40, 40, 100], seamWidths: [5, 6, 7, 8], backseamConvergence: 1.09 },
                  mid: [-100, -40, 40, 100], widths: [5, 6, 7, 8], convergence: 1.09, written: [] },
                { tag: "back seam above the slider", stored: { seamMidPoints: [-100, -40, 40, 100], seamWidths: [5, 6, 7, 8], backseamConvergence: 1.3 },
                  mid: [-100, -40, 40, 100], widths: [5, 6, 7, 8], convergence: 1, written: [["backseamConvergence", 1]] },
                { tag: "back seam below the slider", stored: { seamMidPoints: [-100, -40, 40, 100], seamWidths: [5, 6, 7, 8], backseamConvergence: 0.99 },
                  mid: [-100, -40, 40, 100], widths: [5, 6, 7, 8], convergence: 1, written: [["backseamConvergence", 1]] },
                { tag: "back seam as text", stored: { seamMidPoints: [-100, -40, 40, 100], seamWidths: [5, 6, 7, 8], backseamConvergence: "1.05" },
                  mid: [-100, -40, 40, 100], widths: [5, 6, 7, 8], convergence: 1, written: [["backseamConvergence", 1]] },
            ]
        }

        function test_loading(data) {
            var v = open(data.stored)
            same(v.editor.seamMidPoints, data.mid, "midpoints")
            same(v.editor.seamWidths, data.widths, "widths")
            compare(v.multiView.stitchPreviewBackseamConvergence, data.convergence)
            // The host notifies after each write, so the writes may interleave with reloads;
            // each missing key is written once, not undoable, and ends up stored.
            var w = writes(v.asset)
            compare(w.length, data.written.length, JSON.stringify(w))
            for (var i = 0; i < w.length; ++i) {
                compare(w[i].reason, "")
                compare(w[i].externalUndo, true)
                compare(w[i].canUndo, false)
            }
            for (i = 0; i < data.written.length; ++i)
                same(v.asset.customSettings[data.written[i][0]], data.written[i][1], data.written[i][0])
            // Edits never reach the factory arrays.
            same(v.editor.seamMidPointsDefault, factoryMidPoints)
            same(v.editor.seamWidthsDefault, factoryWidths)
        }

        function test_withoutAssetNothingIsStored() {
            var v = open(null)
            same(v.editor.seamMidPoints, factoryMidPoints)
            hover(v.editor, 180, 150)
            compare(v.editor.hoveredSeam, 0)
            compare(v.editor.mouseCursor, "MoveCursor")
            compare(videoComposer.calls.length, 0, "no pointer shapes without an asset")
            v.editor.updateSeams(true)
            v.editor.setCustomSetting("backseamConvergence", 2, "x", true, true)
        }

        function test_setCustomSetting_data() {
            return [
                { tag: "equal number, defaults", value: 1, args: [], stored: false },
                { tag: "equal number, undoable external", value: 1, args: [true, true], stored: true },
                { tag: "equal number, external only", value: 1, args: [true, false], stored: false },
                { tag: "another number", value: 2, args: [], stored: true, externalUndo: false, canUndo: true },
                { tag: "an equal array is another object", value: [1], args: [false, false], stored: true },
            ]
        }

        function test_setCustomSetting(data) {
            var v = open({ seamMidPoints: factoryMidPoints, seamWidths: factoryWidths, backseamConvergence: 1, key: data.value === 1 ? 1 : [1] })
            v.asset.clearCalls()
            var args = ["key", data.value, "Adjust backseam"].concat(data.args)
            v.editor.setCustomSetting.apply(v.editor, args)
            var w = writes(v.asset)
            compare(w.length, data.stored ? 1 : 0)
            if (data.stored) {
                compare(w[0].reason, "Adjust backseam")
                same(w[0].settings.key, data.value)
                same(w[0].settings.seamWidths, factoryWidths, "the whole map is stored")
                if (data.externalUndo !== undefined) {
                    compare(w[0].externalUndo, data.externalUndo)
                    compare(w[0].canUndo, data.canUndo)
                }
            }
        }

        function test_outsideChanges() {
            var v = open({ seamMidPoints: factoryMidPoints, seamWidths: factoryWidths, backseamConvergence: 1 })
            v.asset.customSettings = { seamMidPoints: [-110, -40, 40, 110], seamWidths: factoryWidths, backseamConvergence: 1 }
            same(v.editor.seamMidPoints, [-110, -40, 40, 110], "reloaded")
            v.editor.seamsUpdatingExternally = true
            v.asset.customSettings = { seamMidPoints: [-100, -40, 40, 100], seamWidths: factoryWidths, backseamConvergence: 1 }
            same(v.editor.seamMidPoints, [-110, -40, 40, 110], "one reload suppressed")
            compare(v.editor.seamsUpdatingExternally, false)
            // During a drag the store's notifications are ignored.
            hover(v.editor, 150, 150)
            mousePress(v.editor, 150, 150)
            v.asset.customSettings = { seamMidPoints: [-105, -40, 40, 105], seamWidths: factoryWidths, backseamConvergence: 1 }
            same(v.editor.seamMidPoints, [-110, -40, 40, 110], "no reload while pressed")
            mouseRelease(v.editor, 150, 150)
        }

        // Pointer yaws over the default seam 1 (edges -55 and -30). The pan moves the pointer's
        // yaw onto whole units; the edges stay where they are in degrees.
        function test_hover_data() {
            return [
                { tag: "-56.9 left edge outside", yaw: -56.9, seam: 1, area: -1 },
                { tag: "-53.1 left edge inside", yaw: -53.1, seam: 1, area: -1 },
                { tag: "-53 body", yaw: -53, seam: 1, area: 0 },
                { tag: "-31 right edge inside", yaw: -31, seam: 1, area: 1 },
                { tag: "-28.1 right edge outside", yaw: -28.1, seam: 1, area: 1 },
                { tag: "-28 nothing", yaw: -28, seam: -1 },
                { tag: "0 nothing", yaw: 0, seam: -1 },
                { tag: "seam 3 body", yaw: 100, seam: 3, area: 0 },
            ]
        }

        function test_hover(data) {
            var v = open({})
            var x = Math.round(2 * data.yaw + 360)
            v.editor.offset = (x - 360) / 2 - data.yaw
            hover(v.editor, x, 150)
            compare(v.editor.hoveredSeam, data.seam)
            if (data.seam > -1)
                compare(v.editor.seamSelectedArea, data.area)
            compare(v.editor.mouseCursor, data.seam > -1 ? "MoveCursor" : "")
            var shapes = videoComposer.calls.map(function (c) { return c.args[0] })
            same(shapes, data.seam > -1 ? ["MoveCursor"] : [])
            // Markers: only the hovered seam shows lines, the grip on the edge under the pointer.
            for (var i = 0; i < 4; ++i) {
                var marker = findChild(v.editor, "seamItem" + i)
                var hovered = i === data.seam
                compare(findChild(marker, "leftEdge").visible, hovered && data.area !== 1, "left line of " + i)
                compare(findChild(marker, "rightEdge").visible, hovered && data.area !== -1, "right line of " + i)
                if (hovered) {
                    compare(findChild(marker, "leftGrip").visible, data.area === -1)
                    compare(findChild(marker, "rightGrip").visible, data.area === 1)
                }
            }
            // The bottom strip as tall as the toolbar never hovers; leaving clears.
            hover(v.editor, x, 300)
            compare(v.editor.hoveredSeam, -1)
            compare(v.editor.mouseCursor, "")
        }

        function test_hoverPrefersTheLaterSeam() {
            var v = open({ seamMidPoints: [-40, -40, 42.5, 102.5], seamWidths: [10, 10, 25, 25], backseamConvergence: 1 })
            hover(v.editor, 2 * -40 + 360, 150)
            compare(v.editor.hoveredSeam, 1)
            // A seam narrower than 4 degrees: the left edge test wins.
            v.editor.seamWidths = [3, 10, 25, 25]
            v.editor.seamMidPoints = [-140, -40, 42.5, 102.5]
            hover(v.editor, 2 * -140 + 360, 150)
            compare(v.editor.hoveredSeam, 0)
            compare(v.editor.seamSelectedArea, -1)
        }

        // Drags of default seam 0 (edges -115 and -90): [hover x, travel in units], result.
        function test_drag_data() {
            return [
                { tag: "body right, held at -72.5", at: 155, by: 200, mid: -72.5, width: 25 },
                { tag: "body left, held at -102.5", at: 155, by: -100, mid: -102.5, width: 25 },
                { tag: "body a little", at: 155, by: 10, mid: -97.5, width: 25 },
                { tag: "right edge out to -60", at: 180, by: 200, mid: -87.5, width: 55 },
                { tag: "right edge in to width 2", at: 180, by: -200, mid: -114, width: 2 },
                { tag: "left edge cannot go left", at: 130, by: -100, mid: -102.5, width: 25 },
                { tag: "left edge in to width 2", at: 130, by: 200, mid: -91, width: 2 },
            ]
        }

        function test_drag(data) {
            var v = open({})
            v.asset.clearCalls()
            hover(v.editor, data.at, 150)
            compare(v.editor.hoveredSeam, 0)
            mousePress(v.editor, data.at, 150)
            compare(v.editor.selectedSeam, 0)
            mouseMove(v.editor, data.at + data.by / 2, 150, -1, Qt.LeftButton)
            mouseMove(v.editor, data.at + data.by, 150, -1, Qt.LeftButton)
            compare(v.editor.seamMidPoints[0], data.mid)
            compare(v.editor.seamWidths[0], data.width)
            mouseRelease(v.editor, data.at + data.by, 150)
            compare(v.editor.seamMidPoints[0], data.mid)
            compare(v.editor.seamWidths[0], data.width)
            // One snapshot before any change, one undoable write at the release.
            var calls = v.asset.calls
            compare(calls[0].name, "storeCustomSettings")
            compare(calls.filter(function (c) { return c.name === "storeCustomSettings" }).length, 1)
            var undoable = writes(v.asset).filter(function (w) { return w.canUndo })
            compare(undoable.length, 1)
            compare(undoable[0].reason, "Adjust seams")
            same(undoable[0].settings.seamWidths[0], data.width)
            same(calls[calls.length - 1].args[2], "Adjust seams", "the last write")
            same(v.asset.customSettings.seamMidPoints[0], data.mid, "stored")
            // The stitch follows the editor.
            var stitched = findChild(v.host, "multiCameraView").stitchedCameraView
            compare(stitched.seam1midpoint, data.mid)
            compare(stitched.seam1width, data.width)
        }

        function test_panDrag() {
            var v = open({})
            v.asset.clearCalls()
            hover(v.editor, 360, 150)
            compare(v.editor.hoveredSeam, -1)
            mousePress(v.editor, 360, 150)
            mouseMove(v.editor, 400, 150, -1, Qt.LeftButton)
            compare(v.editor.offset, 20)
            compare(v.editor.relativeOffset, 20 / 360)
            // A full width asks for 360 degrees: held at the limit.
            mouseMove(v.editor, 719, 150, -1, Qt.LeftButton)
            compare(v.editor.offset, 65)
            mouseRelease(v.editor, 719, 150)
            var undoable = writes(v.asset).filter(function (w) { return w.canUndo })
            compare(undoable.length, 1, "a pan's release stores the widths undoably too")
            compare(undoable[0].reason, "Adjust seams")
            v.editor.panViewTo(-400)
            compare(v.editor.offset, -65)
            v.editor.panViewTo(-12)
            compare(v.editor.offset, -12)
        }

        function test_relativeOffset_data() {
            return [
                { tag: "90", offset: 90, relative: 0.25 },
                { tag: "-90", offset: -90, relative: -0.25 },
                { tag: "450", offset: 450, relative: 0.25 },
                { tag: "0", offset: 0, relative: 0 },
            ]
        }

        function test_relativeOffset(data) {
            var v = open({})
            v.editor.offset = data.offset
            compare(v.editor.relativeOffset, data.relative)
        }

        function test_doubleClick_data() {
            return [
                { tag: "centre", at: [360, 180], offset: 0, yaw: 0, pitch: 0 },
                { tag: "top left", at: [0, 0], offset: 0, yaw: 180, pitch: 90 },
                { tag: "centre, panned 30", at: [360, 180], offset: 30, yaw: 30, pitch: 0 },
                { tag: "seams hidden: the pan area", at: [540, 270], offset: 0, yaw: -90, pitch: -45, hidden: true },
            ]
        }

        function test_doubleClick(data) {
            var v = open({})
            v.editor.offset = data.offset
            if (data.hidden)
                v.host.disableStitchPreviewHighlights()
            hover(v.editor, data.at[0], data.at[1])
            mouseDoubleClickSequence(v.editor, data.at[0], data.at[1])
            compare(v.host.tembraViewRequests.length, 1)
            near(v.host.tembraViewRequests[0][0], data.yaw, 1e-9, "yaw")
            near(v.host.tembraViewRequests[0][1], data.pitch, 1e-9, "pitch")
            compare(v.editor.hoveredSeam, -1)
        }

        function test_hiddenSeamsPan() {
            var v = open({})
            v.host.disableStitchPreviewHighlights()
            compare(findChild(v.editor, "labelBand").visible, false)
            compare(findChild(v.editor, "cameraLabels").visible, false)
            for (var i = 0; i < 4; ++i)
                compare(findChild(v.editor, "seamItem" + i).visible, false)
            mouseDrag(v.editor, 300, 150, 60, 0)
            compare(v.editor.offset, 30)
            compare(v.editor.hoveredSeam, -1)
        }

        // Angle labels, idle seam and sector labels for each eye.
        function test_labels_data() {
            return [
                { tag: "left eye", left: true, idle: 0, centres: [62.5, 180, 252.5, 327.5] },
                { tag: "right eye", left: false, idle: 3, centres: [32.5, 107.5, 180, 297.5] },
            ]
        }

        function test_labels(data) {
            var v = open({}, data.left)
            compare(v.editor.showLefteye, data.left)
            var texts = []
            for (var i = 0; i < 4; ++i) {
                var marker = findChild(v.editor, "seamItem" + i)
                texts.push(findChild(marker, "leftValue").text, findChild(marker, "rightValue").text)
                compare(findChild(marker, "seamBand").opacity, i === data.idle ? 0.1 : 0.3)
                compare(findChild(marker, "leftValue").opacity, i === data.idle ? 0 : 1)
                compare(marker.y, 40)
                compare(marker.height, 320)
                compare(findChild(marker, "leftEdge").height, 323)
                var sector = findChild(v.editor, "sectorLabel" + i)
                near(sector.x + sector.width / 2, data.centres[i] / 360 * 720, 1e-6, "sector " + i)
            }
            same(texts, ["-115", "-90", "-55", "-30", "30", "55", "90", "115"])
            // The idle seam's angles show while it is hovered.
            var idle = findChild(v.editor, "seamItem" + data.idle)
            hover(v.editor, idle.x + idle.width / 2, 150)
            compare(v.editor.hoveredSeam, data.idle)
            compare(findChild(idle, "leftValue").opacity, 1)
            // Panning carries markers and labels along, without wrapping.
            var sector0 = findChild(v.editor, "sectorLabel0").x
            var marker0 = findChild(v.editor, "seamItem0").x
            v.editor.offset = -65
            compare(findChild(v.editor, "cameraLabels").x, -130)
            compare(findChild(v.editor, "seamItem0").x, marker0 - 130)
            compare(findChild(v.editor, "sectorLabel0").x, sector0)
            var back = findChild(v.editor, "backLabelLeft")
            compare(back.x, -back.width / 2)
        }

        function test_flippedLayout() {
            var v = open({})
            v.host.flipViews = true
            var marker = findChild(v.editor, "seamItem1")
            compare(marker.y, 0)
            compare(marker.height, 320)
            compare(findChild(v.editor, "labelBand").y, 320)
            var labels = findChild(v.editor, "cameraLabels")
            compare(labels.y + findChild(v.editor, "sectorLabel1").y, 360 - 15)
            compare(labels.y + findChild(v.editor, "backLabelRight").y, 360 - 36)
            compare(marker.y + findChild(marker, "leftValue").y, 360 - 35)
            compare(findChild(marker, "leftValue").rotation, 180)
            compare(findChild(v.editor, "sectorLabel1").rotation, 180)
            compare(findChild(marker, "leftEdge").y, -3)
        }

        function test_angleLabelsRound() {
            var v = open({ seamMidPoints: [-102.26, -42.5, 42.5, 102.5], seamWidths: [25, 25, 25, 25], backseamConvergence: 1 })
            var marker = findChild(v.editor, "seamItem0")
            compare(findChild(marker, "leftValue").text, "-115")
            compare(findChild(marker, "rightValue").text, "-90")
        }
    }
}
