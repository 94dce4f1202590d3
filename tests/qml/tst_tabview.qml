import QtQuick 2.5
import QtQuick.Controls 1.4
import QtTest 1.1
import "qrc:/"
import "qrc:/TembraStyles"

Item {
    id: root
    width: 700
    height: 500

    Component {
        id: oneTab
        TembraTabView {
            width: 600
            Tab { title: "General"; Item { implicitHeight: 100 } }
        }
    }

    Component {
        id: threeTabs
        TembraTabView {
            width: 600
            Tab { title: "General"; Item { implicitHeight: 100 } }
            Tab { title: "Audio"; Item { implicitHeight: 0 } }
            Tab { title: "Video"; Item { implicitHeight: 40 } }
        }
    }

    Component {
        id: manyTabs
        TembraTabView {
            width: 300
            Repeater {
                model: 10
                Tab { title: "Camera number " + index }
            }
        }
    }

    TestCase {
        name: "TabView"
        when: windowShown

        function tabButtons(view) {
            var found = []
            var walk = function (item) {
                if (item.objectName === "tabButton")
                    found.push(item)
                for (var i = 0; i < item.children.length; ++i)
                    walk(item.children[i])
            }
            walk(view)
            found.sort(function (a, b) { return a.mapToItem(view, 0, 0).x - b.mapToItem(view, 0, 0).x })
            return found
        }

        function makeView(component) {
            var view = createTemporaryObject(component, root)
            waitForRendering(view)
            return view
        }

        function test_rows_data() {
            return [
                { tag: "one tab", component: oneTab, count: 1, width: 138, row: 138 },
                { tag: "three tabs in 600", component: threeTabs, count: 3, width: 138, row: 418 },
                { tag: "ten tabs in 300", component: manyTabs, count: 10, width: 28, row: 298 },
            ]
        }

        function test_rows(data) {
            var view = makeView(data.component)
            var buttons = tabButtons(view)
            compare(buttons.length, data.count)
            for (var i = 0; i < buttons.length; ++i) {
                compare(buttons[i].width, data.width)
                compare(buttons[i].height, 30)
                compare(buttons[i].isFirst, i === 0)
                compare(buttons[i].isLast, i === data.count - 1)
            }
            compare(view._tabButtonBarWidth, data.row)
            // Centred, 2 px apart.
            var left = buttons[0].mapToItem(view, 0, 0).x
            compare(left, (view.width - data.row) / 2)
            if (buttons.length > 1)
                compare(buttons[1].mapToItem(view, 0, 0).x - left, data.width + 2)
        }

        function test_narrowTitlesAreElided() {
            var view = makeView(manyTabs)
            var title = findChild(tabButtons(view)[3], "tabTitle")
            compare(title.elide, Text.ElideRight)
            verify(title.truncated)
        }

        function test_heightFollowsThePage() {
            var view = makeView(threeTabs)
            compare(view.implicitHeight, 160)
            view.currentIndex = 1
            compare(view.implicitHeight, 30)
            view.currentIndex = 2
            tryCompare(view, "implicitHeight", 100)
        }

        function test_colours() {
            var view = makeView(threeTabs)
            view.currentIndex = 1
            var buttons = tabButtons(view)
            for (var i = 0; i < 3; ++i) {
                var selected = i === 1
                compare(buttons[i].background + "", (selected ? Style.color.dialogActive : Style.color.dialogForegroundBright) + "")
                compare(findChild(buttons[i], "tabTitle").color + "",
                        (selected ? Style.color.dialogForegroundBright : Style.color.dialogForegroundDark) + "")
            }
        }

        function test_backgroundLines() {
            var view = makeView(threeTabs)
            var loader = findChild(view, "backgroundLines")
            verify(!loader.item)
            view.enableBackgroundLine = true
            tryVerify(function () { return loader.item !== null })
            var left = findChild(loader.item, "leftLine")
            var right = findChild(loader.item, "rightLine")
            compare(left.width, (600 + 80 - 418) / 2)
            compare(right.width, left.width)
            compare(left.mapToItem(view, 0, 0).x, -40)
            compare(right.mapToItem(view, 0, 0).x + right.width, 640)
            fuzzyCompare(left.mapToItem(view, 0, 0).y + left.height / 2, 15, 0.5)
        }

        function test_disablingFadesTheTabs() {
            var view = makeView(threeTabs)
            var buttons = tabButtons(view)
            view.enabled = false
            verify(!buttons[0].enabled)
            tryVerify(function () { return buttons[0].opacity < 1 && buttons[0].opacity > 0.3 }, 1000, "fading")
            tryCompare(buttons[0], "opacity", Style.color.disabled)
            view.enabled = true
            verify(buttons[0].enabled)
            tryCompare(buttons[0], "opacity", 1)
        }

        function test_clickSelects() {
            var view = makeView(threeTabs)
            mouseClick(tabButtons(view)[2])
            compare(view.currentIndex, 2)
        }
    }
}
