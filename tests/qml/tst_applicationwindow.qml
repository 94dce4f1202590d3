import QtQuick 2.5
import QtQuick.Window 2.2
import QtTest 1.1
import "data/XWindow.js" as XWindow
import "qrc:/"
import "qrc:/TembraStyles"

Item {
    id: root
    width: 200
    height: 100

    // The parent window the dialogs made in this document place themselves over.
    Window {
        id: mainWindow
        x: 300
        y: 200
        width: 800
        height: 600
        property bool withHooks: true
        property var added: []
        property var removed: []
        property var _addSubWindow: withHooks ? function (w) { added.push(w) } : undefined
        property var _removeSubWindow: withHooks ? function (w) { removed.push(w) } : undefined
    }

    Component {
        id: dialogComponent
        TembraApplicationWindow {
            // Marks the content area for pixel checks.
            property alias marker: marker
            Rectangle { id: marker; anchors.fill: parent; color: "#FF0000"; visible: false }
        }
    }

    TestCase {
        id: testCase
        name: "ApplicationWindow"
        when: windowShown

        function init() {
            mainWindow.x = 300
            mainWindow.y = 200
            mainWindow.withHooks = true
            mainWindow.added = []
            mainWindow.removed = []
            qmlTest.publishWindowProperties(true)
            qmlTest.windowPropertiesStandIn.clearScript()
        }

        function makeDialog(properties) {
            var dialog = createTemporaryObject(dialogComponent, root, properties || {})
            verify(dialog)
            return dialog
        }

        // Shows the dialog and waits for its first frame.
        function showDialog(dialog) {
            var swapped = false
            var onSwap = function () { swapped = true }
            dialog.frameSwapped.connect(onSwap)
            dialog.show()
            tryVerify(function () { return swapped && dialog.contentItem.width === dialog.width })
            dialog.frameSwapped.disconnect(onSwap)
        }

        function test_size_data() {
            return [
                { tag: "no width: content 440", props: { title: "Title", contentHeight: 100 },
                  contentWidth: 440, width: 540, height: 210 },
                { tag: "untitled", props: { contentHeight: 100 }, contentWidth: 440, width: 540, height: 180 },
                { tag: "window width 300 is the content's", props: { title: "T", width: 300, height: 120 },
                  contentWidth: 300, width: 400, height: 230 },
                { tag: "content size", props: { title: "T", contentWidth: 250, contentHeight: 80 },
                  contentWidth: 250, width: 350, height: 190 },
                { tag: "narrow margins", props: { contentWidth: 250, contentHeight: 80, leftMargin: 20, rightMargin: 0,
                                                  topMargin: 5, bottomMargin: 0 },
                  contentWidth: 250, width: 290, height: 105 },
            ]
        }

        function test_size(data) {
            var dialog = makeDialog(data.props)
            compare(dialog.contentWidth, data.contentWidth)
            compare(dialog.width, data.width)
            compare(dialog.height, data.height)
            showDialog(dialog)
            tryVerify(function () {
                var g = XWindow.geometry(dialog)
                return g.width === data.width && g.height === data.height
            }, 2000, JSON.stringify(XWindow.geometry(dialog)))
            // A later change of the margins alone leaves the width as it is.
            dialog.leftMargin = 0
            compare(dialog.width, data.width)
        }

        function test_drawnFrame_data() {
            return [
                { tag: "titled", title: "Settings", contentY: 70 },
                { tag: "untitled", title: "", contentY: 40 },
            ]
        }

        function test_drawnFrame(data) {
            var dialog = makeDialog({ title: data.title, contentWidth: 200, contentHeight: 60 })
            dialog.marker.visible = true
            showDialog(dialog)
            var image = grabImage(dialog.contentItem)
            image.save(qmlTest.shotDir + "/dialog-" + data.tag + ".png")
            compare(image.width, 300)
            compare(image.height, data.contentY + 60 + 40)
            function rgb(x, y) {
                var c = image.pixel(x, y)
                return [Math.round(c.r * 255), Math.round(c.g * 255), Math.round(c.b * 255)]
            }
            // The one-pixel white border lies 10 px inside every edge, the dialog grey inside it.
            compare(rgb(10, 100), [255, 255, 255])
            compare(rgb(289, 100), [255, 255, 255])
            compare(rgb(150, 10), [255, 255, 255])
            compare(rgb(150, image.height - 11), [255, 255, 255])
            compare(rgb(11, 100), [237, 237, 237])
            // The title band covers rows 11 to 40 when there is a title.
            var band = data.title ? [248, 248, 248] : [237, 237, 237]
            fuzzyCompare(rgb(30, 11)[0], band[0], 2)
            fuzzyCompare(rgb(30, 40)[0], band[0], 2)
            compare(rgb(30, 41), [237, 237, 237])
            // The content's top left corner.
            compare(rgb(51, data.contentY), [255, 0, 0])
            compare(rgb(50, data.contentY), [237, 237, 237])
            compare(rgb(51, data.contentY - 1), [237, 237, 237])
            compare(rgb(250, data.contentY + 59), [255, 0, 0])
            compare(rgb(251, data.contentY + 59), [237, 237, 237])
        }

        // Only a context without a profile draws the glow; 3.2 core and Mesa's 4.5
        // compatibility context do not.
        function test_glowOnlyWithoutAProfile() {
            var dialog = makeDialog({ contentHeight: 60 })
            showDialog(dialog)
            var background = findChild(dialog, "dialogBackground")
            verify(background)
            var expected = { "default": false, "core32": false, "legacy": true }[qmlTest.glFormat]
            tryCompare(background.layer, "enabled", expected)
            // Five pixels outside the border, halfway down the side; a window grab reads no alpha.
            var drawn = background.parent
            var shade = qmlTest.grabPixel(drawn, 5, drawn.height / 2)
            var inside = qmlTest.grabPixel(drawn, 11, drawn.height / 2)
            compare(inside.a, 1)
            if (expected)
                verify(shade.a > 0.02 && shade.a < 0.4, "glow alpha " + shade.a)
            else
                compare(shade.a, 0)
        }

        function test_contentMaximumHeight() {
            var dialog = makeDialog({ title: "T", contentHeight: 100 })
            var drawn = findChild(dialog, "dialogBackground")
            compare(dialog.height, 210)
            // Room reserved at once; the drawn background keeps the content's height.
            dialog.contentMaximumHeight = 200
            compare(dialog.height, 310)
            compare(drawn.height, 210 - 20)
            // Content growing past the maximum binds the window to the content again.
            dialog.contentHeight = 250
            compare(dialog.height, 360)
            dialog.contentMaximumHeight = 0
            compare(dialog.height, 360)
            dialog.contentHeight = 150
            compare(dialog.height, 260)
            // A maximum that rises above and then falls shrinks the window through its binding.
            dialog.contentMaximumHeight = 300
            compare(dialog.height, 410)
            dialog.contentMaximumHeight = 180
            compare(dialog.height, 290)
            showDialog(dialog)
            tryVerify(function () { return XWindow.geometry(dialog).height === 290 })
        }

        function test_sizesGivenOnTheWindow() {
            var dialog = makeDialog({ title: "T", height: 100, maximumHeight: 150 })
            compare(dialog.contentHeight, 100)
            compare(dialog.contentMaximumHeight, 150)
            compare(dialog.height, 260)
        }

        function test_placement_data() {
            // Xvfb's one screen is 1920 x 1080; the parent is 800 x 600.
            return [
                { tag: "centred, 80 below the parent's top", parentX: 300, parentY: 200, x: 430, y: 280 },
                { tag: "parent at the right edge", parentX: 1700, parentY: 200, x: 1380, y: 280 },
                { tag: "parent at the bottom", parentX: 300, parentY: 1000, x: 430, y: 1080 - 210 },
                { tag: "wider than the screen", parentX: 300, parentY: 200, props: { contentWidth: 2000 }, x: 0, y: 280 },
                { tag: "screen off (0, 0)", parentX: 300, parentY: 200, screen: Qt.rect(1920, 100, 1280, 1024),
                  x: 1920, y: 280 },
                { tag: "no windowProperties: the desktop", parentX: 1700, parentY: 200, unpublished: true,
                  screen: Qt.rect(0, 0, 5000, 5000), x: 1380, y: 280 },
            ]
        }

        function test_placement(data) {
            mainWindow.x = data.parentX
            mainWindow.y = data.parentY
            if (data.screen)
                qmlTest.windowPropertiesStandIn.scriptScreen(data.screen)
            if (data.unpublished)
                qmlTest.publishWindowProperties(false)
            var calls = qmlTest.windowPropertiesStandIn.callCount()
            var props = data.props || {}
            props.title = "Placed"
            props.contentHeight = 100
            var dialog = makeDialog(props)
            showDialog(dialog)
            compare(dialog.x, data.x)
            compare(dialog.y, data.y)
            compare(qmlTest.windowPropertiesStandIn.callCount() - calls, data.unpublished ? 0 : 1)
        }

        function test_eachShowingPlacesAgain() {
            var dialog = makeDialog({ contentHeight: 100 })
            showDialog(dialog)
            compare(dialog.x, 430)
            dialog.hide()
            mainWindow.x = 100
            showDialog(dialog)
            tryCompare(dialog, "x", 230)
        }

        function test_subWindowHooks_data() {
            return [
                { tag: "parent with hooks", hooks: true },
                { tag: "parent without hooks", hooks: false },
            ]
        }

        function test_subWindowHooks(data) {
            mainWindow.withHooks = data.hooks
            var dialog = dialogComponent.createObject(root, { contentHeight: 50 })
            compare(dialog.parentWindow, mainWindow)
            compare(mainWindow.added, data.hooks ? [dialog] : [])
            dialog.destroy()
            tryCompare(mainWindow.removed, "length", data.hooks ? 1 : 0)
            compare(mainWindow.added.length, data.hooks ? 1 : 0)
        }

        SignalSpy {
            id: closingSpy
            signalName: "closing"
        }

        function test_closeIcon() {
            var dialog = makeDialog({ title: "Close me", contentHeight: 60 })
            var icon = findChild(dialog, "closeIcon")
            verify(!icon.visible)
            dialog.showCloseButton = true
            showDialog(dialog)
            verify(icon.visible)
            compare(icon.status, Image.Ready)
            compare(icon.width, 30)
            closingSpy.target = dialog
            closingSpy.clear()
            mousePress(icon, 15, 15)
            compare(icon.source.toString(), "qrc:/images/icon-dialog-titlebar-close-on.png")
            mouseRelease(icon, 15, 15)
            compare(closingSpy.count, 1)
            tryCompare(dialog, "visible", false)
            compare(icon.source.toString(), "qrc:/images/icon-dialog-titlebar-close.png")
        }

        function test_titleBarDrags_data() {
            return [
                { tag: "titled", title: "Drag me", on: "bar", moves: true },
                { tag: "untitled", title: "", on: "bar", moves: true },
                { tag: "close icon", title: "Drag me", on: "icon", moves: false },
            ]
        }

        function test_titleBarDrags(data) {
            var dialog = makeDialog({ title: data.title, contentHeight: 60, showCloseButton: true })
            showDialog(dialog)
            var bar = findChild(dialog, "titleBar")
            compare(bar.height, 30)
            var x0 = dialog.x
            var y0 = dialog.y
            var px = data.on === "bar" ? 200 : 15
            mousePress(bar, px, 15)
            mouseMove(bar, px + 30, 35)
            tryVerify(function () { return dialog.x !== x0 || !data.moves })
            mouseRelease(bar, px + 30, 35)
            wait(50)
            compare(dialog.x, data.moves ? x0 + 30 : x0)
            compare(dialog.y, data.moves ? y0 + 20 : y0)
            verify(dialog.visible)
        }
    }
}
