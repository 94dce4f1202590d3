// Column-major 4x4 matrix products.
#include <kvr/Matrix44.h>

namespace KVR {

// The identity is symmetric, so it reads the same in column-major and row-major order.
const Matrix44 Matrix44Identity { { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 } };

void Multiply(Matrix44& out, const Matrix44& a, const Matrix44& b)
{
    // The product is built in a local matrix so out may be the same object as a or b.
    Matrix44 product;
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += a.at(row, k) * b.at(k, column);
            product.at(row, column) = sum;
        }
    }
    out = product;
}

void Transpose(Matrix44& out, const Matrix44& in)
{
    // A local copy again lets out and in be the same matrix.
    Matrix44 transposed;
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row)
            transposed.at(row, column) = in.at(column, row);
    }
    out = transposed;
}

// The result is a pure rotation only for a unit quaternion; others also scale.
Matrix44 RotationMatrix(const Quaternion& q)
{
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    // Each initializer line fills one column, matching the column-major storage.
    return { {
        1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w), 0, // column 0
        2 * (x * y - z * w), 1 - 2 * (x * x + z * z), 2 * (y * z + x * w), 0, // column 1
        2 * (x * z + y * w), 2 * (y * z - x * w), 1 - 2 * (x * x + y * y), 0, // column 2
        0, 0, 0, 1, // column 3
    } };
}

} // namespace KVR
