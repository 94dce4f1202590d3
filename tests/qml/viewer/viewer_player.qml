import QtQuick 2.5
import QtTest 1.1
import QtQuick.Window 2.2
import "qrc:/qml"
import "qrc:/TembraStyles"
import "../data/Timeline.js" as Timeline

// The player screen over the stand-in player item and MIDI controller, in a window standing in
// for the main window. The screen fills a 1000 x 400 area at the top of the window; the strip
// below is "outside".
TestCase {
    id: testCase
    name: "PlayerScreen"
    when: windowShown

    // The host window of the test running.
    property var mainWindow
    property var fileDialog

    Component {
        id: hostComponent
        Window {
            id: mainWindow

            property alias player: player
            property alias area: area
            property alias fileDialog: fileDialog
            property bool loopVideo: false
            property bool muteAudio: false
            property bool showOverlay: false
            property bool mirrorHMD: false
            property bool enableMidiMTC: true
            property QtObject shortcuts: QtObject {
                property string hmdmode: "h"
            }

            width: 1000
            height: 500
            color: "black"
            visible: true

            QtObject {
                id: fileDialog
                property int opens: 0
                function open() {
                    opens += 1
                }
            }

            Item {
                id: area
                width: 1000
                height: 400
                Player {
                    id: player
                }
            }
        }
    }

    // A 10 s movie, loaded and paused at 0 unless said otherwise.
    function makePlayer(state, size) {
        mainWindow = createTemporaryObject(hostComponent, testCase)
        verify(mainWindow)
        fileDialog = mainWindow.fileDialog
        if (size) {
            mainWindow.area.width = size.width
            mainWindow.area.height = size.height
        }
        waitForRendering(mainWindow.contentItem)
        var player = mainWindow.player
        var defaults = { duration: 10000, elapsed: 0, loaded: true, paused: true, playing: false, buffering: false }
        for (var key in state || {})
            defaults[key] = state[key]
        player.playItem.script(defaults)
        player.playItem.clearCalls()
        mouseMove(mainWindow.contentItem, 995, 495)
        // The start view fades out before the bar takes input.
        if (defaults.loaded)
            tryCompare(part(player, "defaultView"), "visible", false, 1000)
        return player
    }

    function part(player, name) {
        return findChild(player, name)
    }

    function key(player, code) {
        var container = part(player, "viewContainer")
        verify(container.focus)
        qmlTest.sendKey(container, code, true)
        qmlTest.sendKey(container, code, false)
    }

    function test_picture_data() {
        return [
            { tag: "1000 x 400", width: 1000, height: 400, picture: Qt.rect(0, -50, 1000, 500) },
            { tag: "600 x 400", width: 600, height: 400, picture: Qt.rect(-100, 0, 800, 400) },
        ]
    }

    function test_picture(data) {
        var player = makePlayer({ loaded: false }, { width: data.width, height: data.height })
        var item = player.playItem
        compare(Qt.rect(item.x, item.y, item.width, item.height), data.picture)
        compare(item.opacity, 0)
        item.script({ loaded: true })
        compare(item.opacity, 1)
    }

    // Drags on the picture, in steps; 0.15 degrees a pixel, nothing clamped.
    function test_turning_data() {
        return [
            { tag: "100 right, 20 down", dx: 100, dy: 20, yaw: 15, pitch: 3 },
            { tag: "1000 down", dx: 0, dy: 1000, yaw: 0, pitch: 150 },
            { tag: "40 left, 60 up", dx: -40, dy: -60, yaw: -6, pitch: -9 },
        ]
    }

    function test_turning(data) {
        var player = makePlayer()
        var item = player.playItem
        var area = part(player, "viewContainer")
        mousePress(area, 500, 100)
        for (var i = 1; i <= 10; ++i)
            mouseMove(area, 500 + data.dx * i / 10, 100 + data.dy * i / 10, -1, Qt.LeftButton)
        mouseRelease(area, 500 + data.dx, 100 + data.dy)
        fuzzyCompare(item.yaw, data.yaw, 1e-9)
        fuzzyCompare(item.pitch, data.pitch, 1e-9)
        compare(item.calls, [])
    }

    // Keys on the picture: what the player item is asked, from a state of the 10 s movie.
    function test_keys_data() {
        return [
            { tag: "Right at 0", elapsed: 0, key: Qt.Key_Right, calls: ["seekTo 33"] },
            { tag: "Left at 0", elapsed: 0, key: Qt.Key_Left, calls: [] },
            { tag: "Down at 0", elapsed: 0, key: Qt.Key_Down, calls: [] },
            { tag: "Up at 0", elapsed: 0, key: Qt.Key_Up, calls: ["seekTo 1000"] },
            { tag: "Left mid-movie", elapsed: 5000, key: Qt.Key_Left, calls: ["seekTo 4967"] },
            { tag: "Down mid-movie", elapsed: 5000, key: Qt.Key_Down, calls: ["seekTo 4000"] },
            { tag: "Up 10 frames before the end", elapsed: 9667, key: Qt.Key_Up, calls: ["seekTo 9967"] },
            { tag: "Space playing mid-movie", elapsed: 5000, playing: true, key: Qt.Key_Space, calls: ["pause"] },
            { tag: "Space paused at 0", elapsed: 0, key: Qt.Key_Space, calls: ["resume"] },
            { tag: "Space paused mid-movie", elapsed: 5000, key: Qt.Key_Space, calls: ["resume"] },
            { tag: "Space paused 10 frames before the end", elapsed: 9667, key: Qt.Key_Space, calls: ["resume"] },
            { tag: "Space paused within a frame of the end", elapsed: 9967, key: Qt.Key_Space,
              calls: ["seekTo 0", "resume"] },
            { tag: "Space paused at the end", elapsed: 10000, key: Qt.Key_Space, calls: ["seekTo 0", "resume"] },
            { tag: "movie shorter than a frame, Right", duration: 20, elapsed: 10, key: Qt.Key_Right,
              calls: ["seekTo 0"] },
            { tag: "movie shorter than a frame, Up at 0", duration: 20, elapsed: 0, key: Qt.Key_Up, calls: [] },
            { tag: "nothing loaded, Right", duration: 0, elapsed: 0, loaded: false, key: Qt.Key_Right, calls: [] },
            { tag: "another key", elapsed: 5000, key: Qt.Key_A, calls: [] },
        ]
    }

    function test_keys(data) {
        var player = makePlayer({
            duration: data.duration === undefined ? 10000 : data.duration,
            elapsed: data.elapsed,
            loaded: data.loaded !== false,
            playing: !!data.playing,
            paused: !data.playing,
        })
        key(player, data.key)
        compare(player.playItem.calls, data.calls)
    }

    function test_stepsRememberWhetherTheMovieWasPaused() {
        var player = makePlayer({ elapsed: 5000, playing: true, paused: false })
        var bar = player.playbackControl
        verify(bar.pausedBeforeDragging)
        key(player, Qt.Key_Right)
        verify(!bar.pausedBeforeDragging)
        // While buffering the flag keeps what it had.
        player.playItem.script({ playing: false, paused: true, buffering: true })
        key(player, Qt.Key_Right)
        verify(!bar.pausedBeforeDragging)
        player.playItem.script({ buffering: false })
        key(player, Qt.Key_Right)
        verify(bar.pausedBeforeDragging)
    }

    function test_stopThenSpace() {
        var player = makePlayer({ elapsed: 5000, playing: true, paused: false })
        mouseClick(findChild(player.playbackControl, "stopButton"))
        compare(player.playItem.calls, ["pause", "seekTo 0"])
        verify(player.playItem.isPaused)
        compare(player.playItem.elapsed, 0)
        key(player, Qt.Key_Space)
        compare(player.playItem.calls, ["pause", "seekTo 0", "resume"])
        mouseClick(findChild(player.playbackControl, "playButton"))
        compare(player.playItem.calls, ["pause", "seekTo 0", "resume", "pause"])
    }

    // Where on the seek bar, in its own coordinates: its track starts 8 px in and the handle's
    // centre runs from 21.5 px past that to 21.5 px before the track's end.
    function onSeeker(seeker, where) {
        if (where === "start")
            return 10
        if (where === "end")
            return seeker.width - 10
        return 8 + 21.5 + (seeker.width - 16 - 43) / 2
    }

    // Press and release at one place of the seek bar.
    function test_seekBar_data() {
        return [
            { tag: "right end", duration: 10000, elapsed: 0, where: "end", calls: ["seekTo 9967"] },
            { tag: "middle", duration: 10000, elapsed: 0, where: "middle", calls: ["seekTo 4983"] },
            { tag: "left end at 0", duration: 10000, elapsed: 0, where: "start", calls: [] },
            { tag: "left end mid-movie", duration: 10000, elapsed: 5000, where: "start", calls: ["seekTo 0"] },
            { tag: "movie shorter than a frame", duration: 20, elapsed: 10, where: "end", calls: ["seekTo 0"] },
        ]
    }

    function test_seekBar(data) {
        var player = makePlayer({ duration: data.duration, elapsed: data.elapsed })
        var seeker = findChild(player.playbackControl, "seeker")
        var x = onSeeker(seeker, data.where)
        mousePress(seeker, x, 30)
        mouseRelease(seeker, x, 30)
        compare(player.playItem.calls, data.calls)
    }

    // A drag on the seek bar with the movie playing or paused; the engine pauses meanwhile.
    function test_dragAroundPlayback_data() {
        return [
            { tag: "playing", playing: true, calls: ["seekTo 4983", "resume"] },
            { tag: "paused", playing: false, calls: ["seekTo 4983"] },
            { tag: "buffering at the press", playing: true, bufferingAtPress: true, calls: ["seekTo 4983"] },
        ]
    }

    function test_dragAroundPlayback(data) {
        var player = makePlayer({ elapsed: 1000, playing: data.playing, paused: !data.playing,
                                  buffering: !!data.bufferingAtPress })
        var seeker = findChild(player.playbackControl, "seeker")
        var middle = onSeeker(seeker, "middle")
        mousePress(seeker, middle, 30)
        verify(player.playbackControl.dragged)
        player.playItem.script({ playing: false, paused: true, buffering: false })
        mouseRelease(seeker, middle, 30)
        compare(player.playItem.calls, data.calls)
    }

    function test_positionMovesTheSlider() {
        var player = makePlayer({ duration: 10001 })
        player.playItem.script({ elapsed: 5000 })
        compare(findChild(player.playbackControl, "seeker").value, 0.5)
        compare(player.playbackControl.elapsedText, "0:00:05")
    }

    function test_barFollowsTheItemAndTheWindow_data() {
        return [
            { tag: "in the window", viewInHMD: false, mirrorHMD: false, alpha: 0.7, seeker: true },
            { tag: "headset", viewInHMD: true, mirrorHMD: false, alpha: 0.1, seeker: false },
            { tag: "headset mirrored", viewInHMD: true, mirrorHMD: true, alpha: 0.7, seeker: true },
        ]
    }

    function test_barFollowsTheItemAndTheWindow(data) {
        var player = makePlayer({ playing: true, paused: false, buffering: true, deviceFound: true })
        var bar = player.playbackControl
        player.viewInHMD = data.viewInHMD
        mainWindow.mirrorHMD = data.mirrorHMD
        fuzzyCompare(bar.color.a, data.alpha, 0.01)
        compare(bar.showSeekerAndTime, data.seeker)
        compare(bar.duration, 10000)
        verify(!bar.paused)
        verify(bar.buffering)
        verify(bar.ovrDeviceAvailable)
        mainWindow.muteAudio = true
        mainWindow.loopVideo = true
        verify(player.playItem.mute)
        verify(player.playItem.loop)
    }

    function test_overlay_data() {
        return [
            { tag: "off", showOverlay: false, loaded: true, visible: false },
            { tag: "on", showOverlay: true, loaded: true, visible: true },
            { tag: "on, nothing loaded", showOverlay: true, loaded: false, visible: false },
        ]
    }

    function test_overlay(data) {
        var player = makePlayer({ loaded: data.loaded })
        mainWindow.showOverlay = data.showOverlay
        var overlay = part(player, "videoOverlay")
        compare(overlay.visible, data.visible)
        compare(overlay.width, player.playItem.width)
        player.playItem.script({ elapsed: 5000 })
        compare(overlay.elapsedText, "0:00:05")
        compare(overlay.durationText, "0:00:10")
    }

    // Times of the bar after the pointer leaves the picture: hidden after 500 ms, then a 400 ms
    // fade (bounds -100/+300 ms).
    function test_barHidesAfterThePointerLeaves() {
        var player = makePlayer()
        var bar = player.playbackControl
        mouseMove(mainWindow.contentItem, 500, 200)
        wait(800)
        verify(!bar.hide)
        // Resting on the bar, off the handle, keeps it too.
        mouseMove(mainWindow.contentItem, 700, 370)
        wait(800)
        verify(!bar.hide)
        var hideLog = Timeline.record(bar, "hide")
        var fade = Timeline.recordWith(hideLog, bar, "opacity")
        var from = Timeline.now(hideLog)
        mouseMove(mainWindow.contentItem, 500, 450)
        tryCompare(bar, "visible", false, 3000 * qmlTest.timeScale)
        var hidden = Timeline.first(hideLog, true)
        console.log("bar hidden after " + (hidden - from) + " ms, gone " + (Timeline.last(fade, 0) - hidden) + " ms later")
        compare(Timeline.timing(hideLog, [hidden], [500], from), "")
        compare(Timeline.timing(fade, [Timeline.last(fade, 0)], [400], hidden), "")
        verify(Timeline.passedBetween(fade, 1, 0, 400), Timeline.describe(fade))
        Timeline.stop(hideLog)
        Timeline.stop(fade)
        // Over the picture above the bar's strip it stays hidden; in the strip it returns.
        mouseMove(mainWindow.contentItem, 500, 300)
        wait(100)
        verify(bar.hide)
        mouseMove(mainWindow.contentItem, 500, 390)
        verify(!bar.hide)
        tryCompare(bar, "opacity", 1, 1000)
    }

    function test_barStaysInTheHeadsetViewAndWithoutAMovie_data() {
        return [
            { tag: "headset view", viewInHMD: true, loaded: true },
            { tag: "nothing loaded", viewInHMD: false, loaded: false },
        ]
    }

    function test_barStaysInTheHeadsetViewAndWithoutAMovie(data) {
        var player = makePlayer({ loaded: data.loaded })
        player.viewInHMD = data.viewInHMD
        mouseMove(mainWindow.contentItem, 500, 200)
        mouseMove(mainWindow.contentItem, 500, 450)
        wait(800)
        verify(!player.playbackControl.hide)
        compare(player.playbackControl.opacity, 1)
    }

    // The start view covers the picture while nothing is loaded; a load fades it out in 200 ms
    // and only then enables the bar.
    function test_startView() {
        var player = makePlayer({ loaded: false })
        var view = part(player, "defaultView")
        var bar = player.playbackControl
        compare(view.height, 400 - 72)
        compare(view.opacity, 1)
        verify(!bar.enabled)
        mouseClick(findChild(view, "openFileButton"))
        compare(fileDialog.opens, 1)
        var fade = Timeline.record(view, "opacity", function () { return bar.enabled })
        var from = Timeline.now(fade)
        player.playItem.script({ loaded: true })
        compare(player.playItem.opacity, 1)
        verify(view.visible)
        verify(!bar.enabled)
        tryCompare(bar, "enabled", true, 2000 * qmlTest.timeScale)
        console.log("start view faded out in " + (Timeline.last(fade, 0) - from) + " ms")
        verify(!view.visible)
        compare(Timeline.timing(fade, [Timeline.last(fade, 0)], [200], from), "")
        verify(Timeline.passedBetween(fade, 1, 0, 200), Timeline.describe(fade))
        // The bar waits for the fade's end.
        verify(fade.events.every(function (e) { return e.x === (e.v === 0) }), Timeline.describe(fade))
        Timeline.stop(fade)
        // Unloaded (the window's first step of every opening), it comes back.
        player.playItem.script({ loaded: false })
        tryCompare(view, "opacity", 1, 1000)
        verify(!bar.enabled)
        // The headset view needs no start view either.
        player.viewInHMD = true
        tryCompare(view, "visible", false, 1000)
    }

    function test_loadErrorShowsOneTextAndEscapeClosesIt_data() {
        return [
            { tag: "refused load", message: "Error in loading: file:///tmp/x.mp4" },
            { tag: "engine error", message: "Error in loading file" },
        ]
    }

    function test_loadErrorShowsOneTextAndEscapeClosesIt(data) {
        var player = makePlayer({ loaded: false })
        var dialog = part(player, "loadingErrorDialog")
        verify(!dialog.visible)
        player.playItem.emitStatusMessage(data.message)
        tryCompare(dialog, "visible", true)
        compare(dialog.text, "The file format you tried to open is not supported.")
        compare(dialog.modality, Qt.ApplicationModal)
        compare(dialog.icon, dialog.warningIcon)
        var contents = findChild(dialog, "dialogContents")
        qmlTest.sendKey(contents, Qt.Key_Escape, true)
        qmlTest.sendKey(contents, Qt.Key_Escape, false)
        tryCompare(dialog, "visible", false)
        verify(part(player, "defaultView").visible)
        compare(player.playItem.calls, [])
    }

    // Into the headset view only with a movie and a headset; out of it always.
    function test_switchView_data() {
        return [
            { tag: "no movie", source: "", device: true, steps: [false], calls: [] },
            { tag: "no headset", source: "/m/a.mp4", device: false, steps: [false], calls: [] },
            { tag: "in and out", source: "/m/a.mp4", device: true, steps: [true, false], calls: ["enableHmd", "disableHmd"] },
            { tag: "out once the headset is lost", source: "/m/a.mp4", device: true, loseIt: true, steps: [true, false],
              calls: ["enableHmd", "disableHmd"] },
        ]
    }

    function test_switchView(data) {
        var player = makePlayer({ loaded: data.source !== "", deviceFound: data.device })
        player.source = data.source
        player.playItem.clearCalls()
        for (var i = 0; i < data.steps.length; ++i) {
            player.switchView()
            compare(player.viewInHMD, data.steps[i], "step " + i)
            if (data.loseIt)
                player.playItem.script({ deviceFound: false })
        }
        compare(player.playItem.calls, data.calls)
    }

    // What the window shows in the headset view, opaque or with the picture mirrored.
    function test_headsetScreen_data() {
        return [
            { tag: "not mirrored", mirrorHMD: false, color: Style.color.activeMedium, alpha: 0.1, seeker: false },
            { tag: "mirrored", mirrorHMD: true, color: "#00000000", alpha: 0.7, seeker: true },
        ]
    }

    function test_headsetScreen(data) {
        var player = makePlayer({ deviceFound: true })
        mainWindow.mirrorHMD = data.mirrorHMD
        player.source = "/m/a.mp4"
        var info = part(player, "infoView")
        verify(!info.visible)
        player.playbackControl.hide = true
        player.switchView()
        compare(player.playbackControl.hide, false)
        verify(info.visible)
        compare(Qt.rect(info.x, info.y, info.width, info.height), Qt.rect(0, 0, 1000, 400))
        compare(String(info.color), String(data.color))
        compare(part(player, "infoTitle").text, "Viewing in HMD mode")
        compare(part(player, "infoTitle").font.capitalization, Font.AllUppercase)
        compare(part(player, "infoSubTitle").text, "Use HMD button or press H to switch")
        fuzzyCompare(player.playbackControl.color.a, data.alpha, 0.01)
        compare(player.playbackControl.showSeekerAndTime, data.seeker)
        verify(!part(player, "defaultView").visible)
        // The bar stays while the pointer is away.
        mouseMove(mainWindow.contentItem, 500, 200)
        mouseMove(mainWindow.contentItem, 500, 450)
        wait(800)
        compare(player.playbackControl.opacity, 1)
        // Unloaded (the first step of every opening), the screen goes with the picture.
        player.playItem.script({ loaded: false })
        verify(!info.visible)
    }

    // The hint shows the stored shortcut as it is written, markup included: the settings file
    // is the user's, not a page to render.
    function test_headsetHintIsPlainText() {
        var player = makePlayer({ deviceFound: true })
        player.source = "/m/a.mp4"
        player.switchView()
        var hint = part(player, "infoSubTitle")
        mainWindow.shortcuts.hmdmode = "x"
        var plainWidth = hint.contentWidth
        mainWindow.shortcuts.hmdmode = "<b>x</b>"
        compare(hint.text, "Use HMD button or press <B>X</B> to switch")
        verify(hint.contentWidth > plainWidth + 20, "the tags are drawn: " + hint.contentWidth + " vs " + plainWidth)
    }

    // Within a frame of the end the information screen turns to its end: the icon shrinks and
    // fades, the logo grows in, then "Play it again" fades in sliding 30 px up; leaving the end
    // runs it all back.
    function test_endOfClip() {
        var player = makePlayer({ deviceFound: true })
        player.source = "/m/a.mp4"
        player.switchView()
        var content = part(player, "infoViewContent")
        var button = part(player, "playItAgain")
        var logo = part(player, "logoOnDisplayImage")
        var icon = part(player, "infoViewIcon")
        // tryCompare() takes a number within 0.00001 as reached, which an eased value may be a
        // frame before its end: end values are read once the transition has run out.
        var transition = content.transitions[0]
        // A player item that never had a duration stood at its end: that has run back by now.
        tryCompare(icon, "height", 100, 3000)
        tryCompare(button, "opacity", 0, 3000)
        tryCompare(transition, "running", false, 3000 * qmlTest.timeScale)
        compare([button.anchors.topMargin, logo.opacity], [30, 0])
        player.playItem.script({ elapsed: 9966 })
        compare(content.state, "")
        var buttonLog = Timeline.record(button, "opacity")
        var logoLog = Timeline.record(logo, "opacity")
        var iconLog = Timeline.record(icon, "height")
        player.playItem.script({ elapsed: 9967 })
        compare(content.state, "end-of-clip")
        verify(transition.running)
        tryCompare(transition, "running", false, 3000 * qmlTest.timeScale)
        compare([button.opacity, logo.opacity, icon.height], [1, 1, 1])
        compare(button.anchors.topMargin, 0)
        compare(part(player, "infoViewAction").height, 34)
        compare(part(player, "logoOnDisplay").height, 150)
        compare(part(player, "infoViewIconImage").opacity, 0)
        var moved = function (v) { return v > 0 && v < 1 }
        compare(Timeline.timing(buttonLog, [Timeline.first(buttonLog, moved), Timeline.last(buttonLog, 1)], [300, 400]), "")
        compare(Timeline.timing(logoLog, [Timeline.first(logoLog, moved), Timeline.last(logoLog, 1)], [150, 400]), "")
        compare(Timeline.timing(iconLog, [Timeline.last(iconLog, 1)], [500]), "")
        verify(Timeline.passedBetween(buttonLog, 0, 1, 400))
        Timeline.stop(buttonLog)
        Timeline.stop(logoLog)
        Timeline.stop(iconLog)
        // Played again from 0: back to the base state, run backwards.
        player.playItem.clearCalls()
        mouseClick(button)
        compare(player.playItem.calls, ["seekTo 0", "resume"])
        compare(content.state, "")
        verify(transition.running)
        tryCompare(transition, "running", false, 3000 * qmlTest.timeScale)
        compare([button.opacity, icon.height], [0, 100])
        compare(button.anchors.topMargin, 30)
    }

    // Centring turns a dragged view back also without a headset.
    function test_centerHmd() {
        var player = makePlayer()
        var area = part(player, "viewContainer")
        mouseDrag(area, 500, 100, 100, 20)
        verify(player.playItem.yaw !== 0 && player.playItem.pitch !== 0)
        player.centerHmd()
        compare([player.playItem.yaw, player.playItem.pitch], [0, 0])
        compare(player.playItem.calls, ["centerHmd"])
    }

    // MIDI commands at a position; each call the player item gets, and where it ends.
    function test_midi_data() {
        var hours = 7200000
        var at = 3930250 // 1:05:30.250
        return [
            { tag: "play", signal: "play", args: [], calls: ["resume"] },
            { tag: "pause", signal: "pause", args: [], playing: true, calls: ["pause"] },
            { tag: "stop pauses where it is", signal: "stop", args: [], elapsed: 5000, playing: true, calls: ["pause"],
              end: 5000 },
            { tag: "forward", signal: "forward", args: [], elapsed: 5000, calls: ["seekTo 15000"] },
            { tag: "forward 4 s before the end", signal: "forward", args: [], duration: 10000, elapsed: 6000,
              calls: ["seekTo 16000"], end: 10000 },
            { tag: "locate without a rate", signal: "locate", args: [1, 2, 3, 15, 0], calls: ["seekTo 3723500"] },
            { tag: "locate at 25", signal: "locate", args: [1, 2, 3, 4, 0], rate: 25, calls: ["seekTo 3723160"] },
            { tag: "locate at 24", signal: "locate", args: [0, 0, 1, 12, 0], rate: 24, calls: ["seekTo 1500"] },
            { tag: "locate at 29.97 drop-frame", signal: "locate", args: [0, 1, 0, 2, 0], rate: 29.97,
              calls: ["seekTo 60060"] },
            { tag: "nudge", signal: "nudge", args: [0, 0, 5, 0, 0], elapsed: 5000, calls: ["seekTo 10000"] },
            { tag: "nudge back past 0", signal: "nudge", args: [0, 0, -10, 0, 0], elapsed: 5000, calls: ["seekTo 0"] },
            { tag: "setMinute", signal: "setMinute", args: [2], elapsed: at, calls: ["seekTo 150250"] },
            { tag: "setSecond", signal: "setSecond", args: [10], elapsed: at, calls: ["seekTo 3910250"] },
            { tag: "setFrame", signal: "setFrame", args: [15], elapsed: at, calls: ["seekTo 3930500"] },
            { tag: "rewind", signal: "rewind", args: [], elapsed: 5000, calls: [] },
            { tag: "timecode", signal: "timecode", args: [1000], elapsed: 5000, calls: [] },
        ].map(function (row) {
            row.duration = row.duration || hours
            return row
        })
    }

    function test_midi(data) {
        var player = makePlayer({ duration: data.duration, elapsed: data.elapsed || 0, playing: !!data.playing,
                                  paused: !data.playing })
        midiController.frameRate = data.rate || 30
        midiController[data.signal].apply(midiController, data.args)
        compare(player.playItem.calls, data.calls)
        if (data.end !== undefined)
            compare(player.playItem.elapsed, data.end)
    }

    // Switched off, the controller's commands change nothing; switched on again, they act.
    function test_midiFollowsTheWindowsSwitch() {
        var player = makePlayer({ duration: 7200000 })
        midiController.frameRate = 30
        mainWindow.enableMidiMTC = false
        midiController.play()
        midiController.locate(0, 0, 10, 0, 0)
        midiController.pause()
        compare(player.playItem.calls, [])
        mainWindow.enableMidiMTC = true
        midiController.locate(0, 0, 10, 0, 0)
        midiController.play()
        compare(player.playItem.calls, ["seekTo 10000", "resume"])
    }

    // The bar's disabled headset button opens the warning, which Escape closes again.
    function test_headsetWarning() {
        var player = makePlayer()
        var warning = part(player, "hmdNotActiveDialog")
        verify(!warning.active)
        mouseClick(findChild(player.playbackControl, "hmdUnavailableArea"))
        verify(warning.active)
        tryCompare(warning, "status", Loader.Ready)
        tryCompare(warning.item, "visible", true)
        compare(warning.item.text, "Head-mount display view not available")
        var contents = findChild(warning.item.contentItem, "dialogContents")
        qmlTest.sendKey(contents, Qt.Key_Escape, true)
        qmlTest.sendKey(contents, Qt.Key_Escape, false)
        tryCompare(warning, "active", false)
        compare(player.playItem.calls, [])
    }
}
