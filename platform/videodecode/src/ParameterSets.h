// H.264 headers as the session needs them: the picture layout a sequence parameter set announces,
// the decoder configuration record (avcC) libavcodec opens from, and what a sample's NAL unit
// headers say about the samples around it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace videodecode {

struct SequenceLayout {
    uint32_t profile = 0;
    uint32_t chromaFormat = 1; // 0 monochrome, 1 4:2:0, 2 4:2:2, 3 4:4:4
    uint32_t lumaBitDepth = 8;
    uint32_t chromaBitDepth = 8;
};

// Reads the head of an SPS NAL unit (type 7) up to its bit depths. False when the unit is not an
// SPS or ends (or runs an Exp-Golomb code) past its bytes.
bool readSequenceLayout(const uint8_t* sps, size_t size, SequenceLayout& layout);

// avcC with one SPS and one PPS and 4-byte NAL unit lengths; empty when a set is longer than its
// 16-bit length field or the SPS is shorter than its 4-byte head.
std::vector<uint8_t> decoderConfigurationRecord(
    const uint8_t* sps, size_t spsSize, const uint8_t* pps, size_t ppsSize);

struct SampleUnits {
    bool refresh = false; // an instantaneous decoder refresh: nothing before it is needed after it
    bool disposable = false; // has slices, none of them referenced by another picture
};

// Reads the NAL unit headers of a sample (units behind 4-byte lengths). A sample whose lengths run
// past its bytes is neither.
SampleUnits readSampleUnits(const uint8_t* data, size_t size);

} // namespace videodecode
