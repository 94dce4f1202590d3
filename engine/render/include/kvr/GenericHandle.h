// Typed handles of GPU resources: slot index in the low bits, slot generation in the high bits.
// The value 0 is Invalid; pools never hand out generation 0, so a stale handle is told from a live one.
#pragma once

#include <cstdint>

namespace KVR {

template <typename T, unsigned IndexBits, unsigned GenerationBits> class Handle {
    static_assert(IndexBits + GenerationBits <= sizeof(T) * 8, "handle bits exceed the value type");

public:
    using ValueType = T;
    static constexpr T IndexMask = (T(1) << IndexBits) - 1;
    static constexpr T GenerationMask = (T(1) << GenerationBits) - 1;

    constexpr Handle() = default;
    constexpr explicit Handle(T value)
        : m_value(value)
    {
    }
    static constexpr Handle make(T index, T generation)
    {
        return Handle(T((index & IndexMask) | ((generation & GenerationMask) << IndexBits)));
    }

    constexpr T getValue() const { return m_value; }
    constexpr T getIndex() const { return m_value & IndexMask; }
    constexpr T getGeneration() const { return (m_value >> IndexBits) & GenerationMask; }

    constexpr bool operator==(const Handle& other) const { return m_value == other.m_value; }
    constexpr bool operator!=(const Handle& other) const { return m_value != other.m_value; }

    static const Handle Invalid;

private:
    T m_value = 0;
};

template <typename T, unsigned I, unsigned G> constexpr Handle<T, I, G> Handle<T, I, G>::Invalid = Handle();

using GenericHandle = Handle<uint32_t, 16, 16>;

// One distinct type per resource kind so a texture handle cannot be passed where a shader is meant;
// each converts to GenericHandle for the render context.
template <typename Tag> class TypedHandle : public GenericHandle {
public:
    constexpr TypedHandle() = default;
    constexpr explicit TypedHandle(GenericHandle handle)
        : GenericHandle(handle)
    {
    }
    constexpr explicit TypedHandle(uint32_t value)
        : GenericHandle(value)
    {
    }
    constexpr bool operator==(const TypedHandle& other) const { return getValue() == other.getValue(); }
    constexpr bool operator!=(const TypedHandle& other) const { return getValue() != other.getValue(); }

    static const TypedHandle Invalid;
};

template <typename Tag>
constexpr TypedHandle<Tag> TypedHandle<Tag>::Invalid = TypedHandle(GenericHandle::Invalid);

using VertexBufferID = TypedHandle<struct VertexBufferTag>;
using IndexBufferID = TypedHandle<struct IndexBufferTag>;
using ShaderID = TypedHandle<struct ShaderTag>;
using ShaderConstantID = TypedHandle<struct ShaderConstantTag>;
using TextureID = TypedHandle<struct TextureTag>;
using RenderTargetID = TypedHandle<struct RenderTargetTag>;

} // namespace KVR
