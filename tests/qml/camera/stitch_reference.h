// Reference of the stitched preview's lens model and blending, in double precision on the CPU,
// to compare the GPU program with; and the inverse: the fisheye view that a camera of that
// lens would take of an equirectangular picture.
#pragma once

#include <QImage>
#include <QPointF>

namespace stitchref {

struct Params {
    double seamMid[3] = { -100, -55, 55 };
    double seamWidth[3] = { 6, 6, 6 };
    double convergence[4] = { 1, 1, 1, 1 };
    double backseamConvergence = 1;
    double backseamWidth = 4;
    double fov = 195;
    double direction[4] = { -90, -30, 30, 90 };
};

// Distance from the texture centre (texture width 1) at which the lens shows a direction phi
// radians off its axis.
double lensRadius(double phi, double convergence);

// Texture coordinate in the camera looking at `direction` degrees that sees the panorama
// coordinate (s, t); (-1, -1) outside the lens's field of `fov` degrees.
QPointF fisheyeCoords(double s, double t, double direction, double convergence, double fov);

// Weights of the four cameras (premultiplied, summing to 1) at panorama coordinate (s, t).
struct Weights {
    double w[4] = { 0, 0, 0, 0 };
    QPointF at[4];
};
Weights stitchWeights(double s, double t, const Params& params);

// The panorama of width x height that the program draws from four camera frames, sampled
// bilinearly with clamped edges as the layers are.
QImage stitch(const QImage cameras[4], int width, int height, const Params& params);

// What a camera looking at `direction` degrees (convergence 1) sees of an equirectangular
// picture: a side x side fisheye frame, opaque black outside its field.
QImage fisheyeFromEquirect(const QImage& equirect, double direction, int side = 1024);

} // namespace stitchref
