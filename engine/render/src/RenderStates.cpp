// Byte-wise comparison of the state records; construction zero-fills their padding.
#include <kvr/RenderStates.h>

#include <kvr/Memory.h>

namespace KVR {

bool equals(const BlendState& a, const BlendState& b)
{
    return MemoryCompare(&a, &b, sizeof(BlendState)) == 0;
}

bool equals(const DepthStencilState& a, const DepthStencilState& b)
{
    return MemoryCompare(&a, &b, sizeof(DepthStencilState)) == 0;
}

bool equals(const RasterizerState& a, const RasterizerState& b)
{
    return MemoryCompare(&a, &b, sizeof(RasterizerState)) == 0;
}

} // namespace KVR
