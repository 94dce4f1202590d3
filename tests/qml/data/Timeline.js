// Records every change of one property with its time, so a fade is checked by its phases
// and order rather than by sampling it at a moment a loaded machine may miss.
//
// Timing on a loaded machine: an animation or a Timer runs on the wall clock, so it only ever
// ends late, never early, and only as late as the first frame after it was due. Beside the
// changes, a log keeps the ticks of a clock on Qt's animation timer, which ticks every frame
// while the process runs; a loaded machine shows as long gaps between them. A phase may start a
// frame late and end a frame late: its deadline is its length plus twice the longest gap seen
// meanwhile, plus a little. Tight on an idle machine, as loose as the load made it.
// The clock is an animation, so its ticks are the very updates the animations under test get (a
// Timer's come through events of their own), and it keeps its own animation time: a tick whose
// step in that time is longer than the wall-clock gap before it shows a stall as well.

// Qt's animation clock may count up to 50 ms from before an animation (or Timer) started.
var early = 50
// Hand-overs between the change that is due and its record.
var slack = 30

// Starts recording item[property]; each change is kept as { t: ms since now, v: value }, and
// with `extra`, a function, also { x: what it returned right then }. The log's clock lives as
// long as the item, or until stop(log).
function record(item, property, extra) {
    return recordFrom(Date.now(), item, property, extra)
}

// Records like record(), on the time line of `log`: its times count from log's start, so times
// taken from the two logs can be mixed in one timing(). Two plain records differ by the making
// of the first one's clock, tens of milliseconds on a loaded machine.
function recordWith(log, item, property, extra) {
    return recordFrom(log.start, item, property, extra)
}

function recordFrom(start, item, property, extra) {
    var log = { start: start, events: [], ticks: [] }
    log.begin = Date.now() - start
    log.watch = function () {
        var v = item[property]
        var e = { t: Date.now() - log.start, v: typeof v === "object" ? String(v) : v }
        if (extra)
            e.x = extra()
        log.events.push(e)
    }
    log.signal = item[property + "Changed"]
    log.signal.connect(log.watch)
    log.clock = Qt.createQmlObject("import QtQuick 2.0; NumberAnimation { id: clock; property real tick: 0; "
                                   + "target: clock; property: \"tick\"; from: 0; to: 1000000000; "
                                   + "duration: 1000000000; running: true }", item, "TimelineClock")
    var clockTime = 0
    log.steps = []
    log.clock.tickChanged.connect(function () {
        log.ticks.push(Date.now() - log.start)
        log.steps.push(log.clock.tick - clockTime)
        clockTime = log.clock.tick
    })
    return log
}

// Ends the recording; for an item that outlives the test function.
function stop(log) {
    log.signal.disconnect(log.watch)
    log.clock.destroy()
}

// Runs `action` once, right after the first change of item[property] to a value for which
// `when` returns true: at the next pass of the event loop, before the next frame moves anything.
// For a step in the middle of an animation that a poll could miss. The returned object's `done`
// turns true once it ran.
function once(item, property, when, action) {
    var state = { done: false }
    var seen = false
    var watch = function () {
        if (seen || !when(item[property]))
            return
        seen = true
        item[property + "Changed"].disconnect(watch)
        Qt.callLater(function () {
            action()
            state.done = true
        })
    }
    item[property + "Changed"].connect(watch)
    return state
}

// Milliseconds since the start of the log.
function now(log) {
    return Date.now() - log.start
}

// Milliseconds from the start to the last change, or -1 without any.
function end(log) {
    return log.events.length ? log.events[log.events.length - 1].t : -1
}

// The recorded values in order.
function values(log) {
    return log.events.map(function (e) { return e.v })
}

// Equal values; numbers as tryCompare() sees them, within 0.00001.
function same(a, b) {
    return a === b || (typeof a === "number" && typeof b === "number" && Math.abs(a - b) < 0.00001)
}

// Time of the first change after `after` ms (default: any) whose value is `value` (or for
// which the function `value` returns true), or -1.
function first(log, value, after) {
    for (var i = 0; i < log.events.length; ++i) {
        var e = log.events[i]
        if ((after === undefined || e.t > after) && (typeof value === "function" ? value(e.v) : same(e.v, value)))
            return e.t
    }
    return -1
}

// Time of the last change to `value`, or -1.
function last(log, value) {
    for (var i = log.events.length - 1; i >= 0; --i) {
        if (same(log.events[i].v, value))
            return log.events[i].t
    }
    return -1
}

// The lowest number recorded (undefined without any change).
function lowest(log) {
    return log.events.length ? Math.min.apply(null, values(log)) : undefined
}

// Whether it faded rather than jumped: some change before the value last reached `to` lies
// strictly between the numbers from and to, or, for other values, differs from both. Given the
// fade's `duration`, a machine so loaded that the clock did not tick in its last part had no
// frame to show such a value in: that passes too.
function passedBetween(log, from, to, duration) {
    var reached = last(log, to)
    for (var i = 0; i < log.events.length && log.events[i].t <= reached; ++i) {
        var v = log.events[i].v
        if (typeof v === "number" ? (v > Math.min(from, to) && v < Math.max(from, to) && !same(v, from) && !same(v, to))
                                  : (v !== from && v !== to))
            return true
    }
    if (reached < 0 || duration === undefined)
        return false
    // The clock stepped over the fade's whole length in the update that ended it.
    if (log.ticks.some(function (t, i) { return Math.abs(t - reached) <= 5 && log.steps[i] >= duration - early }))
        return true
    return !log.ticks.some(function (t) { return t > reached - duration + early && t < reached - 5 })
}

// The longest gap between two of the clock's ticks (the recording's beginning and now count as
// ticks) that overlaps from..to (ms since the start).
function stall(log, from, to) {
    var ticks = [log.begin].concat(log.ticks, [now(log)])
    var longest = 0
    for (var i = 1; i < ticks.length; ++i) {
        if (ticks[i] > from && ticks[i - 1] < to)
            longest = Math.max(longest, ticks[i] - ticks[i - 1], i <= log.steps.length ? log.steps[i - 1] : 0)
    }
    return longest
}

// Checks the times of changes against their phases: times[i] (ms since the start) is due
// phases[i] ms after times[i - 1] (the first after `from`, default when the recording began).
// None may come before it is due, counted from `from` (Qt's early start aside), and none may take
// longer than its phase plus two frames of the slowest seen in it, plus the slack. Returns "" or
// what went wrong.
function timing(log, times, phases, from) {
    var before = from === undefined ? log.begin : from
    var due = before
    for (var i = 0; i < phases.length; ++i) {
        due += phases[i]
        if (!(times[i] >= 0))
            return "change " + i + " never came: " + describe(log)
        if (times[i] < due - early)
            return "change " + i + " at " + times[i] + " ms, due at " + due + " ms: " + describe(log)
        var allowed = phases[i] + 2 * stall(log, before, times[i]) + slack
        if (times[i] - before > allowed)
            return "phase " + i + " took " + (times[i] - before) + " ms, allowed " + allowed + " ms: " + describe(log)
        before = times[i]
    }
    return ""
}

// The changes, the longest gap between the clock's ticks, and how far the animation time fell
// behind the wall clock between the first tick and the last (many short steps can add up where no
// single one is long), for a failure message.
function describe(log) {
    var gap = 0
    var step = 0
    var advanced = 0
    for (var i = 1; i < log.ticks.length; ++i) {
        gap = Math.max(gap, log.ticks[i] - log.ticks[i - 1])
        step = Math.max(step, log.steps[i])
        advanced += log.steps[i]
    }
    var behind = log.ticks.length > 1 ? log.ticks[log.ticks.length - 1] - log.ticks[0] - advanced : 0
    return JSON.stringify(log.events) + " (longest tick gap " + gap + " ms, longest clock step "
            + Math.round(step) + " ms, animation time behind the wall clock by " + Math.round(behind) + " ms)"
}
