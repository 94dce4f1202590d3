// Core decoder: configuration, stream initialisation and the frame driver.
#include "decoder.h"

#include <cstring>

#include "syntax.h"

namespace aac {

namespace {

// Indexed by the error codes 0 to 8; GetErrorMessage checks that range before indexing.
const char* const kel_err_msg[9] = {
    "No error",
    "Gain control not yet implemented",
    "Pulse coding not allowed in short blocks",
    "Invalid huffman codebook",
    "Negative scalefactor found, should be impossible",
    "Unable to find ADTS syncword",
    "Channel coupling not yet implemented",
    "Main profile not supported",
    "ADIF stream error",
};

constexpr int kSamplesPerBlock = 1024;

// Clears the tool flags and band counts of one channel stream, so no tool of the previous element
// stays active in the next parse.
void resetIcs(INDIVIDUALCHANNELSTREAM* ics)
{
    ics->intensityUsed = 0;
    ics->noiseUsed = 0;
    ics->pulseDataPresent = 0;
    ics->tnsDataPresent = 0;
    ics->gainControlDataPresent = 0;
    ics->predictorDataPresent = 0;
    ics->msMaskPresent = 0;
    ics->maxSfb = 0;
    ics->numWindowGroups = 0;
    ics->numSwb = 0;
}

}  // namespace

namespace {

// The transform and quantisation tables never change: built once per process (thread-safe
// static initialisation) and shared by every decoder.
const FILTERBANKINFO& sharedFilterBank()
{
    static const std::unique_ptr<FILTERBANKINFO> info = [] {
        auto fb = std::make_unique<FILTERBANKINFO>();
        CFilterBank::Init(fb.get());
        return fb;
    }();
    return *info;
}

const SpectralTables& sharedSpectralTables()
{
    static const std::unique_ptr<SpectralTables> tables = [] {
        auto t = std::make_unique<SpectralTables>();
        build_tables(t.get());
        return t;
    }();
    return *tables;
}

}  // namespace

// Every decoder refers to the shared tables and none owns them, so each decoder pays no cost to
// build them.
CDecoder::CDecoder() : m_filterBank(sharedFilterBank()), m_tables(sharedSpectralTables()) {}

CDecoder::~CDecoder()
{
    // Releases the slot buffers; AACCD_ReleaseDecoder has already called Close, and a second call
    // finds the buffers empty.
    Close();
}

const char* CDecoder::GetErrorMessage(int32_t code)
{
    // Codes outside 0 to 8 are either the bitstream error or unknown.
    if (code >= 0 && code <= 8) {
        return kel_err_msg[code];
    }
    return code == kErrBitstream ? "Bitstream error" : "Unknown error";
}

// Defaults are LC at 44100 Hz with interleaved 16-bit output; useConfiguredRate reports these
// until a stream or config supplies its own.
int32_t CDecoder::Open()
{
    m_conf = _DECODERCONF{};
    m_conf.factor1 = 1;
    m_conf.factor2 = 1;
    m_conf.profile = 1;
    m_conf.sampleRate = 44100;
    m_conf.outputFormat = 1;
    m_adtsSyntaxDefinition = 1;
    m_adifSyntax = 1;
    m_transport = MP2TRANSPORT{};
    mp2InitTransport(&m_transport);
    PNS_InitNumberGenerator();
    PNS_Init(&m_noiseSeed);
    std::memset(m_bandStates, 0, sizeof(m_bandStates));
    CDrc::Init(&m_drc, 0, 0.0f, 0.0f);
    m_pcmBlocks = 1;
    return 0;
}

_DECODERCONF* CDecoder::GetCurrentConfiguration()
{
    // Reflects the stream that is being decoded rather than the last SetConfiguration.
    m_conf.profile = static_cast<int16_t>(m_profile);
    m_conf.sampleRate = static_cast<uint64_t>(sample_rates[m_sfIndex]);
    return &m_conf;
}

// factor1 and factor2 keep the values Open set; the call always reports 1.
int32_t CDecoder::SetConfiguration(const _DECODERCONF* conf)
{
    m_conf.reserved0 = conf->reserved0;
    m_conf.profile = conf->profile;
    m_conf.sampleRate = conf->sampleRate;
    m_conf.outputFormat = conf->outputFormat;
    m_conf.reserved1 = conf->reserved1;
    return 1;
}

// Frees the per-slot and PCM buffers; ensureSlot and ensurePcm allocate them again, so a Decode
// after Close still works.
void CDecoder::Close()
{
    for (Slot& slot : m_slots) {
        slot.overlap.reset();
        slot.time.reset();
        slot.spec.reset();
    }
    m_pcm.clear();
    m_pcm.shrink_to_fit();
    m_pcmBlocks = 1;
}

// Keeps the buffers allocated but zeroes each slot's overlap, its previous window shape and the
// band states that noise substitution uses.
void CDecoder::Reset()
{
    for (Slot& slot : m_slots) {
        slot.prevWindowShape = 0;
        if (slot.overlap) {
            std::memset(slot.overlap.get(), 0, kSamplesPerBlock * sizeof(float));
        }
    }
    std::memset(m_bandStates, 0, sizeof(m_bandStates));
}

void CDecoder::useConfiguredRate(uint64_t* sampleRate)
{
    m_profile = m_conf.profile;
    // The configured rate is mapped to a sampling index, and the reported rate is that index's
    // table rate.
    m_sfIndex = rateToIndex(static_cast<int64_t>(m_conf.sampleRate));
    *sampleRate = static_cast<uint64_t>(sample_rates[m_sfIndex]);
}

int32_t CDecoder::SeekSync(const uint8_t* data, uint64_t length, int32_t* offset, int32_t* needed,
                           int32_t* frameBytes)
{
    *offset = 0;
    *needed = 0;
    *frameBytes = 0;
    // Only ADTS is searched; an ADIF stream reports 0 and a stream of neither kind reports 1.
    if (!m_adts) {
        return m_adif ? 0 : 1;
    }
    int16_t frameLength = 0;
    uint32_t bitsUsed = 0;
    // The transport takes an int length, so a larger input is searched only within its first
    // 0x7FFFFFFF bytes.
    const int clamped = length > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(length);
    const int result = mp2SyncTransport(&m_transport, data, clamped, &frameLength, &bitsUsed);
    *offset = static_cast<int32_t>(bitsUsed / 8);
    *frameBytes = frameLength;
    // The transport's needed count is passed out only for result 2.
    if (result == 2) {
        *needed = m_transport.needed;
    }
    return result;
}

int32_t CDecoder::Init(const uint8_t* data, uint64_t length, int32_t* offset, int32_t* needed, int32_t* frameBytes,
                       uint64_t* sampleRate, uint64_t* channels, int32_t* frameLength, int32_t* syncResult)
{
    *offset = 0;
    *needed = 0;
    *frameBytes = 0;
    *syncResult = 1;
    *channels = 2;
    // These defaults stand on every failure path: 2 channels, the configured rate and 1024-sample
    // frames.
    useConfiguredRate(sampleRate);
    *frameLength = kSamplesPerBlock;
    if (data == nullptr) {
        return -1;
    }
    m_bs.InitBits(data, length);
    // ADIF is recognised only by its 4-byte "ADIF" id, and only while the transport holds no
    // stored header.
    if (!m_transport.headerStored && length >= 4 && std::memcmp(data, "ADIF", 4) == 0) {
        m_adif = 1;
        m_adts = 0;
        kel_get_adif_header(&m_adifHeader, m_bs, m_adifSyntax);
        // Sampling indexes 12 and up are refused because sample_rates is indexed by them.
        if (m_bs.Overrun() || m_adifHeader.pce.samplingFrequencyIndex >= 12) {
            return -1;
        }
        m_sfIndex = m_adifHeader.pce.samplingFrequencyIndex;
        m_profile = m_adifHeader.pce.objectType;
        m_channels = m_adifHeader.pce.channels;
        *channels = static_cast<uint64_t>(m_channels);
        *sampleRate = static_cast<uint64_t>(sample_rates[m_sfIndex]);
        m_blocksPerFrame = 1;
        *syncResult = 0;
        // An LC stream returns the ADIF header size in bytes; any other profile returns -1.
        return m_profile == 1 ? static_cast<int32_t>(m_bs.GetProcessedBits() / 8) : -1;
    }
    // Entering ADTS from another mode drops a layout held from a config or ADIF init.
    if (!m_adts) {
        m_hasLayout = false;
    }
    m_adts = 1;
    m_adif = 0;
    // The function interface never resumes a search, so none is left over from an earlier call.
    mp2RestartSearch(&m_transport);
    *syncResult = SeekSync(data, length, offset, needed, frameBytes);
    if (*syncResult != 0) {
        return -1;
    }
    m_sfIndex = adtsSamplingFrequencyIndex(&m_transport);
    m_profile = adtsProfile(&m_transport);
    m_conf.profile = static_cast<int16_t>(m_profile);
    const int config = adtsChannelConfiguration(&m_transport);
    // Configuration 7 carries 8 channels; configurations 1 to 6 carry that many channels.
    m_channels = config == 7 ? 8 : config;
    // Channel configuration 0: every header of the stream says so, and the layout read from a
    // block that begins with a program config element holds until another one comes.
    if (config == 0) {
        // A payload offset at or past the end leaves no block to read a layout from.
        if (static_cast<uint64_t>(*offset) < length) {
            readLayoutFromFirstBlock(data + *offset, static_cast<size_t>(length - static_cast<uint64_t>(*offset)));
        }
        // With no layout yet, m_channels is 0, so Decode's channel check fails every block that
        // has channels.
        m_channels = m_hasLayout ? programConfigOutputChannels(m_layout) : 0;
    }
    // The header counts raw data blocks minus one, so a field of 0 means one block.
    m_blocksPerFrame = adtsRawDataBlocks(&m_transport) + 1;
    m_frameLengthFlag = 0;
    *sampleRate = static_cast<uint64_t>(sample_rates[m_sfIndex]);
    *channels = static_cast<uint64_t>(m_channels);
    // Only LC (profile 1) succeeds, although the outputs are filled in either way.
    return m_profile == 1 ? 0 : -1;
}

int32_t CDecoder::Init(const uint8_t* config, uint64_t length, uint64_t* sampleRate, uint64_t* channels,
                       int32_t* frameLength)
{
    m_adts = 0;
    m_adif = 0;
    m_hasLayout = false;
    useConfiguredRate(sampleRate);
    *channels = 2;
    *frameLength = 0;
    // Lengths above 0x7FFFFFFF are refused because ReadMP4AudioConfig takes an int.
    if (config == nullptr || length < 2 || length > 0x7FFFFFFF ||
        !ReadMP4AudioConfig(config, static_cast<int>(length), &m_asc)) {
        return -1;
    }
    // 960-sample frames would need their own transform sizes and band tables: refused rather
    // than decoded with the wrong ones.
    if (m_asc.frameLengthFlag) {
        return -1;
    }
    m_profile = m_asc.profile;
    m_conf.profile = static_cast<int16_t>(m_profile);
    m_sfIndex = m_asc.samplingFrequencyIndex;
    m_channels = m_asc.channels;
    // Channel configuration 0 means the config carries its own program config element, which then
    // orders the output.
    m_hasLayout = m_asc.channelConfiguration == 0;
    if (m_hasLayout) {
        m_layout = m_asc.pce;
    }
    m_blocksPerFrame = 1;
    m_frameLengthFlag = 0;
    *sampleRate = static_cast<uint64_t>(sample_rates[m_sfIndex]);
    *channels = static_cast<uint64_t>(m_channels);
    *frameLength = kSamplesPerBlock;
    return 0;
}

int32_t CDecoder::GetFrameLength()
{
    // Answers from the last AudioSpecificConfig that was read, even after the stream has switched
    // to ADTS.
    return m_asc.frameLengthFlag ? 960 : 1024;
}

int32_t CDecoder::GetNumPayloads()
{
    // ADTS frames carry their own block count; every other stream has one block per frame.
    return m_adts ? adtsRawDataBlocks(&m_transport) + 1 : 1;
}

int32_t CDecoder::IsSeekable()
{
    return m_adif ? 0 : 1;
}

void CDecoder::SetOldSyntax()
{
    if (m_adif) {
        m_adifSyntax = 0;
    } else {
        mp2SetOldSyntax(&m_transport);
        m_adtsSyntaxDefinition = 0;
    }
}

int32_t CDecoder::GetStreamType()
{
    return m_adif ? 0 : (m_adts ? 1 : 2);
}

int32_t CDecoder::GetADTSSyntaxDefinition()
{
    return m_adts ? m_adtsSyntaxDefinition : 1;
}

int32_t CDecoder::GetADTSAACPayloadLength()
{
    // Payload bytes of the current ADTS frame: the frame length minus the header bytes.
    return aac::adtsFrameLength(&m_transport) - adtsHeaderBytes(&m_transport);
}

int32_t CDecoder::GetNumFrameBytes(_DECODERFRAMEINFO* info, const uint8_t* data, size_t length)
{
    if (m_adts) {
        return aac::adtsFrameLength(&m_transport);
    }
    if (m_adif) {
        return CountFrameBytes(info, data, length);
    }
    return 0;
}

// ADTS with channel configuration 0 carries its layout in a program config element at the
// start of the first raw data block; false when this block has none.
bool CDecoder::readLayoutFromFirstBlock(const uint8_t* payload, size_t length)
{
    // A separate reader, so reading ahead in the first block does not move m_bs.
    CBitstream bs;
    bs.InitBits(payload, length);
    // Old MPEG-4 ADTS payloads start with 2 extra bits, which Decode skips in the same way.
    if (mp2IsOldMPEG4ADTS(&m_transport)) {
        bs.SkipBits(2);
    }
    if (bs.GetBits(3) != ID_PCE) {
        return false;
    }
    PROGRAMCONFIG pce;
    program_config_element(&pce, bs);
    // An overrun means the element ran past the payload; the earlier layout and m_hasLayout are
    // then kept.
    if (bs.Overrun()) {
        return false;
    }
    m_layout = pce;
    m_hasLayout = true;
    return true;
}

// The slots' time buffers in the order of the program config element that lays out the stream:
// front, side, back, then LFE elements, matched by element type and tag. Elements it does not
// list follow in the order of the block.
void CDecoder::outputOrder(const float** time)
{
    // used stops an element from being output twice, for example when the layout lists a tag more
    // than once.
    bool used[kMaxChannelElements] = {};
    int next = 0;
    const auto take = [&](int id, int tag) {
        for (int i = 0; i < m_numElements; ++i) {
            const ChannelElement& e = m_elements[i];
            if (!used[i] && e.id == id && e.elementInstanceTag == tag) {
                used[i] = true;
                time[next++] = m_slots[e.firstSlot].time.get();
                if (e.id == ID_CPE) {
                    time[next++] = m_slots[e.secondSlot].time.get();
                }
                return;
            }
        }
    };
    const auto list = [&](int n, const int* isCpe, const int* tags) {
        for (int i = 0; i < n; ++i) {
            take(isCpe[i] ? ID_CPE : ID_SCE, tags[i]);
        }
    };
    // Example: a layout of front SCE 0 and CPE 0, back CPE 1 and LFE 0, with blocks ordered CPE 0,
    // SCE 0, CPE 1, LFE 0 (slots 0-1, 2, 3-4, 5), gives the output order slots 2, 0, 1, 3, 4, 5.
    list(m_layout.numFront, m_layout.frontIsCpe, m_layout.frontTagSelect);
    list(m_layout.numSide, m_layout.sideIsCpe, m_layout.sideTagSelect);
    list(m_layout.numBack, m_layout.backIsCpe, m_layout.backTagSelect);
    for (int i = 0; i < m_layout.numLfe; ++i) {
        take(ID_LFE, m_layout.lfeTagSelect[i]);
    }
    // Elements the layout does not name are appended in block order, so every element of the block
    // is output.
    for (int i = 0; i < m_numElements; ++i) {
        if (!used[i]) {
            take(m_elements[i].id, m_elements[i].elementInstanceTag);
        }
    }
}

// The three buffers are allocated together and zero-filled, so checking overlap alone tells
// whether the slot is ready.
void CDecoder::ensureSlot(int slot)
{
    Slot& s = m_slots[slot];
    if (!s.overlap) {
        s.overlap.reset(new float[kSamplesPerBlock]());
        s.time.reset(new float[kSamplesPerBlock]());
        s.spec.reset(new float[kSamplesPerBlock]());
    }
}

int CDecoder::data_stream_element(_DECODERFRAMEINFO* info)
{
    m_bs.GetBits(4);  // element_instance_tag
    const int align = static_cast<int>(m_bs.GetBit());
    int count = static_cast<int>(m_bs.GetBits(8));
    // An escape count of 255 adds a second byte, so a count is at most 510, which fits the
    // 512-byte dataStreamBytes.
    if (count == 255) {
        count += static_cast<int>(m_bs.GetBits(8));
    }
    // With the align flag set, the data bytes start on a byte boundary of the block.
    if (align) {
        m_bs.ByteAlign();
    }
    for (int i = 0; i < count; ++i) {
        info->dataStreamBytes[i] = static_cast<uint8_t>(m_bs.GetBits(8));
    }
    info->dataStreamLength = count;
    return count;
}

int CDecoder::extension_payload(int count)
{
    // Dynamic range info reports its own byte count; any other type skips the rest of count bytes,
    // since its type nibble and the next 4 bits make the first byte.
    const int type = static_cast<int>(m_bs.GetBits(4));
    if (type == 11) {  // EXT_DYNAMIC_RANGE
        m_drc.received = 1;
        return dynamic_range_info(m_bs, &m_drc);
    }
    m_bs.GetBits(4);
    if (count >= 2) {
        m_bs.SkipBits(8 * static_cast<size_t>(count - 1));
    }
    return count;
}

int CDecoder::fill_element()
{
    int count = static_cast<int>(m_bs.GetBits(4));
    // A count of 15 adds an escape byte minus one: an escape of 10 gives 24 bytes.
    if (count == 15) {
        count += static_cast<int>(m_bs.GetBits(8)) - 1;
    }
    while (count > 0) {
        const int consumed = extension_payload(count);
        if (consumed < 0) {
            return kErrBitstream;
        }
        // Stops once a payload uses up the remaining bytes, so a payload reporting more than is
        // left cannot loop.
        if (consumed >= count) {
            break;
        }
        count -= consumed;
    }
    return kErrNone;
}

int CDecoder::readChannelElement(int id, int* channels)
{
    // The running channel count doubles as the slot number, so slots follow element order.
    ChannelElement* e = &m_elements[m_numElements];
    e->id = id;
    e->firstSlot = *channels;
    e->secondSlot = id == ID_CPE ? *channels + 1 : -1;
    resetIcs(&e->ics[0]);
    const int count = id == ID_CPE ? 2 : 1;
    SpectralOut out[2];
    for (int c = 0; c < count; ++c) {
        ensureSlot(*channels + c);
        out[c] = SpectralOut{m_quant[c], m_slots[*channels + c].spec.get(), &m_tables, false};
    }
    int err;
    if (id == ID_CPE) {
        resetIcs(&e->ics[1]);
        err = channel_pair_element(e, m_bs, &out[0], &out[1], m_sfIndex, m_profile);
    } else {
        err = single_lfe_channel_element(e, m_bs, &out[0], m_sfIndex, m_profile);
    }
    if (err != kErrNone) {
        return err;
    }
    for (int c = 0; c < count; ++c) {
        float* spec = out[c].spec;
        // Inverse quantisation runs here only when the element parse left the spectrum unfinished.
        if (!out[c].specReady) {
            inverse_quantization(&e->ics[c], spec, m_quant[c], m_tables);
        }
        if (id == ID_LFE) {
            std::memset(spec + 12, 0, (1024 - 12) * sizeof(float));  // only the first 12 lines are kept
        }
        // Short-window spectra are reordered after any quantisation step.
        if (e->ics[c].windowSequence == EIGHT_SHORT_SEQUENCE) {
            quant_to_spec(&e->ics[c], spec);
        }
    }
    *channels += count;
    ++m_numElements;
    return kErrNone;
}

int CDecoder::parseBlock(int* channels, bool decodeSpectra, _DECODERFRAMEINFO* info)
{
    *channels = 0;
    m_numElements = 0;
    int channelElements = 0;
    for (;;) {
        // Checked before each element id, so a truncated block ends with a bitstream error instead
        // of parsing zero bits.
        if (m_bs.Overrun()) {
            return kErrBitstream;
        }
        const int id = static_cast<int>(m_bs.GetBits(3));
        if (id == ID_END) {
            break;
        }
        // These limits are checked before each element, so m_elements and the slots cannot be
        // indexed past their sizes.
        if (channelElements >= kMaxChannelElements || *channels >= kMaxFrameChannels) {
            return kErrBitstream;
        }
        int err = kErrNone;
        switch (id) {
        case ID_SCE:
        case ID_LFE:
        case ID_CPE:
            // Without spectra, which is the CountFrameBytes path, each element is parsed into
            // element 0 with no output buffers, only to advance the reader and count channels.
            if (decodeSpectra) {
                err = readChannelElement(id, channels);
            } else {
                ChannelElement* e = &m_elements[0];
                resetIcs(&e->ics[0]);
                resetIcs(&e->ics[1]);
                SpectralOut out0{m_quant[0], nullptr, nullptr, false};
                SpectralOut out1{m_quant[1], nullptr, nullptr, false};
                err = id == ID_CPE ? channel_pair_element(e, m_bs, &out0, &out1, m_sfIndex, m_profile)
                                   : single_lfe_channel_element(e, m_bs, &out0, m_sfIndex, m_profile);
                *channels += id == ID_CPE ? 2 : 1;
            }
            ++channelElements;
            break;
        // Coupling channel elements are refused and fail the frame.
        case ID_CCE:
            err = kErrCoupling;
            break;
        case ID_DSE:
            data_stream_element(info);
            break;
        case ID_PCE:
            // A program config element inside a block goes to a scratch record, so the stream
            // layout is left unchanged.
            program_config_element(&m_scratchPce, m_bs);
            break;
        case ID_FIL:
            err = fill_element();
            break;
        default:
            break;
        }
        if (err != kErrNone) {
            return err;
        }
    }
    // Blocks end byte-aligned; multi-block ADTS frames with protection then carry a 16-bit CRC per
    // block.
    m_bs.ByteAlign();
    if (m_adts && m_adtsSyntaxDefinition == 1 && m_blocksPerFrame > 1 && !adtsProtectionAbsent(&m_transport)) {
        m_transport.blockCrc = static_cast<int16_t>(m_bs.GetBits(16));
    }
    return m_bs.Overrun() ? kErrBitstream : kErrNone;
}

void CDecoder::runTools(int numElements)
{
    // Per element, mid/side and then intensity act on the pair before noise substitution, TNS and
    // the filter bank run on each channel.
    for (int i = 0; i < numElements; ++i) {
        ChannelElement* e = &m_elements[i];
        const int count = e->id == ID_CPE ? 2 : 1;
        if (e->id == ID_CPE) {
            float* l = m_slots[e->firstSlot].spec.get();
            float* r = m_slots[e->secondSlot].spec.get();
            if (e->ics[0].msMaskPresent != 0) {
                map_mask(&e->ics[0], &e->ics[1]);
                kel_ms_decode(&e->ics[0], &e->ics[1], l, r);
            }
            // Intensity is signalled in the second channel's stream and rebuilds the right channel
            // from the left.
            if (e->ics[1].intensityUsed) {
                kel_is_decode(&e->ics[1], l, r, m_tables);
            }
        }
        for (int c = 0; c < count; ++c) {
            Slot& slot = m_slots[e->firstSlot + c];
            INDIVIDUALCHANNELSTREAM* ics = &e->ics[c];
            if (ics->noiseUsed) {
                kel_pns_decode(ics, slot.spec.get(), &m_noiseSeed, m_bandStates, m_tables);
            }
            CTns::DecodeFrame(ics, &ics->tns, m_sfIndex, m_profile, slot.spec.get());
            CFilterBank::IFilterBank(&m_filterBank, ics->windowSequence, ics->windowShape, slot.prevWindowShape,
                                     slot.spec.get(), slot.overlap.get(), slot.time.get());
            // The shape is kept so that the next frame's overlap uses the matching window.
            slot.prevWindowShape = ics->windowShape;
        }
    }
}

void CDecoder::ensurePcm(size_t samples, int blocks)
{
    // The buffer only grows; a reallocation zero-fills it.
    if (m_pcm.size() < samples || m_pcmBlocks < blocks) {
        m_pcm.assign(samples, 0);
        m_pcmBlocks = blocks;
    }
}

int16_t* CDecoder::Decode(_DECODERFRAMEINFO* info, const uint8_t* data, size_t length)
{
    std::memset(info, 0, sizeof(*info));
    m_bs.InitBits(data, length);
    const int blocks = m_adts ? m_blocksPerFrame : 1;
    if (m_adts && mp2IsOldMPEG4ADTS(&m_transport)) {
        m_bs.SkipBits(2);
    }
    int err = kErrNone;
    for (int block = 0; block < blocks && err == kErrNone; ++block) {
        int channels = 0;
        err = parseBlock(&channels, true, info);
        // A block whose channel count differs from the configured count fails the whole frame.
        if (err == kErrNone && channels != m_channels) {
            err = kErrPulseInShort;
        }
        if (err != kErrNone) {
            break;
        }
        info->samples += kSamplesPerBlock * channels;
        info->channels = channels;
        info->frameLength = kSamplesPerBlock;
        // Sized for at least two channels per block: a mono frame of one block still gets 2048
        // values.
        const size_t perBlock = static_cast<size_t>(channels > 2 ? channels : 2) * kSamplesPerBlock;
        ensurePcm(perBlock * static_cast<size_t>(blocks), blocks);
        runTools(m_numElements);
        const float* time[kMaxSlots];
        if (m_hasLayout) {
            outputOrder(time);
        } else {
            for (int c = 0; c < channels; ++c) {
                time[c] = m_slots[c].time.get();  // slots are numbered in element order
            }
        }
        // Blocks are stored one after another: with 2 channels, block 1 starts at value 2048.
        kel_output_to_PCM(time, m_pcm.data() + static_cast<size_t>(block) * kSamplesPerBlock * channels, channels,
                          m_conf.outputFormat, kSamplesPerBlock);
    }
    // A failed frame becomes silence of the configured size, with bytes and frameLength set to 0;
    // any error in an ADIF stream is reported as the ADIF error.
    if (err != kErrNone) {
        info->error = m_adif ? kErrAdif : err;
        info->bytes = 0;
        info->channels = m_channels;
        info->samples = m_channels * kSamplesPerBlock * blocks;
        info->frameLength = 0;
        const size_t need = static_cast<size_t>(info->samples);
        // At least one value is kept, so data() points into storage even when the configured count
        // is 0.
        ensurePcm(need > 0 ? need : 1, blocks);
        std::memset(m_pcm.data(), 0, need * sizeof(int16_t));
    } else {
        // Blocks end byte-aligned, so truncating to whole bytes loses nothing.
        info->bytes = static_cast<int32_t>(m_bs.GetProcessedBits() / 8);
    }
    info->sampleRate = sample_rates[m_sfIndex];
    return m_pcm.data();
}

// Sizes a frame by parsing its syntax without decoding spectra or producing PCM.
int32_t CDecoder::CountFrameBytes(_DECODERFRAMEINFO* info, const uint8_t* data, size_t length)
{
    std::memset(info, 0, sizeof(*info));
    m_bs.InitBits(data, length);
    const int blocks = m_adts ? m_blocksPerFrame : 1;
    if (m_adts && mp2IsOldMPEG4ADTS(&m_transport)) {
        m_bs.SkipBits(2);
    }
    for (int block = 0; block < blocks; ++block) {
        int channels = 0;
        const int err = parseBlock(&channels, false, info);
        if (err != kErrNone) {
            info->error = err;
            return 0;
        }
    }
    // Rounds a partial final byte up to a whole byte.
    return static_cast<int32_t>((m_bs.GetProcessedBits() + 7) / 8);
}

}  // namespace aac

extern "C" int32_t AACCD_CreateDecoder(IDecoder** decoder)
{
    // new can throw bad_alloc, which is reported as -1; *decoder is set before Open, which always
    // returns 0.
    try {
        auto* d = new aac::CDecoder();
        *decoder = d;
        d->Open();
        return 0;
    } catch (...) {
        return -1;
    }
}

extern "C" int32_t AACCD_ReleaseDecoder(IDecoder** decoder)
{
    if (decoder == nullptr || *decoder == nullptr) {
        return 0;
    }
    (*decoder)->Close();
    // Deleted through the virtual destructor, whose own Close call finds the buffers already
    // freed.
    delete *decoder;
    return 0;
}
