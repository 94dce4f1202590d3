// The facade's records turned into the engine's.
#pragma once

#include <kvr/EyeSurface.h>
#include <kvr/Matrix44.h>
#include <vexo/HMDTypes.h>

namespace VEXO {

// The rotation matrix of the head orientation quaternion.
KVR::Matrix44 convertHeadTransform(const HMDHeadTransform& head);
// Handle and both matrices copied; the viewport reordered to x, y, width, height; eye 0 stays 0,
// any other value becomes 1.
KVR::EyeSurface convertEyeSurface(const HMDEyeSurface& surface);

} // namespace VEXO
