// Bit-exact reader of the spatial-audio configuration and sample payloads.
#include "processor/vr_spac_meta_reader.h"

namespace vraudiometa {

namespace {

// Both sizes are skipped over in the sizing pass, and the length check counts each as 12 bytes.
constexpr int kBandBits = 96; // three 32-bit floats per band
constexpr int kChannelBits = 96; // three 32-bit floats per channel

} // namespace

VRSpacMetaReader::VRSpacMetaReader()
{
    // Binding a null buffer keeps hasBuffer false until init succeeds.
    bs_init(&m_bits, nullptr, 0);
}

int VRSpacMetaReader::init(const uint8_t* data, int length)
{
    // bs_init runs before the null test, so the reader is rebound even when -1 is returned.
    return bs_init(&m_bits, data, length) == 0 && data != nullptr ? 0 : -1;
}

bool VRSpacMetaReader::hasBuffer() const
{
    return m_bits.buffer != nullptr && m_bits.length > 0;
}

int VRSpacMetaReader::readConfigHeader(vraudio::SPACConfigBox* box)
{
    // The header is 16 + 8 + 16 + 16 = 56 bits (7 bytes), which together with the group-count byte
    // gives the 8 in the length check.
    box->frameSize = static_cast<uint16_t>(bs_getbits(&m_bits, 16));
    box->reserved = static_cast<uint8_t>(bs_getbits(&m_bits, 8));
    box->timeSlots = static_cast<uint16_t>(bs_getbits(&m_bits, 16));
    box->bands = static_cast<uint16_t>(bs_getbits(&m_bits, 16));
    return 0;
}

int VRSpacMetaReader::finish()
{
    bs_read_byte_align(&m_bits);
    // Returns -2 unless the byte-aligned read position equals the whole buffer in bits, so
    // trailing bytes are refused.
    return bs_bits_processed(&m_bits) == 8 * m_bits.length ? 0 : -2;
}

int VRSpacMetaReader::readConfigSizes(vraudio::SPACConfigBox* sizes)
{
    // Every count is zeroed first, so the early -1 leaves an all-zero size record.
    sizes->frameSize = 0;
    sizes->reserved = 0;
    sizes->timeSlots = 0;
    sizes->bands = 0;
    sizes->groups = 0;
    sizes->channels = 0;
    if (!hasBuffer()) {
        return -1;
    }
    readConfigHeader(sizes);
    bs_skipbits(&m_bits, sizes->bands * kBandBits);
    sizes->groups = static_cast<uint8_t>(bs_getbits(&m_bits, 8));
    int channels = 0;
    for (int g = 0; g < sizes->groups; ++g) {
        const int n = static_cast<int>(bs_getbits(&m_bits, 8));
        sizes->groupChannels[g] = static_cast<uint8_t>(n);
        bs_skipbits(&m_bits, n * kChannelBits);
        channels += n;
    }
    sizes->channels = static_cast<uint16_t>(channels);
    // Rewinds to the start so that readConfigbox can read the same payload again.
    bs_reset(&m_bits);
    // Example: 2 bands and 1 group of 3 channels need 8 + 24 + 1 + 36 = 69 bytes; any other length
    // gives -2.
    const long long expected = 8LL + 12LL * sizes->bands + sizes->groups + 12LL * channels;
    return expected == m_bits.length ? 0 : -2;
}

int VRSpacMetaReader::readConfigbox(vraudio::SPACConfigBox* box)
{
    if (box == nullptr || !hasBuffer()) {
        return -1;
    }
    // The arrays were sized from the first pass; a payload that now disagrees is refused
    // before anything is written past them.
    const uint16_t bands = box->bands;
    // The channel count from the sizing pass bounds the write index below.
    const uint16_t channels = box->channels;
    readConfigHeader(box);
    if (box->bands != bands) {
        return -2;
    }
    for (int k = 0; k < bands; ++k) {
        box->bandUpper[k] = bs_getbits(&m_bits, 32);
        box->bandAmbientGain[k] = bs_getbits(&m_bits, 32);
        box->bandDirectGain[k] = bs_getbits(&m_bits, 32);
    }
    box->groups = static_cast<uint8_t>(bs_getbits(&m_bits, 8));
    int index = 0;
    for (int g = 0; g < box->groups; ++g) {
        const int n = static_cast<int>(bs_getbits(&m_bits, 8));
        box->groupChannels[g] = static_cast<uint8_t>(n);
        // The check runs before the group's channels are written, so a larger count stops with -2
        // before any write beyond the arrays.
        if (index + n > channels) {
            return -2;
        }
        for (int c = 0; c < n; ++c, ++index) {
            box->channelAzimuth[index] = bs_getbits(&m_bits, 32);
            box->channelElevation[index] = bs_getbits(&m_bits, 32);
            box->channelDistance[index] = bs_getbits(&m_bits, 32);
        }
    }
    return finish();
}

int VRSpacMetaReader::readSamplebox(vraudio::SPACSample* sample, const vraudio::SPACConfigBox* box)
{
    if (sample == nullptr || box == nullptr || !hasBuffer()) {
        return -1;
    }
    const int slots = box->timeSlots < sample->timeSlots ? box->timeSlots : sample->timeSlots;
    // The sample must have at least the configuration's slots and exactly 3 values per band and
    // slot.
    if (slots != box->timeSlots || sample->totalValues != 3 * box->bands * box->timeSlots) {
        return -2; // the sample was not made for this configuration
    }
    for (int t = 0; t < slots; ++t) {
        uint32_t* row = sample->rows[t];
        for (int k = 0; k < box->bands; ++k) {
            const uint32_t az = bs_getbits(&m_bits, 9);
            const uint32_t el = bs_getbits(&m_bits, 7);
            const uint32_t ratio = bs_getbits(&m_bits, 8);
            // Each band packs 24 bits. For example, az 5, el 3 and ratio 2 give 5 + 1536 + 131072
            // = 132613.
            row[k] = az | (el << 9) | (ratio << 16);
        }
    }
    return finish();
}

} // namespace vraudiometa
