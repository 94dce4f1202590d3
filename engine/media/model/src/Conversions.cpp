// Facade records to engine records.
#include <vexo/Conversions.h>

#include <cstring>

namespace VEXO {

KVR::Matrix44 convertHeadTransform(const HMDHeadTransform& head)
{
    const Quaternion& q = head.orientation;
    // Only the orientation is read. Its components are copied in x, y, z, w order into the engine
    // quaternion, which is turned into a rotation matrix.
    return KVR::RotationMatrix(KVR::Quaternion { q.x, q.y, q.z, q.w });
}

KVR::EyeSurface convertEyeSurface(const HMDEyeSurface& surface)
{
    KVR::EyeSurface out;
    out.renderTarget = KVR::RenderTargetID(surface.renderTarget);
    out.viewportX = surface.x;
    out.viewportY = surface.y;
    out.viewportWidth = surface.width;
    out.viewportHeight = surface.height;
    // Any nonzero eye becomes index 1. Both matrices are copied bytewise, so the facade arrays
    // must hold at least as many floats as the engine matrices, in the same order.
    out.eyeIndex = surface.eye != 0 ? 1 : 0;
    std::memcpy(out.projectionMatrix.m, surface.projectionMatrix, sizeof(out.projectionMatrix.m));
    std::memcpy(out.eyeOffsetMatrix.m, surface.eyeOffsetMatrix, sizeof(out.eyeOffsetMatrix.m));
    return out;
}

} // namespace VEXO
