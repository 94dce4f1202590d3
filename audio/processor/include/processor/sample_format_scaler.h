// Conversion of sample runs between 16-bit, packed 24-bit and float formats, in single precision.
#pragma once

#include <cstddef>

namespace vexoaudiocodec {

enum SampleFormat {
    SampleFormatUnset = 0,
    SampleFormatInt16 = 1, // machine byte order
    SampleFormatInt24 = 2, // 3 bytes, most significant first
    SampleFormatFloat = 3, // machine byte order, full scale ±1.0
};

} // namespace vexoaudiocodec

namespace vexoaudioformat {

constexpr float iInt16 = 1.0f / 32768.0f;
constexpr float iInt32 = 1.0f / 2147483648.0f;

class SampleFormatScaler {
public:
    SampleFormatScaler() = default;
    SampleFormatScaler(int inputFormat, int outputFormat);

    void setSampleFormats(int inputFormat, int outputFormat);
    // Bytes per sample of the format: 2, 3 or 4; 0 for any other.
    int getInFormatBufferSize() const;
    int getOutFormatBufferSize() const;
    // Converts count samples (float to integer rounds half away from zero and saturates; NaN
    // gives 0). False, with nothing written, for a pair of formats it does not convert. The runs
    // may overlap only when the formats are equal.
    bool convert(const void* source, void* destination, size_t count) const;

private:
    int m_input = 0;
    int m_output = 0;
};

} // namespace vexoaudioformat
