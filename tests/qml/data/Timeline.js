// Records every change of one property with its time, so a fade is checked by its phases
// and order rather than by sampling it at a moment a loaded machine may miss.
//
// Timing on a loaded machine: an animation or a Timer only ever runs late, never early, and
// only as late as the test process was kept from running. Beside the changes, a log keeps the
// ticks of a clock on Qt's animation timer, which ticks every frame (about 16 ms) while the
// process runs; a gap between two ticks beyond that is time the process lost. A deadline is
// then "when it was due, plus the time lost meanwhile, plus a little": tight on an idle machine,
// as loose as the load made it, and never loose enough to hide a doubled duration.

// Qt's animation clock may count up to 50 ms from before an animation (or Timer) started.
var early = 50
// Frames and hand-overs between the change that is due and the one that is recorded.
var slack = 60
// A clock tick this long after the one before is on time; any more is time lost.
var frame = 20

// Starts recording item[property]; each change is kept as { t: ms since now, v: value }, and
// with `extra`, a function, also { x: what it returned right then }. The log's clock lives as
// long as the item, or until stop(log).
function record(item, property, extra) {
    var log = { start: Date.now(), events: [], ticks: [] }
    log.watch = function () {
        var v = item[property]
        var e = { t: Date.now() - log.start, v: typeof v === "object" ? String(v) : v }
        if (extra)
            e.x = extra()
        log.events.push(e)
    }
    log.signal = item[property + "Changed"]
    log.signal.connect(log.watch)
    log.clock = Qt.createQmlObject("import QtQuick 2.0; Timer { interval: 1; repeat: true; running: true }",
                                   item, "TimelineClock")
    log.clock.triggered.connect(function () { log.ticks.push(Date.now() - log.start) })
    return log
}

// Ends the recording.
function stop(log) {
    log.signal.disconnect(log.watch)
    log.clock.destroy()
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

// Time of the first change after `after` ms (default: any) whose value is `value` (or for
// which the function `value` returns true), or -1.
function first(log, value, after) {
    for (var i = 0; i < log.events.length; ++i) {
        var e = log.events[i]
        if ((after === undefined || e.t > after) && (typeof value === "function" ? value(e.v) : e.v === value))
            return e.t
    }
    return -1
}

// Time of the last change to `value`, or -1.
function last(log, value) {
    for (var i = log.events.length - 1; i >= 0; --i) {
        if (log.events[i].v === value)
            return log.events[i].t
    }
    return -1
}

// The lowest and the highest numbers recorded (undefined without any change).
function lowest(log) {
    return log.events.length ? Math.min.apply(null, values(log)) : undefined
}

function highest(log) {
    return log.events.length ? Math.max.apply(null, values(log)) : undefined
}

// Whether it faded rather than jumped: some change before the value last reached `to` lies
// strictly between the numbers from and to, or, for other values, differs from both. Given the
// fade's `duration`, a machine so loaded that the clock did not tick in its last part had no
// frame to show such a value in: that passes too.
function passedBetween(log, from, to, duration) {
    var reached = last(log, to)
    for (var i = 0; i < log.events.length && log.events[i].t <= reached; ++i) {
        var v = log.events[i].v
        if (typeof v === "number" ? (v > Math.min(from, to) && v < Math.max(from, to)) : (v !== from && v !== to))
            return true
    }
    return reached >= 0 && duration !== undefined
            && !log.ticks.some(function (t) { return t > reached - duration + early && t < reached - 5 })
}

// Milliseconds the process lost between from and to (ms since the start), read from the
// gaps between the clock's ticks.
function lost(log, from, to) {
    var total = 0
    var before = 0
    var ticks = log.ticks.concat([now(log)])
    for (var i = 0; i < ticks.length && before < to; ++i) {
        var gap = Math.min(ticks[i], to) - Math.max(before, from)
        if (gap > frame)
            total += gap - frame
        before = ticks[i]
    }
    return total
}

// Checks the times of changes against their phases: times[i] (ms since the start) is due
// phases[i] ms after times[i - 1] (the first after `from`, default the start). None may come
// before it is due, counted from `from` (Qt's early start aside), and none may take longer than
// its phase plus the time lost in it plus the slack. Returns "" or what went wrong.
function timing(log, times, phases, from) {
    var before = from || 0
    var due = before
    for (var i = 0; i < phases.length; ++i) {
        due += phases[i]
        if (!(times[i] >= 0))
            return "change " + i + " never came: " + describe(log)
        if (times[i] < due - early)
            return "change " + i + " at " + times[i] + " ms, due at " + due + " ms: " + describe(log)
        var allowed = phases[i] + lost(log, before, times[i]) + slack
        if (times[i] - before > allowed)
            return "phase " + i + " took " + (times[i] - before) + " ms, allowed " + allowed + " ms: " + describe(log)
        before = times[i]
    }
    return ""
}

// The changes, and the longest gap between the clock's ticks, for a failure message.
function describe(log) {
    var gap = 0
    for (var i = 1; i < log.ticks.length; ++i)
        gap = Math.max(gap, log.ticks[i] - log.ticks[i - 1])
    return JSON.stringify(log.events) + " (longest tick gap " + gap + " ms)"
}
