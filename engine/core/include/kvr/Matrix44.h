// 4x4 float matrix stored column after column: element (row r, column c) is m[c * 4 + r], and a
// point transforms as M times (x, y, z, 1). This is the layout OpenGL uploads untransposed.
#pragma once

#include <kvr/Quaternion.h>

namespace KVR {

struct Matrix44 {
    float m[16] = {};

    float& at(int row, int column) { return m[column * 4 + row]; }
    float at(int row, int column) const { return m[column * 4 + row]; }
};

extern const Matrix44 Matrix44Identity;

// out = a times b (column j of out is the sum over k of column k of a times element k of column j
// of b). out may be a or b.
void Multiply(Matrix44& out, const Matrix44& a, const Matrix44& b);
// out may be in.
void Transpose(Matrix44& out, const Matrix44& in);
// The rotation matrix of the unit quaternion (x, y, z, w); the last row and column are (0, 0, 0, 1).
Matrix44 RotationMatrix(const Quaternion& q);

} // namespace KVR
