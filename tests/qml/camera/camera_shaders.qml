import QtQuick 2.8
import QtTest 1.1
import ZUR 1.0
import "qrc:/"

// The exposure, grid and rectilinear shaders against ffmpeg filters doing the same maths on
// the same pictures, and against values worked out here, in every surface format.
Item {
    id: root
    width: 1100
    height: 560

    readonly property string pictures: "file://" + cameraTest.pictures + "/"

    MultiCameraViewManager { id: manager }

    Component {
        id: exposureComponent
        Rectangle {
            property alias effect: effect
            width: 400
            height: 400
            color: "black"
            Image { id: scene; source: root.pictures + "scene.png"; visible: false }
            Image { id: green; source: root.pictures + "pattern_green.png"; visible: false }
            ViewfinderShaderEffect { id: effect; anchors.fill: parent; source: scene; patternSource: green }
        }
    }

    // One colour as the picture: a small layered rectangle.
    Component {
        id: swatchComponent
        Item {
            property alias effect: effect
            property alias swatch: swatch
            width: 8
            height: 8
            Image { id: green; source: root.pictures + "pattern_green.png"; visible: false }
            Rectangle { id: swatch; anchors.fill: parent; visible: false; layer.enabled: true }
            ViewfinderShaderEffect { id: effect; anchors.fill: parent; source: swatch; patternSource: green }
        }
    }

    Component {
        id: gridComponent
        Item {
            property alias picture: picture
            property alias grid: grid
            height: 400
            Image { id: picture; anchors.fill: parent }
            GridShaderEffect { id: grid; source: picture }
        }
    }

    Component {
        id: gridSwatchComponent
        Item {
            property alias grid: grid
            property alias swatch: swatch
            width: 12
            height: 12
            Rectangle { id: swatch; anchors.fill: parent; visible: false; layer.enabled: true }
            GridShaderEffect { id: grid; source: swatch }
        }
    }

    Component {
        id: fisheyeComponent
        Rectangle {
            property alias effect: effect
            width: 512
            height: 512
            color: "black"
            Image { id: fisheye; source: root.pictures + "fisheye.png"; visible: false }
            RectilinearFishEye { id: effect; anchors.fill: parent; source: fisheye }
        }
    }

    // A source whose every texel holds its own texture coordinate in red and green.
    Component {
        id: fisheyeCoordinatesComponent
        Item {
            property alias effect: effect
            width: 511
            height: 511
            CameraView {
                id: coordinates
                width: 1024
                height: 1024
                provider: manager.provider
                sourceId: 0
                showTexture: true
                visible: false
                layer.enabled: true
                layer.smooth: true
            }
            RectilinearFishEye { id: effect; anchors.fill: parent; source: coordinates }
        }
    }

    TestCase {
        name: "CameraShaders"
        when: windowShown

        function path(name) {
            return qmlTest.shotDir + "/" + name + ".png"
        }

        // A window grab renders a frame of its own; the first one brings every layer up to date.
        function grabTo(item, name) {
            verify(cameraTest.grab(item, path(name)), "grab " + name)
            verify(cameraTest.grab(item, path(name)), "grab " + name)
            return path(name)
        }

        function rgb(hex) {
            return [1, 3, 5].map(function (i) { return parseInt(hex.substr(i, 2), 16) / 255 })
        }

        function near(actual, expected, tolerance, what) {
            verify(Math.abs(actual - expected) <= tolerance, what + ": " + actual + ", expected " + expected)
        }

        function test_exposureAgainstFfmpeg_data() {
            return [
                { tag: "defaults", limits: null, expected: "scene" },
                { tag: "all off", limits: [1.1, -0.1, -0.1, -0.1], expected: "scene" },
                { tag: "over 1.0 never", limits: [1.0, -0.1, -0.1, -0.1], expected: "scene" },
                { tag: "over", limits: [0.99, -0.1, -0.1, -0.1], expected: "exposure_over" },
                { tag: "under", limits: [1.1, 0.03, -0.1, -0.1], expected: "exposure_under" },
                { tag: "zebra", limits: [1.1, -0.1, 0.49, 0.52], expected: "exposure_zebra" },
                { tag: "all on", limits: [0.99, 0.03, 0.49, 0.52], expected: "exposure_all" },
                { tag: "wide bands, precedence", limits: [0.6, 0.2, 0.3, 0.7], expected: "exposure_wide" },
            ]
        }

        function test_exposureAgainstFfmpeg(data) {
            var item = createTemporaryObject(exposureComponent, root)
            if (data.limits) {
                item.effect.overexposureLimit = data.limits[0]
                item.effect.underexposureLimit = data.limits[1]
                item.effect.middleZebraValueMin = data.limits[2]
                item.effect.middleZebraValueMax = data.limits[3]
            }
            var grabbed = grabTo(item, "exposure " + data.tag)
            var limits = data.limits ? data.limits.filter(function (l) { return l >= 0 && l <= 1 }) : []
            var result = cameraTest.compareOffLimits(grabbed, cameraTest.pictures + "/" + data.expected + ".png",
                                                     cameraTest.pictures + "/scene.png", limits)
            verify(result.total > 150000, JSON.stringify(result))
            compare(result.over, 0, "pixels unlike ffmpeg's, first at " + result.first)
        }

        // Single colours: [r, g, b, a], limits [over, under, zebra min, zebra max], result.
        function test_exposureCases_data() {
            var bright = [1, 0.2, 0.2, 1]
            var dark = [0.02, 0.02, 0.02, 1]
            var red = [1, 0, 0, 1]
            return [
                { tag: "brightest channel over, luma 0.37", colour: bright, limits: [0.99, -0.1, -0.1, -0.1], result: "over" },
                { tag: "over limit 1.0 is off", colour: [1, 1, 1, 1], limits: [1.0, -0.1, -0.1, -0.1], result: "same" },
                { tag: "over limit 1.1 is off", colour: [1, 1, 1, 1], limits: [1.1, -0.1, -0.1, -0.1], result: "same" },
                { tag: "opaque dark is under", colour: dark, limits: [1.1, 0.03, -0.1, -0.1], result: "under" },
                { tag: "dark with alpha below 1 is not", colour: [0.02, 0.02, 0.02, 0.98], limits: [1.1, 0.03, -0.1, -0.1], result: "same" },
                { tag: "luma at the band's minimum", colour: red, limits: [1.1, -0.1, 0.2126, 0.5], result: "same" },
                { tag: "luma at the band's maximum", colour: red, limits: [1.1, -0.1, 0.1, 0.2126], result: "same" },
                { tag: "luma inside the band", colour: red, limits: [1.1, -0.1, 0.2, 0.3], result: "zebra" },
                { tag: "over wins over the zebra", colour: bright, limits: [0.99, -0.1, 0.3, 0.4], result: "over" },
                { tag: "under wins over the zebra", colour: dark, limits: [1.1, 0.03, 0.01, 0.05], result: "under" },
                { tag: "over wins over under", colour: [1, 0, 0, 1], limits: [0.99, 0.5, -0.1, -0.1], result: "over" },
                { tag: "zebra off below 0", colour: red, limits: [1.1, -0.1, -0.01, 0.5], result: "same" },
            ]
        }

        function test_exposureCases(data) {
            var item = createTemporaryObject(swatchComponent, root)
            var c = data.colour
            item.swatch.color = Qt.rgba(c[0], c[1], c[2], c[3])
            item.effect.overexposureLimit = data.limits[0]
            item.effect.underexposureLimit = data.limits[1]
            item.effect.middleZebraValueMin = data.limits[2]
            item.effect.middleZebraValueMax = data.limits[3]
            waitForRendering(item)
            var p = qmlTest.grabPixel(item.effect, 4, 4)
            var expected = { over: [1, 0, 0, 1], under: [0, 0, 1, 1], zebra: [0, 1, 0, 1], same: c }[data.result]
            var got = [p.r, p.g, p.b, p.a]
            for (var i = 0; i < 4; ++i)
                near(got[i], expected[i], 0.02, "component " + i + " of " + JSON.stringify(got))
        }

        function test_exposureOpacityScalesAllComponents() {
            var item = createTemporaryObject(exposureComponent, root)
            var full = grabTo(item, "exposure opaque")
            item.effect.opacity = 0.5
            var half = grabTo(item, "exposure half")
            // Over black, the halved premultiplied output is half of every channel.
            var white = cameraTest.compareImages(full, half, { rect: [399, 0, 1, 1] })
            compare(white.maxDiff >= 120 && white.maxDiff <= 130, true, JSON.stringify(white))
        }

        // The phase runs only while the zebra is on, and starts again from 0.
        function test_zebraPhase() {
            var item = createTemporaryObject(swatchComponent, root)
            var effect = item.effect
            compare(effect.patternAnimationState, 0)
            wait(150)
            compare(effect.patternAnimationState, 0)
            effect.middleZebraValueMin = 0.4
            effect.middleZebraValueMax = 0.6
            tryVerify(function () { return effect.patternAnimationState > 0.2 }, 2000)
            effect.middleZebraValueMin = -0.1
            var stopped = effect.patternAnimationState
            wait(200)
            compare(effect.patternAnimationState, stopped)
            effect.middleZebraValueMin = 0.4
            verify(effect.patternAnimationState < 0.15, "restarts from 0: " + effect.patternAnimationState)
        }

        function test_gridAgainstFfmpeg_data() {
            return [
                { tag: "400 wide", width: 400, picture: "scene_nb.png", expected: "grid_400.png" },
                { tag: "405 wide", width: 405, picture: "scene_nb405.png", expected: "grid_405.png" },
            ]
        }

        function test_gridAgainstFfmpeg(data) {
            var item = createTemporaryObject(gridComponent, root, { width: data.width })
            item.picture.source = root.pictures + data.picture
            var result = cameraTest.compareImages(grabTo(item, "grid " + data.width), cameraTest.pictures + "/" + data.expected,
                                                  { tolerance: 1 })
            compare(result.total, data.width * 400)
            compare(result.over, 0, JSON.stringify(result))
        }

        function test_gridLines() {
            var item = createTemporaryObject(gridComponent, root, { width: 405 })
            item.picture.source = root.pictures + "scene_nb405.png"
            waitForRendering(item)
            // Lines one unit wide at 0, 40, ... 400; the last column is 5 units.
            var alphaAt = function (x, y) { return qmlTest.grabPixel(item.grid, x, y).a }
            var columns = [[0, 0.5], [1, 0], [39, 0], [40, 0.5], [41, 0], [400, 0.5], [401, 0], [404, 0]]
            for (var i = 0; i < columns.length; ++i)
                near(alphaAt(columns[i][0], 20), columns[i][1], 0.01, "alpha at x " + columns[i][0])
            near(alphaAt(40, 40), 0.5, 0.01, "crossing")
            near(alphaAt(20, 360), 0.5, 0.01, "row 360")
            near(alphaAt(20, 399), 0, 0.01, "no line at the bottom edge")
            // Opacity 0.5 halves the premultiplied line: a quarter of purple over the picture.
            // The item grab leaves out the item's own opacity, so read it through the window.
            item.grid.opacity = 0.5
            var shot = grabTo(item, "grid opacity")
            var picture = rgb(qmlTest.imagePixels(cameraTest.pictures + "/scene_nb405.png", 40, 20, 1, 1)[0])
            var drawn = rgb(qmlTest.imagePixels(shot, 40, 20, 1, 1)[0])
            near(drawn[0], 0.75 * picture[0] + 0.25 * 128 / 255, 0.01, "red")
            near(drawn[1], 0.75 * picture[1], 0.01, "green")
            near(drawn[2], 0.75 * picture[2] + 0.25 * 128 / 255, 0.01, "blue")
        }

        function test_gridOverBlack_data() {
            return [
                { tag: "black, opaque", colour: Qt.rgba(0, 0, 0, 1), alpha: 0 },
                { tag: "black, transparent", colour: Qt.rgba(0, 0, 0, 0), alpha: 0 },
                { tag: "blue 1/255", colour: Qt.rgba(0, 0, 1 / 255, 1), alpha: 0.5 },
            ]
        }

        function test_gridOverBlack(data) {
            var item = createTemporaryObject(gridSwatchComponent, root, { width: 40, height: 40 })
            item.swatch.color = data.colour
            waitForRendering(item)
            near(qmlTest.grabPixel(item.grid, 0, 10).a, data.alpha, 0.01, "line alpha")
            near(qmlTest.grabPixel(item.grid, 10, 10).a, 0, 0.01, "between lines")
        }

        // Under 10 units the interval is one unit: every unit is a line.
        function test_gridUnderTenUnits() {
            var item = createTemporaryObject(gridSwatchComponent, root, { width: 8, height: 6 })
            item.swatch.color = "white"
            waitForRendering(item)
            for (var x = 0; x < 8; x += 3)
                near(qmlTest.grabPixel(item.grid, x, 3).a, 0.5, 0.01, "alpha at " + x)
        }

        function test_rectilinearAgainstFfmpeg() {
            var item = createTemporaryObject(fisheyeComponent, root)
            var result = cameraTest.compareImages(grabTo(item, "rectilinear"), cameraTest.pictures + "/rectilinear.png")
            console.log("rectilinear fisheye against v360: PSNR " + result.psnr.toFixed(2) + " dB")
            verify(result.psnr > 30, JSON.stringify(result))
        }

        // Sample positions read back from the texture coordinates the source holds.
        function test_rectilinearSamples_data() {
            return [
                { tag: "middle of the right edge", at: [510, 255], zoom: 1, distance: 0.331 },
                { tag: "corner", at: [510, 510], zoom: 1, distance: 0.382 },
                { tag: "distance 0.1", at: [306, 255], zoom: 1, distance: 0.0973 },
                { tag: "zoom 2 doubles", at: [306, 255], zoom: 2, distance: 0.1946 },
                { tag: "centre samples the centre", at: [255, 255], zoom: 1, distance: 0 },
            ]
        }

        function test_rectilinearSamples(data) {
            var item = createTemporaryObject(fisheyeCoordinatesComponent, root)
            item.effect.zoom = data.zoom
            waitForRendering(item)
            var p = qmlTest.grabPixel(item.effect, data.at[0], data.at[1])
            var du = p.r - 0.5
            var dv = p.g - 0.5
            var fragment = [(data.at[0] + 0.5) / 511 - 0.5, (data.at[1] + 0.5) / 511 - 0.5]
            near(Math.sqrt(du * du + dv * dv), data.distance, 0.004, "sample distance")
            // Same direction from the centre as the fragment.
            if (data.distance > 0)
                near(Math.atan2(dv, du), Math.atan2(fragment[1], fragment[0]), 0.006 / data.distance, "direction")
        }

        // A core context takes GLSL 150 only; Mesa would forgive a missing version line.
        function test_programDialect() {
            var items = [createTemporaryObject(exposureComponent, root).effect,
                         createTemporaryObject(gridSwatchComponent, root).grid,
                         createTemporaryObject(fisheyeComponent, root).effect]
            var core = qmlTest.glFormat === "core32"
            for (var i = 0; i < items.length; ++i) {
                waitForRendering(items[i])
                var text = "" + items[i].fragmentShader
                compare(text.indexOf("#version 150") === 0, core, "program " + i)
                compare(text.indexOf("#version"), core ? 0 : -1)
            }
        }

        function test_rectilinearIgnoresOpacity() {
            var item = createTemporaryObject(fisheyeComponent, root)
            var full = grabTo(item, "rectilinear opaque")
            item.effect.opacity = 0.5
            var half = grabTo(item, "rectilinear half")
            compare(cameraTest.compareImages(full, half).maxDiff, 0)
        }
    }
}
