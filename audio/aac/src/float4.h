// Four-float vectors for the filter bank's inner loops: GCC/Clang vector extensions, so the
// code stays portable (SSE2 on x86-64, NEON on ARM) without intrinsics.
#pragma once

#include <cstring>

namespace aac {

typedef float Float4 __attribute__((vector_size(16)));

// Unaligned loads and stores (memcpy keeps them free of aliasing and alignment assumptions).
inline Float4 load4(const float* p)
{
    Float4 v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

inline void store4(float* p, Float4 v)
{
    std::memcpy(p, &v, sizeof(v));
}

inline Float4 splat4(float x)
{
    return Float4{x, x, x, x};
}

inline Float4 reverse4(Float4 v)
{
    return __builtin_shufflevector(v, v, 3, 2, 1, 0);
}

// Even and odd elements of the eight floats a, b.
inline Float4 evens4(Float4 a, Float4 b)
{
    return __builtin_shufflevector(a, b, 0, 2, 4, 6);
}
inline Float4 odds4(Float4 a, Float4 b)
{
    return __builtin_shufflevector(a, b, 1, 3, 5, 7);
}

// a0 b0 a1 b1 and a2 b2 a3 b3.
inline Float4 interleaveLow4(Float4 a, Float4 b)
{
    return __builtin_shufflevector(a, b, 0, 4, 1, 5);
}
inline Float4 interleaveHigh4(Float4 a, Float4 b)
{
    return __builtin_shufflevector(a, b, 2, 6, 3, 7);
}

// Rows a, b, c, d become columns.
inline void transpose4(Float4& a, Float4& b, Float4& c, Float4& d)
{
    const Float4 t0 = interleaveLow4(a, b);   // a0 b0 a1 b1
    const Float4 t1 = interleaveHigh4(a, b);  // a2 b2 a3 b3
    const Float4 t2 = interleaveLow4(c, d);   // c0 d0 c1 d1
    const Float4 t3 = interleaveHigh4(c, d);  // c2 d2 c3 d3
    a = __builtin_shufflevector(t0, t2, 0, 1, 4, 5);
    b = __builtin_shufflevector(t0, t2, 2, 3, 6, 7);
    c = __builtin_shufflevector(t1, t3, 0, 1, 4, 5);
    d = __builtin_shufflevector(t1, t3, 2, 3, 6, 7);
}

}  // namespace aac
