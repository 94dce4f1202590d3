// The rendering manager: renderers per image source, the selection of sources for the head
// direction and the drawing of each eye surface. Render thread, except deinitialize, which may come
// from another thread; prepareRenderFrame, renderFrame and deinitialize hold the manager's
// recursive mutex.
#pragma once

#include "SourcePicker.h"
#include "VideoRenderer.h"

#include <kvr/FixedArray.h>
#include <kvr/HashMap.h>
#include <kvr/MemoryAllocator.h>
#include <kvr/Mutex.h>
#include <kvr/RenderingManager.h>
#include <kvr/Vector3.h>

#include <thread>

namespace KVR {

class WaterMarkRenderer;

class RenderingManagerPrivate : public RenderingManager {
public:
    using SourceList = FixedArray<uint8_t, 8>;

    // One selection: the sources of each eye, the preferred one last.
    struct RenderList {
        SourceList leftSources;
        SourceList rightSources;
        float transitionWeight = 0.0f; // set when made; drawing does not read it
    };

    struct OrientationData {
        OrientationData();
        // The per-frame turn of the two reference directions, in radians summed over both
        // (pi on the first frame); updates the current and previous directions and the smoothed
        // angular speed.
        float calculateAngularHysteresis(const Matrix44& headRotation);

        Vector3 previousLeft, previousRight;
        float angularSpeed = 0.0f;
        float angularSpeedRetain = 0.0f;
        float angularSpeedGain = 0.0f;
        float transitionTimeMs = 0.0f;
        Vector3 referenceLeft, referenceRight; // front turned 15 degrees to either side
        Vector3 currentLeft, currentRight;
    };

    RenderingManagerPrivate();
    ~RenderingManagerPrivate() override;

    void prepareRenderFrame(const VEXO::HMDHeadTransform& head) override;
    void renderFrame(const VEXO::HMDEyeSurface& surface) override;
    void finishRenderFrame() override;
    uint32_t createNativeRenderTarget(void* nativeHandle, uint16_t width, uint16_t height) override;
    void destroyNativeRenderTarget(uint32_t handle) override;
    void* getNativeRenderTargetHandle(uint32_t handle) override;
    bool initialize(CoreProvider* provider) override;
    bool initialize(CoreProvider* provider, RenderingManagerSettings& settings) override;
    void prepareRenderFrame(const Matrix44& headRotation) override;
    void renderFrame(const EyeSurface& surface) override;
    Error lockSurface(const VEXO::HMDEyeSurface& surface) override;
    Error unlockSurface(const VEXO::HMDEyeSurface& surface) override;
    void deinitialize() override;

    // Test access.
    const VideoRenderer* findRenderer(uint8_t sourceId) const;
    size_t getRendererCount() const { return m_renderers.getSize(); }
    const FixedArray<RenderList, 32>& getRenderList() const { return m_renderList; }
    const OrientationData& getOrientation() const { return m_orientation; }
    WaterMarkRenderer* getWaterMark() const { return m_waterMark; }

private:
    void reselectSources(const Matrix44& headRotation);
    CoreProvider::SelectedSources selectSources(const SourcePicker::PickedSources& picked) const;
    void filterRenderList(
        const CoreProvider::SelectedSources& selected, const SourcePicker::PickedSources& picked);
    void updateImageSourceMetadata();
    VideoRenderer* createRenderer(const VideoMetadataContainer& container);
    void destroyRenderers();
    void renderEyeSurface(const EyeSurface& surface);
    bool prepareRenderer(VideoRenderer& renderer, uint8_t sourceId);
    void freeRenderer(VideoRenderer* renderer);

    MemoryAllocator* m_allocator;
    CoreProvider* m_provider = nullptr;
    SourcePicker m_picker;
    HashMap<unsigned char, VideoMetadataContainer*> m_metadata;
    HashMap<unsigned char, VideoRenderer*> m_renderers;
    // The thread that made the manager and draws with it, and whether renderers dropped by a
    // deinitialize on another thread still wait for it to delete their OpenGL objects.
    std::thread::id m_renderThread = std::this_thread::get_id();
    bool m_renderersDropped = false;
    FixedArray<RenderList, 32> m_renderList;
    OrientationData m_orientation;
    Matrix44 m_viewMatrix = Matrix44Identity;
    Mutex m_mutex;
    uint32_t m_lockedSurface = 0;
    WaterMarkRenderer* m_waterMark = nullptr;
};

} // namespace KVR
