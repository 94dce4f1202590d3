import QtQuick 2.5
import QtTest 1.1
import "gallery"

// Every gallery cell as the window shows it, against a committed reference picture
// (tests/qml/gallery/references/<name>.png) within an anti-aliasing tolerance. The shots
// stay in the build tree; tests/qml/gallery/update_references.sh takes them as the new
// references after a change of look, to be checked by eye.
Item {
    id: root
    width: gallery.width
    height: gallery.height

    ControlsGallery { id: gallery }

    TestCase {
        name: "Gallery"
        when: windowShown

        // Pixels further apart than the fuzz count as different; a few such pixels are
        // anti-aliasing and text rendering that differ between OpenGL contexts.
        readonly property real fuzzPercent: 8
        readonly property real allowedShare: 0.0005

        function cells(item, out) {
            if (item.objectName.indexOf("cell:") === 0)
                out.push(item)
            for (var i = 0; i < item.children.length; ++i)
                cells(item.children[i], out)
            return out
        }

        // The real pointer of the shared display rests over this large window unless moved:
        // windows of other tests mapping over it would then send it crossing events.
        function initTestCase() {
            qmlTest.run("xdotool", ["mousemove", "1919", "1079"])
        }

        function referencePath(name) {
            return Qt.resolvedUrl("gallery/references/" + name + ".png").toString().replace("file://", "")
        }

        function test_everyCellMatchesItsReference() {
            var all = cells(gallery, [])
            verify(all.length >= 30, "cells: " + all.length)
            // Let the looks that fade in at creation settle (the longest is the 400 ms
            // disabled fade).
            wait(1000)
            var failures = []
            for (var i = 0; i < all.length; ++i) {
                var cell = all[i]
                var name = cell.objectName.substring(5)
                var held = cell.pressOn ? findChild(cell, cell.pressOn) : null
                if (cell.pressOn)
                    verify(held, name + ": no " + cell.pressOn)
                if (held) {
                    mouseMove(held, held.width / 2, held.height / 2)
                    mousePress(held, held.width / 2, held.height / 2)
                    var area = findChild(cell, cell.pressedArea)
                    verify(area && area.pressed && area.selectedNod !== -1, name + ": not held")
                }
                var shot = qmlTest.shotDir + "/gallery/" + name + ".png"
                verify(qmlTest.saveItemShot(cell, shot), shot)
                if (held) {
                    mouseRelease(held, held.width / 2, held.height / 2)
                    mouseMove(root, root.width - 2, root.height - 2)
                }
                var differing = qmlTest.imageDifference(referencePath(name), shot, fuzzPercent)
                var allowed = Math.max(4, Math.round(cell.width * cell.height * allowedShare))
                if (differing < 0 || differing > allowed)
                    failures.push(name + " (" + (differing < 0 ? "no reference or another size" : differing + " pixels") + ")")
            }
            compare(failures.length, 0, failures.join(", "))
        }
    }
}
