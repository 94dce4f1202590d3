import QtQuick 2.5
import QtTest 1.1
import "data/Timeline.js" as Timeline
import "qrc:/"
import "qrc:/TembraStyles"

Item {
    id: root
    width: 700
    height: 500

    MouseArea {
        id: beneath
        property int clicks: 0
        anchors.fill: parent
        onClicked: ++clicks
    }

    Component {
        id: modalComponent
        TembraModalDialog { title: "Camera lost"; status: "The camera stopped answering." }
    }

    Component {
        id: closeButtonComponent
        TembraCloseButton { x: 100; y: 100 }
    }

    Component {
        id: patternComponent
        TembraPatternExclusion {}
    }

    SignalSpy { id: closeClickedSpy; signalName: "closeClicked" }
    SignalSpy { id: closedSpy; signalName: "closed" }

    TestCase {
        name: "ModalDialog"
        when: windowShown

        function makeModal(properties) {
            var modal = createTemporaryObject(modalComponent, root, properties || {})
            closeClickedSpy.target = modal
            closedSpy.target = modal
            closeClickedSpy.clear()
            closedSpy.clear()
            beneath.clicks = 0
            return modal
        }

        function test_closeButtonCaptionFollowsThePointer() {
            var button = createTemporaryObject(closeButtonComponent, root)
            var caption = findChild(button, "closeButtonLabel")
            verify(!caption.visible)
            mouseMove(button, 25, 25)
            verify(caption.visible)
            compare(caption.text, "Close")
            compare(caption.font.capitalization, Font.AllUppercase)
            // A press that moves off the button hides it too.
            mousePress(button, 25, 25)
            mouseMove(root, 400, 400)
            verify(!caption.visible)
            mouseRelease(root, 400, 400)
            verify(!caption.visible)
        }

        function test_closeButtonOpacity() {
            var button = createTemporaryObject(closeButtonComponent, root, { buttonOpacity: 0.5 })
            compare(button.opacity, 0.5)
            mousePress(button, 25, 25)
            compare(button.opacity, Style.color.pressed)
            mouseRelease(button, 25, 25)
            compare(button.opacity, 0.5)
        }

        function test_pattern_data() {
            return [
                { tag: "normal", timeline: false, picture: "qrc:/images/pattern-exclude.png", under: 1 },
                { tag: "timeline", timeline: true, picture: "qrc:/images/pattern-exclude-dark.png", under: 0 },
            ]
        }

        function test_pattern(data) {
            var pattern = createTemporaryObject(patternComponent, root, { timelineInstance: data.timeline })
            compare(pattern.implicitWidth, 100)
            compare(findChild(pattern, "pattern").source.toString(), data.picture)
            compare(findChild(pattern, "pattern").fillMode, Image.Tile)
            compare(findChild(pattern, "pattern").opacity, 0.3)
            compare(findChild(pattern, "overlay").opacity, data.under)
            compare(findChild(pattern, "overlay").color + "", Style.color.excludePatternBg + "")
        }

        function test_blocksFromTheFirstFrameToTheLast() {
            var modal = makeModal()
            verify(!modal.visible)
            mouseClick(root, 20, 20)
            compare(beneath.clicks, 1)
            modal.open()
            verify(modal.visible)
            compare(findChild(modal, "panel").opacity, 0)
            mouseClick(root, 20, 20)
            compare(beneath.clicks, 1)
            tryCompare(findChild(modal, "panel"), "opacity", 1)
            compare(modal.color + "", Style.color.dialogView + "")
            // A click while it fades out still hits the modal.
            var closing = {}
            var during = Timeline.once(findChild(modal, "panel"), "opacity", function (v) { return v < 1 }, function () {
                closing.visible = modal.visible
                mouseClick(root, 20, 20)
            })
            modal.close()
            tryCompare(modal, "visible", false)
            verify(during.done)
            verify(closing.visible)
            compare(beneath.clicks, 1)
            compare(closedSpy.count, 1)
            mouseClick(root, 20, 20)
            compare(beneath.clicks, 2)
        }

        function test_closeButton() {
            var modal = makeModal()
            modal.open()
            tryCompare(findChild(modal, "panel"), "opacity", 1)
            var button = findChild(modal, "closeButton")
            var log = Timeline.record(closedSpy, "count")
            mouseClick(button, 25, 25)
            compare(closeClickedSpy.count, 1)
            verify(!modal.opened)
            compare(closedSpy.count, 0)
            tryCompare(closedSpy, "count", 1)
            compare(Timeline.timing(log, [Timeline.end(log)], [200]), "")
            Timeline.stop(log)
            wait(100)
            compare(closeClickedSpy.count, 1)
            compare(closedSpy.count, 1)
        }

        function test_withoutCloseButton() {
            var modal = makeModal({ showClose: false })
            modal.open()
            verify(!findChild(modal, "closeButton").visible)
            modal.opened = false
            tryCompare(modal, "visible", false)
            compare(closeClickedSpy.count, 0)
        }

        function test_panelHeight_data() {
            return [
                { tag: "one status line", status: "Lost.", extra: 0 },
                { tag: "two status lines", status: "Lost. A second sentence long enough to wrap onto another line of the panel.",
                  extra: 17 },
            ]
        }

        function test_panelHeight(data) {
            var modal = makeModal({ status: data.status })
            modal.open()
            var panel = findChild(modal, "panel")
            waitForRendering(modal)
            compare(panel.width, 500)
            compare(findChild(modal, "dialogText").lineCount, data.extra ? 2 : 1)
            compare(panel.height, 46 + 46 + 10 + 17 + 10 + 50 + data.extra)
        }

        function test_contentGoesIntoTheColumn() {
            var modal = Qt.createQmlObject('import QtQuick 2.5; import "qrc:/"; TembraModalDialog { '
                                           + 'Rectangle { objectName: "free"; width: 10; height: 40 } }', root)
            var free = findChild(modal, "free")
            compare(free.parent, findChild(modal, "content"))
            modal.open()
            waitForRendering(modal)
            compare(findChild(modal, "panel").height, 46 + 46 + 10 + 17 + 10 + 40 + 50)
            modal.destroy()
        }
    }
}
