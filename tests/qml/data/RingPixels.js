// Reads the arc of a gauge ring from a grabbed picture (over black): which ring pixels are
// lit in the bar colour, which show only the grey track.

// Angle of a pixel centre around the picture's centre, counter-clockwise from 12 o'clock,
// 0 to 2 pi.
function ccwAngle(size, i, j) {
    var c = size / 2
    var a = Math.atan2(-(i + 0.5 - c), -(j + 0.5 - c))
    return a < 0 ? a + 2 * Math.PI : a
}

// "lit" (tinted by the bar colour), "track" (grey) or "empty".
function kind(image, x, y) {
    var r = image.red(x, y) / 255, g = image.green(x, y) / 255, b = image.blue(x, y) / 255
    var hi = Math.max(r, g, b), lo = Math.min(r, g, b)
    if (hi - lo > 0.08)
        return "lit"
    return hi > 0.03 ? "track" : "empty"
}

// Pixels of the ring between radii r0 and r1 whose kind differs from expected(i, j),
// skipping those expected() leaves undecided (null). Returns a list of "i,j:kind".
function mismatches(image, size, r0, r1, expected) {
    var out = []
    var c = size / 2
    for (var j = 0; j < size; ++j) {
        for (var i = 0; i < size; ++i) {
            var d = Math.sqrt(Math.pow(i + 0.5 - c, 2) + Math.pow(j + 0.5 - c, 2))
            if (d < r0 || d > r1)
                continue
            var want = expected(i, j)
            if (want === null)
                continue
            var got = kind(image, i, j)
            if (got !== want)
                out.push(i + "," + j + ":" + got)
        }
    }
    return out
}

// The pixel at radius r and counter-clockwise angle a (radians) from 12 o'clock.
function at(size, r, a) {
    var c = size / 2
    return { x: Math.floor(c - r * Math.sin(a)), y: Math.floor(c - r * Math.cos(a)) }
}
