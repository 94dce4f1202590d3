// The player facade's per-frame drawing interface. Called once per displayed frame, in this
// order, on the thread whose OpenGL context the engine was made for: prepareRenderFrame, then
// renderFrame once per eye surface, then finishRenderFrame.
#pragma once

#include <vexo/HMDTypes.h>

namespace VEXO {

class IRenderer {
public:
    virtual ~IRenderer() = default;

    virtual void prepareRenderFrame(const HMDHeadTransform& head) = 0;
    virtual void renderFrame(const HMDEyeSurface& surface) = 0;
    virtual void finishRenderFrame() = 0;
};

} // namespace VEXO
