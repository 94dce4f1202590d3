// What the OpenGL render context needs from its host before RenderBackend::create: the OpenGL
// entry points (resolved by the host's own loader, so the engine links no GL library) and the
// host's frame buffer that stands for the default one. Render thread, host context current.
#pragma once

#include <cstdint>

namespace KVR {

class GLContext {
public:
    using Proc = void (*)();
    // Returns the entry point called name ("glBindBuffer"…), or null; userData is passed through.
    using ProcResolver = Proc (*)(const char* name, void* userData);

    struct DefaultFramebuffer {
        uint32_t framebuffer = 0;
        uint32_t texture2D = 0;
        uint32_t renderbuffer = 0;
        uint32_t width = 0;
        uint32_t height = 0;
        bool valid = false;
    };

    // Fills the engine's table of core-profile entry points. False, with the table emptied, when any
    // entry point is missing. Call again with another resolver to replace the table.
    static bool loadFunctions(ProcResolver resolver, void* userData);
    static bool functionsLoaded();

    // Records the bound draw frame buffer, 2D texture and renderbuffer and the given size (that of
    // the current viewport) as the default frame buffer. Needs the entry points; ignored without.
    static void createInternal(uint32_t width, uint32_t height);
    // The current viewport's width and height (GL_VIEWPORT); false, both untouched, without the
    // entry points.
    static bool readViewportSize(uint32_t& width, uint32_t& height);
    // Null before the first createInternal.
    static const DefaultFramebuffer* getDefaultFramebuffer();

    GLContext() = delete;
};

} // namespace KVR
