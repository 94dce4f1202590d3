import QtQuick 2.5
import QtTest 1.1
import "data/Timeline.js" as Timeline
import "qrc:/"
import "qrc:/TembraStyles"

// TembraTimerLabel without a camera-control host: no "videoComposer" in any context.
TestCase {
    id: testCase
    name: "TimerLabel"
    when: windowShown
    width: 500
    height: 200
    visible: true

    // The three colours differ here (the defaults are all one tone).
    Component {
        id: labelComponent
        TembraTimerLabel { textColor: "#804020"; highlightcolor: "#20C040"; disabledColor: "#2040C0" }
    }

    readonly property string normal: "#804020"
    readonly property string highlight: "#20c040"
    readonly property string disabled: "#2040c0"

    function make(properties) {
        var label = createTemporaryObject(labelComponent, testCase, properties || {})
        verify(label)
        return label
    }

    function digit(label, name) { return findChild(label, name) }

    function shown(label) {
        var names = ["hours", "tenminutes", "minutes", "tenseconds", "seconds", "tenframes", "frames"]
        var text = ""
        for (var i = 0; i < names.length; ++i)
            text += digit(label, names[i]).text
        return text
    }

    function test_idleAfterCompletion() {
        var label = make()
        compare(shown(label), "0:00:0000")
        compare(label.elapsedTime, 0)
        compare(label.startTime, label.currentTime)
        verify(Math.abs(label.startTime - Date.now()) < 5000)
        compare(label.width, findChild(label, "digits").width)
        compare(label.height, digit(label, "hours").height)
        compare(digit(label, "hours").font.pixelSize, 60)
        compare(digit(label, "frames").font.pixelSize, 36)
        compare(digit(label, "seconds").font.weight, Font.Light)
    }

    function test_digitsAndColours_data() {
        return [
            { tag: "59:59.999", t: 3599999, text: "0:59:59", hours: "normal", tenminutes: "highlight" },
            { tag: "one hour", t: 3600000, text: "1:00:00", hours: "highlight", tenminutes: "highlight" },
            { tag: "9:59.999", t: 599999, text: "0:09:59", hours: "normal", tenminutes: "normal" },
            { tag: "ten minutes", t: 600000, text: "0:10:00", hours: "normal", tenminutes: "highlight" },
            { tag: "ten hours", t: 36000000, text: "0:00:00", hours: "highlight", tenminutes: "highlight" },
            { tag: "start after now", t: -5, text: "0:00:00", hours: "normal", tenminutes: "normal" },
        ]
    }

    function test_digitsAndColours(data) {
        var label = make()
        label.startTime = 1000
        label.currentTime = 1000 + data.t
        compare(shown(label), data.text + "00")
        compare(String(digit(label, "hours").color), testCase[data.hours])
        compare(String(digit(label, "tenminutes").color), testCase[data.tenminutes])
        var always = ["minutes", "tenseconds", "seconds", "tenframes", "frames"]
        for (var i = 0; i < always.length; ++i)
            compare(String(digit(label, always[i]).color), highlight, always[i])
    }

    function test_startStopAndTheLog() {
        var label = make({ smallfirstdigit: "2", smallseconddigit: "4" })
        qmlTest.console.clear()
        label.start()
        tryVerify(function () { return qmlTest.console.count("Elapsedtime: ", true) >= 3 })
        // Back-date the start: the next tick shows a minute and a second.
        label.startTime = Date.now() - 61000
        tryCompare(digit(label, "seconds"), "text", "1")
        compare(shown(label), "0:01:0124")
        label.stop()
        wait(30)
        var lines = qmlTest.console.count("Elapsedtime: ", true)
        var frozen = label.currentTime
        wait(100)
        compare(label.currentTime, frozen)
        compare(qmlTest.console.count("Elapsedtime: ", true), lines)
        compare(shown(label), "0:01:0124")
        // Without a host no video time is logged.
        compare(qmlTest.console.count("Videotime ", true), 0)
        label.start()
        compare(shown(label).substring(0, 7), "0:00:00")
        label.stop()
    }

    function test_smallDigitPadding() {
        var label = make()
        var seconds = digit(label, "seconds")
        var frames = digit(label, "frames")
        var hours = digit(label, "hours")
        var before = { seconds: seconds.x, frames: frames.x, hours: hours.x }
        label.smallDigitPadding = 6
        compare(seconds.x, before.seconds - 6)
        compare(hours.x, before.hours - 6)
        compare(frames.x, before.frames)
        compare(digit(label, "tenframes").y + digit(label, "tenframes").baselineOffset,
                seconds.y + seconds.baselineOffset)
    }

    // Every colour change fades over 140 ms, the disabled look too.
    function test_colourFades_data() {
        return [
            { tag: "disabled", change: function (label) { label.enabled = false }, to: "#2040c0" },
            { tag: "highlight colour", change: function (label) { label.highlightcolor = "#FFFFFF" }, to: "#ffffff" },
        ]
    }

    function test_colourFades(data) {
        var label = make()
        var seconds = digit(label, "seconds")
        var log = Timeline.record(seconds, "color")
        data.change(label)
        tryVerify(function () { return String(seconds.color) === data.to })
        verify(Timeline.passedBetween(log, highlight, data.to, 140), Timeline.describe(log))
        compare(Timeline.timing(log, [Timeline.end(log)], [140]), "")
    }

    function test_disabledShowsEveryDigitDisabled() {
        var label = make()
        label.startTime = 0
        label.currentTime = 3600000
        label.enabled = false
        tryVerify(function () { return String(digit(label, "hours").color) === disabled })
        compare(String(digit(label, "frames").color), disabled)
        label.enabled = true
        tryVerify(function () { return String(digit(label, "hours").color) === highlight })
    }
}
