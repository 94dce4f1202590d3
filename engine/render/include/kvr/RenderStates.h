// Fixed-function state records. Contexts compare them byte for byte to skip unchanged state, so
// every record is zero-filled on construction, padding included, before its fields are set.
#pragma once

#include <cstdint>
#include <cstring>

namespace KVR {

// Each enum is fixed at 32 bits so the records have one layout everywhere; a zero-filled record
// starts at the first value, here None.
struct CullMode {
    enum Enum : uint32_t { None, Front, Back, Count };
    CullMode() = delete;
};

// Zero fill gives Solid here and Clockwise for FrontFace.
struct FillMode {
    enum Enum : uint32_t { Solid, Wireframe, Count };
    FillMode() = delete;
};

struct FrontFace {
    enum Enum : uint32_t { Clockwise, CounterClockwise, Count };
    FrontFace() = delete;
};

// Zero fill leaves all four factors of a fresh BlendState at Zero and both equations at Add.
struct BlendFunction {
    enum Enum : uint32_t {
        Zero,
        One,
        SrcColor,
        OneMinusSrcColor,
        DstColor,
        OneMinusDstColor,
        SrcAlpha,
        OneMinusSrcAlpha,
        DstAlpha,
        OneMinusDstAlpha,
        SrcAlphaSaturate,
        Count,
    };
    BlendFunction() = delete;
};

struct BlendEquation {
    enum Enum : uint32_t { Add, Subtract, ReverseSubtract, Min, Max, Count };
    BlendEquation() = delete;
};

// Shared by depth and stencil tests.
struct CompareFunction {
    // Never comes first, so a zero-filled DepthStencilState tests depth and stencil with Never
    // until set.
    enum Enum : uint32_t { Never, Always, Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual, Count };
    CompareFunction() = delete;
};
using DepthFunction = CompareFunction;
using StencilFunction = CompareFunction;

// Keep is zero, so every stencil outcome of a fresh record keeps the buffer.
struct StencilOperation {
    enum Enum : uint32_t {
        Keep,
        Zero,
        Replace,
        Increment,
        IncrementWrap,
        Decrement,
        DecrementWrap,
        Invert,
        Count
    };
    StencilOperation() = delete;
};

// Construction zero-fills the whole record and copies move every byte, padding included.
#define KVR_ZERO_FILLED_RECORD(T)                                                                            \
    T()                                                                                                      \
    {                                                                                                        \
        std::memset(static_cast<void*>(this), 0, sizeof(T));                                                 \
    }                                                                                                        \
    T(const T& other)                                                                                        \
    {                                                                                                        \
        std::memcpy(static_cast<void*>(this), static_cast<const void*>(&other), sizeof(T));                  \
    }                                                                                                        \
    T& operator=(const T& other)                                                                             \
    {                                                                                                        \
        std::memmove(static_cast<void*>(this), static_cast<const void*>(&other), sizeof(T));                 \
        return *this;                                                                                        \
    }

struct BlendState {
    // Assignment uses memmove, so assigning a record to itself copies over itself without the
    // overlap that memcpy leaves undefined.
    KVR_ZERO_FILLED_RECORD(BlendState)

    bool blendEnabled;
    bool alphaToCoverageEnabled;
    BlendFunction::Enum srcColor;
    BlendFunction::Enum dstColor;
    BlendFunction::Enum srcAlpha;
    BlendFunction::Enum dstAlpha;
    BlendEquation::Enum colorEquation;
    BlendEquation::Enum alphaEquation;
    // Example: red and alpha only is 1 | 8 = 9, all four channels 0xF; a fresh record has 0, no
    // channel.
    uint32_t writeMask; // bit 0 red, 1 green, 2 blue, 3 alpha
    uint8_t blendColor[4]; // red, green, blue, alpha, 0..255
};

struct DepthStencilState {
    KVR_ZERO_FILLED_RECORD(DepthStencilState)

    struct Face {
        StencilFunction::Enum function;
        StencilOperation::Enum stencilFail;
        StencilOperation::Enum depthFail;
        StencilOperation::Enum pass;
    };
    // A bool followed by a 32-bit field leaves padding bytes between them, which only the zero
    // fill and byte-wise copies keep equal between records.
    bool depthTestEnabled;
    uint32_t depthWrite; // 0 or 1
    DepthFunction::Enum depthFunction;
    bool stencilTestEnabled;
    // Both are 8-bit, so reference and mask range 0..255.
    uint8_t stencilReference;
    uint8_t stencilMask;
    // Front and back faces carry their own test and operations; a fresh record has both at Never
    // and Keep.
    Face front;
    Face back;
};

struct RasterizerState {
    KVR_ZERO_FILLED_RECORD(RasterizerState)

    CullMode::Enum cullMode;
    FillMode::Enum fillMode;
    FrontFace::Enum frontFace;
    // The trailing bool leaves padding at the record's end, zeroed and copied like the rest.
    bool scissorTestEnabled;
};

#undef KVR_ZERO_FILLED_RECORD

// The records define no operator==, so comparisons go through these overloads, one per record.
bool equals(const BlendState& a, const BlendState& b);
bool equals(const DepthStencilState& a, const DepthStencilState& b);
bool equals(const RasterizerState& a, const RasterizerState& b);

} // namespace KVR
