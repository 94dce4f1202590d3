import QtQuick 2.5
import QtTest 1.1
import "qrc:/"

Item {
    id: root
    width: 200
    height: 100

    Component {
        id: notificationComponent
        TembraUpdateNotification {}
    }

    TestCase {
        name: "UpdateNotification"
        when: windowShown

        function makeNotification(properties) {
            return createTemporaryObject(notificationComponent, root, properties || {})
        }

        function part(window, name) {
            return findChild(window.contentItem, name)
        }

        function test_texts_data() {
            return [
                { tag: "versions", props: { applicationName: "VEXO Vistel", availableVersion: "1.4.0", currentVersion: "1.3.0" },
                  text: "A new version of VEXO Vistel is available",
                  informative: "VEXO Vistel 1.4.0 is now available - you have 1.3.0.<br/>Would you like to get the update now?" },
                { tag: "unset", props: {},
                  text: "A new version of  is available",
                  informative: "  is now available - you have .<br/>Would you like to get the update now?" },
                { tag: "markup in a downloaded version is shown as typed",
                  props: { applicationName: "VEXO Vistel", availableVersion: "1.4<img src=\"x.png\">",
                           currentVersion: "1.3.0" },
                  text: "A new version of VEXO Vistel is available",
                  informative: "VEXO Vistel 1.4&lt;img src=&quot;x.png&quot;&gt; is now available - "
                               + "you have 1.3.0.<br/>Would you like to get the update now?" },
                { tag: "a marker in a value is not filled in",
                  props: { applicationName: "VEXO Vistel", availableVersion: "%3", currentVersion: "1.3.0" },
                  text: "A new version of VEXO Vistel is available",
                  informative: "VEXO Vistel %3 is now available - you have 1.3.0.<br/>Would you like to get the update now?" },
            ]
        }

        function test_texts(data) {
            var box = makeNotification(data.props)
            compare(box.text, data.text)
            compare(box.informativeText, data.informative)
            box.show()
            waitForRendering(box.contentItem)
            // The line break splits the informative text; the escaped markup stays text.
            var informative = part(box, "informativeText")
            compare(informative.lineCount, 2)
            box.close()
        }

        function test_buttons() {
            var box = makeNotification()
            verify(!box.visible)
            compare(box.contentWidth, 460)
            compare(box._buttons.length, 2)
            compare(box._buttons[0].label, "Remind me later")
            compare(box._buttons[0].type, box.rejectButton)
            verify(box._buttons[0].defaultReject)
            compare(box._buttons[0].width, 220)
            compare(box._buttons[1].label, "Show details and update")
            compare(box._buttons[1].type, box.acceptButton)
            verify(box._buttons[1].default && box._buttons[1].defaultAccept)
            compare(box._buttons[1].width, 220)
        }

        function test_keys_data() {
            return [
                { tag: "Escape: later, nothing opens", key: Qt.Key_Escape, opened: [] },
                { tag: "Return: the product page", key: Qt.Key_Return, opened: ["https://www.example.com/vexo/applications"] },
            ]
        }

        function test_keys(data) {
            qmlTest.clearOpenedUrls()
            var box = makeNotification({ applicationName: "VEXO Vistel", availableVersion: "1.4.0", currentVersion: "1.3.0" })
            box.show()
            tryCompare(box, "visible", true)
            var contents = part(box, "dialogContents")
            qmlTest.sendKey(contents, data.key, true)
            qmlTest.sendKey(contents, data.key, false)
            verify(!box.visible)
            if (data.opened.length > 0)
                tryVerify(function () { return qmlTest.openedUrls().length > 0 }, 5000)
            else
                wait(300)
            compare(qmlTest.openedUrls(), data.opened)
        }
    }
}
