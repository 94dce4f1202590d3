// Rotation quaternion (x, y, z, w), the layout every engine and facade record uses.
#pragma once

#include <kvr/Vector3.h>

namespace KVR {

// A plain record: all zero when default-made; QuaternionIdentity is the rotation by nothing.
struct Quaternion {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;
};

constexpr Quaternion QuaternionIdentity { 0.0f, 0.0f, 0.0f, 1.0f };

// The turn by radians about a unit axis (right-handed: positive turns counter-clockwise when the
// axis points at the viewer).
Quaternion QuaternionFromAxisAngle(const Vector3& axis, float radians);
// a times b: the rotation b first, then a.
Quaternion Multiply(const Quaternion& a, const Quaternion& b);
// v turned by the unit quaternion q.
Vector3 Rotate(const Quaternion& q, const Vector3& v);

} // namespace KVR
