import QtQuick 2.8
import QtTest 1.1
import ZUR 1.0
import "qrc:/"
import "data"
import "../data/Timeline.js" as Timeline

// Viewfinders and their live images inside the camera view (the stand-in host until the real
// view exists): registration with the manager, the fade, the dark disc, the exposure aids,
// labels, the flip and the double click.
Item {
    id: root
    width: 800
    height: 500

    Component {
        id: managerComponent
        MultiCameraViewManager {}
    }

    Component {
        id: hostComponent
        CameraViewHost {}
    }

    TestCase {
        name: "Viewfinder"
        when: windowShown

        function makeHost(withManager) {
            var properties = withManager ? { multiCameraViewManager: createTemporaryObject(managerComponent, root) } : {}
            var host = createTemporaryObject(hostComponent, root, properties)
            waitForRendering(host)
            return host
        }

        function multiView(host) {
            return findChild(host, "multiCameraView")
        }

        function cell(host, i) {
            return multiView(host).cameraRepeater.itemAt(i)
        }

        function part(host, i, name) {
            return findChild(cell(host, i), name)
        }

        function near(actual, expected, tolerance, what) {
            verify(Math.abs(actual - expected) <= tolerance, what + ": " + actual + ", expected " + expected)
        }

        function test_registersEveryCameraInModelOrder() {
            var host = makeHost(true)
            var manager = host.multiCameraViewManager
            // The stitched preview's eyes register while the view is built (its eye bindings
            // change); the viewfinders complete after them, so the grid owns the frames.
            var calls = manager.calls.filter(function (c) { return c.name === "setCameraView" }).slice(-8)
            for (var i = 0; i < 8; ++i) {
                var live = part(host, i, "fisheye")
                compare(calls[i].args[0], i)
                verify(calls[i].args[1] === live, "row " + i + " registers its own live image")
                verify(manager.cameraView(i) === live)
                compare(live.sourceId, i)
                verify(live.provider === manager.provider)
                compare(live.showTexture, true)
                compare(cell(host, i).view.camera, manager.convertSourceId(i))
                compare(cell(host, i).view.sourceId, i)
                compare(cell(host, i).index, i)
            }
            // activateCamera registers again.
            manager.clearCalls()
            cell(host, 5).activateCamera()
            compare(manager.calls.length, 1)
            compare(manager.calls[0].args[0], 5)
        }

        function test_withoutManagerStaysIdle() {
            qmlTest.console.clear()
            var host = makeHost(false)
            var live = part(host, 0, "fisheye")
            compare(live.provider, null)
            compare(cell(host, 0).view.camera, -1)
            cell(host, 0).activateCamera()
            host.enableStitchPreview()
            tryCompare(host, "transitionRunning", false)
            host.enableFisheye()
            tryCompare(host, "transitionRunning", false)
            waitForRendering(host)
            compare(qmlTest.console.lines.length, 0, qmlTest.console.lines.join("\n"))
        }

        // Timed from outside: a loaded machine may draw no frame inside the 100 ms fade, so
        // the test asks only that it starts from 0 and takes its time to reach 1.
        function test_fade() {
            var host = makeHost(true)
            var live = part(host, 2, "fisheye")
            compare(live.opacity, 1, "untouched before the first signal")
            var started = Date.now()
            live.shouldAnimate = true
            compare(live.opacity, 0)
            tryCompare(live, "opacity", 1, 3000)
            verify(Date.now() - started >= 90, "faded in over " + (Date.now() - started) + " ms")
            // Every true restarts from 0, also while a fade runs.
            live.shouldAnimate = true
            wait(40)
            live.shouldAnimate = true
            compare(live.opacity, 0, "restarted")
            live.shouldAnimate = false
            compare(live.opacity, 0)
            wait(150)
            compare(live.opacity, 0, "stopped at 0")
        }

        // The disc shows at once when the view is disabled in a fisheye mode and leaves two
        // seconds after the reason is gone, over 200 ms; the label dims and comes back at once.
        function test_darkDisc_data() {
            return [
                { tag: "view enabled again", leave: function (host) { host.enabled = true } },
                { tag: "mode leaves the fisheye modes", leave: function (host) { host.enableStitchPreview() } },
            ]
        }

        function test_darkDisc(data) {
            var host = makeHost(true)
            var disc = part(host, 1, "viewFinderBackground")
            var header = part(host, 1, "headerContainer")
            compare(disc.visible, false)
            host.enabled = false
            compare(disc.opacity, 1)
            verify(disc.visible)
            compare(header.opacity, 0.3)
            compare(part(host, 1, "fisheye").showTexture, false)
            var log = Timeline.record(disc, "opacity")
            data.leave(host)
            compare(header.opacity, host.enabled ? 1 : 0.3)
            tryCompare(disc, "opacity", 0, 5000 * qmlTest.timeScale)
            // Timed by the recorded changes, not by a wait a loaded machine may overrun: still
            // shown through the two seconds' pause (timers never fire early), then a fade of 200 ms
            // rather than a jump.
            var fading = Timeline.first(log, function (v) { return v < 1 })
            compare(Timeline.timing(log, [fading, Timeline.last(log, 0)], [2000, 200]), "", "still shown during the pause")
            verify(Timeline.passedBetween(log, 1, 0, 200), Timeline.describe(log))
            Timeline.stop(log)
        }

        function test_exposureAids_data() {
            return [
                { tag: "all off", under: false, over: false, middle: false, limits: [1.1, -0.1, -0.1, -0.1] },
                { tag: "over", under: false, over: true, middle: false, limits: [0.99, -0.1, -0.1, -0.1] },
                { tag: "under", under: true, over: false, middle: false, limits: [1.1, 0.03, -0.1, -0.1] },
                { tag: "both clipping aids", under: true, over: true, middle: false, limits: [0.99, 0.03, -0.1, -0.1] },
                { tag: "all on", under: true, over: true, middle: true, limits: [0.99, 0.03, 0.49, 0.52] },
            ]
        }

        function test_exposureAids(data) {
            var host = makeHost(true)
            host.underExposureToggled = data.under
            host.overExposureToggled = data.over
            host.middleExposureToggled = data.middle
            for (var i = 0; i < 8; i += 7) {
                var effect = part(host, i, "viewFinderShaderEffect")
                var got = [effect.overexposureLimit, effect.underexposureLimit,
                           effect.middleZebraValueMin, effect.middleZebraValueMax]
                for (var k = 0; k < 4; ++k)
                    near(got[k], data.limits[k], 1e-6, "limit " + k)
            }
            // The zebra bounds follow the panel's values and drop together.
            if (data.middle) {
                host.middleZebraValueMin = 30
                host.middleZebraValueMax = 70
                near(part(host, 0, "viewFinderShaderEffect").middleZebraValueMax, 0.7, 1e-6, "max")
                host.middleExposureToggled = false
                compare(part(host, 0, "viewFinderShaderEffect").middleZebraValueMin, -0.1)
                compare(part(host, 0, "viewFinderShaderEffect").middleZebraValueMax, -0.1)
            }
        }

        function test_gridFollowsTheView() {
            var host = makeHost(true)
            var grid = part(host, 3, "gridShaderEffect")
            compare(grid.visible, false)
            host.enableGrid = true
            compare(grid.visible, true)
            compare(grid.width, part(host, 3, "fisheye").width)
        }

        // Labels follow the mirrored model at once, only in the fisheye modes; the picture
        // turns by 180 degrees in every mode; label and grid do not turn.
        function test_flip() {
            var host = makeHost(true)
            var text = part(host, 0, "cameraText")
            compare(text.text, "Side L")
            host.flipViews = true
            compare(part(host, 0, "viewFinderShaderEffect").rotation, 180)
            compare(part(host, 0, "gridShaderEffect").rotation, 0)
            compare(part(host, 0, "headerContainer").rotation, 0)
            compare(cell(host, 0).view.sourceId, 3, "row 0 now holds camera 3")
            compare(part(host, 0, "cameraText").text, "Side L")
            compare(part(host, 3, "cameraText").text, "Side R")
            compare(part(host, 4, "cameraText").text, "Top L")
            host.enableStitchPreview()
            compare(part(host, 0, "viewFinderShaderEffect").rotation, 180)
            compare(cell(host, 0).view.sourceId, 0, "the declared order outside the fisheye modes")
            compare(part(host, 0, "cameraText").text, "Side L")
        }

        // The live picture reaches the screen through the shader: the coordinate picture's
        // camera colour in the cell, its corners swapped when flipped.
        function test_pictureThroughTheShader() {
            var host = makeHost(true)
            var view = cell(host, 2).view
            var size = Math.floor(view.width)
            var path = qmlTest.shotDir + "/viewfinder.png"
            waitForRendering(host)
            verify(cameraTest.grab(view, path))
            var corners = qmlTest.imagePixels(path, 0, 0, 1, 1).concat(qmlTest.imagePixels(path, size - 1, size - 1, 1, 1))
            host.flipViews = true
            waitForRendering(host)
            view = cell(host, 2).view
            verify(cameraTest.grab(view, path))
            corners = corners.concat(qmlTest.imagePixels(path, 0, 0, 1, 1), qmlTest.imagePixels(path, size - 1, size - 1, 1, 1))
            var channel = function (hex, i) { return parseInt(hex.substr(1 + 2 * i, 2), 16) }
            // Top left holds texture coordinate (0, 0), bottom right (1, 1); turned when flipped.
            var low = [true, false, false, true]
            for (var i = 0; i < 4; ++i) {
                verify(low[i] ? channel(corners[i], 0) < 8 : channel(corners[i], 0) > 247, "corner " + i + ": " + corners[i])
                verify(low[i] ? channel(corners[i], 1) < 8 : channel(corners[i], 1) > 247, "corner " + i + ": " + corners[i])
            }
            near(channel(corners[0], 2), 32 * 2 + 16, 1, "camera 2's blue")
            near(channel(corners[3], 2), 32 * view.sourceId + 16, 1, "the mirrored row's camera")
        }

        function test_doubleClickOpensTheCamera() {
            var host = makeHost(true)
            var spy = createTemporaryQmlObject("import QtTest 1.1; SignalSpy { signalName: 'singleCameraMode' }", root)
            spy.target = cell(host, 6)
            qmlTest.console.clear()
            mouseClick(cell(host, 6), 50, 50)
            wait(400)
            compare(spy.count, 0, "a single click does nothing")
            mouseDoubleClickSequence(cell(host, 6), 50, 50)
            compare(spy.count, 1)
            verify(multiView(host).selectedCameraView === cell(host, 6))
            compare(host.viewMode.state, "singleCameraFisheyeMode")
            compare(qmlTest.console.count("Opening camera"), 1)
        }

        function test_singleViewFunctions() {
            var host = makeHost(true)
            cell(host, 1).view.enableSingleViewMode()
            compare(multiView(host).singleView, true)
            cell(host, 1).view.disableSingleViewMode()
            compare(multiView(host).singleView, false)
        }
    }
}
