// The rendering manager's frame: source reselection from the head rotation, and drawing each eye
// surface with the preferred source first under a stencil test.
#include "RenderingManagerPrivate.h"

#include <kvr/MutexLock.h>
#include <kvr/RenderBackend.h>

#include <cmath>

namespace KVR {

namespace {

// reselectSources switches to a differently picked set only when the turn for the current frame
// exceeds this, so small head movements do not flip the sources.
constexpr float kSwitchTurn = 0.4363323f; // 25 degrees, summed over both reference directions
// Converts transitionTimeMs into frames: 500 ms is 37.5 frames, which gives a per-frame weight of
// about 0.027 in filterRenderList.
constexpr float kFrameMs = 13.333333f; // one frame at 75 Hz

// The head rotation's upper 3 x 3 applied to v.
Vector3 rotate(const Matrix44& m, const Vector3& v)
{
    // m.at(row, column) multiplies v as a column vector; only the 3 x 3 part is read, so any
    // translation in m is ignored.
    return { v.x * m.at(0, 0) + v.y * m.at(0, 1) + v.z * m.at(0, 2),
        v.x * m.at(1, 0) + v.y * m.at(1, 1) + v.z * m.at(1, 2),
        v.x * m.at(2, 0) + v.y * m.at(2, 1) + v.z * m.at(2, 2) };
}

float angleBetween(const Vector3& a, const Vector3& b)
{
    // The dot product of two unit vectors can round just above 1, which would make acos return
    // NaN; clamping to 1 gives 0 instead.
    return std::acos(std::fmin(1.0f, Dot(a, b)));
}

bool contains(const RenderingManagerPrivate::SourceList& list, uint8_t id)
{
    for (uint8_t item : list) {
        if (item == id)
            return true;
    }
    return false;
}

// Same count, and every id of a in b.
bool sameSources(const RenderingManagerPrivate::SourceList& a, const RenderingManagerPrivate::SourceList& b)
{
    if (a.getSize() != b.getSize())
        return false;
    for (uint8_t id : a) {
        if (!contains(b, id))
            return false;
    }
    return true;
}

RasterizerState drawRasterizer(CullMode::Enum cull)
{
    return makeRasterizerState(cull, FrontFace::CounterClockwise, true);
}

// Premultiplied alpha when on.
BlendState drawBlend(bool enabled)
{
    BlendState state;
    state.blendEnabled = enabled;
    state.alphaToCoverageEnabled = false;
    // With One and OneMinusSrcAlpha, the result is the source plus the destination times one minus
    // the source alpha: a source alpha of 0.25 keeps 75 percent of what is already drawn.
    state.srcColor = state.srcAlpha = BlendFunction::One;
    state.dstColor = state.dstAlpha = BlendFunction::OneMinusSrcAlpha;
    state.colorEquation = state.alphaEquation = BlendEquation::Add;
    state.writeMask = 0xF;
    for (uint8_t& c : state.blendColor)
        c = 255;
    return state;
}

// Front faces draw where the reference is above the stencil; back faces always draw and leave it.
DepthStencilState drawStencil(uint8_t reference, StencilOperation::Enum frontPass)
{
    // Depth testing is off, so only the stencil orders the sources; with Replace a passing front
    // face stores the reference, and with Keep it leaves the stored value.
    DepthStencilState state;
    state.depthTestEnabled = false;
    state.depthWrite = 0;
    state.depthFunction = CompareFunction::Less;
    state.stencilTestEnabled = true;
    state.stencilReference = reference;
    state.stencilMask = 0xFF;
    state.front = { CompareFunction::Greater, StencilOperation::Keep, StencilOperation::Keep, frontPass };
    state.back
        = { CompareFunction::Always, StencilOperation::Keep, StencilOperation::Keep, StencilOperation::Keep };
    return state;
}

} // namespace

RenderingManagerPrivate::OrientationData::OrientationData()
{
    const Quaternion turnLeft = QuaternionFromAxisAngle({ 0, 1, 0 }, 0.2617994f);
    const Quaternion turnRight = QuaternionFromAxisAngle({ 0, 1, 0 }, -0.2617994f);
    referenceLeft = Rotate(turnLeft, Vector3Front);
    referenceRight = Rotate(turnRight, Vector3Front);
}

float RenderingManagerPrivate::OrientationData::calculateAngularHysteresis(const Matrix44& headRotation)
{
    const Vector3 newLeft = rotate(headRotation, referenceLeft);
    const Vector3 newRight = rotate(headRotation, referenceRight);
    const float turn = angleBetween(currentLeft, newLeft) + angleBetween(currentRight, newRight);
    currentLeft = newLeft;
    currentRight = newRight;
    // Exponential smoothing: with gain 0.2 and retain 0.8, a speed of 0 and a turn of 0.1 give
    // 0.02, then 0.036 if the turn repeats, and a steady turn approaches 0.1.
    angularSpeed = turn * angularSpeedGain + angularSpeedRetain * angularSpeed;
    const float result = angleBetween(previousLeft, newLeft) + angleBetween(previousRight, newRight);
    previousLeft = newLeft;
    previousRight = newRight;
    return result;
}

void RenderingManagerPrivate::prepareRenderFrame(const Matrix44& headRotation)
{
    // The mutex is held for the whole preparation, so a deinitialize from another thread cannot
    // clear the provider or the metadata midway.
    MutexLock lock(m_mutex, true);
    if (m_renderersDropped) {
        destroyRenderers();
        m_renderersDropped = false;
    }
    if (!m_provider)
        return;
    reselectSources(headRotation);
    // The transpose of a pure rotation is its inverse, so the view matrix undoes the head
    // rotation.
    Transpose(m_viewMatrix, headRotation);
}

CoreProvider::SelectedSources RenderingManagerPrivate::selectSources(
    const SourcePicker::PickedSources& picked) const
{
    // The last source of each eye is its preferred one and becomes primary; all the others go to
    // secondary once. For example, left {3, 5} and right {2, 4} give primary {5, 4} and secondary
    // {3, 2}.
    CoreProvider::SelectedSources selected;
    if (!picked.leftSources.isEmpty())
        selected.primarySources.add(picked.leftSources[picked.leftSources.getSize() - 1]);
    if (!picked.rightSources.isEmpty())
        selected.primarySources.add(picked.rightSources[picked.rightSources.getSize() - 1]);
    for (uint8_t id : picked.leftSources) {
        if (!contains(selected.primarySources, id))
            selected.secondarySources.add(id);
    }
    for (uint8_t id : picked.rightSources) {
        if (!contains(selected.primarySources, id) && !contains(selected.secondarySources, id))
            selected.secondarySources.add(id);
    }
    return selected;
}

void RenderingManagerPrivate::filterRenderList(
    const CoreProvider::SelectedSources& selected, const SourcePicker::PickedSources& picked)
{
    // The list is cleared first, so while any primary source is missing from the provider's latest
    // synced sources the list stays empty, and reselectSources then reselects on the next frame.
    m_renderList.clear();
    const CoreProvider::SourceList* ready = m_provider->getLatestSyncedImageSources();
    if (selected.primarySources.isEmpty() || !ready || ready->isEmpty())
        return;
    for (uint8_t id : selected.primarySources) {
        if (!contains(*ready, id))
            return;
    }
    RenderList entry;
    entry.leftSources = picked.leftSources;
    entry.rightSources = picked.rightSources;
    // With a speed of 0 and 500 ms this is 1 / 37.5, about 0.027; the tiny addend turns a zero
    // transition time into 1 / 0.000001, which fmin caps at 1.
    entry.transitionWeight = std::fmin(1.0f,
        2.5f * m_orientation.angularSpeed + 1.0f / (m_orientation.transitionTimeMs / kFrameMs + 0.000001f));
    m_renderList.add(entry);
}

void RenderingManagerPrivate::reselectSources(const Matrix44& headRotation)
{
    if (m_metadata.isEmpty()) {
        updateImageSourceMetadata();
        if (m_metadata.isEmpty())
            return;
    }
    // This runs on every frame, even when nothing is reselected, so the smoothed speed and the
    // current directions given to the picker stay up to date.
    const float turn = m_orientation.calculateAngularHysteresis(headRotation);
    const Vector3 front = rotate(headRotation, Vector3Front);
    const SourcePicker::PickedSources picked
        = m_picker.pick(front, m_orientation.currentLeft, m_orientation.currentRight);

    // An empty list (the first frame, or a failed filter) always reselects; otherwise a different
    // pick is taken only when the head turned more than kSwitchTurn in this frame.
    bool reselect = m_renderList.isEmpty();
    if (!reselect) {
        const RenderList& last = m_renderList[m_renderList.getSize() - 1];
        const bool same = sameSources(last.leftSources, picked.leftSources)
            && sameSources(last.rightSources, picked.rightSources);
        reselect = !same && turn > kSwitchTurn;
    }
    CoreProvider::SelectedSources selected;
    if (reselect) {
        selected = selectSources(picked);
        m_provider->setSelectedSources(selected);
        filterRenderList(selected, picked);
    }
    // A successful texture upload can bring new metadata, which rebuilds every renderer before
    // this frame draws.
    if (m_provider->prepareTextures() == OK)
        updateImageSourceMetadata();
    // Sources that were not ready before this step's upload are drawn in the step that made them
    // ready, not one later: the first picture of a movie would otherwise wait for another frame.
    if (reselect && m_renderList.isEmpty())
        filterRenderList(selected, picked);
}

void RenderingManagerPrivate::renderFrame(const EyeSurface& surface)
{
    MutexLock lock(m_mutex, true);
    if (!m_provider)
        return;
    Matrix44 viewProjection;
    // Projection times view; every renderer receives it, including the renderers of sources that
    // are not drawn this frame.
    Multiply(viewProjection, surface.projectionMatrix, m_viewMatrix);
    for (auto it = m_renderers.begin(); it != m_renderers.end(); ++it)
        it.getValue()->setViewProjectionMatrix(viewProjection);
    renderEyeSurface(surface);
}

bool RenderingManagerPrivate::prepareRenderer(VideoRenderer& renderer, uint8_t sourceId)
{
    ImageSourceTexture texture;
    // Returns false for an unknown source, a texture without a format, or no metadata;
    // renderEyeSurface then stops drawing the surface.
    if (!m_provider->getImageSourceTexture(sourceId, texture) || texture.format == ImageSourceTexture::None
        || m_metadata.isEmpty())
        return false;
    renderer.setTexture(texture);

    const VideoMetadataContainer* container = nullptr;
    for (auto it = m_metadata.begin(); it != m_metadata.end() && !container; ++it) {
        if (it.getValue() && it.getValue()->getSourceId() == sourceId)
            container = it.getValue();
    }
    if (!container)
        return false;
    renderer.setModelMatrix(RotationMatrix(container->getExtrinsicRotation()));
    renderer.setSTMatrix(texture.stMatrix);

    Rect rect;
    if (container->getType() == 1) {
        const float* r = container->getMetadata().sourceRect;
        // The rectangle is flipped vertically: r = {0, 0.1, 1, 0.5} gives y = 1 - (0.1 + 0.5) =
        // 0.4.
        rect = { r[0], 1.0f - (r[1] + r[3]), r[2], r[3] };
    } else {
        const float* r = container->getVexoPrwMetadata().sourceRect;
        float x = r[0], y = r[1], w = r[2], h = r[3];
        // Pixels when wider than 1; a frame without a size keeps them as they are.
        if (w > 1.0f && texture.width != 0 && texture.height != 0) {
            // For example, {0, 0, 3840, 1920} on a 3840 x 1920 frame becomes {0, 0, 1, 1}; the
            // width alone decides whether all four values are treated as pixels.
            x /= float(texture.width);
            w /= float(texture.width);
            y /= float(texture.height);
            h /= float(texture.height);
        }
        rect = { x + container->getIntrinsicAdjustX(), 1.0f - (container->getIntrinsicAdjustY() + y + h), w,
            h };
    }
    renderer.setTextureSourceRect(rect);
    return true;
}

void RenderingManagerPrivate::renderEyeSurface(const EyeSurface& surface)
{
    RenderBackend::pushDebugMarker("TembraRendererPrivate::renderEyeSurface");
    RenderBackend::bindRenderTarget(surface.renderTarget);
    RenderBackend::setRasterizerState(drawRasterizer(CullMode::Back));
    RenderBackend::setViewport(
        surface.viewportX, surface.viewportY, surface.viewportWidth, surface.viewportHeight);
    RenderBackend::setScissors(
        surface.viewportX, surface.viewportY, surface.viewportWidth, surface.viewportHeight);
    RenderBackend::clearColor(0.0f, 0.0f, 0.0f, 1.0f);
    RenderBackend::clearStencil(0);

    for (const RenderList& entry : m_renderList) {
        // Eye index 0 draws the left list and 1 the right list; any other index draws nothing.
        const SourceList* list = surface.eyeIndex == 0 ? &entry.leftSources
            : surface.eyeIndex == 1                    ? &entry.rightSources
                                                       : nullptr;
        if (!list)
            continue;
        FixedArray<VideoRenderer*, 8> collected;
        for (uint8_t id : *list) {
            const auto found = m_renderers.find(id);
            // A source without a renderer (for example, one that createRenderer returned none for)
            // is skipped, but a failed prepare ends the whole surface, which stays cleared and
            // partly drawn.
            if (found == m_renderers.InvalidIterator)
                continue;
            if (!prepareRenderer(*found.getValue(), id)) {
                RenderBackend::popDebugMarker();
                return;
            }
            collected.add(found.getValue());
        }

        const size_t n = collected.getSize();
        RenderBackend::pushDebugMarker("Render opaque faces front to back");
        // The preferred source is last, so it draws first with the highest reference. With two
        // sources, k = 1 uses 3, passes over the cleared 0 and stores 3; k = 0 uses 2, which
        // passes only where 0 remains.
        for (size_t k = n; k-- > 0;) {
            RenderBackend::setRasterizerState(drawRasterizer(CullMode::None));
            RenderBackend::setBlendState(drawBlend(false));
            RenderBackend::setDepthStencilState(drawStencil(uint8_t(k + 2), StencilOperation::Replace));
            collected[k]->setOpacity(1.0f);
            collected[k]->render(surface);
        }
        RenderBackend::popDebugMarker();

        RenderBackend::pushDebugMarker("Render translucent faces back to front");
        // Front faces of source k pass only where the stored value is at most k, and Keep leaves
        // the stencil as the opaque pass set it.
        for (size_t k = 0; k < n; ++k) {
            if (!collected[k]->hasTranslucentFaces())
                continue;
            RenderBackend::setRasterizerState(drawRasterizer(CullMode::None));
            RenderBackend::setBlendState(drawBlend(true));
            RenderBackend::setDepthStencilState(drawStencil(uint8_t(k + 1), StencilOperation::Keep));
            collected[k]->setOpacity(1.0f);
            collected[k]->renderTranslucent();
        }
        RenderBackend::popDebugMarker();
    }
    RenderBackend::popDebugMarker();
}

} // namespace KVR
