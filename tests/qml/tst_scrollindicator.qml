import QtQuick 2.5
import QtTest 1.1
import "data/Timeline.js" as Timeline
import "qrc:/"

Item {
    id: root
    width: 400
    height: 300

    Flickable {
        id: view
        width: 300
        height: 200
        contentWidth: 300
        contentHeight: 10000
    }

    Component {
        id: indicatorComponent
        TembraScrollIndicator { flickableParent: view }
    }

    TestCase {
        name: "ScrollIndicator"
        when: windowShown

        function init() {
            view.contentHeight = 10000
            view.contentY = 0
        }

        function makeIndicator(properties) {
            var indicator = createTemporaryObject(indicatorComponent, root, properties || {})
            return { root: indicator, line: findChild(indicator, "scrollIndicator") }
        }

        function test_geometry() {
            var indicator = makeIndicator()
            compare(indicator.root.width, 1)
            compare(indicator.root.x, 299)
            compare(indicator.root.height, 200)
            compare(indicator.root.opacity, 0.7)
            compare(indicator.line.height, 22)
            view.contentY = 9800
            compare(indicator.line.y, 178)
            view.contentY = 4900
            compare(indicator.line.y, 89)
        }

        function test_hiddenWhenTheContentFits_data() {
            return [{ tag: "flashing", always: false }, { tag: "always visible", always: true }]
        }

        function test_hiddenWhenTheContentFits(data) {
            view.contentHeight = 150
            var indicator = makeIndicator({ alwaysVisible: data.always })
            verify(!indicator.line.visible)
        }

        function test_alwaysVisibleNeverFades() {
            var indicator = makeIndicator({ alwaysVisible: true })
            compare(indicator.line.opacity, 1)
            view.contentY = 500
            wait(1000)
            compare(indicator.line.opacity, 1)
        }

        // Every move shows the line (a 200 ms fade) and keeps it for 800 ms; then it fades out.
        function test_flashesWhileMoving() {
            var indicator = makeIndicator()
            compare(indicator.line.opacity, 0)
            var log = Timeline.record(indicator.line, "opacity")
            var moves = []
            for (var i = 1; i <= 6; ++i) {
                view.contentY = i * 100
                moves.push(Timeline.now(log))
                wait(150)
            }
            tryCompare(indicator.line, "opacity", 0)
            compare(Timeline.timing(log, [Timeline.first(log, 1)], [200], moves[0]), "")
            // No fade starts sooner than 800 ms after the move before it.
            var e = log.events
            for (i = 1; i < e.length; ++i) {
                if (e[i - 1].v !== 1 || e[i].v >= 1)
                    continue
                var move = moves.filter(function (m) { return m <= e[i].t }).pop()
                verify(e[i].t - move >= 800 - Timeline.early, "faded " + (e[i].t - move) + " ms after a move: "
                       + Timeline.describe(log))
            }
            var fading = Timeline.first(log, function (v) { return v < 1 }, Timeline.last(log, 1))
            compare(Timeline.timing(log, [fading, Timeline.last(log, 0)], [800, 200], moves[5]), "")
        }
    }
}
