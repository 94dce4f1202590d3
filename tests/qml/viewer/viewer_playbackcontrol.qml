import QtQuick 2.5
import QtTest 1.1
import PlayItem 1.0
import "qrc:/qml"
import "qrc:/TembraStyles"
import "../data/Timeline.js" as Timeline

// The playback bar in a host that stands in for the player screen and the main window.
TestCase {
    id: mainWindow
    name: "PlaybackControl"
    when: windowShown
    width: 1000
    height: 300
    visible: true

    property bool loopVideo: false
    property bool viewInHMD: false
    property var switchViewCalls: 0

    function switchView() {
        switchViewCalls += 1
    }

    QtObject {
        id: hmdNotActiveDialog
        property bool active: false
    }

    QtObject {
        id: player
        property string source: "/movies/a.mp4"
    }

    PlayItem {
        id: playItem
    }

    Component {
        id: barComponent
        Item {
            property alias bar: bar
            width: 1000
            height: 200
            PlaybackControlUI {
                id: bar
                duration: playItem.duration
            }
        }
    }

    SignalSpy { id: stopSpy; signalName: "stopClicked" }
    SignalSpy { id: pauseSpy; signalName: "pauseClicked" }
    SignalSpy { id: positionSpy; signalName: "changePosition" }

    function makeBar(duration) {
        playItem.script({ duration: duration === undefined ? 10000 : duration, elapsed: 0 })
        loopVideo = false
        viewInHMD = false
        switchViewCalls = 0
        hmdNotActiveDialog.active = false
        player.source = "/movies/a.mp4"
        var host = createTemporaryObject(barComponent, mainWindow)
        verify(host)
        var spies = [stopSpy, pauseSpy, positionSpy]
        for (var i = 0; i < spies.length; ++i) {
            spies[i].target = host.bar
            spies[i].clear()
        }
        mouseMove(mainWindow, 990, 290)
        return host.bar
    }

    function part(bar, name) {
        return findChild(bar, name)
    }

    function imageName(item) {
        var source = String(item.source)
        return source.substring(source.lastIndexOf("/") + 1)
    }

    function test_geometry() {
        var bar = makeBar()
        compare(bar.height, 72)
        compare(bar.width, 1000)
        compare(bar.y, 200 - 72)
        compare(part(bar, "stopButton").x, 12)
        compare(part(bar, "playButton").x, 12 + 50 + 12)
        compare(part(bar, "time").x, 1000 - 290)
        compare(part(bar, "loopButton").x + 34, 1000 - 290 - 16)
        var seeker = part(bar, "seeker")
        compare(seeker.x, 124)
        compare(seeker.x + seeker.width, part(bar, "loopButton").x + 4)
        compare(part(bar, "hmdButton").x + 100, 1000 - 15)
    }

    function test_timeTexts_data() {
        return [
            { tag: "0 ms", duration: 0, text: "0:00:00" },
            { tag: "59 999 ms", duration: 59999, text: "0:00:59" },
            { tag: "61 500 ms", duration: 61500, text: "0:01:01" },
            { tag: "3 723 000 ms", duration: 3723000, text: "1:02:03" },
            { tag: "36 000 000 ms", duration: 36000000, text: "10:00:00" },
        ]
    }

    function test_timeTexts(data) {
        var bar = makeBar(data.duration)
        compare(bar.durationText, data.text)
        compare(part(bar, "durationTextItem").text, data.text)
        compare(bar.elapsedText, "0:00:00")
        // The elapsed text shows the time under the handle.
        part(bar, "seeker").value = 1
        compare(bar.elapsedText, data.text)
        compare(part(bar, "elapsedTextItem").text, data.text)
        compare(bar.elapsed, data.duration)
    }

    function test_setElapsed_data() {
        return [
            { tag: "half of 10 s", duration: 10000, elapsed: 4999.5, value: 0.5, text: "0:00:05" },
            { tag: "last millisecond", duration: 10000, elapsed: 9999, value: 1, text: "0:00:10" },
            { tag: "beyond the end", duration: 10000, elapsed: 12000, value: 1, text: "0:00:10" },
            { tag: "no duration", duration: 0, elapsed: 5000, value: 0, text: "0:00:00" },
            { tag: "1 ms movie at 0", duration: 1, elapsed: 0, value: 0, text: "0:00:00" },
            { tag: "1 ms movie at 1", duration: 1, elapsed: 1, value: 1, text: "0:00:00" },
        ]
    }

    function test_setElapsed(data) {
        var bar = makeBar(data.duration)
        var seeker = part(bar, "seeker")
        seeker.value = 0.7
        bar.setElapsed(data.elapsed)
        compare(seeker.value, data.value)
        compare(bar.elapsedText, data.text)
    }

    // Each buffering phase shows whole 800 ms cycles of dots, one more dot every 200 ms. The
    // buffering ends after `endAfter` dots have changed, so no stall can move it into another
    // cycle; the dots are timed by their phases against the stalls of the animation clock.
    function test_bufferingDots_data() {
        return [
            { tag: "ended before the first dot", endAfter: 0, cycles: 1 },
            { tag: "ended in the second cycle", endAfter: 5, cycles: 2 },
        ]
    }

    function test_bufferingDots(data) {
        var bar = makeBar()
        var button = part(bar, "playButton")
        var dots = part(bar, "dotsAnimationItem")
        bar.paused = false
        compare(imageName(button), "icon-pause-50.png")
        var events = []
        var dotsLog = Timeline.record(dots, "dotsAnimationState")
        dots.dotsAnimationStateChanged.connect(function () {
            events.push("dots " + dots.dotsAnimationState)
            if (dotsLog.events.length === data.endAfter)
                bar.buffering = false
        })
        button.sourceChanged.connect(function () { events.push(imageName(button)) })
        var from = Timeline.now(dotsLog)
        bar.buffering = true
        verify(dots.visible)
        if (data.endAfter === 0)
            bar.buffering = false
        tryVerify(function () { return !dots.visible }, 3000 * data.cycles * qmlTest.timeScale)
        compare(imageName(button), "icon-pause-50.png")

        var expected = ["icon-empty-50.png"]
        var phases = []
        for (var c = 0; c < data.cycles; ++c) {
            for (var n = 1; n <= 4; ++n) {
                expected.push("dots " + (n % 4))
                phases.push(200)
            }
        }
        expected.push("icon-pause-50.png")
        console.log("buffering " + data.tag + ": " + Timeline.describe(dotsLog))
        compare(events, expected)
        var times = dotsLog.events.map(function (e) { return e.t })
        var wrong = Timeline.timing(dotsLog, times, phases, from)
        verify(wrong === "", wrong)
    }

    // Two dots lit and the third dark, then all three. A loaded machine can let the animation
    // clock fall behind the 200 ms steps, so each look waits for a step whose fades have settled.
    function test_dotsLightOneByOne() {
        var bar = makeBar()
        var dots = part(bar, "dotsAnimationItem")
        var dot = [0, 1, 2].map(function (i) { return findChild(dots, "dot" + i) })
        function lit(state, opacities) {
            return function () {
                return dots.dotsAnimationState === state
                    && dot.every(function (d, i) { return d.opacity === opacities[i] })
            }
        }
        bar.buffering = true
        tryVerify(lit(2, [1, 1, 0]), 3000 * qmlTest.timeScale, "two dots lit, the third dark")
        tryVerify(lit(3, [1, 1, 1]), 3000 * qmlTest.timeScale, "all three dots lit")
        compare(dot[0].width, 3)
        bar.buffering = false
    }

    function test_playImageFollowsPaused() {
        var bar = makeBar()
        var button = part(bar, "playButton")
        compare(imageName(button), "icon-play-50.png")
        bar.paused = false
        compare(imageName(button), "icon-pause-50.png")
    }

    // How the bar answers hide: by hand, in the headset view, while the handle is held or hovered.
    function test_hide_data() {
        return [
            { tag: "hidden", stays: false },
            { tag: "in the headset view", viewInHMD: true, stays: true },
            { tag: "handle held", hold: true, stays: true },
            { tag: "pointer on the handle", hover: true, stays: true },
        ]
    }

    function test_hide(data) {
        var bar = makeBar()
        var seeker = part(bar, "seeker")
        var handle = findChild(seeker, "handle")
        viewInHMD = !!data.viewInHMD
        // A real pointer reaches the handle before it presses it.
        if (data.hold || data.hover)
            mouseMove(handle, 21.5, 21.5)
        if (data.hold)
            mousePress(handle, 21.5, 21.5)
        bar.hide = true
        wait(600)
        compare(bar.opacity, data.stays ? 1 : 0)
        compare(bar.visible, data.stays)
        if (!data.stays)
            return
        // Letting go fades the bar out in 400 ms, still visible halfway.
        viewInHMD = false
        if (data.hold) {
            // Held, the handle keeps the bar even with the pointer off it.
            mouseMove(mainWindow, 990, 290, -1, Qt.LeftButton)
            wait(600)
            compare(bar.opacity, 1)
            mouseRelease(mainWindow, 990, 290)
        }
        var fade = Timeline.record(bar, "opacity", function () { return bar.visible })
        var from = Timeline.now(fade)
        mouseMove(mainWindow, 990, 290)
        tryCompare(bar, "visible", false, 2000 * qmlTest.timeScale)
        console.log("bar faded out in " + (Timeline.last(fade, 0) - from) + " ms")
        verify(Timeline.passedBetween(fade, 1, 0, 400), Timeline.describe(fade))
        verify(fade.events.every(function (e) { return e.x === (e.v !== 0) }), Timeline.describe(fade))
        compare(Timeline.timing(fade, [Timeline.last(fade, 0)], [400], from), "")
        Timeline.stop(fade)
        // Cleared, it comes back.
        bar.hide = false
        tryCompare(bar, "opacity", 1, 1000)
    }

    function test_buttons() {
        var bar = makeBar()
        mouseClick(part(bar, "stopButton"))
        compare(stopSpy.count, 1)
        mouseClick(part(bar, "playButton"))
        mouseClick(part(bar, "playButton"))
        compare(pauseSpy.count, 2)
        var loop = part(bar, "loopButton")
        mouseClick(loop)
        verify(loopVideo)
        compare(imageName(loop), "icon-loop-34-selected.png")
        mouseClick(loop)
        verify(!loopVideo)
        compare(imageName(loop), "icon-loop-34.png")
        compare(stopSpy.count, 1)
        compare(positionSpy.count, 0)
    }

    function test_seekerReportsPositions() {
        var bar = makeBar()
        var seeker = part(bar, "seeker")
        var middle = 8 + 21.5 + (seeker.width - 16 - 43) / 2
        mousePress(seeker, middle, 30)
        verify(bar.dragged)
        mouseRelease(seeker, middle, 30)
        verify(!bar.dragged)
        compare(positionSpy.count, 2)
        compare(positionSpy.signalArguments[1][0], 0.5)
    }

    function test_hmdButton_data() {
        return [
            { tag: "no headset", device: false, source: "/movies/a.mp4", enabled: false },
            { tag: "no movie", device: true, source: "", enabled: false },
            { tag: "headset and movie", device: true, source: "/movies/a.mp4", enabled: true },
            // The headset view must be leavable once the headset is gone.
            { tag: "headset lost in the headset view", device: false, source: "/movies/a.mp4", inHeadset: true,
              enabled: true },
        ]
    }

    function test_hmdButton(data) {
        var bar = makeBar()
        player.source = data.source
        bar.ovrDeviceAvailable = data.device
        viewInHMD = !!data.inHeadset
        var button = part(bar, "hmdButton")
        compare(button.enabled, data.enabled)
        mouseClick(button)
        compare(switchViewCalls, data.enabled ? 1 : 0)
        compare(hmdNotActiveDialog.active, !data.enabled)
        // Lit only by the headset view, never by a click.
        compare(button.toggled, !!data.inHeadset)
        viewInHMD = true
        verify(button.toggled)
    }

    // Its text is translated like every text the viewer shows.
    function test_hmdButtonTextTranslates() {
        qmlTest.markTranslations(true)
        var text = part(makeBar(), "hmdButton").text
        qmlTest.markTranslations(false)
        compare(text, "\u00bbHMD")
    }

    function test_withoutSeekerAndTime() {
        var bar = makeBar()
        var names = ["stopButton", "playButton", "loopButton", "hmdButton"]
        var before = names.map(function (n) { return part(bar, n).x })
        bar.showSeekerAndTime = false
        verify(!part(bar, "seeker").visible)
        verify(!part(bar, "time").visible)
        compare(names.map(function (n) { return part(bar, n).x }), before)
        verify(part(bar, "hmdButton").visible)
    }

    function test_disabledBar() {
        var bar = makeBar()
        bar.enabled = false
        compare(part(bar, "time").opacity, Style.color.disabled)
        compare(part(bar, "seeker").opacity, Style.color.disabled)
        mouseClick(part(bar, "playButton"))
        compare(pauseSpy.count, 0)
        // The disabled bar keeps even the headset warning shut.
        mouseClick(part(bar, "hmdButton"))
        verify(!hmdNotActiveDialog.active)
    }
}
