import QtQuick 2.5
import QtQuick.Controls 1.4
import QtTest 1.1
import "qrc:/"

// A host that publishes no "guideHelper" at all: this file never publishes one.
Item {
    id: root
    width: 200
    height: 100

    TembraHelpMenu {
        id: helpMenu
    }

    TestCase {
        name: "HelpMenuWithoutGuide"
        when: windowShown

        function test_absentGuideHelperIsLikeNull() {
            qmlTest.console.clear()
            helpMenu.items[0].trigger()
            helpMenu.items[1].trigger()
            compare(qmlTest.console.count("User guide helper not found"), 2)
            compare(qmlTest.guideHelperSpy.calls, [])
        }
    }
}
