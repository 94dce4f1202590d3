import QtQuick 2.5
import QtTest 1.1
import "data/Timeline.js" as Timeline
import "qrc:/"
import "qrc:/TembraStyles"

Item {
    id: root
    width: 200
    height: 100

    Component {
        id: aboutComponent
        TembraAboutWindow {
            title: "Kelto VEXO Vistel"
            version: "Release 1.3.0"
        }
    }

    TestCase {
        name: "AboutWindow"
        when: windowShown

        // Long enough to scroll; the screenshot test holds the full 500 KB.
        property string licences: qmlTest.licenceText(40 * 1024)

        function part(window, name) {
            return findChild(window.contentItem, name)
        }

        function baseline(item) {
            return item.mapToItem(item.parent, 0, item.baselineOffset).y
        }

        function showAbout(properties) {
            var about = createTemporaryObject(aboutComponent, root, properties || {})
            about.show()
            tryCompare(about, "visible", true)
            waitForRendering(about.contentItem)
            return about
        }

        function test_layout_data() {
            return [
                { tag: "legal text", text: "Some notice.", notice: true, areaTop: 150, height: 480 },
                { tag: "no legal text", text: "", notice: false, areaTop: 110, height: 480 },
                { tag: "the viewer's height shortens only the area", text: "Some notice.", notice: true, areaTop: 150, height: 360 },
            ]
        }

        function test_layout(data) {
            var about = showAbout({ externalText: data.text, contentHeight: data.height })
            compare(baseline(part(about, "aboutTitle")), 30)
            compare(baseline(part(about, "aboutVersion")), 60)
            compare(baseline(part(about, "aboutCopyright")), 80)
            compare(part(about, "noticeTitle").visible, data.notice)
            if (data.notice)
                compare(baseline(part(about, "noticeTitle")), 120)
            var area = part(about, "legalTextArea")
            compare(area.y, data.areaTop)
            var logo = part(about, "logo")
            compare(logo.y + logo.height, data.height)
            compare(area.y + area.height, logo.y - 30)
            compare(area.width, 460)
        }

        function test_shortTextStaysStill() {
            var about = showAbout({ externalText: "A short notice." })
            var area = part(about, "legalTextArea")
            verify(!area.flickable.interactive)
            verify(!area.flickable.clip)
            qmlTest.sendKey(area, Qt.Key_Down, true)
            qmlTest.sendKey(area, Qt.Key_Up, true)
            verify(!area.flickable.flicking)
            compare(area.flickable.contentY, 0)
        }

        function test_longText() {
            var about = showAbout({ externalText: licences })
            var area = part(about, "legalTextArea")
            var flick = area.flickable
            verify(flick.interactive)
            verify(flick.clip)
            verify(area.focus)
            // Up at the top does nothing; Down flicks towards the end.
            qmlTest.sendKey(area, Qt.Key_Up, true)
            verify(!flick.flicking)
            var top = part(about, "shadowTop")
            var bottom = part(about, "shadowBottom")
            compare(top.opacity, 0)
            verify(!top.visible)
            tryCompare(bottom, "color", Style.color.dialogForegroundBright)
            compare(bottom.opacity, 1)
            var fade = Timeline.record(top, "opacity")
            var scroll = Timeline.record(flick, "contentY")
            qmlTest.sendKey(area, Qt.Key_Down, true)
            verify(flick.flicking)
            tryCompare(top, "opacity", 1, 20000 * qmlTest.timeScale)
            // Faded: a value between on the way or, where a loaded machine drew no frame in the
            // fade, 1 no sooner than the fade's 200 ms after the text began to move.
            var began = scroll.start + scroll.events[0].t
            var reached = fade.start + Timeline.last(fade, 1)
            verify(Timeline.passedBetween(fade, 0, 1) || reached - began >= 200 - Timeline.early,
                   "moved at " + (began - fade.start) + " ms: " + Timeline.describe(fade))
            Timeline.stop(scroll)
            flick.cancelFlick()
            // At the end: Down does nothing, the bottom line turns grey at 30 %.
            flick.contentY = flick.contentHeight - flick.height
            compare(bottom.opacity, 0.3)
            tryCompare(bottom, "color", Style.color.dialogForegroundMedium)
            qmlTest.sendKey(area, Qt.Key_Down, true)
            verify(!flick.flicking)
            // Dragging moves it too.
            mouseDrag(area, 200, 100, 0, 60)
            tryVerify(function () { return flick.contentY < flick.contentHeight - flick.height - 30 },
                      20000 * qmlTest.timeScale)
        }

        function test_escapeHidesAndKeepsThePosition() {
            var about = showAbout({ externalText: licences })
            var area = part(about, "legalTextArea")
            area.flickable.contentY = 1000
            qmlTest.sendKey(area, Qt.Key_Escape, true)
            verify(!about.visible)
            about.show()
            compare(area.flickable.contentY, 1000)
        }

        function test_releaseTextCanBeSelectedNotEdited() {
            var about = showAbout()
            var version = part(about, "aboutVersion")
            verify(version.readOnly)
            compare(version.mouseSelectionMode, TextEdit.SelectWords)
            mouseDrag(version, 2, version.height / 2, version.width / 3, 0)
            compare(version.selectedText, "Release")
            version.forceActiveFocus()
            qmlTest.sendKey(version, Qt.Key_Delete, true)
            compare(version.text, "Release 1.3.0")
        }

        function test_titleIsTheWindowTitleToo() {
            var about = createTemporaryObject(Qt.createComponent("qrc:/TembraAboutWindow.qml"), root)
            compare(about.title, "Kelto\nVEXO\nApplication")
            compare(about.version, "Release 0.x")
            verify(about._titleProvided)
            compare(about.contentWidth, 460)
            compare(about.contentHeight, 480)
            verify(about.showCloseButton)
            compare(about.modality, Qt.ApplicationModal)
        }
    }
}
