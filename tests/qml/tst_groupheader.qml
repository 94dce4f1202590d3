import QtQuick 2.5
import QtTest 1.1
import "data/Timeline.js" as Timeline
import "qrc:/"
import "qrc:/TembraStyles"

Item {
    id: root
    width: 400
    height: 400

    Component {
        id: emptyComponent
        Column {
            width: 300
            property alias header: header
            TembraGroupHeader { id: header; label: "Audio"; statusText: "ok"; headerStatusObjectName: "status" }
        }
    }

    Component {
        id: contentComponent
        Column {
            width: 300
            property alias header: header
            property alias block: block
            TembraGroupHeader {
                id: header
                label: "Audio"
                statusText: "ok"
                headerStatusObjectName: "status"
                Rectangle { id: block; width: 100; height: 100; color: "red" }
            }
        }
    }

    TestCase {
        name: "GroupHeader"
        when: windowShown

        function statusText(header) {
            return findChild(header, "status")
        }

        function test_interactiveOnlyWithContent() {
            var empty = createTemporaryObject(emptyComponent, root).header
            verify(!empty.interactive)
            verify(!findChild(empty, "arrowIcon").visible)
            mouseClick(empty, 150, 15)
            verify(!empty.isOpen)
            empty.interactive = true
            verify(findChild(empty, "arrowIcon").visible)
            var full = createTemporaryObject(contentComponent, root, { y: 100 }).header
            verify(full.interactive)
            full.enabled = false
            verify(!full.interactive)
        }

        // Opening grows the container over 300 ms, clipped, its content fading in over the second
        // half.
        function test_heights() {
            var holder = createTemporaryObject(contentComponent, root)
            var header = holder.header
            compare(header.height, 30)
            var container = findChild(header, "container")
            var grow = Timeline.record(container, "height", function () { return header.clip })
            var fade = Timeline.recordWith(grow, container, "opacity")
            mouseClick(header, 150, 15)
            verify(header.isOpen)
            compare(findChild(header, "arrowIcon").source.toString(), "qrc:/images/icon-groupheader-open.png")
            verify(container.visible)
            tryCompare(header, "height", 164)
            tryCompare(container, "opacity", 1)
            verify(!header.clip)
            verify(Timeline.passedBetween(grow, 0, 134, 300), Timeline.describe(grow))
            verify(grow.events.every(function (e) { return e.x || e.v === 0 || e.v === 134 }), Timeline.describe(grow))
            verify(Timeline.passedBetween(fade, 0, 1, 150), Timeline.describe(fade))
            var fading = Timeline.first(fade, function (v) { return v > 0 && v < 1 })
            verify(fading < 0 || fading >= 150 - Timeline.early, "faded in from " + Timeline.describe(fade))
            compare(Timeline.timing(grow, [Timeline.end(grow), Timeline.end(fade)], [300, 0]), "")
            // While open the content's height is followed without animation.
            var follow = Timeline.record(header, "height")
            holder.block.height = 50
            tryCompare(header, "height", 114)
            compare(Timeline.values(follow), [114])
            mouseClick(header, 150, 15)
            compare(findChild(header, "arrowIcon").source.toString(), "qrc:/images/icon-groupheader-closed.png")
            tryCompare(header, "height", 30)
            tryCompare(container, "visible", false)
            compare(container.opacity, 0)
        }

        function test_openFromOutsideAnimates() {
            var header = createTemporaryObject(contentComponent, root).header
            var log = Timeline.record(header, "height")
            header.isOpen = true
            tryCompare(header, "height", 164)
            verify(Timeline.passedBetween(log, 30, 164, 300), Timeline.describe(log))
            compare(Timeline.timing(log, [Timeline.end(log)], [300]), "")
        }

        function test_statusColours_data() {
            return [
                { tag: "normal", mode: 0, color: Style.color.foregroundMedium },
                { tag: "active", mode: 1, color: Style.color.activeBright },
                { tag: "attention", mode: 2, color: Style.color.attentionBright },
                { tag: "remote", mode: 3, color: Style.color.remoteBright },
                { tag: "warning", mode: 4, color: Style.color.warning },
                { tag: "out of range: no colour", mode: 5, color: "transparent" },
            ]
        }

        function test_statusColours(data) {
            var header = createTemporaryObject(emptyComponent, root).header
            header.mode = data.mode
            tryVerify(function () { return Qt.colorEqual(statusText(header).color, data.color) }, 5000,
                      "" + statusText(header).color)
            compare(header.modeColor(data.mode) === undefined, data.mode > 4)
        }

        function test_indicator_data() {
            return [
                { tag: "ok", mode: 0, color: Style.color.active },
                { tag: "error", mode: 1, color: Style.color.attention },
                { tag: "warning", mode: 2, color: "#e0e020" },
                { tag: "out of range: no colour", mode: 3, color: "transparent" },
            ]
        }

        function test_indicator(data) {
            var header = createTemporaryObject(emptyComponent, root).header
            header.hasIndicator = true
            header.indicatorMode = data.mode
            var bar = findChild(header, "statusIndicator")
            verify(bar.visible)
            verify(!findChild(header, "statusLabel").visible)
            compare([bar.width, bar.height, bar.y], [20, 2, 1])
            compare(bar.x + bar.width, header.width)
            verify(Qt.colorEqual(bar.color, data.color))
        }

        function test_updateStatus() {
            var header = createTemporaryObject(emptyComponent, root).header
            tryCompare(statusText(header), "text", "ok")
            header.updateStatus(2, "lost")
            compare(header.mode, 2)
            compare(header.statusText, "lost")
            tryCompare(statusText(header), "text", "lost")
            verify(Qt.colorEqual(statusText(header).color, Style.color.attentionBright))
        }
    }
}
