// Vertex layout of a vertex buffer: attributes named by the hash of their shader name, packed in
// declaration order with no alignment.
#pragma once

#include <kvr/FixedArray.h>

#include <cstdint>

namespace KVR {

struct VertexAttributeFormat {
    enum Enum : uint32_t { Int8, Uint8, Int16, Uint16, Int32, Uint32, Half, Float, Count };

    // Bytes per component; 0 for a value outside the enum.
    static uint32_t getSize(Enum format);

    VertexAttributeFormat() = delete;
};

class VertexDeclaration {
public:
    static constexpr size_t MaxAttributes = 16;

    struct Attribute {
        uint64_t nameHash = 0;
        VertexAttributeFormat::Enum format = VertexAttributeFormat::Float;
        uint32_t offset = 0; // bytes inside the vertex
        uint32_t count = 0; // components
        bool normalized = false;
    };
    using Attributes = FixedArray<Attribute, MaxAttributes>;

    VertexDeclaration() = default;
    VertexDeclaration(const VertexDeclaration& other);
    VertexDeclaration& operator=(const VertexDeclaration& other);
    ~VertexDeclaration();

    // Written as begin(), a series of addAttribute(), end(); begin and end change nothing.
    VertexDeclaration& begin() { return *this; }
    VertexDeclaration& end() { return *this; }
    // Appends an attribute at the current stride; a 17th attribute is dropped.
    VertexDeclaration& addAttribute(
        const char* name, VertexAttributeFormat::Enum format, uint32_t count, bool normalized);

    uint16_t getStride() const { return m_stride; }
    const Attributes& getAttributes() const { return m_attributes; }

private:
    void computeStride();

    uint16_t m_stride = 0;
    Attributes m_attributes;
};

} // namespace KVR
