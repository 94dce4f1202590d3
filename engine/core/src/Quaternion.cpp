// Quaternion products and rotations.
#include <kvr/Quaternion.h>

#include <cmath>

namespace KVR {

Quaternion QuaternionFromAxisAngle(const Vector3& axis, float radians)
{
    const float s = std::sin(radians * 0.5f);
    return { axis.x * s, axis.y * s, axis.z * s, std::cos(radians * 0.5f) };
}

Quaternion Multiply(const Quaternion& a, const Quaternion& b)
{
    return {
        a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
        a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
        a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w,
        a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z,
    };
}

Vector3 Rotate(const Quaternion& q, const Vector3& v)
{
    // v + 2w (u x v) + 2 u x (u x v), u the vector part.
    const Vector3 u { q.x, q.y, q.z };
    const Vector3 t = Cross(u, v) * 2.0f;
    return v + t * q.w + Cross(u, t);
}

} // namespace KVR
