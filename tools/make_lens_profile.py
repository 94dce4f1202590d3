#!/usr/bin/env python3
"""Writes the built-in fisheye lens profile: 652 radii for incidence angles in equal steps from 0
to 95 degrees, as a monotone cubic (Fritsch-Carlson) through the known samples. The values are in
the profile's own unit (the last is 3.588285); the renderer divides by it.

    tools/make_lens_profile.py > engine/scene/src/LensProfileTable.inc
"""

COUNT = 652
SCALE = 3.588285
# Known normalised samples (index, radius 0..1).
KNOTS = [
    (0, 0.0), (1, 0.0018918), (2, 0.0037836), (3, 0.0056754), (4, 0.0075671), (5, 0.0094589),
    (6, 0.0113507), (7, 0.0132425), (100, 0.18843), (200, 0.37236), (300, 0.54735), (400, 0.70854),
    (500, 0.84932), (600, 0.95936), (COUNT - 1, 1.0),
]


def slopes(xs, ys):
    """Fritsch-Carlson tangents: monotone wherever the data are."""
    n = len(xs)
    d = [(ys[i + 1] - ys[i]) / (xs[i + 1] - xs[i]) for i in range(n - 1)]
    m = [0.0] * n
    m[0], m[-1] = d[0], d[-1]
    for i in range(1, n - 1):
        if d[i - 1] * d[i] <= 0:
            continue
        w1 = 2 * (xs[i + 1] - xs[i]) + (xs[i] - xs[i - 1])
        w2 = (xs[i + 1] - xs[i]) + 2 * (xs[i] - xs[i - 1])
        m[i] = (w1 + w2) / (w1 / d[i - 1] + w2 / d[i])
    return m


def main():
    xs = [float(k[0]) for k in KNOTS]
    ys = [k[1] for k in KNOTS]
    m = slopes(xs, ys)
    values = []
    j = 0
    for i in range(COUNT):
        while j + 2 < len(xs) and i > xs[j + 1]:
            j += 1
        h = xs[j + 1] - xs[j]
        t = (i - xs[j]) / h
        h00 = 2 * t**3 - 3 * t**2 + 1
        h10 = t**3 - 2 * t**2 + t
        h01 = -2 * t**3 + 3 * t**2
        h11 = t**3 - t**2
        y = h00 * ys[j] + h10 * h * m[j] + h01 * ys[j + 1] + h11 * h * m[j + 1]
        values.append(y * SCALE)
    assert all(b > a for a, b in zip(values, values[1:])), "profile must increase"
    print("// Made by tools/make_lens_profile.py: radii of the built-in fisheye lens at 652 equal")
    print("// steps of incidence angle from 0 to 95 degrees, in the profile's unit (the last value).")
    for i in range(0, COUNT, 6):
        print("    " + ", ".join("%.9f" % v for v in values[i:i + 6]) + ",")


main()
