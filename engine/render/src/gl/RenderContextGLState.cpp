// OpenGL render context: cached fixed-function state, clears, bindings, constants and draws.
#include "gl/RenderContextGL.h"

#include "gl/GLMappings.h"

#include <kvr/Memory.h>

#include <cmath>
#include <cstdint>

namespace KVR {

namespace {

// Picks glEnable or glDisable for one capability, so each toggle below is a single call whichever
// way it goes.
void enableGL(GLenum capability, bool enable)
{
    enable ? gl.Enable(capability) : gl.Disable(capability);
}

// Compares only the three stencil operations. The comparison function is checked separately
// because it goes to a different GL call.
bool sameOperations(const DepthStencilState::Face& a, const DepthStencilState::Face& b)
{
    return a.stencilFail == b.stencilFail && a.depthFail == b.depthFail && a.pass == b.pass;
}

void applyStencilFace(GLenum face, const DepthStencilState& state, const DepthStencilState::Face& f,
    const DepthStencilState& old, const DepthStencilState::Face& oldFace, bool force)
{
    // Operations and the function go to separate calls, so changing one face's stencil-fail
    // operation alone issues only glStencilOpSeparate for that face.
    if (force || !sameOperations(f, oldFace))
        gl.StencilOpSeparate(face, getStencilOperationGL(f.stencilFail), getStencilOperationGL(f.depthFail),
            getStencilOperationGL(f.pass));
    // Reference and mask are shared by both faces, so changing either one reissues
    // glStencilFuncSeparate for front and back alike.
    if (force || f.function != oldFace.function || state.stencilReference != old.stencilReference
        || state.stencilMask != old.stencilMask)
        gl.StencilFuncSeparate(
            face, getStencilFunctionGL(f.function), state.stencilReference, state.stencilMask);
}

// The cached handle costs nothing; Invalid unbinds through the cached object; a handle without an
// object changes nothing.
template <typename Lookup> void bindThroughCache(GenericHandle& cached, GenericHandle handle, Lookup lookup)
{
    // Invalid while nothing is cached also returns here, so a second unbind makes no lookup and no
    // GL call.
    if (handle == cached)
        return;
    if (handle == GenericHandle::Invalid) {
        if (auto* previous = lookup(cached))
            previous->unbind();
    } else {
        auto* object = lookup(handle);
        // An unknown handle leaves both the GL binding and the cache untouched, so the previous
        // object stays current.
        if (!object)
            return;
        object->bind();
    }
    // The cache is updated only after a successful bind or unbind, so it names what OpenGL
    // actually has bound.
    cached = handle;
}

} // namespace

void RenderContextGL::setRasterizerState(const RasterizerState& state, bool force)
{
    // With force, every field below is written whatever the cache holds, which brings OpenGL and
    // the cached copy back into step. Without force, an equal state makes no GL call.
    if (!force && equals(state, m_rasterizerState))
        return;
    // old refers to the cache itself, which is overwritten only at the end, after every field has
    // been compared.
    const RasterizerState& old = m_rasterizerState;
    if (force || state.fillMode != old.fillMode)
        gl.PolygonMode(GL_FRONT_AND_BACK, getFillModeGL(state.fillMode));
    if (force || state.cullMode != old.cullMode) {
        // None has no glCullFace value, so it turns culling off instead. Leaving None enables
        // culling again before the face is set.
        if (state.cullMode == CullMode::None) {
            gl.Disable(GL_CULL_FACE);
        } else {
            gl.Enable(GL_CULL_FACE);
            gl.CullFace(getCullModeGL(state.cullMode));
        }
    }
    if (force || state.frontFace != old.frontFace)
        gl.FrontFace(getFrontFaceGL(state.frontFace));
    if (force || state.scissorTestEnabled != old.scissorTestEnabled)
        enableGL(GL_SCISSOR_TEST, state.scissorTestEnabled);
    // The state is stored whole, so later calls diff against exactly what was applied.
    m_rasterizerState = state;
}

void RenderContextGL::setBlendState(const BlendState& state, bool force)
{
    if (!force && equals(state, m_blendState))
        return;
    const BlendState& old = m_blendState;
    if (force || state.blendEnabled != old.blendEnabled)
        enableGL(GL_BLEND, state.blendEnabled);
    if (force || state.srcColor != old.srcColor || state.dstColor != old.dstColor
        || state.srcAlpha != old.srcAlpha || state.dstAlpha != old.dstAlpha)
        gl.BlendFuncSeparate(getBlendFunctionGL(state.srcColor), getBlendFunctionGL(state.dstColor),
            getBlendFunctionGL(state.srcAlpha), getBlendFunctionGL(state.dstAlpha));
    if (force || state.colorEquation != old.colorEquation || state.alphaEquation != old.alphaEquation)
        gl.BlendEquationSeparate(
            getBlendEquationGL(state.colorEquation), getBlendEquationGL(state.alphaEquation));
    // Bits 0 to 3 of writeMask enable red, green, blue and alpha writes. For example, 0x7 writes
    // colour but keeps alpha.
    if (force || state.writeMask != old.writeMask)
        gl.ColorMask(state.writeMask & 1, (state.writeMask >> 1) & 1, (state.writeMask >> 2) & 1,
            (state.writeMask >> 3) & 1);
    // Components are bytes scaled to 0..1, so {255, 128, 0, 255} becomes about (1, 0.502, 0, 1).
    if (force || MemoryCompare(state.blendColor, old.blendColor, sizeof(state.blendColor)) != 0)
        gl.BlendColor(state.blendColor[0] / 255.0f, state.blendColor[1] / 255.0f,
            state.blendColor[2] / 255.0f, state.blendColor[3] / 255.0f);
    if (force || state.alphaToCoverageEnabled != old.alphaToCoverageEnabled)
        enableGL(GL_SAMPLE_ALPHA_TO_COVERAGE, state.alphaToCoverageEnabled);
    m_blendState = state;
}

void RenderContextGL::setDepthStencilState(const DepthStencilState& state, bool force)
{
    if (!force && equals(state, m_depthStencilState))
        return;
    const DepthStencilState& old = m_depthStencilState;
    // Toggling depthTestEnabled alone issues a single enable or disable. The write mask and
    // function keep their GL values.
    if (force || state.depthTestEnabled != old.depthTestEnabled)
        enableGL(GL_DEPTH_TEST, state.depthTestEnabled);
    if (force || state.depthWrite != old.depthWrite)
        gl.DepthMask(state.depthWrite ? GL_TRUE : GL_FALSE);
    if (force || state.depthFunction != old.depthFunction)
        gl.DepthFunc(getDepthFunctionGL(state.depthFunction));
    if (force || state.stencilTestEnabled != old.stencilTestEnabled)
        enableGL(GL_STENCIL_TEST, state.stencilTestEnabled);
    // Front and back are diffed against their own cached faces, while the shared reference and
    // mask are compared in both calls.
    applyStencilFace(GL_FRONT, state, state.front, old, old.front, force);
    applyStencilFace(GL_BACK, state, state.back, old, old.back, force);
    m_depthStencilState = state;
}

void RenderContextGL::setScissors(const Scissors& scissors, bool force)
{
    const Scissors& old = m_scissors;
    // Compares field by field. force skips the comparison, as bindRenderTarget does to be sure the
    // viewport call reaches OpenGL.
    if (!force && scissors.x == old.x && scissors.y == old.y && scissors.width == old.width
        && scissors.height == old.height)
        return;
    // The cache is written first, and the GL call then reads the cached copy.
    m_scissors = scissors;
    gl.Scissor(m_scissors.x, m_scissors.y, m_scissors.width, m_scissors.height);
}

void RenderContextGL::setViewport(const Viewport& viewport, bool force)
{
    const Viewport& old = m_viewport;
    // Same rule as setScissors: an equal rectangle costs nothing unless forced.
    if (!force && viewport.x == old.x && viewport.y == old.y && viewport.width == old.width
        && viewport.height == old.height)
        return;
    m_viewport = viewport;
    gl.Viewport(m_viewport.x, m_viewport.y, m_viewport.width, m_viewport.height);
}

void RenderContextGL::applyClearColor(uint32_t color)
{
    // The colour is packed with red in the top byte down to alpha in the lowest. For example,
    // 0xFF8000FF gives (1, about 0.502, 0, 1).
    gl.ClearColor(float((color >> 24) & 0xFF) / 255.0f, float((color >> 16) & 0xFF) / 255.0f,
        float((color >> 8) & 0xFF) / 255.0f, float(color & 0xFF) / 255.0f);
}

void RenderContextGL::clearColor(uint32_t color)
{
    // Only the colour flag is set, so the cached depth and stencil passed along are neither
    // applied nor cleared.
    clear(ClearFlags::Color, color, m_clearDepth, m_clearStencil);
}

void RenderContextGL::clearDepth(float depth)
{
    clear(ClearFlags::Depth, m_clearColor, depth, m_clearStencil);
}

void RenderContextGL::clearStencil(int stencil)
{
    clear(ClearFlags::Stencil, m_clearColor, m_clearDepth, stencil);
}

void RenderContextGL::clear(uint16_t flags, uint32_t color, float depth, int stencil)
{
    GLbitfield mask = 0;
    // Each clear value is sent to OpenGL only when it differs from the cached one, and then its
    // buffer bit is added to the mask.
    if (flags & ClearFlags::Color) {
        if (color != m_clearColor) {
            m_clearColor = color;
            applyClearColor(color);
        }
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (flags & ClearFlags::Depth) {
        if (depth != m_clearDepth || std::isnan(depth)) {
            m_clearDepth = depth;
            gl.ClearDepth(depth);
        }
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (flags & ClearFlags::Stencil) {
        if (stencil != m_clearStencil) {
            m_clearStencil = stencil;
            gl.ClearStencil(stencil);
        }
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    // Flags with none of the three bits make no glClear call.
    if (mask)
        gl.Clear(mask);
}

void RenderContextGL::bindVertexBuffer(GenericHandle handle)
{
    // The lambda turns a handle into its vertex buffer object, or null for an unknown handle,
    // which bindThroughCache then ignores.
    bindThroughCache(m_vertexBuffer, handle, [this](GenericHandle h) { return vertexBuffer(h); });
}

void RenderContextGL::bindIndexBuffer(GenericHandle handle)
{
    bindThroughCache(m_indexBuffer, handle, [this](GenericHandle h) { return indexBuffer(h); });
}

void RenderContextGL::bindShader(GenericHandle handle)
{
    bindThroughCache(m_shader, handle, [this](GenericHandle h) { return shader(h); });
}

void RenderContextGL::bindTexture(GenericHandle handle, uint16_t unit)
{
    // Units at or past MaxTextureUnits have no cache slot. A valid texture is bound there every
    // time, and Invalid does nothing.
    if (unit >= MaxTextureUnits) {
        TextureGL* object = handle != GenericHandle::Invalid ? texture(handle) : nullptr;
        if (object)
            object->bind(unit);
        return;
    }
    // Below that limit the rules of bindThroughCache apply per unit, so a texture bound to units 0
    // and 1 is tracked in both slots.
    if (handle == m_textures[unit])
        return;
    if (handle == GenericHandle::Invalid) {
        if (TextureGL* cached = texture(m_textures[unit]))
            cached->unbind(unit);
    } else {
        TextureGL* object = texture(handle);
        if (!object)
            return;
        object->bind(unit);
    }
    m_textures[unit] = handle;
}

void RenderContextGL::bindRenderTarget(GenericHandle handle)
{
    RenderTargetGL* cached
        = m_renderTarget != GenericHandle::Invalid ? renderTarget(m_renderTarget) : nullptr;
    // Unbinding discards the current target and rebinds the default frame buffer even when no
    // target was bound, so the default is reapplied each time.
    if (handle == GenericHandle::Invalid) {
        if (cached)
            cached->discard();
        bindDefaultFramebuffer();
        m_renderTarget = GenericHandle::Invalid;
        return;
    }
    // Rebinding the current target is free and keeps whatever viewport was set since.
    if (handle == m_renderTarget)
        return;
    RenderTargetGL* target = renderTarget(handle);
    // An unknown handle leaves the current target bound and cached.
    if (!target)
        return;
    if (cached)
        cached->discard();
    target->bind();
    // Forced, so the viewport covers the whole new target even if the cache already held that
    // rectangle. For example, a 512x256 target gets (0, 0, 512, 256).
    setViewport(Viewport { 0, 0, target->getWidth(), target->getHeight() }, true);
    m_renderTarget = handle;
}

void RenderContextGL::setShaderConstant(GenericHandle constant, const void* data, uint32_t count)
{
    // Uses the shader cached by bindShader. With none bound, the value is dropped.
    if (m_shader != GenericHandle::Invalid)
        setShaderConstant(m_shader, constant, data, count);
}

void RenderContextGL::setShaderConstant(
    GenericHandle shaderHandle, GenericHandle constant, const void* data, uint32_t count)
{
    // The constant's getHandle is its name hash, which setUniform matches against the program's
    // reflected uniforms. A failed lookup, or false from setUniform, is not reported.
    ShaderGL* program = shader(shaderHandle);
    ShaderConstantGL* object = shaderConstant(constant);
    if (program && object)
        program->setUniform(object->getType(), object->getHandle(), data, count);
}

void RenderContextGL::setSamplerState(GenericHandle handle, const SamplerState& state)
{
    TextureGL* object = texture(handle);
    // A texture whose GL name is 0 gets no sampler change.
    if (object && object->getHandle() != 0)
        object->setSamplerState(state.addressU, state.addressV, state.addressW, state.filter);
}

void RenderContextGL::enableVertexAttributes(bool enable)
{
    // Reads the cached vertex buffer and shader, so both must be bound before a draw for any
    // attribute to be set up.
    VertexBufferGL* vb = m_vertexBuffer != GenericHandle::Invalid ? vertexBuffer(m_vertexBuffer) : nullptr;
    ShaderGL* program = m_shader != GenericHandle::Invalid ? shader(m_shader) : nullptr;
    if (!vb || !program)
        return;
    const VertexDeclaration& declaration = vb->getVertexDeclaration();
    for (const VertexDeclaration::Attribute& attribute : declaration.getAttributes()) {
        // Attributes are matched by name hash. Declaration entries the program does not use are
        // skipped and leave no array enabled.
        const ShaderGL::Record* input = program->getAttribute(attribute.nameHash);
        if (!input)
            continue;
        const GLuint location = GLuint(input->location);
        if (enable) {
            gl.EnableVertexAttribArray(location);
            // The offset travels in the pointer argument, which OpenGL reads as a byte offset into
            // the bound array buffer.
            gl.VertexAttribPointer(location, GLint(attribute.count),
                getVertexAttributeFormatGL(attribute.format), attribute.normalized ? GL_TRUE : GL_FALSE,
                declaration.getStride(), reinterpret_cast<const void*>(uintptr_t(attribute.offset)));
        } else {
            // Disabling walks the same matches, so the locations enabled for a draw are exactly
            // the ones turned off after it.
            gl.DisableVertexAttribArray(location);
        }
    }
}

void RenderContextGL::draw(PrimitiveType::Enum type, size_t first, size_t count)
{
    VertexBufferGL* vb = m_vertexBuffer != GenericHandle::Invalid ? vertexBuffer(m_vertexBuffer) : nullptr;
    // DrawAll means the whole buffer. With no vertex buffer bound, the count becomes 0.
    if (count == DrawAll)
        count = vb ? vb->getNumVertices() : 0;
    // Arrays are enabled for each draw and disabled right after, so no attribute state carries
    // over to a later draw with another buffer or shader.
    enableVertexAttributes(true);
    gl.DrawArrays(getPrimitiveTypeGL(type), GLint(first), GLsizei(count));
    enableVertexAttributes(false);
}

void RenderContextGL::drawIndexed(PrimitiveType::Enum type, size_t offset, size_t count)
{
    // Without indices nothing is drawn and no attribute array is left enabled.
    IndexBufferGL* ib = m_indexBuffer != GenericHandle::Invalid ? indexBuffer(m_indexBuffer) : nullptr;
    if (!ib)
        return;
    // DrawAll means every index in the buffer.
    if (count == DrawAll)
        count = ib->getNumIndices();
    enableVertexAttributes(true);
    // Indices are 32-bit and offset is in bytes, so skipping the first 6 indices takes an offset
    // of 24.
    gl.DrawElements(getPrimitiveTypeGL(type), GLsizei(count), GL_UNSIGNED_INT,
        reinterpret_cast<const void*>(uintptr_t(offset)));
    enableVertexAttributes(false);
}

} // namespace KVR
