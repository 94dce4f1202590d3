/*
 * Computes the stitched panorama on the CPU. fisheyeCoords maps a panorama point into each
 * camera's texture through lensRadius. stitchWeights blends the two cameras around the nearest
 * seam, with a back seam between cameras 3 and 0. stitch samples the four frames bilinearly with
 * those weights for every output pixel. fisheyeFromEquirect runs the lens model backwards,
 * inverting lensRadius by a table, to make camera frames from an equirectangular picture.
 */
#include "stitch_reference.h"

#include <QVector>

#include <algorithm>
#include <array>
#include <cmath>

namespace stitchref {
namespace {
constexpr double kPi = 3.14159265358979323846;

double radians(double degrees)
{
    return degrees * kPi / 180;
}

// For x halfway between e0 and e1, t is 0.5 and the result is 0.5. Outside the edges the result is
// 0 or 1.
double smoothstep(double e0, double e1, double x)
{
    const double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

// 1 before the seam and 0 after it: with mid -55 and width 6, y = -58 gives 1, -55 gives 0.5 and
// -52 gives 0.
double seamWeight(double mid, double width, double y)
{
    return 1 - smoothstep(mid - width * 0.5, mid + width * 0.5, y);
}

// Ramp of the outer cameras' convergence towards the back seam, by yaw from the lens axis.
double backseamFactor(QPointF tc, double fovRadians, double maxValue, const std::array<double, 4>& angles)
{
    // Centres the texture coordinate on -1..1. The angle off the axis is taken as proportional to
    // that radius across the field.
    const double x = 2 * tc.x() - 1;
    const double y = 2 * tc.y() - 1;
    const double r = std::hypot(x, y);
    const double theta = std::atan2(y, x);
    const double phi = 0.5 * r * fovRadians;
    const double vx = std::sin(phi) * std::cos(theta);
    const double vz = std::cos(phi);
    // Yaw in degrees, 0 on the lens axis: at the centre, vx = 0 and vz = 1 give -90 + 90.
    const double yaw = -std::atan2(vz, vx) * 180 / kPi + 90;
    const double minValue = 1;
    // maxValue at angles[0], falling to 1 at angles[1]. With maxValue 1.2 and angles -90, -60, a
    // yaw of -75 gives 1 + 0.2 × 0.5 = 1.1.
    if (angles[0] < yaw && yaw < angles[1])
        return minValue
            + (maxValue - minValue) * (1 - std::abs(angles[0] - yaw) / std::abs(angles[0] - angles[1]));
    if (angles[2] < yaw && yaw < angles[3])
        return minValue
            + (maxValue - minValue) * (1 - std::abs(angles[3] - yaw) / std::abs(angles[3] - angles[2]));
    if (angles[1] < yaw && yaw < angles[2])
        return minValue;
    return 1;
}

struct Rgba {
    double c[4] = { 0, 0, 0, 0 };
};

// A null image gives all zeros. Sampling uses pixel centres: at.x 0.5 on a width of 1024 gives x
// 511.5, which averages columns 511 and 512. Neighbours past the edge are clamped.
Rgba sample(const QImage& image, QPointF at)
{
    Rgba out;
    if (image.isNull())
        return out;
    const int w = image.width();
    const int h = image.height();
    const double x = at.x() * w - 0.5;
    const double y = at.y() * h - 0.5;
    const int x0 = int(std::floor(x));
    const int y0 = int(std::floor(y));
    const double fx = x - x0;
    const double fy = y - y0;
    for (int dy = 0; dy < 2; ++dy) {
        for (int dx = 0; dx < 2; ++dx) {
            const int px = std::clamp(x0 + dx, 0, w - 1);
            const int py = std::clamp(y0 + dy, 0, h - 1);
            const QRgb p = reinterpret_cast<const QRgb*>(image.constScanLine(py))[px];
            const double weight = (dx ? fx : 1 - fx) * (dy ? fy : 1 - fy);
            out.c[0] += weight * qRed(p);
            out.c[1] += weight * qGreen(p);
            out.c[2] += weight * qBlue(p);
            out.c[3] += weight * qAlpha(p);
        }
    }
    return out;
}
} // namespace

// Gives 0 on the axis, grows with phi through an odd polynomial, and scales linearly with
// convergence.
double lensRadius(double phi, double convergence)
{
    const double phid = phi
        * (1 + 0.03456 * std::pow(phi, 2) - 0.0356 * std::pow(phi, 4) + 0.0192 * std::pow(phi, 6)
            - 0.00375 * std::pow(phi, 8));
    return (990.0 / 1024.0) * (590.9091 * phid * convergence) / 1024.0 * 0.5;
}

QPointF fisheyeCoords(double s, double t, double direction, double convergence, double fov)
{
    // s maps to longitude -π..π, with s 0.5 looking along +y. t maps to latitude -π/2..π/2.
    const double theta = 2 * kPi * (s - 0.5);
    const double phi = kPi * (t - 0.5);
    const double px = std::cos(phi) * std::sin(theta);
    const double py = std::cos(phi) * std::cos(theta);
    const double pz = std::sin(phi);
    // Turn by `direction` about z, so the lens axis becomes +y.
    const double a = radians(direction);
    const double rx = px * std::cos(a) - py * std::sin(a);
    const double ry = px * std::sin(a) + py * std::cos(a);
    // The azimuth is measured in the x-z plane around the lens axis. offAxis is the angle from +y.
    const double azimuth = std::atan2(pz, rx);
    const double offAxis = std::atan2(std::hypot(rx, pz), ry);
    // Points beyond half the field of view are outside the lens.
    if (offAxis > radians(fov) * 0.5)
        return { -1, -1 };
    const double r = lensRadius(offAxis, convergence);
    return { 0.5 + r * std::cos(azimuth), 0.5 + r * std::sin(azimuth) };
}

Weights stitchWeights(double s, double t, const Params& p)
{
    Weights out;
    QPointF at[4];
    for (int n = 0; n < 4; ++n)
        at[n] = fisheyeCoords(s, t, p.direction[n], p.convergence[n], p.fov);
    // Cameras 0 and 3 are first placed with their own convergence to find the yaw. They are then
    // placed again with the convergence ramped towards the back seam.
    const double conv1 = backseamFactor(at[0], radians(p.fov), p.backseamConvergence, { -90, -60, 90, 90 });
    const double conv4 = backseamFactor(at[3], radians(p.fov), p.backseamConvergence, { -90, -90, 60, 90 });
    at[0] = fisheyeCoords(s, t, p.direction[0], conv1, p.fov);
    at[3] = fisheyeCoords(s, t, p.direction[3], conv4, p.fov);
    for (int n = 0; n < 4; ++n)
        out.at[n] = at[n];

    // Weight a of `first` against `second`.
    auto blend = [&out](int first, int second, double a) {
        a = std::clamp(a, 0.0, 1.0);
        out.w[first] += a;
        out.w[second] += 1 - a;
    };
    // Longitude in degrees, -180..180, matching the longitude fisheyeCoords gives s.
    const double y = s * 360 - 180;
    const double h = p.backseamWidth * 0.5;
    const double* m = p.seamMid;
    const double* w = p.seamWidth;
    // Near -180, camera 3's share falls from 0.5 at -180 to 0 at -180 + h. With the default
    // backseamWidth 4, h is 2.
    if (y < -180 + h)
        blend(3, 0, 0.5 - 0.5 * smoothstep(-180, -180 + h, y));
    else if (y < m[0])
        blend(0, 1, seamWeight(m[0], w[0], y));
    else if (y < m[1]) {
        // Between two seams, the nearer one picks the pair. With the defaults, y = 0 is equally
        // far from -55 and 55, and seamWeight(55, 6, 0) = 1 gives camera 2 everything.
        if (std::abs(y - m[0]) < std::abs(y - m[1]))
            blend(0, 1, seamWeight(m[0], w[0], y));
        else
            blend(1, 2, seamWeight(m[1], w[1], y));
    } else if (y < m[2]) {
        if (std::abs(y - m[1]) < std::abs(y - m[2]))
            blend(1, 2, seamWeight(m[1], w[1], y));
        else
            blend(2, 3, seamWeight(m[2], w[2], y));
    } else if (y > 180 - h)
        blend(0, 3, 0.5 * smoothstep(180 - h, 180, y));
    else
        blend(2, 3, seamWeight(m[2], w[2], y));
    return out;
}

QImage stitch(const QImage cameras[4], int width, int height, const Params& params)
{
    QImage out(width, height, QImage::Format_ARGB32);
    for (int row = 0; row < height; ++row) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(row));
        // Output pixels are sampled at their centres, in both directions.
        const double t = (row + 0.5) / height;
        for (int column = 0; column < width; ++column) {
            const Weights weights = stitchWeights((column + 0.5) / width, t, params);
            double rgb[3] = { 0, 0, 0 };
            for (int n = 0; n < 4; ++n) {
                // Cameras with no weight are not sampled at all.
                if (weights.w[n] <= 0)
                    continue;
                const Rgba c = sample(cameras[n], weights.at[n]);
                for (int k = 0; k < 3; ++k)
                    rgb[k] += weights.w[n] * c.c[k];
            }
            // Each channel is clamped and rounded; qRgb makes the pixel opaque.
            line[column] = qRgb(int(std::lround(std::clamp(rgb[0], 0.0, 255.0))),
                int(std::lround(std::clamp(rgb[1], 0.0, 255.0))),
                int(std::lround(std::clamp(rgb[2], 0.0, 255.0))));
        }
    }
    return out;
}

QImage fisheyeFromEquirect(const QImage& equirect, double direction, int side)
{
    const QImage source = equirect.convertToFormat(QImage::Format_ARGB32);
    // The lens radius grows with the angle up to the field's edge: invert it by table.
    constexpr int kSteps = 8192;
    const double maxPhi = radians(195) * 0.5;
    // 8193 radii for phi from 0 to half of 195°. lower_bound relies on the table rising with phi.
    QVector<double> radii(kSteps + 1);
    for (int i = 0; i <= kSteps; ++i)
        radii[i] = lensRadius(maxPhi * i / kSteps, 1);

    QImage out(side, side, QImage::Format_ARGB32);
    const double a = radians(direction);
    for (int row = 0; row < side; ++row) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(row));
        for (int column = 0; column < side; ++column) {
            const double dx = (column + 0.5) / side - 0.5;
            const double dy = (row + 0.5) / side - 0.5;
            const double r = std::hypot(dx, dy);
            // Beyond the largest radius the pixel lies outside the 195° field.
            if (r > radii[kSteps]) {
                line[column] = qRgb(0, 0, 0);
                continue;
            }
            const auto upper = std::lower_bound(radii.begin(), radii.end(), r);
            // i is at least 1, so r = 0 (found at index 0) gives f = 0 and phi 0. phi is
            // interpolated linearly between entries.
            const int i = std::max(1, int(upper - radii.begin()));
            const double f = (r - radii[i - 1]) / (radii[i] - radii[i - 1]);
            const double phi = maxPhi * (i - 1 + f) / kSteps;
            const double azimuth = std::atan2(dy, dx);
            // Lens frame: axis +y, image x along +x, image y along +z; back to the panorama.
            const double rx = std::sin(phi) * std::cos(azimuth);
            const double ry = std::cos(phi);
            const double pz = std::sin(phi) * std::sin(azimuth);
            // Inverse of the turn in fisheyeCoords, taking the lens frame back to panorama axes.
            const double px = rx * std::cos(a) + ry * std::sin(a);
            const double py = -rx * std::sin(a) + ry * std::cos(a);
            // Inverses of the longitude and latitude mappings in fisheyeCoords.
            const double s = std::atan2(px, py) / (2 * kPi) + 0.5;
            const double t = std::asin(std::clamp(pz, -1.0, 1.0)) / kPi + 0.5;
            // Wrap around horizontally, clamp at the poles.
            const int w = source.width();
            const int h = source.height();
            const double x = s * w - 0.5;
            // Only y is clamped; x is wrapped when the neighbours are read.
            const double y = std::clamp(t * h - 0.5, 0.0, h - 1.0);
            const int x0 = int(std::floor(x));
            const int y0 = int(std::floor(y));
            const double fx = x - x0;
            const double fy = y - y0;
            double rgb[3] = { 0, 0, 0 };
            for (int k = 0; k < 4; ++k) {
                // Wraps negative columns: x0 = -1 on a width of 2048 reads column 2047.
                const int px0 = ((x0 + (k & 1)) % w + w) % w;
                // Keeps the lower neighbour on the last row.
                const int py0 = std::min(y0 + (k >> 1), h - 1);
                const QRgb p = reinterpret_cast<const QRgb*>(source.constScanLine(py0))[px0];
                const double weight = ((k & 1) ? fx : 1 - fx) * ((k >> 1) ? fy : 1 - fy);
                rgb[0] += weight * qRed(p);
                rgb[1] += weight * qGreen(p);
                rgb[2] += weight * qBlue(p);
            }
            // The four weights sum to 1 over 0..255 values, and qRgb makes the pixel opaque.
            line[column] = qRgb(int(std::lround(rgb[0])), int(std::lround(rgb[1])), int(std::lround(rgb[2])));
        }
    }
    return out;
}

} // namespace stitchref
