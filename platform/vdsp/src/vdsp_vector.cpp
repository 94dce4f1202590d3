// Element-wise vector operations of the vDSP-style layer; unit strides take a loop the compiler
// can vectorise.
#include <vdsp/vdsp.h>

// Unit strides on both sides take the contiguous loop below; any other stride pair multiplies in
// long, with ic counting floats, so each imaginary part is read one float after its real part.
void vDSP_ctoz(const DSPComplex* c, vDSP_Stride ic, const DSPSplitComplex* z, vDSP_Stride iz, vDSP_Length n)
{
    const float* src = reinterpret_cast<const float*>(c);
    float* re = z->realp;
    float* im = z->imagp;
    if (ic == 2 && iz == 1) {
        for (vDSP_Length k = 0; k < n; ++k) {
            re[k] = src[2 * k];
            im[k] = src[2 * k + 1];
        }
        return;
    }
    for (vDSP_Length k = 0; k < n; ++k) {
        const long s = static_cast<long>(k) * ic;
        const long d = static_cast<long>(k) * iz;
        re[d] = src[s];
        im[d] = src[s + 1];
    }
}

// Mirrors vDSP_ctoz: iz indexes the split arrays by element and ic the interleaved output by
// float, so each imaginary part lands one float after its real part.
void vDSP_ztoc(const DSPSplitComplex* z, vDSP_Stride iz, DSPComplex* c, vDSP_Stride ic, vDSP_Length n)
{
    float* dst = reinterpret_cast<float*>(c);
    const float* re = z->realp;
    const float* im = z->imagp;
    if (ic == 2 && iz == 1) {
        for (vDSP_Length k = 0; k < n; ++k) {
            dst[2 * k] = re[k];
            dst[2 * k + 1] = im[k];
        }
        return;
    }
    for (vDSP_Length k = 0; k < n; ++k) {
        const long s = static_cast<long>(k) * iz;
        const long d = static_cast<long>(k) * ic;
        dst[d] = re[s];
        dst[d + 1] = im[s];
    }
}

void vDSP_zvmul(const DSPSplitComplex* a, vDSP_Stride ia, const DSPSplitComplex* b, vDSP_Stride ib,
    const DSPSplitComplex* c, vDSP_Stride ic, vDSP_Length n, int conjugate)
{
    // Any negative conjugate flips the sign of a's imaginary part, giving conj(a)·b; zero or
    // positive gives the plain product. Example: a = 1+2i and b = 3+4i conjugated give ar = 1 and
    // ai = -2, so c = (3+8) + (4-6)i = 11-2i.
    const float sign = conjugate < 0 ? -1.0f : 1.0f;
    for (vDSP_Length k = 0; k < n; ++k) {
        const long ka = static_cast<long>(k) * ia;
        const long kb = static_cast<long>(k) * ib;
        const long kc = static_cast<long>(k) * ic;
        // Read all four inputs first: c may alias a or b.
        const float ar = a->realp[ka];
        const float ai = sign * a->imagp[ka];
        const float br = b->realp[kb];
        const float bi = b->imagp[kb];
        c->realp[kc] = ar * br - ai * bi;
        c->imagp[kc] = ar * bi + ai * br;
    }
}

void vDSP_vadd(
    const float* a, vDSP_Stride ia, const float* b, vDSP_Stride ib, float* c, vDSP_Stride ic, vDSP_Length n)
{
    if (ia == 1 && ib == 1 && ic == 1) {
        for (vDSP_Length k = 0; k < n; ++k)
            c[k] = a[k] + b[k];
        return;
    }
    for (vDSP_Length k = 0; k < n; ++k)
        c[static_cast<long>(k) * ic] = a[static_cast<long>(k) * ia] + b[static_cast<long>(k) * ib];
}

void vDSP_vmul(
    const float* a, vDSP_Stride ia, const float* b, vDSP_Stride ib, float* c, vDSP_Stride ic, vDSP_Length n)
{
    // When c equals a or b with the same stride, each element is read before it is overwritten at
    // that index, so in-place use gives the same result as separate storage.
    if (ia == 1 && ib == 1 && ic == 1) {
        for (vDSP_Length k = 0; k < n; ++k)
            c[k] = a[k] * b[k];
        return;
    }
    for (vDSP_Length k = 0; k < n; ++k)
        c[static_cast<long>(k) * ic] = a[static_cast<long>(k) * ia] * b[static_cast<long>(k) * ib];
}
