// The OpenGL entry-point table and the host's default frame buffer.
#include <kvr/GLContext.h>

#include <kvr/GLFunctions.h>

namespace KVR {

// The global table every OpenGL call goes through; it is all-null unless the last loadFunctions
// resolved every entry.
GLFunctions gl;

namespace {
GLContext::DefaultFramebuffer s_defaultFramebuffer;
bool s_defaultFramebufferTaken = false;
bool s_functionsLoaded = false;
} // namespace

bool GLContext::loadFunctions(ProcResolver resolver, void* userData)
{
    // Resolving into a local table means a failed load never leaves gl half filled.
    GLFunctions table;
    bool complete = resolver != nullptr;
// Each entry is looked up as "gl" followed by its name. After the first failure, complete is false
// and the remaining entries are skipped.
#define KVR_GL_RESOLVE(type, name)                                                                           \
    if (complete) {                                                                                          \
        table.name = reinterpret_cast<type>(resolver("gl" #name, userData));                                 \
        complete = table.name != nullptr;                                                                    \
    }
    KVR_GL_FUNCTIONS(KVR_GL_RESOLVE)
#undef KVR_GL_RESOLVE
    gl = complete ? table : GLFunctions();
    s_functionsLoaded = complete;
    return complete;
}

bool GLContext::functionsLoaded()
{
    return s_functionsLoaded;
}

void GLContext::createInternal(uint32_t width, uint32_t height)
{
    // Without loaded functions nothing is recorded, and getDefaultFramebuffer keeps returning null
    // if no earlier call succeeded.
    if (!s_functionsLoaded)
        return;
    s_defaultFramebuffer = DefaultFramebuffer();
    GLint value = 0;
    // These queries record whatever is bound at the moment of the call, so they describe the
    // host's frame buffer only if the engine has not yet bound its own objects.
    gl.GetIntegerv(GL_FRAMEBUFFER_BINDING, &value);
    s_defaultFramebuffer.framebuffer = static_cast<uint32_t>(value);
    value = 0;
    gl.GetIntegerv(GL_TEXTURE_BINDING_2D, &value);
    s_defaultFramebuffer.texture2D = static_cast<uint32_t>(value);
    value = 0;
    gl.GetIntegerv(GL_RENDERBUFFER_BINDING, &value);
    s_defaultFramebuffer.renderbuffer = static_cast<uint32_t>(value);
    s_defaultFramebuffer.width = width;
    s_defaultFramebuffer.height = height;
    s_defaultFramebuffer.valid = true;
    s_defaultFramebufferTaken = true;
}

bool GLContext::readViewportSize(uint32_t& width, uint32_t& height)
{
    if (!s_functionsLoaded)
        return false;
    GLint viewport[4] = {};
    gl.GetIntegerv(GL_VIEWPORT, viewport);
    // Negative viewport width or height is reported as 0.
    width = static_cast<uint32_t>(viewport[2] > 0 ? viewport[2] : 0);
    height = static_cast<uint32_t>(viewport[3] > 0 ? viewport[3] : 0);
    return true;
}

const GLContext::DefaultFramebuffer* GLContext::getDefaultFramebuffer()
{
    // Null until createInternal has run once with functions loaded.
    return s_defaultFramebufferTaken ? &s_defaultFramebuffer : nullptr;
}

} // namespace KVR
