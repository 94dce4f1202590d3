// OpenGL extensions the engine knows of, marked when the driver lists them. Informational: no
// operation consults the flags.
#pragma once

#include <cstddef>

namespace KVR {

class ExtensionRegistry {
public:
    struct Entry {
        const char* name;
        bool supported;
    };
    static constexpr size_t Count = 6;

    // Marks, for each extension string of the driver, the first entry whose name occurs in it.
    static void load();
    static const Entry* getEntries();

    ExtensionRegistry() = delete;
};

} // namespace KVR
