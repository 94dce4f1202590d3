// Shader constants.
#include "gl/ShaderConstantGL.h"

#include <kvr/FNVHash.h>

namespace KVR {

bool ShaderConstantGL::create(const char* name, ShaderConstantType::Enum type)
{
    // The name itself is not kept, only its FNV hash, which ShaderGL::setUniform matches against
    // reflected uniform names.
    m_nameHash = FNVHash()(name);
    m_type = type;
    return true;
}

void ShaderConstantGL::destroy()
{
    m_nameHash = 0;
    m_type = ShaderConstantType::Unset;
}

} // namespace KVR
