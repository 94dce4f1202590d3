// The table of known OpenGL extensions.
#include "gl/ExtensionRegistry.h"

#include <kvr/StringFunctions.h>

#include "gl/GLMappings.h"

namespace KVR {

namespace {
// All flags start false. load only ever sets them, so calling it again keeps earlier marks.
ExtensionRegistry::Entry s_entries[ExtensionRegistry::Count] = {
    { "GL_EXT_framebuffer_multisample", false },
    { "GL_NVX_gpu_memory_info", false },
    { "WGL_AMD_gpu_association", false },
    { "GL_EXT_debug_label", false },
    { "GL_EXT_debug_marker", false },
    { "GL_KHR_debug", false },
};
} // namespace

void ExtensionRegistry::load()
{
    // Extensions are enumerated one at a time by index, through GetStringi, up to the driver's
    // reported count.
    const GLint count = getIntegerGL(GL_NUM_EXTENSIONS);
    for (GLint i = 0; i < count; ++i) {
        const char* extension = getStringGL(GL_EXTENSIONS, GLuint(i));
        for (Entry& entry : s_entries) {
            // This is a substring test, so a name matches anywhere inside the driver's string.
            // break leaves each driver string with at most one marked entry.
            if (StringFindFirst(extension, entry.name, 0) != InvalidPosition) {
                entry.supported = true;
                break;
            }
        }
    }
}

const ExtensionRegistry::Entry* ExtensionRegistry::getEntries()
{
    return s_entries;
}

} // namespace KVR
