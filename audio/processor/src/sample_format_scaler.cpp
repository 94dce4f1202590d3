// Sample format conversions between 16-bit, packed 24-bit and float runs.
#include <processor/sample_format_scaler.h>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace vexoaudioformat {

namespace {

using namespace vexoaudiocodec;

// Bytes per sample, or 0 for an unknown format. convert relies on that 0 to keep unknown formats
// out of its plain-copy path.
int bytesOf(int format)
{
    switch (format) {
    case SampleFormatInt16:
        return 2;
    case SampleFormatInt24:
        return 3;
    case SampleFormatFloat:
        return 4;
    default:
        return 0;
    }
}

// memcpy reads a possibly unaligned float in host byte order without breaking aliasing rules.
float readFloat(const uint8_t* p)
{
    float v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

void writeFloat(uint8_t* p, float v)
{
    std::memcpy(p, &v, sizeof v);
}

int16_t readInt16(const uint8_t* p)
{
    int16_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

void writeInt16(uint8_t* p, int16_t v)
{
    std::memcpy(p, &v, sizeof v);
}

// Half away from zero, then toward zero: the value as the integer conversions round it.
float roundedAway(float v)
{
    return std::trunc(v > 0 ? v + 0.5f : v - 0.5f);
}

// Scales by 32768, maps NaN to 0 and clamps: 1.0 gives 32768, clipped to 32767, and -1.0 stays
// -32768. Otherwise it rounds half away from zero: a scaled 2.5 becomes 3 and -2.5 becomes -3.
int16_t floatToInt16(float x)
{
    const float v = x * 32768.0f;
    if (std::isnan(v))
        return 0;
    if (v > 32767.0f)
        return 32767;
    if (v < -32768.0f)
        return -32768;
    return int16_t(roundedAway(v));
}

// The sample is scaled by 2^23 and then by 256, so it sits in bits 31..8 of a word, and the top
// three bytes are stored most significant first. For example, 0.5 gives 0x40000000, written as 40
// 00 00. Positive clipping writes 7F FF FF and negative clipping 80 00 00.
void floatToInt24(float x, uint8_t* p)
{
    const float v = x * 8388608.0f;
    int32_t w;
    if (std::isnan(v))
        w = 0;
    else if (v > 8388607.0f)
        w = 0x7FFFFF00;
    else if (v < -8388608.0f)
        w = int32_t(0x80000000u);
    else
        w = int32_t(roundedAway(v * 256.0f));
    const uint32_t u = uint32_t(w);
    p[0] = uint8_t(u >> 24);
    p[1] = uint8_t(u >> 16);
    p[2] = uint8_t(u >> 8);
}

} // namespace

// Formats are stored unchecked; an unsupported pair only shows up as false from convert.
SampleFormatScaler::SampleFormatScaler(int inputFormat, int outputFormat)
    : m_input(inputFormat)
    , m_output(outputFormat)
{
}

void SampleFormatScaler::setSampleFormats(int inputFormat, int outputFormat)
{
    m_input = inputFormat;
    m_output = outputFormat;
}

// 0 for an unknown format, so callers sizing buffers from it must check.
int SampleFormatScaler::getInFormatBufferSize() const
{
    return bytesOf(m_input);
}

int SampleFormatScaler::getOutFormatBufferSize() const
{
    return bytesOf(m_output);
}

// Converts count samples, returning false without writing for any pair not listed. Equal known
// formats are copied with memmove, so source and destination may overlap.
bool SampleFormatScaler::convert(const void* source, void* destination, size_t count) const
{
    const auto* in = static_cast<const uint8_t*>(source);
    auto* out = static_cast<uint8_t*>(destination);
    if (m_input == m_output && bytesOf(m_input) != 0) {
        std::memmove(out, in, count * size_t(bytesOf(m_input)));
        return true;
    }
    if (m_input == SampleFormatFloat && m_output == SampleFormatInt16) {
        for (size_t i = 0; i < count; ++i)
            writeInt16(out + 2 * i, floatToInt16(readFloat(in + 4 * i)));
    } else if (m_input == SampleFormatFloat && m_output == SampleFormatInt24) {
        for (size_t i = 0; i < count; ++i)
            floatToInt24(readFloat(in + 4 * i), out + 3 * i);
    } else if (m_input == SampleFormatInt24 && m_output == SampleFormatInt16) {
        // Keeps the two most significant bytes of each big-endian 24-bit sample and drops the low
        // byte: bytes 12 34 56 give 0x1234.
        for (size_t i = 0; i < count; ++i)
            writeInt16(out + 2 * i, int16_t(uint16_t(in[3 * i] << 8 | in[3 * i + 1])));
    } else if (m_input == SampleFormatInt24 && m_output == SampleFormatFloat) {
        for (size_t i = 0; i < count; ++i) {
            // Building the value in the top 24 bits lets the int32 cast carry the sign before
            // scaling by iInt32.
            const uint32_t u
                = uint32_t(in[3 * i]) << 24 | uint32_t(in[3 * i + 1]) << 16 | uint32_t(in[3 * i + 2]) << 8;
            writeFloat(out + 4 * i, float(int32_t(u)) * iInt32);
        }
    } else if (m_input == SampleFormatInt16 && m_output == SampleFormatFloat) {
        // 16-bit samples are read in host byte order, unlike the big-endian 24-bit layout.
        for (size_t i = 0; i < count; ++i)
            writeFloat(out + 4 * i, float(readInt16(in + 2 * i)) * iInt16);
    } else {
        return false;
    }
    return true;
}

} // namespace vexoaudioformat
