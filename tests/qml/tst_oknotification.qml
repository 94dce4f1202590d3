import QtQuick 2.5
import QtTest 1.1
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

    // Samples of the notification's height and its content's opacity, with their times.
    QtObject {
        id: trace
        property Item notification
        property Item content
        property var samples: []
        property real start: 0
        function begin(item) {
            notification = item
            content = testCase.findChild(item, "content")
            samples = []
            start = Date.now()
        }
        function record() {
            samples.push({ t: Date.now() - start, h: notification.height, o: content.opacity })
        }
        // Time of the first sample that passes the test, or -1.
        // Time at which the height comes to h from below (the state first applies its end
        // value for an instant, then the transition starts from the old one).
        function grownTo(h) {
            var below = false
            for (var i = 0; i < samples.length; ++i) {
                if (samples[i].h < h)
                    below = true
                else if (below && samples[i].h === h)
                    return samples[i].t
            }
            return -1
        }
        function firstTime(test) {
            for (var i = 0; i < samples.length; ++i) {
                if (test(samples[i]))
                    return samples[i].t
            }
            return -1
        }
    }

    Connections {
        target: trace.notification
        function onHeightChanged() { trace.record() }
    }

    Connections {
        target: trace.content
        function onOpacityChanged() { trace.record() }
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
            tryCompare(findChild(n, "content"), "opacity", 1, 2000)
            tryVerify(function () { return n.height === n.childrenRect.height }, 1000)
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
        // closing hides the content at once and shrinks through the reversed transition.
        function test_openingThenClosing() {
            var n = make({ isModal: true })
            trace.begin(n)
            n.show("Recording", root.warning, "Disk almost full")
            var content = findChild(n, "content")
            verify(content.visible)
            tryCompare(content, "opacity", 1, 2000)
            var full = n.childrenRect.height
            verify(full > 200, "full height " + full)
            var grown = trace.grownTo(full)
            var fading = trace.firstTime(function (s) { return s.o > 0 && s.o < 1 })
            var faded = trace.firstTime(function (s) { return s.o === 1 && s.t >= fading })
            verify(grown >= 200 && grown <= 700, "grown at " + grown)
            verify(fading >= grown - 50 && fading >= 200, "fading from " + fading + " after " + grown)
            verify(faded >= 500 && faded <= 1000, "faded in at " + faded)
            compare(findChild(n, "notificationTitle").text, "Recording")
            compare(findChild(n, "notificationIcon").source.toString(), "qrc:/" + root.warning)

            trace.begin(n)
            n.hide()
            verify(!content.visible)
            verify(!findChild(n, "closeButton").visible)
            tryCompare(n, "height", 0, 2000)
            var shrunk = trace.firstTime(function (s) { return s.h === 0 })
            verify(shrunk >= 200 && shrunk <= 1000, "closed at " + shrunk)
        }

        // The default countdown, waited out once.
        function test_autoHideAfterDefaultTimeOut() {
            var n = make()
            qmlTest.console.clear()
            var started = Date.now()
            n.show("Saved", root.success, "All takes are on disk")
            compare(qmlTest.console.count("will hide automatically"), 1)
            verify(findChild(n, "autohide").running)
            wait(4500)
            verify(n.isOpen)
            tryCompare(n, "isOpen", false, 2000)
            var after = Date.now() - started
            verify(after >= 4900 && after <= 5600, "hid after " + after)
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
            tryCompare(close, "opacity", 1, 2000)
            mouseClick(close, 40, 10)
            verify(!n.isOpen)
            compare(n.state, "closed")
            verify(!close.visible)
        }

        // Showing an open one swaps the texts without animation and leaves the countdown alone.
        function test_showWhileOpen() {
            var n = make({ timeOut: 900 })
            var started = Date.now()
            openSettled(n)
            var height = n.height
            trace.begin(n)
            n.show("Second", root.success, "Another line")
            compare(findChild(n, "notificationTitle").text, "Second")
            compare(findChild(n, "notificationSubtitle").text, "Another line")
            wait(50)
            compare(trace.samples.length, 0, JSON.stringify(trace.samples))
            compare(n.height, height)
            tryCompare(n, "isOpen", false, 1500)
            var after = Date.now() - started
            verify(after >= 800 && after <= 1300, "hid after " + after)
        }

        // hide does not stop the countdown and show does not restart it: the second opening
        // ends with the first countdown.
        function test_hideThenShowClosesEarly() {
            var n = make({ timeOut: 1000 })
            var started = Date.now()
            n.show("One", root.warning, "")
            wait(200)
            n.hide()
            wait(100)
            qmlTest.console.clear()
            var reopened = Date.now()
            n.show("Two", root.warning, "")
            compare(qmlTest.console.count("will hide automatically"), 1)
            verify(n.isOpen)
            tryCompare(n, "isOpen", false, 2000)
            var now = Date.now()
            verify(now - started >= 900 && now - started <= 1400, "hid " + (now - started) + " after the first show")
            verify(now - reopened <= 900, "hid " + (now - reopened) + " after the second show")
        }

        function test_change_data() {
            return [
                { tag: "modal on an open one", modal: false, autoHides: false, args: [true, false, 0],
                  isModal: true, closeShown: true, counting: false, timeOut: 700 },
                { tag: "auto-hide on a modal one", modal: true, autoHides: false, args: [false, true, 400],
                  isModal: true, closeShown: true, counting: true, timeOut: 400 },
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
            var height = n.height
            var content = findChild(n, "content")
            var started = Date.now()
            n.change.apply(n, ["Changed", root.success, "New subtitle"].concat(data.args))
            compare(n.state, "open")
            compare(n.isModal, data.isModal)
            compare(n.timeOut, data.timeOut)
            compare(findChild(n, "notificationTitle").text, "Changed")
            compare(findChild(n, "closeButton").visible, data.closeShown)
            compare(findChild(n, "autohide").running, data.counting)
            verify(content.opacity < 0.5, "opacity " + content.opacity)
            tryCompare(content, "opacity", 1, 1000)
            var faded = Date.now() - started
            verify(faded >= 200 && faded <= 800, "faded in after " + faded)
            compare(n.height, height)
            if (data.counting) {
                tryCompare(n, "isOpen", false, 1500)
                verify(Date.now() - started >= data.timeOut - 100)
            }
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
            tryCompare(content, "opacity", 1, 1000)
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
            tryCompare(findChild(n, "content"), "opacity", 1, 2000)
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
            var m = createTemporaryObject(messageComponent, root, { title: "Low battery", subtitle: "12 minutes left" })
            compare(m.opacity, 0)
            compare(m.state, "shown")
            compare(m.height, 50)
            var started = Date.now()
            tryCompare(m, "opacity", 1, 1500)
            verify(Date.now() - started >= 100, "faded in after " + (Date.now() - started))
            compare(findChild(m, "titleLabel").x, 12 + 16 + 12)
            m.state = "hidden"
            verify(m.opacity > 0)
            tryCompare(m, "opacity", 0, 1500)
        }
    }
}
