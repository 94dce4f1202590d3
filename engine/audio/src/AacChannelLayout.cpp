// AudioSpecificConfig reader for the channel layout alone (ISO/IEC 14496-3 1.6.2.1, 4.4.1.1).
#include "AacChannelLayout.h"

#include <initializer_list>

namespace KVR {

namespace {

// Most-significant-first bit reader over the configuration; null data gives zero readable bits, so
// every read overruns.
class Bits {
public:
    Bits(const uint8_t* data, size_t size)
        : m_data(data)
        , m_bits(data ? size * 8 : 0)
    {
    }
    // Reads n (at most 32) bits, most significant first; past the end reads zeros and marks it.
    uint32_t get(int n)
    {
        uint32_t value = 0;
        for (int i = 0; i < n; ++i) {
            uint32_t bit = 0;
            // Bit m_position lies in byte m_position / 8, counted from its top bit: position 10 is
            // byte 1, shifted right by 5.
            if (m_position < m_bits)
                bit = (m_data[m_position / 8] >> (7 - m_position % 8)) & 1u;
            else
                m_overrun = true;
            // The position advances even past the end, so a later skip is measured from the true
            // position and the overrun stays recorded.
            ++m_position;
            value = (value << 1) | bit;
        }
        return value;
    }
    void skip(size_t n)
    {
        m_position += n;
        // skip only records the overrun; any get after it returns zeros.
        if (m_position > m_bits)
            m_overrun = true;
    }
    bool overrun() const { return m_overrun; }

private:
    const uint8_t* m_data;
    size_t m_bits;
    size_t m_position = 0;
    bool m_overrun = false;
};

constexpr uint32_t kAacLc = 2;
constexpr uint32_t kSbr = 5;
constexpr uint32_t kPs = 29;

uint32_t objectType(Bits& bits)
{
    const uint32_t type = bits.get(5);
    // The escape value 31 extends the type with 6 more bits: 31 followed by 000001 gives 33.
    return type == 31 ? 32 + bits.get(6) : type;
}

void skipSamplingFrequency(Bits& bits)
{
    // Frequency index 15 means an explicit 24-bit frequency follows instead.
    if (bits.get(4) == 15)
        bits.get(24);
}

void readProgramConfig(Bits& bits, AacChannelLayout& layout)
{
    // One 10-bit read skips these three fields together.
    bits.get(4 + 2 + 4); // element_instance_tag, object_type, sampling_frequency_index
    for (int g = 0; g < AacChannelLayout::GroupCount; ++g)
        layout.elementCount[g] = int(bits.get(4));
    layout.lfeCount = int(bits.get(2));
    const uint32_t assocData = bits.get(3);
    const uint32_t couplings = bits.get(4);
    for (int mixdownBits : { 4, 4, 3 }) // mono, stereo, matrix mixdown
        if (bits.get(1))
            bits.get(mixdownBits);
    for (int g = 0; g < AacChannelLayout::GroupCount; ++g)
        for (int e = 0; e < layout.elementCount[g]; ++e) {
            // Each listed element carries an is_cpe bit and a 4-bit tag; a pair element means 2
            // channels, a single element 1.
            layout.elementChannels[g][e] = bits.get(1) ? 2 : 1; // is_cpe
            bits.get(4);
        }
    // Skips the LFE and associated-data elements at 4 bits each, and the coupling elements at 5
    // bits each; nothing after them in the element is read.
    bits.skip(size_t(4 * layout.lfeCount + 4 * int(assocData) + 5 * int(couplings)));
}

} // namespace

bool readAacChannelLayout(const uint8_t* config, size_t size, AacChannelLayout& layout)
{
    // Reset first, so that every false return leaves layout unread, with configuration -1.
    layout = AacChannelLayout();
    Bits bits(config, size);
    uint32_t type = objectType(bits);
    skipSamplingFrequency(bits);
    const int configuration = int(bits.get(4));
    // With explicit SBR or PS signalling, an extension frequency and then the underlying object
    // type follow; that type must be AAC LC.
    if (type == kSbr || type == kPs) {
        skipSamplingFrequency(bits); // extension sampling frequency
        type = objectType(bits);
    }
    if (type != kAacLc)
        return false;
    // GASpecificConfig: frame length flag, core coder delay, extension flag.
    bits.get(1);
    // A set dependsOnCoreCoder flag is followed by a 14-bit core coder delay.
    if (bits.get(1))
        bits.get(14);
    bits.get(1);
    AacChannelLayout read;
    read.configuration = configuration;
    if (configuration == 0)
        readProgramConfig(bits, read);
    // Overrun is checked once, at the end; short data read as zeros until here, so layout is
    // written only after a complete read.
    if (bits.overrun())
        return false;
    layout = read;
    return true;
}

} // namespace KVR
