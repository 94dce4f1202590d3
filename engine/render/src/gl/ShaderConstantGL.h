// A shader constant: the hash of its uniform name and how its values are uploaded.
#pragma once

#include <kvr/RenderTypes.h>

#include <cstdint>

namespace KVR {

class ShaderConstantGL {
public:
    bool create(const char* name, ShaderConstantType::Enum type);
    void destroy();

    uint64_t getHandle() const { return m_nameHash; }
    ShaderConstantType::Enum getType() const { return m_type; }

private:
    uint64_t m_nameHash = 0;
    ShaderConstantType::Enum m_type = ShaderConstantType::Unset;
};

} // namespace KVR
