import QtQuick 2.5
import QtTest 1.1
import "data/Timeline.js" as Timeline
import "qrc:/"
import "qrc:/TembraStyles"

Item {
    id: root
    width: 300
    height: 500

    Component {
        id: headerWithContent
        OkGroupheader {
            label: "Lens"
            Rectangle { objectName: "body"; width: 100; height: 100; color: "red" }
        }
    }
    Component { id: emptyHeader; OkGroupheader { label: "Empty" } }
    Component {
        id: headerWithTimerOnly
        OkGroupheader { Timer { interval: 1000 } }
    }
    Component { id: statusComponent; OkStatusLabel {} }
    Component { id: listHeaderComponent; OkListGroupheader {} }
    Component { id: dividerComponent; OkListDivider {} }
    Component { id: patternComponent; OkPattern1 {} }

    // Counts the starts of one status label's roll.
    QtObject {
        id: rolls
        property var animation: null
        property int count: 0
    }

    Connections {
        target: rolls.animation
        function onRunningChanged() {
            if (rolls.animation.running)
                ++rolls.count
        }
    }

    TestCase {
        id: testCase
        name: "OkGroupheader"
        when: windowShown

        function part(item, name) {
            var found = findChild(item, name)
            verify(found, name)
            return found
        }

        // Text keeps 8-bit colours, so translucent style colours compare by their names.
        function sameColour(a, b) {
            return String(a) === String(b)
        }

        function clickTitle(header) {
            mouseClick(header, 20, 15)
        }

        function test_withoutContentNothingOpens() {
            var h = createTemporaryObject(emptyHeader, root)
            verify(!h.hasContent)
            verify(!part(h, "icon").visible)
            compare(h.height, 30)
            clickTitle(h)
            compare(h.state, "closed")
            verify(!h.isOpen)
            compare(h.height, 30)
        }

        // hasContent comes from visual children only.
        function test_contentTest_data() {
            return [
                { tag: "visual child", component: headerWithContent, has: true },
                { tag: "timer only", component: headerWithTimerOnly, has: false },
                { tag: "nothing", component: emptyHeader, has: false },
            ]
        }

        function test_contentTest(data) {
            var h = createTemporaryObject(data.component, root)
            compare(h.hasContent, data.has)
        }

        // 30 + margin 4 + 100 of content + margin 30. Opening grows over 300 ms with the
        // content shown at once and faded in from 200 to 300 ms; closing hides it at once.
        // (A state first applies its end values for an instant, then the transition starts
        // from the old ones.)
        function test_clicksOpenAndClose() {
            var h = createTemporaryObject(headerWithContent, root)
            var content = part(h, "content")
            var icon = part(h, "icon")
            var title = part(h, "titleLabel")
            verify(h.hasContent)
            verify(icon.visible)
            compare(icon.source.toString(), "qrc:/images/icon-groupheader-closed.png")
            verify(sameColour(title.color, Style.color.foregroundT), title.color)
            compare(h.height, 30)
            verify(!content.visible)

            var height = Timeline.record(h, "height")
            var opacity = Timeline.recordWith(height, content, "opacity")
            clickTitle(h)
            verify(h.isOpen)
            verify(content.visible)
            compare(icon.source.toString(), "qrc:/images/icon-groupheader-open.png")
            verify(sameColour(title.color, Style.color.foregroundBrightT), title.color)
            tryCompare(h, "height", 164)
            tryCompare(content, "opacity", 1)
            verify(Timeline.passedBetween(height, 30, 164, 300), Timeline.describe(height))
            verify(Timeline.passedBetween(opacity, 0, 1, 100), Timeline.describe(opacity))
            var fading = Timeline.first(opacity, function (v) { return v > 0 && v < 1 })
            verify(fading < 0 || fading >= 200 - Timeline.early, "fading from " + Timeline.describe(opacity))
            compare(Timeline.timing(height, [Timeline.last(height, 164), Timeline.last(opacity, 1)], [300, 0]), "")
            compare(part(h, "body").mapToItem(h, 0, 0).y, 34)

            height = Timeline.record(h, "height")
            clickTitle(h)
            verify(!h.isOpen)
            verify(!content.visible)
            tryCompare(h, "height", 30)
            verify(Timeline.passedBetween(height, 164, 30, 300), Timeline.describe(height))
            compare(Timeline.timing(height, [Timeline.last(height, 30)], [300]), "")
        }

        function test_openFromTheStart() {
            var h = createTemporaryObject(headerWithContent, root, { isOpen: true })
            compare(h.state, "open")
            compare(h.height, 164)
            compare(part(h, "content").opacity, 1)
            verify(part(h, "content").visible)
        }

        // The first click ends the state's binding: isOpen then moves only the icon and title.
        function test_isOpenAfterAClick() {
            var h = createTemporaryObject(headerWithContent, root)
            h.isOpen = true
            compare(h.state, "open")
            h.isOpen = false
            compare(h.state, "closed")
            clickTitle(h)
            tryCompare(h, "height", 164)
            h.isOpen = false
            compare(part(h, "icon").source.toString(), "qrc:/images/icon-groupheader-closed.png")
            verify(sameColour(part(h, "titleLabel").color, Style.color.foregroundT))
            compare(h.state, "open")
            wait(400)
            compare(h.height, 164)
            verify(part(h, "content").visible)
        }

        function test_barColours_data() {
            return [
                { tag: "mode 0", mode: 0, bar: Style.color.active },
                { tag: "mode 1", mode: 1, bar: Style.color.active },
                { tag: "mode 2", mode: 2, bar: Style.color.attentionBright },
                { tag: "mode 3", mode: 3, bar: Style.color.remoteBright },
            ]
        }

        // A 20 x 2 bar at the top right in place of the word, recoloured when the mode changes.
        function test_barColours(data) {
            var h = createTemporaryObject(emptyHeader, root, { hasIndicator: true, mode: data.mode })
            var bar = part(h, "statusIndicator")
            verify(bar.visible)
            verify(!part(h, "statusLabel").visible)
            compare(bar.width, 20)
            compare(bar.height, 2)
            compare(bar.x, 280)
            compare(bar.y, 1)
            verify(Qt.colorEqual(bar.color, data.bar), "bar " + bar.color)
            h.mode = (data.mode + 1) % 4
            verify(!Qt.colorEqual(bar.color, data.bar) || data.mode === 0)
        }

        function test_barWhiteUntilTheModeChanges() {
            var h = createTemporaryObject(emptyHeader, root)
            var bar = part(h, "statusIndicator")
            h.hasIndicator = true
            verify(Qt.colorEqual(bar.color, "white"))
            h.mode = 3
            verify(Qt.colorEqual(bar.color, Style.color.remoteBright))
        }

        // Status label parts: the column and its incoming (upper) and resting (lower) lines.
        function statusParts(label) {
            rolls.animation = part(label, "moveLabel")
            rolls.count = 0
            return { column: part(label, "content"), incoming: part(label, "newStatusLabel"),
                     resting: part(label, "originalStatusLabel") }
        }

        function test_statusWordRollsInAfterCreation() {
            var h = createTemporaryObject(headerWithContent, root, { status: "Ready", mode: 1 })
            var label = part(h, "statusLabel")
            verify(label.visible)
            var p = statusParts(label)
            verify(rolls.animation.running)
            compare(p.incoming.text, "Ready")
            compare(p.incoming.font.capitalization, Font.AllUppercase)
            tryCompare(p.resting, "text", "Ready")
            verify(Qt.colorEqual(p.resting.color, Style.color.activeBright))
            compare(p.column.y, -10)
        }

        function test_wordColours_data() {
            return [
                { tag: "mode 0", mode: 0, colour: Style.color.foregroundMedium },
                { tag: "mode 1", mode: 1, colour: Style.color.activeBright },
                { tag: "mode 2", mode: 2, colour: Style.color.attentionBright },
                { tag: "mode 3", mode: 3, colour: Style.color.remoteBright },
            ]
        }

        // updateStatus rolls the word in and leaves mode, status and the bar alone.
        function test_wordColours(data) {
            var h = createTemporaryObject(emptyHeader, root)
            var p = statusParts(part(h, "statusLabel"))
            var bar = part(h, "statusIndicator")
            h.updateStatus(data.mode, "Alarm")
            compare(h.mode, 0)
            compare(h.status, "")
            verify(Qt.colorEqual(bar.color, "white"))
            tryCompare(p.resting, "text", "Alarm")
            verify(Qt.colorEqual(p.resting.color, data.colour))
            compare(rolls.count, 1)
        }

        function test_statusLabelBeforeAnyCall() {
            var label = createTemporaryObject(statusComponent, root)
            var p = statusParts(label)
            compare(label.height, 20)
            compare(p.column.y, -16)
            compare(p.incoming.text, "")
            compare(p.resting.text, "")
        }

        // Rolls from -10 to 0 in 300 ms; a second call during it only swaps the incoming word.
        function test_twoQuickCallsOneRoll() {
            var label = createTemporaryObject(statusComponent, root)
            var p = statusParts(label)
            var y = Timeline.record(p.column, "y")
            var resting = Timeline.recordWith(y, p.resting, "text")
            label.setStatus(1, "Rec")
            verify(rolls.animation.running)
            compare(p.resting.text, "")
            label.setStatus(2, "Stop")
            compare(p.incoming.text, "Stop")
            tryCompare(p.resting, "text", "Stop")
            verify(Timeline.passedBetween(y, -10, 0, 300), Timeline.describe(y))
            compare(Timeline.values(resting), ["Stop"])
            compare(Timeline.timing(y, [Timeline.last(y, 0), Timeline.end(resting)], [300, 0]), "")
            verify(Qt.colorEqual(p.resting.color, Style.color.attentionBright))
            compare(rolls.count, 1)
            compare(p.column.y, -10)
        }

        // A mode without a colour fails in the engine after the text: no roll, bar unchanged.
        function test_unknownMode() {
            var label = createTemporaryObject(statusComponent, root)
            var p = statusParts(label)
            var error = ""
            try { label.setStatus(4, "Odd") } catch (e) { error = e.name }
            verify(error !== "", "no error")
            compare(p.incoming.text, "Odd")
            compare(rolls.count, 0)
            compare(p.resting.text, "")

            var h = createTemporaryObject(emptyHeader, root, { hasIndicator: true, mode: 2 })
            error = ""
            try { h.setColor(4) } catch (e) { error = e.name }
            verify(error !== "", "no error")
            verify(Qt.colorEqual(part(h, "statusIndicator").color, Style.color.attentionBright))
        }

        function test_listPieces() {
            var list = createTemporaryObject(listHeaderComponent, root, { label: "A caption much longer than the band is wide, twice over" })
            compare(list.height, 20)
            compare(list.width, 300)
            var caption = part(list, "listGroupheaderLabel")
            compare(caption.x, 8)
            compare(caption.font.capitalization, Font.AllUppercase)
            compare(createTemporaryObject(listHeaderComponent, root).label, "Title")
            var divider = createTemporaryObject(dividerComponent, root)
            compare(divider.height, 1)
            compare(divider.width, 300)
            verify(Qt.colorEqual(divider.color, Style.color.listItemDivider))
            var pattern = createTemporaryObject(patternComponent, root)
            compare(pattern.width, 100)
            compare(pattern.height, 100)
            compare(part(pattern, "pattern").fillMode, Image.Tile)
        }
    }
}
