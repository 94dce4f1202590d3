// Records every change of one property with its time, so a fade is checked by its phases
// and order rather than by sampling it at a moment a loaded machine may miss.

// Starts recording item[property]; each change is kept as { t: ms since now, v: value }.
function record(item, property) {
    var log = { start: Date.now(), events: [] }
    item[property + "Changed"].connect(function () {
        var v = item[property]
        log.events.push({ t: Date.now() - log.start, v: typeof v === "object" ? String(v) : v })
    })
    return log
}

// Milliseconds from the start to the last change, or -1 without any.
function end(log) {
    return log.events.length ? log.events[log.events.length - 1].t : -1
}

// Whether some change lies strictly between the values from and to (numbers), or, for
// other values, differs from both.
function passedBetween(log, from, to) {
    for (var i = 0; i < log.events.length; ++i) {
        var v = log.events[i].v
        if (typeof v === "number" ? (v > Math.min(from, to) && v < Math.max(from, to)) : (v !== from && v !== to))
            return true
    }
    return false
}

function describe(log) {
    return JSON.stringify(log.events)
}
