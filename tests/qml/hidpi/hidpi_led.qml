import QtQuick 2.5
import QtQuick.Window 2.2
import QtTest 1.1
import "qrc:/"

// Run with QT_SCALE_FACTOR=2: the light draws its double-size artwork.
Item {
    id: root
    width: 40
    height: 20

    TembraLed { id: led; x: 2; y: 2; ledOn: true; mode: modeRemote }
    Image { x: 20; y: 2; width: 6; height: 6; source: "qrc:/images/button-dot-remote@2x.png" }
    // The 6 x 6 picture with no double-size variant beside it: magnified.
    Image { x: 30; y: 2; width: 6; height: 6; source: "../data/button-dot-remote-without-2x.png" }

    TestCase {
        name: "LedHighDensity"
        when: windowShown

        // The 12 x 12 device pixels at (x, y) of the window as the X server holds them.
        function xPixels(x, y) {
            var id = "" + qmlTest.windowId(root.Window.window)
            var out = qmlTest.run("import", ["-window", id, "-crop", "12x12+" + x + "+" + y, "txt:-"]).output
            var pixels = []
            out.split("\n").forEach(function (line) {
                var m = line.match(/^(\d+),(\d+):.*(#[0-9A-F]{6})/)
                if (m)
                    pixels[parseInt(m[2]) * 12 + parseInt(m[1])] = m[3]
            })
            compare(pixels.length, 144, out)
            return pixels
        }

        function test_doubleSizeArtwork() {
            compare(root.Screen.devicePixelRatio, 2)
            compare(led.width, 6)
            wait(100)
            var shown = xPixels(4, 4)
            compare(shown, xPixels(40, 4))
            verify(JSON.stringify(shown) !== JSON.stringify(xPixels(60, 4)), "drawn from the 6 x 6 picture")
        }
    }
}
