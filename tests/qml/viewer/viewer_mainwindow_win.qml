import QtQuick 2.5
import QtTest 1.1
import QtQuick.Window 2.2
import "../data/XWindow.js" as XWindow

// The viewer's main window in its form for other platforms (main_win.qml, which the program
// does not load), over the stand-ins of the main window's test, as a real window under a window
// manager: its File and Window menus, the defaults that differ from the main window's.
TestCase {
    id: testCase
    name: "MainWindowOtherPlatforms"
    when: windowShown

    property var window

    Component {
        id: otherComponent
        Window { x: 250; y: 180; width: 500; height: 300; title: "Other"; color: "#3689A8" }
    }

    function makeWindow() {
        var component = Qt.createComponent("qrc:/qml/main_win.qml")
        compare(component.status, Component.Ready, component.errorString())
        window = createTemporaryObject(component, testCase)
        verify(window)
        waitForRendering(window.contentItem)
        return window
    }

    function part(name) {
        var found = findChild(window, name)
        verify(found, name)
        return found
    }

    function playItem() {
        return part("player").playItem
    }

    function xdotool(args) {
        compare(qmlTest.run("xdotool", args).exitCode, 0, "xdotool " + args.join(" "))
    }

    function activate(target) {
        tryVerify(function () { return XWindow.geometry(target).mapped }, 5000, "mapped")
        xdotool(["windowactivate", "--sync", "" + qmlTest.windowId(target)])
        tryVerify(function () { return target.active }, 5000, "active")
    }

    // The client window at the top of the window manager's stacking order.
    function topWindow() {
        var out = qmlTest.run("xprop", ["-root", "_NET_CLIENT_LIST_STACKING"]).output
        var ids = out.split("#")[1].split(",")
        return parseInt(ids[ids.length - 1], 16)
    }

    function storedGeometry() {
        return ["x", "y", "width", "height"].map(function (k) { return qmlTest.storedSetting("commonSettings/" + k) })
    }

    function init() {
        qmlTest.clearSettings()
        qmlTest.updates.clear()
    }

    function test_menusAndDefaults() {
        makeWindow()
        var titles = []
        for (var i = 0; i < window.menuBar.menus.length; ++i)
            titles.push(window.menuBar.menus[i].title)
        compare(titles, ["VEXO Vistel", "&File", "View", "Window", "Help"])
        compare(["openItem", "exitItem"].map(function (n) { return [part(n).text, part(n).shortcut] }),
                [["Open...", "Ctrl+O"], ["Exit", "Ctrl+Q"]])
        compare(["loopItem", "muteItem", "overlayItem", "centerItem", "hmdItem"].map(function (n) { return part(n).shortcut }),
                ["L", "M", "I", "C", "H"])
        verify(!findChild(window, "mtcItem") && !findChild(window, "fullScreenItem"), "no MTC and no full-screen item")
        compare(["minimizeItem", "bringAllToFrontItem"].map(function (n) { return part(n).text }),
                ["Minimize", "Bring All to Front"])
        compare(part("minimizeItem").shortcut, "Ctrl+M")
        verify(!window.enableMidiMTC && window.mirrorHMD && !window.loopVideo && !window.muteAudio && !window.showOverlay)
    }

    // MIDI control starts off and no item turns it on: the controller's commands move nothing.
    function test_midiOff() {
        makeWindow()
        window.openDocument("/m/a.mp4")
        playItem().script({ loaded: true, duration: 7200000 })
        playItem().clearCalls()
        midiController.frameRate = 30
        midiController.locate(0, 0, 10, 0, 0)
        midiController.play()
        midiController.forward()
        compare(playItem().calls, [])
        // The same commands act once the switch is on: the stand-in controller is heard.
        window.enableMidiMTC = true
        midiController.locate(0, 0, 10, 0, 0)
        midiController.play()
        compare(playItem().calls, ["seekTo 10000", "resume"])
    }

    // In the headset view the picture stays in the window behind the information, and the bar
    // keeps its seek bar, times and colour.
    function test_headsetViewMirrored() {
        makeWindow()
        window.openDocument("/m/a.mp4")
        playItem().script({ loaded: true, duration: 10000, deviceFound: true })
        part("hmdItem").trigger()
        verify(part("player").viewInHMD)
        compare(part("hmdItem").text, "View in Application")
        var info = part("infoView")
        verify(info.visible)
        compare(info.color.a, 0, "the picture shows through")
        var bar = part("player").playbackControl
        verify(bar.showSeekerAndTime)
        fuzzyCompare(bar.color.a, 0.7, 0.01)
    }

    // Exit and the platform's quit key close the window, which stores its geometry.
    function test_exitStoresTheGeometry_data() {
        return [
            { tag: "Exit item", key: "" },
            { tag: "quit key", key: "ctrl+q" },
        ]
    }

    function test_exitStoresTheGeometry(data) {
        makeWindow()
        activate(window)
        window.width = 1024
        window.height = 600
        window.x = 100
        window.y = 50
        tryVerify(function () { var g = XWindow.geometry(window); return g.width === 1024 && g.height === 600 }, 5000,
                  "resized")
        tryCompare(window, "width", 1024)
        compare(storedGeometry(), [undefined, undefined, undefined, undefined], "nothing written before closing")
        var geometry = [window.x, window.y, window.width, window.height]
        if (data.key) {
            activate(window)
            xdotool(["key", data.key])
        } else
            part("exitItem").trigger()
        tryCompare(window, "visible", false, 5000)
        compare(storedGeometry(), geometry)
        tryVerify(function () { return !XWindow.geometry(window).mapped }, 5000, "unmapped")
    }

    function test_minimizeAndBringAllToFront() {
        makeWindow()
        activate(window)
        part("minimizeItem").trigger()
        tryCompare(window, "visibility", Window.Minimized, 5000)
        tryVerify(function () { return !XWindow.geometry(window).mapped }, 5000, "unmapped")
        part("bringAllToFrontItem").trigger()
        tryVerify(function () { return XWindow.geometry(window).mapped }, 5000, "mapped again")
        tryCompare(window, "visibility", Window.Windowed, 5000)
    }

    // On a window that is not minimised it only raises it.
    function test_bringAllToFrontRaises() {
        makeWindow()
        activate(window)
        var other = createTemporaryObject(otherComponent, null)
        other.show()
        activate(other)
        tryVerify(function () { return topWindow() === qmlTest.windowId(other) }, 5000, "other on top")
        var visibility = window.visibility
        part("bringAllToFrontItem").trigger()
        tryVerify(function () { return topWindow() === qmlTest.windowId(window) }, 5000, "on top")
        compare(window.visibility, visibility)
    }
}
