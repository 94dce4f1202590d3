// Rotation as a unit quaternion: x, y, z, w in that order; the identity is (0, 0, 0, 1).
#pragma once

namespace KVR {

struct Quaternion {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;
};

} // namespace KVR
