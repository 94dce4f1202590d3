import QtQuick 2.5
import QtTest 1.1
import PlayItem 1.0
import "qrc:/qml"

// The information overlay over a 2000 x 1000 picture (its graphics a plain white stand-in) and
// the start view, in a host standing in for the player screen and the main window.
TestCase {
    id: mainWindow
    name: "OverlayAndStartView"
    when: windowShown
    width: 800
    height: 600
    visible: true

    PlayItem {
        id: playItem
    }

    QtObject {
        id: fileDialog
        property int opens: 0
        function open() {
            opens += 1
        }
    }

    Component {
        id: overlayComponent
        Rectangle {
            property alias overlay: overlay
            width: 2000
            height: 1000
            color: "black"
            VideoOverlay {
                id: overlay
                anchors.fill: parent
            }
        }
    }

    Component {
        id: defaultViewComponent
        DefaultView {
            width: 800
            height: 600
        }
    }

    function makeOverlay() {
        var host = createTemporaryObject(overlayComponent, mainWindow)
        verify(host)
        return host
    }

    function test_layout() {
        var overlay = makeOverlay().overlay
        overlay.elapsedText = "0:00:05"
        overlay.durationText = "0:01:00"
        var square = findChild(overlay, "videoLayerItem")
        compare(Qt.rect(square.x, square.y, square.width, square.height), Qt.rect(500, 0, 1000, 1000))
        var elapsed = findChild(overlay, "elapsedTextItem")
        var duration = findChild(overlay, "durationTextItem")
        compare(elapsed.font.pixelSize, 60)
        compare(duration.font.pixelSize, 60)
        compare(elapsed.text, "0:00:05")
        var e = elapsed.mapToItem(overlay, elapsed.width, elapsed.height / 2)
        var d = duration.mapToItem(overlay, 0, duration.height / 2)
        compare(e.x, 1000 - 120)
        compare(d.x, 1000 + 120)
        // Anchors put centred items on whole pixels.
        fuzzyCompare(e.y, 495, 0.5)
        fuzzyCompare(d.y, 495, 0.5)
        // The graphics follow the view direction.
        playItem.yaw = 42
        playItem.pitch = -7
        compare(square.viewYaw, 42)
        compare(square.viewPitch, -7)
    }

    function test_fragmentProgramIsCore() {
        var overlay = makeOverlay().overlay
        var program = String(findChild(overlay, "edgeFade").fragmentShader)
        compare(program.indexOf("#version 150"), 0)
    }

    function test_layerOnlyWhileShown() {
        var overlay = makeOverlay().overlay
        verify(overlay.layer.enabled)
        overlay.visible = false
        verify(!overlay.layer.enabled)
        overlay.visible = true
        verify(overlay.layer.enabled)
    }

    // Grey levels of a white square over black across the grabbed overlay, at pixel centres
    // u = (column + 0.5) / 1000, on a row near the top and one near the bottom: full strength
    // from u 0.1 to 0.9, linear to nothing at the edges.
    function test_edgeFade() {
        var host = makeOverlay()
        waitForRendering(host)
        var path = qmlTest.shotDir + "/overlay_fade.png"
        var saved = false
        host.grabToImage(function (result) { saved = result.saveToFile(path) })
        tryVerify(function () { return saved }, 5000)
        var columns = [
            [0, 1.3], [50, 128.8], [99, 253.7], [100, 255], [300, 255], [500, 255], [899, 255],
            [900, 253.7], [950, 126.2], [952, 121.1], [975, 62.5], [999, 1.3],
        ]
        for (var r = 0; r < 2; ++r) {
            var y = r === 0 ? 100 : 900
            var row = qmlTest.imagePixels(path, 500, y, 1000, 1)
            compare(row.length, 1000)
            for (var i = 0; i < columns.length; ++i) {
                var colour = row[columns[i][0]]
                var level = parseInt(colour.substring(1, 3), 16)
                verify(Math.abs(level - columns[i][1]) <= 1,
                       "column " + columns[i][0] + " row " + y + ": " + colour + ", not " + columns[i][1])
                compare(colour.substring(1, 3), colour.substring(3, 5))
            }
            // Nothing beside the square.
            compare(qmlTest.imagePixels(path, 499, y, 1, 1)[0], "#000000")
            compare(qmlTest.imagePixels(path, 1500, y, 1, 1)[0], "#000000")
        }
    }

    function test_startView() {
        var view = createTemporaryObject(defaultViewComponent, mainWindow)
        verify(view)
        var logo = findChild(view, "vexoVistelLogoImage")
        compare(logo.width, 290)
        compare(logo.height, 30)
        var logoAt = logo.mapToItem(view, 0, 0)
        compare(logoAt.x, 255)
        var button = findChild(view, "openFileButton")
        var buttonAt = button.mapToItem(view, 0, 0)
        compare(buttonAt.y - (logoAt.y + 30), 65)
        // The column's centre lies 32 px below the view's.
        fuzzyCompare((logoAt.y + buttonAt.y + button.height) / 2, 300 + 32, 0.5)
        compare(fileDialog.opens, 0)
        mouseClick(button)
        compare(fileDialog.opens, 1)
    }
}
