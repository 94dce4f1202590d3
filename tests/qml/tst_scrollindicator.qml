import QtQuick 2.5
import QtTest 1.1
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

        function test_flashesWhileMoving() {
            var indicator = makeIndicator()
            compare(indicator.line.opacity, 0)
            var lastMove
            for (var i = 1; i <= 6; ++i) {
                view.contentY = i * 100
                lastMove = Date.now()
                wait(150)
                verify(indicator.line.opacity > 0.5, "shown while moving")
            }
            tryVerify(function () { return indicator.line.opacity < 1 }, 2000)
            var fadeStart = Date.now() - lastMove
            verify(fadeStart >= 700 && fadeStart <= 1500, "faded after " + fadeStart)
            tryCompare(indicator.line, "opacity", 0, 1000)
        }
    }
}
