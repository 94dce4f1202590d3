// Program compilation, linking, reflection and uniform upload.
#include "gl/ShaderGL.h"

#include <kvr/FNVHash.h>

#include "gl/GLMappings.h"

#include <cstring>

namespace KVR {

namespace {

// A compiled shader object, or 0 when it does not compile.
GLuint compile(GLenum stage, const char* source)
{
    const GLuint shader = gl.CreateShader(stage);
    // A 0 here reaches create as a failed compile, and linking is skipped.
    if (shader == 0)
        return 0;
    gl.ShaderSource(shader, 1, &source, nullptr);
    gl.CompileShader(shader);
    GLint status = GL_FALSE;
    gl.GetShaderiv(shader, GL_COMPILE_STATUS, &status);
    // A shader that fails to compile is deleted here, so the caller only has to handle 0.
    if (status == GL_FALSE) {
        char log[256] = {};
        gl.GetShaderInfoLog(shader, sizeof(log), nullptr, log);
        gl.DeleteShader(shader);
        return 0;
    }
    return shader;
}

} // namespace

bool ShaderGL::create(const char* vertexSource, const char* fragmentSource)
{
    if (!vertexSource || !fragmentSource)
        return false;
    m_program = gl.CreateProgram();
    if (m_program == 0)
        return false;
    // Both stages compile even when the first fails, so each shader made is deleted below on every
    // path.
    const GLuint vertex = compile(GL_VERTEX_SHADER, vertexSource);
    const GLuint fragment = compile(GL_FRAGMENT_SHADER, fragmentSource);
    GLint linked = GL_FALSE;
    // Linking runs only when both shaders compiled. Otherwise linked stays false and the program
    // is destroyed below.
    if (vertex && fragment) {
        gl.AttachShader(m_program, vertex);
        gl.AttachShader(m_program, fragment);
        gl.LinkProgram(m_program);
        gl.GetProgramiv(m_program, GL_LINK_STATUS, &linked);
    }
    // The program keeps linked shaders alive; deleting 0 is ignored.
    gl.DeleteShader(vertex);
    gl.DeleteShader(fragment);
    if (linked == GL_FALSE) {
        destroy();
        return false;
    }
    // Reflection runs only after a successful link, when the active attribute and uniform lists
    // exist.
    reflect();
    return true;
}

void ShaderGL::reflect()
{
    // OpenGL cuts names longer than 63 characters to fit, and their hashes then differ from those
    // of the full names.
    char name[64];
    GLint count = 0;
    gl.GetProgramiv(m_program, GL_ACTIVE_ATTRIBUTES, &count);
    // The loop stops at 16 records even if the program has more active attributes.
    for (GLint i = 0; i < count && !m_attributes.isFull(); ++i) {
        // Cleared on each pass, so a query that writes nothing leaves an empty name rather than
        // the previous one.
        std::memset(name, 0, sizeof(name));
        Record record;
        gl.GetActiveAttrib(m_program, GLuint(i), sizeof(name), nullptr, &record.size, &record.type, name);
        // Built-in inputs whose names start with "gl" have no location to feed and are skipped.
        if (std::strncmp(name, "gl", 2) == 0)
            continue;
        record.location = gl.GetAttribLocation(m_program, name);
        record.nameHash = FNVHash()(name);
        m_attributes.add(record);
    }
    count = 0;
    gl.GetProgramiv(m_program, GL_ACTIVE_UNIFORMS, &count);
    for (GLint i = 0; i < count && !m_uniforms.isFull(); ++i) {
        std::memset(name, 0, sizeof(name));
        Record record;
        gl.GetActiveUniform(m_program, GLuint(i), sizeof(name), nullptr, &record.size, &record.type, name);
        // The location is taken with the full reported name before the bracket is cut, so
        // "lights[0]" is located as reported but hashed as "lights".
        record.location = gl.GetUniformLocation(m_program, name);
        if (char* bracket = std::strchr(name, '['))
            *bracket = '\0';
        record.nameHash = FNVHash()(name);
        // For an array, record.size holds its length, e.g. 4 for lights[4], which setUniform uses
        // as the count limit.
        m_uniforms.add(record);
    }
}

void ShaderGL::bind()
{
    gl.UseProgram(m_program);
}

void ShaderGL::unbind()
{
    gl.UseProgram(0);
}

void ShaderGL::destroy()
{
    gl.DeleteProgram(m_program);
    m_program = 0;
    m_attributes.clear();
    m_uniforms.clear();
}

const ShaderGL::Record* ShaderGL::getAttribute(uint64_t nameHash) const
{
    for (const Record& record : m_attributes) {
        if (record.nameHash == nameHash)
            return &record;
    }
    return nullptr;
}

bool ShaderGL::setUniform(ShaderConstantType::Enum type, uint64_t nameHash, const void* data, uint32_t count)
{
    const Record* uniform = nullptr;
    // A linear search by hash over at most 32 records.
    for (const Record& record : m_uniforms) {
        if (record.nameHash == nameHash) {
            uniform = &record;
            break;
        }
    }
    // Counts above the array length are rejected, and so are counts that wrap negative as GLint,
    // such as values above 2^31-1.
    if (!uniform || GLint(count) > uniform->size || GLint(count) < 0)
        return false;
    const GLint location = uniform->location;
    const GLsizei n = GLsizei(count);
    const GLint* ints = static_cast<const GLint*>(data);
    const GLfloat* floats = static_cast<const GLfloat*>(data);
    // data is read as ints or floats by type, count elements of that width; for example, Matrix4
    // with count 2 reads 32 floats. glUniform writes to the program in use, so this program must
    // be bound first.
    switch (type) {
    case ShaderConstantType::Int:
    // Booleans and sampler units are uploaded as integers.
    case ShaderConstantType::Bool:
    case ShaderConstantType::Sampler2D:
    case ShaderConstantType::SamplerCube:
        gl.Uniform1iv(location, n, ints);
        return true;
    case ShaderConstantType::Int2:
    case ShaderConstantType::Bool2:
        gl.Uniform2iv(location, n, ints);
        return true;
    case ShaderConstantType::Int3:
    case ShaderConstantType::Bool3:
        gl.Uniform3iv(location, n, ints);
        return true;
    case ShaderConstantType::Int4:
    case ShaderConstantType::Bool4:
        gl.Uniform4iv(location, n, ints);
        return true;
    case ShaderConstantType::Float:
        gl.Uniform1fv(location, n, floats);
        return true;
    case ShaderConstantType::Float2:
        gl.Uniform2fv(location, n, floats);
        return true;
    case ShaderConstantType::Float3:
        gl.Uniform3fv(location, n, floats);
        return true;
    case ShaderConstantType::Float4:
        gl.Uniform4fv(location, n, floats);
        return true;
    case ShaderConstantType::Matrix2:
        // Matrices are passed without transposing, so data is read column-major, as OpenGL takes
        // it.
        gl.UniformMatrix2fv(location, n, GL_FALSE, floats);
        return true;
    case ShaderConstantType::Matrix3:
        gl.UniformMatrix3fv(location, n, GL_FALSE, floats);
        return true;
    case ShaderConstantType::Matrix4:
        gl.UniformMatrix4fv(location, n, GL_FALSE, floats);
        return true;
    default:
        // Unset, and any type without a case here, uploads nothing.
        return false;
    }
}

} // namespace KVR
