// AudioSpecificConfig, ADTS transport, ADIF header and program config element readers.
#include "transport.h"

#include <cstring>

#include "processor/bit_stream.h"

namespace aac {

// Rate in hertz for sampling frequency indexes 0 to 11.
const int sample_rates[12] = {96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000};

// Returns the first index whose lower bound the rate reaches, so the thresholds run in falling
// order and anything below the last gives 11. For example, 44100 passes 37566 but not 46009 and
// gives 4, while 100000 gives 0.
int rateToIndex(int64_t rate)
{
    static const int64_t kLower[11] = {92017, 75132, 55426, 46009, 37566, 27713, 23004, 18783, 13856, 11502, 9391};
    for (int i = 0; i < 11; ++i) {
        if (rate >= kLower[i]) {
            return i;
        }
    }
    return 11;
}

namespace {

// program_config_element() over any reader with getBits(n) and byteAlign().
template <typename Reader>
void readProgramConfig(PROGRAMCONFIG* p, Reader& r)
{
    // Zeroing first leaves absent optional fields at 0 and starts the channels sum there.
    std::memset(p, 0, sizeof(*p));
    p->elementInstanceTag = static_cast<int>(r.getBits(4));
    p->objectType = static_cast<int>(r.getBits(2));
    p->samplingFrequencyIndex = static_cast<int>(r.getBits(4));
    p->numFront = static_cast<int>(r.getBits(4));
    p->numSide = static_cast<int>(r.getBits(4));
    p->numBack = static_cast<int>(r.getBits(4));
    p->numLfe = static_cast<int>(r.getBits(2));
    p->numAssocData = static_cast<int>(r.getBits(3));
    p->numValidCc = static_cast<int>(r.getBits(4));
    p->monoMixdownPresent = static_cast<int>(r.getBits(1));
    if (p->monoMixdownPresent) {
        p->monoMixdownElement = static_cast<int>(r.getBits(4));
    }
    p->stereoMixdownPresent = static_cast<int>(r.getBits(1));
    if (p->stereoMixdownPresent) {
        p->stereoMixdownElement = static_cast<int>(r.getBits(4));
    }
    p->matrixMixdownIdxPresent = static_cast<int>(r.getBits(1));
    if (p->matrixMixdownIdxPresent) {
        p->matrixMixdownIdx = static_cast<int>(r.getBits(2));
        p->pseudoSurroundEnable = static_cast<int>(r.getBits(1));
    }
    // Each front, side or back element is a 1-bit pair flag and a 4-bit tag, and a pair adds two
    // to channels.
    const auto elements = [&](int count, int* isCpe, int* tag) {
        for (int i = 0; i < count; ++i) {
            isCpe[i] = static_cast<int>(r.getBits(1));
            tag[i] = static_cast<int>(r.getBits(4));
            p->channels += isCpe[i] ? 2 : 1;
        }
    };
    elements(p->numFront, p->frontIsCpe, p->frontTagSelect);
    elements(p->numSide, p->sideIsCpe, p->sideTagSelect);
    elements(p->numBack, p->backIsCpe, p->backTagSelect);
    for (int i = 0; i < p->numLfe; ++i) {
        p->lfeTagSelect[i] = static_cast<int>(r.getBits(4));
        p->channels += 1;
    }
    for (int i = 0; i < p->numAssocData; ++i) {
        p->assocDataTagSelect[i] = static_cast<int>(r.getBits(4));
    }
    for (int i = 0; i < p->numValidCc; ++i) {
        p->ccIsIndSw[i] = static_cast<int>(r.getBits(1));
        p->ccTagSelect[i] = static_cast<int>(r.getBits(4));
        // Here each coupling element adds two to channels, unlike programConfigOutputChannels,
        // which counts only front, side, back and LFE channels.
        p->channels += 2;
    }
    // The comment length starts on a byte boundary.
    r.byteAlign();
    p->commentFieldBytes = static_cast<int>(r.getBits(8));
    for (int i = 0; i < p->commentFieldBytes; ++i) {
        p->comment[i] = static_cast<uint8_t>(r.getBits(8));
    }
    // Terminates the comment bytes as a string.
    p->comment[p->commentFieldBytes] = 0;
}

// Adapts the C-style reader to the getBits/byteAlign interface of readProgramConfig; CoreReader
// does the same for CBitstream.
struct BsReader {
    bs_state* bs;
    uint32_t getBits(int n) { return bs_getbits(bs, n); }
    void byteAlign() { bs_read_byte_align(bs); }
};

struct CoreReader {
    CBitstream* bs;
    uint32_t getBits(int n) { return bs->GetBits(n); }
    void byteAlign() { bs->ByteAlign(); }
};

// An 18-bit fixed header drops its 2 low bits, giving the same 16-bit layout that the adts
// accessors below read.
int fixedHeader16(const MP2TRANSPORT* t)
{
    return t->fixedHeaderBits == 18 ? t->fixedHeader >> 2 : t->fixedHeader;
}

// Layer bits 0 and a sampling frequency index with a rate: anything else is a false sync.
bool plausibleHeader(int header16)
{
    // Bits 13-14 of the 16-bit view must be 0, and bits 6-9 must hold an index below 12.
    return ((header16 >> 13) & 3) == 0 && ((header16 >> 6) & 15) < 12;
}

}  // namespace

// Sums the LFE channels and one or two channels per front, side and back element. Two front pairs,
// one front single and one LFE give 6.
int programConfigOutputChannels(const PROGRAMCONFIG& pce)
{
    int channels = pce.numLfe;
    const auto count = [&](int n, const int* isCpe) {
        for (int i = 0; i < n; ++i) {
            channels += isCpe[i] ? 2 : 1;
        }
    };
    count(pce.numFront, pce.frontIsCpe);
    count(pce.numSide, pce.sideIsCpe);
    count(pce.numBack, pce.backIsCpe);
    return channels;
}

// Fills c from an AudioSpecificConfig and returns 1. It returns 0 when the object type is not 2
// (also after an SBR type 5 prefix), when the reads run past length, or when no rate index below
// 12 results. Index 15 brings a 24-bit explicit rate, which is later mapped to the nearest index
// unless channel configuration 0 brings a PCE. The PCE then sets profile, index and channels. A
// trailing sync extension is read only when no SBR prefix was seen and at least 16 bits remain.
int ReadMP4AudioConfig(const uint8_t* data, int length, MP4AUDIOCONFIG* c)
{
    std::memset(c, 0, sizeof(*c));
    bs_state bs;
    if (data == nullptr || bs_init(&bs, data, length) != 0) {
        return 0;
    }
    int aot = static_cast<int>(bs_getbits(&bs, 5));
    c->audioObjectTypeLess1 = aot - 1;
    const int sfIndexRead = static_cast<int>(bs_getbits(&bs, 4));
    c->samplingFrequencyIndexRead = static_cast<uint8_t>(sfIndexRead);
    c->samplingFrequency = sfIndexRead == 15 ? static_cast<int32_t>(bs_getbits(&bs, 24))
                                             : (sfIndexRead < 12 ? sample_rates[sfIndexRead] : 0);
    c->channelConfiguration = static_cast<uint8_t>(bs_getbits(&bs, 4));
    // Configuration 7 stands for 8 channels; every other configuration gives its own value.
    c->channels = c->channelConfiguration == 7 ? 8 : c->channelConfiguration;
    bool sbrSignalled = false;
    if (aot == 5) {
        sbrSignalled = true;
        c->extensionObjectTypeLess1 = 4;
        c->sbrPresent = 1;
        c->extensionSamplingFrequencyIndex = static_cast<uint8_t>(bs_getbits(&bs, 4));
        c->extensionSamplingFrequency = c->extensionSamplingFrequencyIndex == 15
                                            ? static_cast<int32_t>(bs_getbits(&bs, 24))
                                            : (c->extensionSamplingFrequencyIndex < 12
                                                   ? sample_rates[c->extensionSamplingFrequencyIndex]
                                                   : 0);
        aot = static_cast<int>(bs_getbits(&bs, 5));
    }
    if (aot != 2) {
        return 0;
    }
    c->profile = 1;
    c->samplingFrequencyIndex = static_cast<int16_t>(sfIndexRead);
    c->frameLengthFlag = static_cast<int32_t>(bs_getbits(&bs, 1));
    c->dependsOnCoreCoder = static_cast<int32_t>(bs_getbits(&bs, 1));
    if (c->dependsOnCoreCoder) {
        c->coreCoderDelay = static_cast<int16_t>(bs_getbits(&bs, 14));
    }
    const int extensionFlag = static_cast<int>(bs_getbits(&bs, 1));
    if (c->channelConfiguration == 0) {
        BsReader reader{&bs};
        readProgramConfig(&c->pce, reader);
        c->profile = static_cast<int16_t>(c->pce.objectType);
        c->samplingFrequencyIndex = static_cast<int16_t>(c->pce.samplingFrequencyIndex);
        c->channels = static_cast<int16_t>(programConfigOutputChannels(c->pce) & 0xFF);
    }
    if (sfIndexRead == 15 && c->channelConfiguration != 0) {
        c->samplingFrequencyIndex = static_cast<int16_t>(rateToIndex(c->samplingFrequency));
    }
    // samplingFrequencyIndexRead is overwritten with the final index.
    c->samplingFrequencyIndexRead = static_cast<uint8_t>(c->samplingFrequencyIndex);
    if (extensionFlag) {
        bs_getbits(&bs, 1);
    }
    if (!sbrSignalled && 8 * length - bs_bits_processed(&bs) >= 16) {
        c->syncExtensionType = static_cast<int16_t>(bs_getbits(&bs, 11));
        if (c->syncExtensionType == 0x2B7) {
            c->extensionObjectTypeLess1 = static_cast<int32_t>(bs_getbits(&bs, 5)) - 1;
            if (c->extensionObjectTypeLess1 == 4) {
                c->sbrPresent = static_cast<uint8_t>(bs_getbits(&bs, 1));
                if (c->sbrPresent) {
                    c->extensionSamplingFrequencyIndex = static_cast<uint8_t>(bs_getbits(&bs, 4));
                    if (c->extensionSamplingFrequencyIndex == 15) {
                        c->extensionSamplingFrequency = static_cast<int32_t>(bs_getbits(&bs, 24));
                    }
                }
            }
        }
    }
    // The reader wraps at the end: a configuration shorter than its fields read itself again.
    if (bs_bits_processed(&bs) > 8 * length) {
        return 0;
    }
    // Indexes 12 to 14 have no rate (15 was mapped above, or replaced by the PCE's index).
    if (c->samplingFrequencyIndex < 0 || c->samplingFrequencyIndex >= 12) {
        return 0;
    }
    return 1;
}

// Resets the sync search. fixedHeaderBits is kept when already set (18 after mp2SetOldSyntax) and
// becomes 16 otherwise.
void mp2InitTransport(MP2TRANSPORT* t)
{
    t->syncLength = 12;
    t->syncWord = 0xFFF;
    t->syncMask = 0xFFF;
    t->headerStored = 0;
    t->state = 0;
    t->carryBits = 0;
    t->partial = 0;
    if (t->fixedHeaderBits == 0) {
        t->fixedHeaderBits = 16;
    }
}

void mp2SetOldSyntax(MP2TRANSPORT* t)
{
    // Clears everything first, then sets the old-syntax fields before mp2InitTransport, which
    // keeps the 18-bit width.
    std::memset(t, 0, sizeof(*t));
    t->oldSyntax = 1;
    t->fixedHeaderBits = 18;
    mp2InitTransport(t);
}

// True only for old syntax with an 18-bit header whose top bit is 0.
int mp2IsOldMPEG4ADTS(const MP2TRANSPORT* t)
{
    return t->oldSyntax == 1 && t->fixedHeaderBits == 18 && ((t->fixedHeader >> 17) & 1) == 0;
}

// Clears the search state but keeps headerStored and reference, so the next sync must match the
// stored header.
void mp2RestartSearch(MP2TRANSPORT* t)
{
    t->state = 0;
    t->carryBits = 0;
    t->partial = 0;
    t->needed = 0;
}

// Finds and reads one ADTS header. It returns 0 with frameLength set, 1 when no sync word turns up
// before the count passes 0x3FFFF bits, or 2 when more input is needed, with needed given in
// bytes. State 2 searches with reg holding the last 12 bits read. A hit is accepted when the
// following header passes plausibleHeader, for the first frame, whose header then becomes the
// reference, or when it equals the reference exactly. State 3 reads the header, and it stays set
// across a return of 2 so the next call resumes there.
int mp2SyncTransport(MP2TRANSPORT* t, const uint8_t* data, int length, int16_t* frameLength, uint32_t* bitsUsed)
{
    *frameLength = 0;
    CBitstream bs;
    bs.InitBits(data, length > 0 ? static_cast<size_t>(length) : 0);
    const size_t totalBits = bs.Length() * 8;
    // On a return of 2 the bit position within the current byte is saved in carryBits, and the
    // next call skips that many bits first.
    const auto finish = [&](int result) {
        *bitsUsed = static_cast<uint32_t>(bs.GetProcessedBits());
        if (result == 2) {
            t->carryBits = static_cast<int16_t>(bs.GetProcessedBits() % 8);
        }
        return result;
    };
    bs.SkipBits(static_cast<size_t>(t->carryBits));
    t->carryBits = 0;
    if (t->state == 0) {
        t->state = 2;
    }
    if (t->state == 2) {
        uint32_t reg;
        int count;
        if (!t->partial) {
            if (totalBits < 21) {
                t->needed = 6;
                return finish(2);
            }
            bs.ByteAlign();
            reg = bs.GetBits(12);
            count = 12;
        } else {
            reg = static_cast<uint32_t>(t->partialRegister);
            count = t->partialCount;
        }
        const int oldHeaderBits = t->oldSyntax ? 18 : 16;
        for (;;) {
            size_t bitsLeft = bs.BitsLeft();
            while (count <= 0x3FFFF && bitsLeft != 0 && reg != 0xFFFu) {
                reg = ((reg << 1) | bs.GetBit()) & 0xFFFu;
                ++count;
                --bitsLeft;
            }
            if (count > 0x3FFFF) {
                t->partial = 0;
                return finish(1);
            }
            // The search state is saved when 17 bits or fewer remain, so the next call continues
            // the scan instead of restarting it.
            if (bitsLeft <= 17) {
                t->partial = 1;
                t->partialRegister = static_cast<int32_t>(reg);
                t->partialCount = count;
                t->needed = 18;
                return finish(2);
            }
            if (!t->headerStored) {
                const int bits = t->oldSyntax ? oldHeaderBits : 16;
                const uint32_t peek = bs.PeekBits32() >> (32 - bits);
                const int h16 = static_cast<int>(bits == 18 ? peek >> 2 : peek);
                if (!plausibleHeader(h16)) {
                    // Clearing the top bit makes reg differ from the sync word, so the scan
                    // resumes one bit further on.
                    reg &= 0x7FFu;
                    continue;
                }
                // An 18-bit header whose 16-bit view has bit 15 set is kept as a 16-bit header
                // from then on.
                if (bits == 18 && (h16 >> 15) == 1) {
                    t->fixedHeaderBits = 16;
                    t->reference = static_cast<int32_t>(peek >> 2);
                } else {
                    t->fixedHeaderBits = static_cast<int16_t>(bits);
                    t->reference = static_cast<int32_t>(peek);
                }
                t->fixedHeader = t->reference;
                t->headerStored = 1;
            } else {
                const uint32_t peek = bs.PeekBits32() >> (32 - t->fixedHeaderBits);
                if (static_cast<int32_t>(peek) != t->reference) {
                    reg &= 0x7FFu;
                    continue;
                }
            }
            break;
        }
        t->partial = 0;
        t->state = 3;
        // Points at the first of the 12 sync bits.
        t->syncPosition = static_cast<int32_t>(bs.GetProcessedBits()) - 12;
    }
    // State 3: the header fields; only the bits this header holds are needed.
    const int protectionAbsent = adtsProtectionAbsent(t);
    // The fixed header plus 28 variable bits must be present. A CRC adds 16 bits, and new syntax
    // adds 16 more per block count, so a 16-bit header needs 44 bits, or 92 with a CRC and a count
    // of 2. The count is peeked from a copy, so a short buffer returns 2 without consuming input.
    size_t need = static_cast<size_t>(t->fixedHeaderBits) + 28;
    if (bs.BitsLeft() < need) {
        t->needed = static_cast<int32_t>((need - bs.BitsLeft() + 7) / 8);
        return finish(2);
    }
    CBitstream ahead = bs;
    ahead.SkipBits(static_cast<size_t>(t->fixedHeaderBits));
    const uint32_t peekBlocks = ahead.GetBits(28) & 3u;
    if (!protectionAbsent) {
        need += 16 + (!t->oldSyntax && peekBlocks > 0 ? 16 * peekBlocks : 0);
    }
    if (bs.BitsLeft() < need) {
        t->needed = static_cast<int32_t>((need - bs.BitsLeft() + 7) / 8);
        return finish(2);
    }
    bs.SkipBits(static_cast<size_t>(t->fixedHeaderBits));
    t->variableHeader = static_cast<int32_t>(bs.GetBits(28));
    const int blocks = t->variableHeader & 3;
    if (!protectionAbsent) {
        if (!t->oldSyntax && blocks > 0) {
            for (int i = 0; i < blocks; ++i) {
                t->rawDataBlockPosition[i] = static_cast<int32_t>(bs.GetBits(16));
            }
        }
        t->headerCrc = static_cast<int16_t>(bs.GetBits(16));
    }
    // Back to searching for the next frame.
    t->state = 2;
    *frameLength = static_cast<int16_t>((t->variableHeader >> 13) & 0x1FFF);
    // frameLength is the 13-bit field at bit 13 of the variable header.
    return finish(0);
}

int adtsProfile(const MP2TRANSPORT* t)
{
    return (fixedHeader16(t) >> 10) & 3;
}

int adtsSamplingFrequencyIndex(const MP2TRANSPORT* t)
{
    return (fixedHeader16(t) >> 6) & 15;
}

int adtsChannelConfiguration(const MP2TRANSPORT* t)
{
    return (fixedHeader16(t) >> 2) & 7;
}

int adtsProtectionAbsent(const MP2TRANSPORT* t)
{
    return (fixedHeader16(t) >> 12) & 1;
}

int adtsRawDataBlocks(const MP2TRANSPORT* t)
{
    return t->variableHeader & 3;
}

int adtsFrameLength(const MP2TRANSPORT* t)
{
    return (t->variableHeader >> 13) & 0x1FFF;
}

// New syntax uses 56 bits without a CRC and 72 plus 16 per block count with one, so a count of 1
// gives 11 bytes. Old syntax adds 8 bits for an 18-bit header.
int adtsHeaderBytes(const MP2TRANSPORT* t)
{
    const bool crc = adtsProtectionAbsent(t) == 0;
    int bits;
    if (!t->oldSyntax) {
        bits = crc ? 72 + 16 * adtsRawDataBlocks(t) : 56;
    } else {
        const bool id0 = t->fixedHeaderBits == 18;
        bits = crc ? (id0 ? 80 : 72) : (id0 ? 64 : 56);
    }
    return bits / 8;
}

// Skips the 32-bit identifier, reads the fixed fields, then reads numProgramConfigElements + 1
// PCEs into the same h->pce, so only the last one remains. With syntaxFlag set, the buffer
// fullness is read once before all PCEs; otherwise it is read before each. In both cases it is
// read only for bitstream type 0.
void kel_get_adif_header(ADIFHEADER* h, CBitstream& bs, int syntaxFlag)
{
    std::memset(h, 0, sizeof(*h));
    bs.GetBits(32);
    h->copyrightIdPresent = static_cast<int>(bs.GetBit());
    if (h->copyrightIdPresent) {
        for (int i = 0; i < 9; ++i) {
            h->copyrightId[i] = static_cast<char>(bs.GetBits(8));
        }
    }
    h->originalCopy = static_cast<int>(bs.GetBit());
    h->home = static_cast<int>(bs.GetBit());
    h->bitstreamType = static_cast<int>(bs.GetBit());
    h->bitrate = static_cast<int>(bs.GetBits(23));
    h->numProgramConfigElements = static_cast<int>(bs.GetBits(4));
    if (syntaxFlag) {
        h->adifBufferFullness = h->bitstreamType == 0 ? static_cast<int>(bs.GetBits(20)) : 0;
    }
    for (int i = 0; i <= h->numProgramConfigElements; ++i) {
        if (!syntaxFlag) {
            h->adifBufferFullness = h->bitstreamType == 0 ? static_cast<int>(bs.GetBits(20)) : 0;
        }
        program_config_element(&h->pce, bs);
    }
    bs.ByteAlign();
}

// Always returns 0.
int program_config_element(PROGRAMCONFIG* pce, CBitstream& bs)
{
    CoreReader reader{&bs};
    readProgramConfig(pce, reader);
    return 0;
}

}  // namespace aac
