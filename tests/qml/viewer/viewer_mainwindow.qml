import QtQuick 2.5
import QtTest 1.1
import QtQuick.Window 2.2
import TextFileLoader 1.0
import "../data/Timeline.js" as Timeline

// The viewer's main window as the program loads it, over the stand-in player item, update
// checker and MIDI controller, with the real settings store in the run's own config folder.
TestCase {
    id: testCase
    name: "MainWindow"
    when: windowShown

    property var window
    // When makeWindow() made the last window (Date.now()).
    property real windowMade: 0

    // The menu items of the View menu, in their order.
    readonly property var viewItems: ["loopItem", "muteItem", "overlayItem", "mtcItem", "centerItem", "hmdItem",
        "fullScreenItem"]

    TextFileLoader {
        id: legalNotice
        fileName: ":/legal_notice.txt"
    }

    function makeWindow(document) {
        var component = Qt.createComponent("qrc:/qml/" + (document || "main_osx.qml"))
        compare(component.status, Component.Ready, component.errorString())
        window = createTemporaryObject(component, testCase)
        windowMade = Date.now()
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

    function init() {
        qmlTest.clearSettings()
        qmlTest.updates.clear()
    }

    function test_firstStart() {
        makeWindow()
        compare(Qt.rect(window.x, window.y, window.width, window.height), Qt.rect(0, 0, 800, 480))
        compare([window.minimumWidth, window.minimumHeight], [600, 320])
        compare(window.title, "VEXO Vistel")
        compare(String(window.color), "#000000")
        var titles = []
        for (var i = 0; i < window.menuBar.menus.length; ++i)
            titles.push(window.menuBar.menus[i].title)
        compare(titles, ["VEXO Vistel", "&File", "\u200CView", "Window", "Help"])
        compare(part("aboutItem").text, "About")
        compare(part("openItem").shortcut, "Ctrl+O")
        verify(part("windowMenu").mainWindow === window)
        compare(viewItems.map(function (name) { return part(name).shortcut }), ["L", "M", "I", "T", "C", "H", "Meta+Ctrl+F"])
        verify(window.enableMidiMTC && !window.mirrorHMD && !window.loopVideo && !window.muteAudio && !window.showOverlay)
        // Nothing is written until the window closes.
        compare(qmlTest.storedSetting("commonSettings/width"), undefined)
    }

    // Enabled states and texts of the View items from what is loaded and connected.
    function test_viewMenu_data() {
        var none = [false, false, false, false, false, false, true]
        return [
            { tag: "nothing loaded", source: "", device: false, enabled: none },
            { tag: "nothing loaded, headset", source: "", device: true, enabled: none },
            { tag: "movie, no headset", source: "/m/a.mp4", device: false,
              enabled: [true, true, true, true, true, false, true] },
            { tag: "movie and headset", source: "/m/a.mp4", device: true, enabled: [true, true, true, true, true, true, true] },
            { tag: "overlay on, MTC off", source: "/m/a.mp4", device: false, overlay: true, mtcOff: true,
              texts: ["Hide Info Overlay", "Enable MTC Sync", "View in HMD", "Enter Full Screen"] },
            { tag: "headset view", source: "/m/a.mp4", device: true, headset: true, enabled: [true, true, true, true, true, true, true],
              texts: ["Show Info Overlay", "Disable MTC Sync", "View in Application", "Enter Full Screen"] },
            // The headset view must be leavable once the headset is gone.
            { tag: "headset view, headset lost", source: "/m/a.mp4", device: true, headset: true, lost: true,
              enabled: [true, true, true, true, true, true, true] },
        ]
    }

    function test_viewMenu(data) {
        makeWindow()
        window.openDocument(data.source)
        playItem().script({ deviceFound: data.device })
        window.showOverlay = !!data.overlay
        window.enableMidiMTC = !data.mtcOff
        if (data.headset)
            part("hmdItem").trigger()
        compare(part("player").viewInHMD, !!data.headset)
        if (data.lost)
            playItem().script({ deviceFound: false })
        if (data.enabled)
            compare(viewItems.map(function (name) { return part(name).enabled }), data.enabled)
        var texts = data.texts || ["Show Info Overlay", "Disable MTC Sync", data.headset ? "View in Application" : "View in HMD",
                                   "Enter Full Screen"]
        compare(["overlayItem", "mtcItem", "hmdItem", "fullScreenItem"].map(function (name) { return part(name).text }), texts)
        compare(["loopItem", "muteItem"].map(function (name) { return part(name).text }), ["Loop", "Mute"])
        if (data.lost) {
            part("hmdItem").trigger()
            verify(!part("player").viewInHMD)
            compare(playItem().calls.filter(function (c) { return c.indexOf("Hmd") > 0 }), ["enableHmd", "disableHmd"])
        }
    }

    function test_viewActions() {
        makeWindow()
        window.openDocument("/m/a.mp4")
        part("loopItem").trigger()
        part("muteItem").trigger()
        verify(window.loopVideo && playItem().loop)
        verify(window.muteAudio && playItem().mute)
        part("overlayItem").trigger()
        verify(window.showOverlay)
        part("mtcItem").trigger()
        verify(!window.enableMidiMTC)
        playItem().yaw = 30
        playItem().pitch = -10
        part("centerItem").trigger()
        compare([playItem().yaw, playItem().pitch], [0, 0])
        verify(playItem().calls.indexOf("centerHmd") >= 0)
        part("fullScreenItem").trigger()
        tryCompare(window, "visibility", Window.FullScreen)
        compare(part("fullScreenItem").text, "Exit Full Screen")
        part("fullScreenItem").trigger()
        tryVerify(function () { return window.visibility !== Window.FullScreen })
        compare(part("fullScreenItem").text, "Enter Full Screen")
    }

    // The Loop item's mark and the loop button both follow loopVideo.
    function test_loopMarkFollowsTheLoopButton() {
        makeWindow()
        window.openDocument("/m/a.mp4")
        playItem().script({ loaded: true, duration: 10000 })
        var item = part("loopItem")
        var button = findChild(part("player").playbackControl, "loopButton")
        item.trigger()
        verify(item.checked && window.loopVideo)
        tryCompare(part("player").playbackControl, "enabled", true)
        mouseClick(button)
        verify(!window.loopVideo)
        verify(!item.checked)
        mouseClick(button)
        verify(item.checked)
        item.trigger()
        verify(!window.loopVideo)
        verify(String(button.source).indexOf("selected") < 0)
    }

    function test_about() {
        makeWindow()
        var about = part("aboutWindow")
        verify(!about.visible)
        part("aboutItem").trigger()
        tryCompare(about, "visible", true)
        compare(about.title, "Kelto VEXO Vistel")
        compare(about.version, "Release 1.3.0")
        verify(legalNotice.fileContent.length > 1000)
        compare(about.externalText, legalNotice.fileContent)
        about.hide()
    }

    // Each way of opening sets the empty source first, so the same movie loads again.
    function test_openDocumentReloads() {
        makeWindow()
        window.openDocument("/m/a b.mp4")
        window.openDocument("/m/a b.mp4")
        compare(playItem().calls, ["source /m/a b.mp4", "source ", "source /m/a b.mp4"])
    }

    // The dialog's choice reaches the player as a plain path, whatever the name holds; the next
    // opening starts where the last choice was made. Qt's dialog makes its folder model
    // asynchronously once shown: that is waited for, and the dialog is closed, before the window
    // goes (a loaded machine once left such a model undeleted at exit).
    function test_fileDialog() {
        makeWindow()
        var dialog = window.fileDialog
        compare(dialog.title, "Please choose a file")
        compare(dialog.nameFilters, ["Tembra files (*.mp4)"])
        verify(!dialog.selectMultiple)
        compare(String(dialog.folder), String(dialog.shortcuts.documents))
        var folder = qmlTest.shotDir + "/dialog folder"
        var file = folder + "/clip #1 100% ?.mp4"
        compare(qmlTest.run("mkdir", ["-p", folder]).exitCode, 0)
        compare(qmlTest.run("touch", [file]).exitCode, 0)
        dialog.open()
        tryVerify(function () { return qmlTest.incubatingObjects() === 0 }, 10000 * qmlTest.timeScale,
                  "the dialog's folder model is made")
        dialog.folder = "file://" + encodeURI(folder)
        dialog.clearSelection()
        verify(dialog.addSelection("file://" + encodeURI(folder) + "/clip%20%231%20100%25%20%3F.mp4"))
        dialog.accept()
        compare(playItem().source, file)
        compare(dialog.sessionSelectedFolder, "file://" + folder)
        verify(!dialog.visible, "closed by its choice")
    }

    // One check about 3 s after creation; only a newer version is announced, as typed.
    function test_updateCheck_data() {
        return [
            { tag: "newer", answer: "1.4.0", shown: true, text: "VEXO Vistel 1.4.0 is now available - you have 1.3.0." },
            { tag: "same", answer: "", shown: false },
            { tag: "failure", answer: "fail", shown: false },
            { tag: "markup in the version", answer: "<b>2.0</b>", shown: true,
              text: "VEXO Vistel &lt;b&gt;2.0&lt;/b&gt; is now available - you have 1.3.0." },
        ]
    }

    function test_updateCheck(data) {
        qmlTest.updates.answer = data.answer
        // From before the window is made, which on a loaded machine can take a while: the
        // timer starts inside, so the check may come no sooner than 3 s after this.
        var log = Timeline.record(testCase, "windowMade")
        makeWindow()
        var notification = part("updateAvailableNotification")
        tryVerify(function () { return qmlTest.updates.checks.length > 0 }, 10000 * qmlTest.timeScale)
        var at = qmlTest.updates.checks[0] - log.start
        console.log("update check " + at + " ms after the window was begun, made in " + (windowMade - log.start) + " ms")
        var wrong = Timeline.timing(log, [at], [3000])
        verify(wrong === "", wrong)
        Timeline.stop(log)
        compare(qmlTest.updates.applications, ["VEXO_Vistel"])
        if (data.shown) {
            tryCompare(notification, "visible", true)
            compare(notification.availableVersion, data.answer)
            compare(notification.currentVersion, "1.3.0")
            compare(notification.informativeText.indexOf(data.text), 0, notification.informativeText)
            notification.close()
        } else {
            wait(300)
            verify(!notification.visible)
        }
        wait(500)
        compare(qmlTest.updates.checks.length, 1)
    }

    // Stored shortcuts replace the defaults at start, in the menus and in the headset hint;
    // stored keys no property matches are removed.
    function test_storedShortcuts() {
        qmlTest.storeSetting("shortcuts/loop", "K")
        qmlTest.storeSetting("shortcuts/hmdmode", "j")
        qmlTest.storeSetting("shortcuts/zoom", "Z")
        makeWindow()
        compare(part("loopItem").shortcut, "K")
        compare(part("hmdItem").shortcut, "J")
        compare(findChild(part("player"), "infoSubTitle").text, "Use HMD button or press J to switch")
        compare(qmlTest.storedSetting("shortcuts/zoom"), undefined)
        compare(qmlTest.storedSetting("shortcuts/loop"), "K")
    }

    // Closing stores the geometry; the next window takes it.
    function test_geometryKeptOnClose() {
        qmlTest.storeSetting("commonSettings/x", 20)
        qmlTest.storeSetting("commonSettings/y", 30)
        makeWindow()
        compare([window.x, window.y, window.width, window.height], [20, 30, 800, 480])
        window.width = 1024
        window.height = 600
        window.x = 100
        window.y = 50
        tryCompare(window, "x", 100)
        window.close()
        compare(["x", "y", "width", "height"].map(function (k) { return qmlTest.storedSetting("commonSettings/" + k) }),
                [100, 50, 1024, 600])
        // One settings object per group at a time.
        window.destroy()
        wait(0)
        makeWindow()
        compare([window.x, window.y, window.width, window.height], [100, 50, 1024, 600])
        compare([window.minimumWidth, window.minimumHeight], [600, 320])
    }

    // The form for other platforms loads and hosts the player screen as mainWindow.
    function test_otherPlatforms() {
        qmlTest.storeSetting("shortcuts/fullscreen", "F")
        makeWindow("main_win.qml")
        compare(window.title, "VEXO Vistel")
        window.openDocument("/m/a.mp4")
        playItem().script({ loaded: true, duration: 10000 })
        tryCompare(part("player").playbackControl, "enabled", true)
        mouseClick(findChild(part("player").playbackControl, "loopButton"))
        verify(window.loopVideo)
        compare(qmlTest.storedSetting("shortcuts/fullscreen"), undefined)
    }
}
