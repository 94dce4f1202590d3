// An OpenGL program with its active attributes and uniforms, found by the hashes of their names.
#pragma once

#include <kvr/FixedArray.h>
#include <kvr/RenderTypes.h>

#include <kvr/GLFunctions.h>

#include <cstdint>

namespace KVR {

class ShaderGL {
public:
    static constexpr size_t MaxAttributes = 16;
    static constexpr size_t MaxUniforms = 32;

    struct Record {
        GLint location = -1;
        GLenum type = 0;
        GLint size = 0; // array size
        uint64_t nameHash = 0;
    };

    // Compiles and links both sources. On failure nothing of it is left in OpenGL and false is
    // returned (compile and link logs are not reported). Beyond 16 attributes and 32 uniforms the
    // rest are not recorded.
    bool create(const char* vertexSource, const char* fragmentSource);
    void bind();
    void unbind();
    void destroy();

    // The attribute whose name hashes to nameHash, or null.
    const Record* getAttribute(uint64_t nameHash) const;
    // Uploads count elements to the uniform (uniform arrays are named without "[0]") of the program
    // in use. False for an unknown name, a count beyond the uniform's array size or a type that
    // cannot be uploaded.
    bool setUniform(ShaderConstantType::Enum type, uint64_t nameHash, const void* data, uint32_t count);

    GLuint getHandle() const { return m_program; }
    const FixedArray<Record, MaxAttributes>& getAttributes() const { return m_attributes; }
    const FixedArray<Record, MaxUniforms>& getUniforms() const { return m_uniforms; }

private:
    void reflect();

    GLuint m_program = 0;
    FixedArray<Record, MaxAttributes> m_attributes;
    FixedArray<Record, MaxUniforms> m_uniforms;
};

} // namespace KVR
