// SPS head reading (emulation prevention bytes skipped, every read bounded), avcC assembly and
// the slice headers' reference marks.
#include "ParameterSets.h"

#include <videodecode/VideoDecode.h>

namespace videodecode {

namespace {

// Bits of a NAL unit's payload, most significant first, with the 0x03 that follows two zero bytes
// left out. Reads past the end fail and stay failed.
class RbspReader {
public:
    RbspReader(const uint8_t* bytes, size_t size)
        : m_bytes(bytes)
        , m_size(size)
    {
    }

    bool ok() const { return m_ok; }

    // Takes the next byte when the current one is used up. When there is none it returns 0 and
    // m_ok stays false, so every later read also returns 0.
    uint32_t bit()
    {
        if (m_bit == 0 && !nextByte())
            return 0;
        --m_bit;
        return (m_current >> m_bit) & 1u;
    }

    // count is at most 32. After a failure the remaining bits come back as zeros, so callers check
    // ok() rather than the value.
    uint32_t bits(int count)
    {
        uint32_t value = 0;
        for (int i = 0; i < count; ++i)
            value = (value << 1) | bit();
        return value;
    }

    // Unsigned Exp-Golomb; longer codes than 31 leading zeros fail.
    uint32_t ue()
    {
        // Example: the bits 00111 give zeros = 2, then bits(2) = 3, so the value is (1 << 2) - 1 +
        // 3 = 6.
        int zeros = 0;
        while (m_ok && bit() == 0) {
            if (++zeros > 31) {
                m_ok = false;
                return 0;
            }
        }
        if (!m_ok)
            return 0;
        // At most 2^31 - 1 + 2^31 - 1: fits.
        return (uint32_t(1) << zeros) - 1 + bits(zeros);
    }

private:
    // nextByte() keeps m_zeros as the count of zero bytes just read. A 3 after two or more zeros
    // is dropped and resets the count, so 00 00 03 01 reads as 00 00 01. A dropped 3 that is the
    // last byte fails the reader.
    bool nextByte()
    {
        if (m_offset >= m_size) {
            m_ok = false;
            return false;
        }
        if (m_zeros >= 2 && m_bytes[m_offset] == 3) {
            m_zeros = 0;
            if (++m_offset >= m_size) {
                m_ok = false;
                return false;
            }
        }
        m_current = m_bytes[m_offset++];
        m_zeros = m_current == 0 ? m_zeros + 1 : 0;
        m_bit = 8;
        return true;
    }

    const uint8_t* m_bytes;
    size_t m_size;
    size_t m_offset = 0;
    int m_zeros = 0;
    uint32_t m_current = 0;
    int m_bit = 0;
    bool m_ok = true;
};

// Profiles whose SPS carries chroma format and bit depths.
bool hasChromaFields(uint32_t profile)
{
    switch (profile) {
    case 44:
    case 83:
    case 86:
    case 100:
    case 110:
    case 118:
    case 122:
    case 128:
    case 134:
    case 135:
    case 138:
    case 139:
    case 244:
        return true;
    default:
        return false;
    }
}

} // namespace

bool readSequenceLayout(const uint8_t* sps, size_t size, SequenceLayout& layout)
{
    // The low five bits of the first byte are the NAL unit type. size >= 4 makes sure the header,
    // profile, constraint and level bytes exist.
    if (!sps || size < 4 || (sps[0] & 0x1F) != 7)
        return false;
    // Skips the one-byte NAL header, so reading starts at the profile byte.
    RbspReader in(sps + 1, size - 1);
    SequenceLayout read;
    read.profile = in.bits(8);
    in.bits(16); // constraint flags and level
    in.ue(); // sps id
    // Other profiles keep the defaults of 8-bit 4:2:0.
    if (hasChromaFields(read.profile)) {
        read.chromaFormat = in.ue();
        if (read.chromaFormat == 3)
            in.bit(); // separate colour planes
        read.lumaBitDepth = 8 + in.ue();
        read.chromaBitDepth = 8 + in.ue();
    }
    // One check covers every read above, because any overrun leaves the reader failed. On failure,
    // layout is left untouched.
    if (!in.ok())
        return false;
    layout = read;
    return true;
}

// Example: profile 66 skips the chroma fields, keeps the defaults and so returns true.
bool isEightBit420(const uint8_t* sps, size_t size)
{
    SequenceLayout layout;
    return readSequenceLayout(sps, size, layout) && layout.chromaFormat == 1 && layout.lumaBitDepth == 8
        && layout.chromaBitDepth == 8;
}

std::vector<uint8_t> decoderConfigurationRecord(
    const uint8_t* sps, size_t spsSize, const uint8_t* pps, size_t ppsSize)
{
    // Both lengths are written as two bytes, so sets longer than 0xFFFF cannot be recorded.
    if (!sps || !pps || spsSize < 4 || ppsSize == 0 || spsSize > 0xFFFF || ppsSize > 0xFFFF)
        return {};
    std::vector<uint8_t> record;
    record.reserve(11 + spsSize + ppsSize);
    // Version 1, then profile, compatibility and level copied from SPS bytes 1 to 3. The low bits
    // of 0xFF give 4-byte NAL lengths, and the low five bits of 0xE1 give one SPS.
    record.insert(record.end(), { 1, sps[1], sps[2], sps[3], 0xFF, 0xE1 });
    record.push_back(uint8_t(spsSize >> 8));
    record.push_back(uint8_t(spsSize));
    record.insert(record.end(), sps, sps + spsSize);
    // Count of PPS entries: one.
    record.push_back(1);
    record.push_back(uint8_t(ppsSize >> 8));
    record.push_back(uint8_t(ppsSize));
    record.insert(record.end(), pps, pps + ppsSize);
    return record;
}

SampleUnits readSampleUnits(const uint8_t* data, size_t size)
{
    bool slices = false, referenced = false, refresh = false;
    size_t at = 0;
    // The loop keeps at <= size, because a length is accepted only when it fits, so size - at
    // cannot wrap.
    while (size - at >= 4) {
        const size_t length = size_t(data[at]) << 24 | size_t(data[at + 1]) << 16 | size_t(data[at + 2]) << 8
            | size_t(data[at + 3]);
        at += 4;
        // A zero length or one past the end makes the whole sample yield both flags false.
        if (length == 0 || length > size - at)
            return {};
        const uint8_t header = data[at];
        const uint8_t type = header & 0x1F;
        // Coded slices: 1 non-IDR, 2 to 4 partitions, 5 IDR.
        if (type >= 1 && type <= 5) {
            slices = true;
            // Nonzero nal_ref_idc bits mean another picture may reference this slice.
            referenced = referenced || (header & 0x60) != 0;
            refresh = refresh || type == 5;
        }
        at += length;
    }
    // One to three trailing bytes that cannot hold a length also fail. An empty sample passes with
    // both flags false.
    if (at != size)
        return {};
    SampleUnits units;
    units.refresh = refresh;
    // A sample with no slices, such as one holding only parameter sets, is never disposable.
    units.disposable = slices && !referenced;
    return units;
}

} // namespace videodecode
