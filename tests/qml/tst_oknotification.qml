import QtQuick 2.5
import QtTest 1.1
import "data/Timeline.js" as Timeline
import "qrc:/"

Item {
    id: root
    width: 600
    height: 600

    Component { id: notificationComponent; OkSystemNotification {} }
    Component { id: messageComponent; OkSystemMessage {} }
    Component {
        id: dialogComponent
        OkDialog {
            width: 400
            Rectangle { objectName: "body"; width: 100; height: 100; color: "red" }
        }
    }

    readonly property string warning: "images/icon-notification-warning.png"
    readonly property string success: "images/icon-notification-overlay-success.png"

    TestCase {
        id: testCase
        name: "OkNotification"
        when: windowShown

        function make(properties) {
            var n = createTemporaryObject(notificationComponent, root, properties || {})
            verify(n)
            return n
        }

        // Opened and settled; the full height is that of the content column and close button.
        function openSettled(n) {
            n.show("Title", root.warning, "Subtitle")
            tryCompare(findChild(n, "content"), "opacity", 1)
            tryVerify(function () { return n.height === n.childrenRect.height })
        }

        function test_initiallyClosed() {
            var n = make()
            verify(!n.isOpen)
            compare(n.state, "closed")
            compare(n.height, 0)
            compare(findChild(n, "content").opacity, 0)
            verify(!findChild(n, "content").visible)
            compare(findChild(n, "closeButton").opacity, 0)
            compare(n.title, "System Notification")
            compare(n.timeOut, 5000)
        }

        // Grows to its full height in 300 ms, then fades the content in from 300 to 600 ms;
        // closing hides the content at once and shrinks through the reversed transition. (A
        // state first applies its end values for an instant, then the transition starts from
        // the old ones.)
        function test_openingThenClosing() {
            var n = make({ isModal: true })
            var height = Timeline.record(n, "height")
            var content = findChild(n, "content")
            var opacity = Timeline.recordWith(height, content, "opacity")
            n.show("Recording", root.warning, "Disk almost full")
            verify(content.visible)
            tryCompare(content, "opacity", 1)
            var full = n.childrenRect.height
            verify(full > 200, "full height " + full)
            verify(Timeline.passedBetween(height, 0, full, 300), Timeline.describe(height))
            verify(Timeline.passedBetween(opacity, 0, 1, 300), Timeline.describe(opacity))
            var fading = Timeline.first(opacity, function (v) { return v > 0 && v < 1 })
            verify(fading < 0 || fading >= 300 - Timeline.early, "fading from " + Timeline.describe(opacity))
            compare(Timeline.timing(height, [Timeline.last(height, full), Timeline.last(opacity, 1)], [300, 300]), "")
            compare(findChild(n, "notificationTitle").text, "Recording")
            compare(findChild(n, "notificationIcon").source.toString(), "qrc:/" + root.warning)

            height = Timeline.record(n, "height")
            n.hide()
            verify(!content.visible)
            verify(!findChild(n, "closeButton").visible)
            tryCompare(n, "height", 0)
            verify(Timeline.passedBetween(height, full, 0, 300), Timeline.describe(height))
            compare(Timeline.timing(height, [Timeline.last(height, 0)], [600]), "")
        }

        // The default countdown, waited out once.
        function test_autoHideAfterDefaultTimeOut() {
            var n = make()
            qmlTest.console.clear()
            var open = Timeline.record(n, "isOpen")
            n.show("Saved", root.success, "All takes are on disk")
            compare(qmlTest.console.count("will hide automatically"), 1)
            verify(findChild(n, "autohide").running)
            tryCompare(n, "isOpen", false, 10000)
            compare(Timeline.values(open), [true, false])
            compare(Timeline.timing(open, [Timeline.end(open)], [5000]), "")
            compare(n.state, "closed")
        }

        function test_modalStaysAndItsCloseButtonCloses() {
            var n = make({ isModal: true })
            qmlTest.console.clear()
            n.show("Camera lost", root.warning, "Reconnect the cable")
            compare(qmlTest.console.count("will hide automatically"), 0)
            verify(!findChild(n, "autohide").running)
            var close = findChild(n, "closeButton")
            verify(close.visible)
            tryCompare(close, "opacity", 1)
            mouseClick(close, 40, 10)
            verify(!n.isOpen)
            compare(n.state, "closed")
            verify(!close.visible)
        }

        // Showing an open one swaps the texts without animation and leaves the countdown alone.
        function test_showWhileOpen() {
            var n = make({ timeOut: 2000 })
            var open = Timeline.record(n, "isOpen")
            openSettled(n)
            var height = Timeline.record(n, "height")
            var opacity = Timeline.record(findChild(n, "content"), "opacity")
            n.show("Second", root.success, "Another line")
            compare(findChild(n, "notificationTitle").text, "Second")
            compare(findChild(n, "notificationSubtitle").text, "Another line")
            wait(50)
            compare(height.events.length + opacity.events.length, 0, Timeline.describe(height) + Timeline.describe(opacity))
            tryCompare(n, "isOpen", false)
            compare(Timeline.values(open), [true, false])
            compare(Timeline.timing(open, [Timeline.end(open)], [2000]), "")
        }

        // hide does not stop the countdown and show does not restart it: the second opening
        // ends with the first countdown.
        function test_hideThenShowClosesEarly() {
            var n = make({ timeOut: 2000 })
            var open = Timeline.record(n, "isOpen")
            n.show("One", root.warning, "")
            wait(200)
            n.hide()
            wait(100)
            qmlTest.console.clear()
            n.show("Two", root.warning, "")
            compare(qmlTest.console.count("will hide automatically"), 1)
            verify(n.isOpen)
            tryCompare(n, "isOpen", false)
            compare(Timeline.values(open), [true, false, true, false])
            compare(Timeline.timing(open, [Timeline.end(open)], [2000]), "")
        }

        function test_change_data() {
            return [
                { tag: "modal on an open one", modal: false, autoHides: false, args: [true, false, 0],
                  isModal: true, closeShown: true, counting: false, timeOut: 700 },
                { tag: "auto-hide on a modal one", modal: true, autoHides: false, args: [false, true, 1000],
                  isModal: true, closeShown: true, counting: true, timeOut: 1000 },
                { tag: "timeOut 0 kept", modal: true, autoHides: false, args: [false, false, 0],
                  isModal: true, closeShown: true, counting: false, timeOut: 700 },
                { tag: "timeOut omitted kept", modal: true, autoHides: false, args: [false, false],
                  isModal: true, closeShown: true, counting: false, timeOut: 700 },
                { tag: "false keeps modal", modal: true, autoHides: false, args: [false, false, 300],
                  isModal: true, closeShown: true, counting: false, timeOut: 300 },
            ]
        }

        // change passes through "changing": the new content fades in over 300 ms, the height
        // stays.
        function test_change(data) {
            var n = make({ isModal: data.modal, autoHides: data.autoHides, timeOut: 700 })
            openSettled(n)
            var content = findChild(n, "content")
            var opacity = Timeline.record(content, "opacity")
            var open = Timeline.record(n, "isOpen")
            var heights = Timeline.recordWith(open, n, "height")
            n.change.apply(n, ["Changed", root.success, "New subtitle"].concat(data.args))
            compare(n.state, "open")
            compare(n.isModal, data.isModal)
            compare(n.timeOut, data.timeOut)
            compare(findChild(n, "notificationTitle").text, "Changed")
            compare(findChild(n, "closeButton").visible, data.closeShown)
            compare(findChild(n, "autohide").running, data.counting)
            verify(content.opacity < 0.5, "opacity " + content.opacity)
            tryCompare(content, "opacity", 1)
            verify(Timeline.passedBetween(opacity, 0, 1, 300), Timeline.describe(opacity))
            compare(Timeline.timing(opacity, [Timeline.last(opacity, 1)], [300]), "")
            if (data.counting) {
                tryCompare(n, "isOpen", false)
                compare(Timeline.timing(open, [Timeline.end(open)], [data.timeOut]), "")
            }
            // The height stays while it is open.
            var closed = data.counting ? Timeline.end(open) : Timeline.now(open)
            compare(heights.events.filter(function (e) { return e.t < closed }).length, 0, Timeline.describe(heights))
        }

        // On a closed one there is no transition into "changing": full height at once.
        function test_changeOnAClosedOne() {
            var n = make({ isModal: true })
            n.change("Now", root.warning, "Here", false, false)
            verify(n.isOpen)
            compare(n.height, n.childrenRect.height)
            verify(n.height > 200)
            var content = findChild(n, "content")
            verify(content.opacity < 0.5)
            tryCompare(content, "opacity", 1)
        }

        function test_isOpenSetDirectly_data() {
            return [
                { tag: "plain", modal: false, logs: 1, counting: true },
                { tag: "modal", modal: true, logs: 0, counting: false },
            ]
        }

        // Before any call the state follows isOpen; after one, isOpen only starts the countdown
        // and shows or hides a modal one's close button.
        function test_isOpenSetDirectly(data) {
            var n = make({ isModal: data.modal, timeOut: 100000 })
            qmlTest.console.clear()
            n.isOpen = true
            compare(n.state, "open")
            compare(qmlTest.console.count("will hide automatically"), data.logs)
            compare(findChild(n, "autohide").running, data.counting)
            tryCompare(findChild(n, "content"), "opacity", 1)
            n.isOpen = false
            compare(n.state, "closed")

            var m = make({ isModal: data.modal, timeOut: 100000 })
            m.show("Shown", root.warning, "")
            m.hide()
            qmlTest.console.clear()
            m.isOpen = true
            compare(m.state, "closed")
            compare(qmlTest.console.count("will hide automatically"), data.logs)
            compare(findChild(m, "closeButton").visible, data.modal)
        }

        // OkDialog
        function test_dialogLooks_data() {
            return [
                { tag: "filled", overlay: false, border: 0, edge: "#5E8E3F", inside: "#5E8E3F" },
                { tag: "overlay", overlay: true, border: 1, edge: "#FFFFFF", inside: "transparent" },
            ]
        }

        function test_dialogLooks(data) {
            var d = createTemporaryObject(dialogComponent, root, { isOverlay: data.overlay, title: "Settings" })
            compare(d.border.width, data.border)
            var edge = qmlTest.grabPixel(d, 0, 100)
            var inside = qmlTest.grabPixel(d, 5, 100)
            verify(Qt.colorEqual(edge, data.edge), "edge " + edge)
            if (data.overlay)
                compare(inside.a, 0)
            else
                verify(Qt.colorEqual(inside, data.inside), "inside " + inside)
        }

        // From the close button's top (14) to the column's end: padding 44, title 46, spacer 50,
        // content 100, bottom padding 60.
        function test_dialogHeightAndTitle() {
            var d = createTemporaryObject(dialogComponent, root)
            compare(d.height, 44 + 46 + 50 + 100 + 60 - 14)
            var title = findChild(d, "dialogTitle")
            compare(title.text, "Dialog")
            compare(title.height, 46)
            d.title = "A title far too long for the width that this dialog was given"
            compare(title.lineCount, 1)
            verify(title.x + title.width > d.width - 40, "title ends at " + (title.x + title.width))
            compare(findChild(d, "body").parent, findChild(d, "content"))
        }

        function test_dialogCloseHides() {
            var d = createTemporaryObject(dialogComponent, root)
            var close = findChild(d, "closeButton")
            compare(close.x, 400 - 14 - 50)
            compare(close.y, 14)
            mouseClick(close, 40, 10)
            verify(!d.visible)
        }

        // OkSystemMessage fades in by itself, without a call from its owner.
        function test_systemMessageFadesIn() {
            // The transition starts as the message is made, a moment before the recording.
            var made = Date.now()
            var m = createTemporaryObject(messageComponent, root, { title: "Low battery", subtitle: "12 minutes left" })
            compare(m.opacity, 0)
            compare(m.state, "shown")
            compare(m.height, 50)
            var opacity = Timeline.record(m, "opacity")
            made -= opacity.start
            tryCompare(m, "opacity", 1, 20000 * qmlTest.timeScale)
            // 200 ms of a height step with no height to change, then 200 ms of fade: a value between
            // on the way or, where a loaded machine drew no frame in the fade, 1 no sooner than
            // 400 ms after the message was made.
            verify(Timeline.passedBetween(opacity, 0, 1, 200) || Timeline.last(opacity, 1) - made >= 400 - Timeline.early,
                   "made at " + made + " ms: " + Timeline.describe(opacity))
            verify(opacity.events[0].t >= 200 - Timeline.early, Timeline.describe(opacity))
            compare(Timeline.timing(opacity, [Timeline.end(opacity)], [400]), "")
            compare(findChild(m, "titleLabel").x, 12 + 16 + 12)
            m.state = "hidden"
            verify(m.opacity > 0)
            tryCompare(m, "opacity", 0)
        }
    }
}
