import QtQuick 2.5
import QtTest 1.1
import "qrc:/"

Item {
    id: root
    width: 500
    height: 400

    Flickable {
        id: view
        x: 20
        y: 10
        width: 300
        height: 300
        contentWidth: 300
        contentHeight: 6000
    }

    TembraDialogScrollbar {
        id: bar
        flickable: view
    }

    TestCase {
        name: "DialogScrollbar"
        when: windowShown

        property Item handle: findChild(bar, "scrollbarHandle")

        function init() {
            bar.hideScrollbar()
            bar.countScrollbarToHeight = true
            view.contentHeight = 6000
            view.contentY = 0
            bar.showScrollbar()
        }

        function test_sitsRightOfTheView() {
            var corner = bar.mapToItem(root, 0, 0)
            compare(corner.x + bar.width, view.x + view.width + 33)
            compare(corner.y, view.y)
            compare(bar.width, 12)
            compare(bar.height, 300)
        }

        function test_handle_data() {
            return [
                { tag: "6000: raised to 30, top", content: 6000, y: 0, height: 30, handleY: 0 },
                { tag: "6000: raised to 30, middle", content: 6000, y: 2850, height: 30, handleY: 135 },
                { tag: "6000: raised to 30, end", content: 6000, y: 5700, height: 30, handleY: 270 },
                { tag: "600: proportional, top", content: 600, y: 0, height: 150, handleY: 0 },
                { tag: "600: proportional, end", content: 600, y: 300, height: 150, handleY: 150 },
                { tag: "600: proportional, 120", content: 600, y: 120, height: 150, handleY: 60 },
            ]
        }

        function test_handle(data) {
            view.contentHeight = data.content
            view.contentY = data.y
            compare(handle.height, data.height)
            compare(handle.y, data.handleY)
        }

        function test_contentThatFitsHidesTheBar() {
            view.contentHeight = 300
            // At once, no fade.
            compare(bar.opacity, 0)
            verify(!bar.visible)
            compare(bar.scrollbarNeeded, false)
            // Moving content that fits shows nothing either.
            view.contentY = 5
            compare(bar.opacity, 0)
            view.contentY = 0
            view.contentHeight = 900
            compare(bar.opacity, 1)
        }

        function test_drag_data() {
            return [
                { tag: "by the free track", content: 600, move: 30, counted: true, contentY: 120 },
                { tag: "by the whole track", content: 600, move: 30, counted: false, contentY: 60 },
                { tag: "far down stops at the end", content: 6000, move: 900, counted: true, contentY: 5700 },
                { tag: "far up stops at the top", content: 6000, move: -900, counted: true, contentY: 0 },
            ]
        }

        function test_drag(data) {
            view.contentHeight = data.content
            bar.countScrollbarToHeight = data.counted
            mousePress(bar, 6, 10)
            verify(!view.interactive)
            compare(handle.state, "extended")
            mouseMove(bar, 6, 10 + data.move)
            compare(view.contentY, data.contentY)
            mouseRelease(bar, 6, 10 + data.move)
            verify(view.interactive)
            compare(handle.state, "")
        }

        function test_pressBesideTheHandleScrollsNothing() {
            // First a real drag, so an earlier origin exists.
            mousePress(bar, 6, 10)
            mouseMove(bar, 6, 20)
            mouseRelease(bar, 6, 20)
            var before = view.contentY
            verify(before > 0)
            mousePress(bar, 6, 250)
            mouseMove(bar, 6, 280)
            mouseMove(bar, 6, 200)
            compare(view.contentY, before)
            verify(view.interactive)
            mouseRelease(bar, 6, 200)
        }

        function test_pulledPastAnEndClipsTheHandle() {
            view.contentY = -20
            verify(bar.clip)
            view.contentY = 10
            verify(!bar.clip)
            view.contentY = 5720
            verify(bar.clip)
        }
    }
}
