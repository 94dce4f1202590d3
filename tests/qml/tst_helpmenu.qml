import QtQuick 2.5
import QtQuick.Controls 1.4
import QtTest 1.1
import "qrc:/"

Item {
    id: root
    width: 200
    height: 100

    TembraHelpMenu {
        id: helpMenu
    }

    TestCase {
        name: "HelpMenu"
        when: windowShown

        function item(name) {
            for (var i = 0; i < helpMenu.items.length; ++i) {
                if (helpMenu.items[i].objectName === name)
                    return helpMenu.items[i]
            }
            return null
        }

        function init() {
            qmlTest.publishGuideHelper("spy")
            qmlTest.guideHelperSpy.clear()
            qmlTest.clearOpenedUrls()
        }

        function test_displayName_data() {
            return [
                { tag: "the viewer", app: "VEXO-Vistel", label: "VEXO Vistel Help" },
                { tag: "no hyphen", app: "Viewer", label: "Viewer Help" },
                { tag: "only the first hyphen", app: "A-B-C", label: "A B-C Help" },
            ]
        }

        function test_displayName(data) {
            compare(helpMenu.getDisplayName(data.app), data.label)
            var name = Qt.application.name
            Qt.application.name = data.app
            compare(item("guideSectionItem").text, data.label)
            Qt.application.name = name
        }

        function test_entries() {
            compare(helpMenu.title, "Help")
            compare(item("guideSectionItem").shortcut, "Ctrl+?")
            compare(item("guideStartItem").text, "VEXO Guide")
            compare(item("supportItem").text, "VEXO Support Website")
            compare(item("contactItem").text, "Contact Customer Support")
            // About lives in the Help menu on Windows only: hidden here, whatever its switch says.
            compare(item("aboutItem").text, "\u200CAbout\u200C")
            verify(!item("aboutItem").visible)
            verify(!item("aboutSeparator").visible)
            verify(item("aboutItem").enabled)
            helpMenu.aboutEnabled = false
            verify(!item("aboutItem").enabled)
            verify(!item("aboutItem").visible)
            helpMenu.aboutEnabled = true
            var last
            for (var i = 0; i < helpMenu.items.length; ++i) {
                if (helpMenu.items[i].visible)
                    last = helpMenu.items[i]
            }
            compare(last.text, "Contact Customer Support")
        }

        function test_guide_data() {
            return [
                { tag: "application section", item: "guideSectionItem", calls: ["open(VEXO_TARGET_SECTION)"] },
                { tag: "start page", item: "guideStartItem", calls: ["open()"] },
            ]
        }

        function test_guide(data) {
            item(data.item).trigger()
            compare(qmlTest.guideHelperSpy.calls, data.calls)
        }

        function test_nullGuideHelper() {
            qmlTest.publishGuideHelper("null")
            qmlTest.console.clear()
            item("guideSectionItem").trigger()
            item("guideStartItem").trigger()
            compare(qmlTest.console.count("User guide helper not found"), 2)
            compare(qmlTest.guideHelperSpy.calls, [])
        }

        function test_webPages_data() {
            return [
                { tag: "support", item: "supportItem", url: "https://www.example.com/vexo/support" },
                { tag: "contact", item: "contactItem", url: "https://www.example.com/vexo/contact" },
            ]
        }

        function test_webPages(data) {
            item(data.item).trigger()
            tryVerify(function () { return qmlTest.openedUrls().length > 0 }, 5000)
            compare(qmlTest.openedUrls(), [data.url])
        }
    }
}
