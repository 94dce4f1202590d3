// The engine's own rendering of an NV12 frame through the player item's eye surface, with no Qt:
// the rendering manager draws the frame (an equirectangular source) into a 2048 x 1024 target on a
// surfaceless context with the head orientation given, and the luma (BT.601, full range) of the
// picture is written top row first, one byte a pixel.
//   player_eye_reference FRAME.nv12 QX QY QZ QW OUT.gray
#include "gl_host.h"
#include "scene_support.h"

#include <kvr/RenderBackend.h>
#include <kvr/RenderingManager.h>
#include <vexo/Conversions.h>

#include <QMatrix4x4>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace {

constexpr int kWidth = 2048;
constexpr int kHeight = 1024;

// The player item's eye surface: the whole target, 75 degrees high.
VEXO::HMDEyeSurface itemEyeSurface(uint32_t target)
{
    VEXO::HMDEyeSurface surface;
    surface.renderTarget = target;
    surface.width = kWidth;
    surface.height = kHeight;
    QMatrix4x4 projection;
    projection.perspective(75.0f, float(kWidth) / float(kHeight), 0.2f, 10000.0f);
    std::copy_n(projection.constData(), 16, surface.projectionMatrix);
    QMatrix4x4 view;
    view.translate(-0.032f, 0.0f, 0.0f);
    std::copy_n(view.constData(), 16, surface.eyeOffsetMatrix);
    return surface;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 7) {
        std::fprintf(stderr, "usage: %s FRAME.nv12 QX QY QZ QW OUT.gray\n", argv[0]);
        return 2;
    }
    kvrtest::GLHost host;
    if (!host.error().empty()) {
        std::fprintf(stderr, "%s\n", host.error().c_str());
        return 1;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<uint8_t> nv12((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (nv12.size() != size_t(kWidth) * kHeight * 3 / 2) {
        std::fprintf(stderr, "%s is not a 2048 x 1024 NV12 frame\n", argv[1]);
        return 1;
    }
    KVR::RenderBackendParameters parameters;
    if (!KVR::RenderBackend::create(KVR::RendererType::OpenGL, parameters))
        return 1;
    KVR::RenderBackend::activate();
    int status = 1;
    {
        scenetest::EyeTarget target;
        scenetest::NV12Frame frame(kWidth, kHeight, nv12);
        scenetest::FakeProvider provider;
        const float whole[4] = { 0, 0, 1, 1 };
        provider.add(scenetest::imageSource(0, uint8_t(KVR::LensType::Equirectangular), 0, whole));
        provider.setTexture(0, frame.texture(0));
        provider.readyAll();
        KVR::RenderingManager* manager = KVR::createRenderingManager();
        if (manager && manager->initialize(&provider)) {
            VEXO::HMDHeadTransform head;
            head.orientation = { std::strtof(argv[2], nullptr), std::strtof(argv[3], nullptr),
                std::strtof(argv[4], nullptr), std::strtof(argv[5], nullptr) };
            manager->prepareRenderFrame(VEXO::convertHeadTransform(head));
            manager->renderFrame(VEXO::convertEyeSurface(itemEyeSurface(target.handle().getValue())));
            manager->finishRenderFrame();

            glBindFramebuffer(GL_READ_FRAMEBUFFER, target.framebuffer());
            std::vector<uint8_t> bottomUp(size_t(kWidth) * kHeight * 4);
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
            std::vector<uint8_t> topDown(bottomUp.size());
            const size_t row = size_t(kWidth) * 4;
            for (int y = 0; y < kHeight; ++y)
                std::copy_n(&bottomUp[size_t(kHeight - 1 - y) * row], row, &topDown[size_t(y) * row]);
            const std::vector<float> luma = scenetest::lumaOf(topDown);
            std::vector<uint8_t> gray(luma.size());
            for (size_t i = 0; i < luma.size(); ++i)
                gray[i] = uint8_t(std::min(255.0f, std::max(0.0f, luma[i] + 0.5f)));
            std::ofstream out(argv[6], std::ios::binary);
            out.write(reinterpret_cast<const char*>(gray.data()), std::streamsize(gray.size()));
            status = out ? 0 : 1;
        }
        KVR::destroyRenderingManager(manager);
    }
    KVR::RenderBackend::deactivate();
    KVR::RenderBackend::destroy();
    return status;
}
