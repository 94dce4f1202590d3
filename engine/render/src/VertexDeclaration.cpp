// Vertex attribute sizes and the packing of a vertex declaration.
#include <kvr/VertexDeclaration.h>

#include <kvr/FNVHash.h>

namespace KVR {

uint32_t VertexAttributeFormat::getSize(Enum format)
{
    // Bytes per component, in enum order from Int8 to Float; Half takes 2 bytes.
    static const uint32_t kSizes[] = { 1, 1, 2, 2, 4, 4, 2, 4 };
    static_assert(sizeof(kSizes) / sizeof(kSizes[0]) == Count, "one size per format");
    return format < Count ? kSizes[format] : 0;
}

// The members have just been default-initialised (empty list, stride 0), so the assignment starts
// from an empty declaration.
VertexDeclaration::VertexDeclaration(const VertexDeclaration& other)
{
    *this = other;
}

VertexDeclaration& VertexDeclaration::operator=(const VertexDeclaration& other)
{
    // Without this check, clear would empty the source before its attributes were copied.
    if (this == &other)
        return *this;
    m_attributes.clear();
    for (const Attribute& attribute : other.m_attributes)
        m_attributes.add(attribute);
    m_stride = other.m_stride;
    return *this;
}

VertexDeclaration::~VertexDeclaration()
{
    m_stride = 0;
    m_attributes.clear();
}

VertexDeclaration& VertexDeclaration::addAttribute(
    const char* name, VertexAttributeFormat::Enum format, uint32_t count, bool normalized)
{
    Attribute attribute;
    attribute.nameHash = FNVHash()(name);
    attribute.format = format;
    // The new attribute starts where the previous ones end. For example, Float x3 then Half x2
    // gives offsets 0 and 12 and a stride of 16.
    attribute.offset = m_stride;
    attribute.count = count;
    attribute.normalized = normalized;
    m_attributes.add(attribute);
    // The stride is recomputed from the whole list after every add, not incremented, so it always
    // matches the attributes actually stored.
    computeStride();
    return *this;
}

// Each attribute's byte size is an 8-bit quantity; the sum is 16-bit.
void VertexDeclaration::computeStride()
{
    uint16_t stride = 0;
    for (const Attribute& attribute : m_attributes)
        stride = static_cast<uint16_t>(
            stride + uint8_t(VertexAttributeFormat::getSize(attribute.format) * attribute.count));
    m_stride = stride;
}

} // namespace KVR
