// The function interface and the core decoder's frame driver: argument and mode codes,
// stream and configuration set-up, hand-built raw data blocks, and hostile input.
#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "aac/aac_decoder.h"
#include "aac/idecoder.h"
#include "aac_tables.h"
#include "aac_test_util.h"
#include "spectral_tools.h"

namespace {

using aactest::BitWriter;

// ConfigModeInitialisation expects 2 channels at 44100 Hz from this configuration.
// BrokenBlocksGiveTheirErrorCodes compares each case's configuration with it by value to decide
// whether one or two channels of output are expected.
const std::vector<uint8_t> kStereo44k = {0x12, 0x10};
const std::vector<uint8_t> kMono44k = {0x12, 0x08};

// A long-window individual channel stream with no spectral data (max_sfb 0).
void silentIcs(BitWriter& w, bool withInfo)
{
    w.put(100, 8);  // global_gain
    // With withInfo false the ics_info fields are left out, because silentCpe sets common_window
    // and writes one shared copy of those fields before both channel streams.
    if (withInfo) {
        w.put(0, 1);  // ics_reserved_bit
        w.put(0, 2);  // ONLY_LONG_SEQUENCE
        w.put(0, 1);  // sine window
        w.put(0, 6);  // max_sfb
        w.put(0, 1);  // predictor_data_present
    }
    // With max_sfb 0 there is no section data and no scalefactor data, so the three presence flags
    // follow global_gain or ics_info directly.
    w.put(0, 3);  // pulse, tns, gain control
}

// Writes a channel pair element whose shared ics_info repeats silentIcs's fields in the same
// order. It then writes two channel streams without their own info. Callers still have to add
// end() or further elements.
void silentCpe(BitWriter& w)
{
    w.put(1, 3);  // ID_CPE
    // element_instance_tag 0.
    w.put(0, 4);
    w.put(1, 1);  // common_window
    // The shared ics_info fields follow: reserved bit, window sequence, window shape, max_sfb 0
    // and predictor flag.
    w.put(0, 1);
    w.put(0, 2);
    w.put(0, 1);
    w.put(0, 6);
    w.put(0, 1);
    // With max_sfb 0 there are no bands, so no per-band ms_used bits follow.
    w.put(0, 2);  // ms_mask_present
    silentIcs(w, false);
    silentIcs(w, false);
}

// Writes ID_END and then byte-aligns, so w.bytes ends exactly at the end of the raw data block.
void end(BitWriter& w)
{
    w.put(7, 3);
    w.align();
}

// StreamModeFrames expects one such block to decode to 2048 samples, that is 1024 for each of the
// two channels.
std::vector<uint8_t> silentStereoBlock()
{
    BitWriter w;
    silentCpe(w);
    end(w);
    return w.bytes;
}

// A single channel element with its own ics_info. HeaderFarIntoTheInput expects it to decode to
// 1024 samples.
std::vector<uint8_t> silentMonoBlock()
{
    BitWriter w;
    w.put(0, 3);  // ID_SCE
    w.put(0, 4);
    silentIcs(w, true);
    end(w);
    return w.bytes;
}

// A program config element with the given front elements (is_cpe, tag), LFE and coupling
// element counts; byte alignment is relative to the writer's start.
struct Pce {
    // Written in 2 bits. The tests use 1, and 0 to check that the Main profile is passed through
    // as it stands.
    int objectType = 1;
    // The tests expect sampling index 3 to report 48000 Hz and index 5 to report 32000 Hz.
    int sfIndex = 3;
    // Each pair is (is_cpe, element_instance_tag), in listing order. The decoder orders its output
    // channels by this order.
    std::vector<std::pair<int, int>> front;
    int lfe = 0;
    int coupling = 0;
};

// Writes the element body without the 3-bit ID_PCE. pceConfig embeds it in a configuration, while
// the block-building tests write ID 5 in front of it themselves.
void putPce(BitWriter& w, const Pce& p)
{
    w.put(0, 4);  // element_instance_tag
    w.put(static_cast<uint32_t>(p.objectType), 2);
    w.put(static_cast<uint32_t>(p.sfIndex), 4);
    // Only the front list is variable. The side, back and associated-data counts are always
    // written as zero, so no lists follow for them.
    w.put(static_cast<uint32_t>(p.front.size()), 4);
    w.put(0, 4);  // side
    w.put(0, 4);  // back
    w.put(static_cast<uint32_t>(p.lfe), 2);
    w.put(0, 3);  // associated data
    w.put(static_cast<uint32_t>(p.coupling), 4);
    // Mono, stereo and matrix mixdown flags, all 0.
    w.put(0, 3);  // no mixdowns
    for (const auto& e : p.front) {
        w.put(static_cast<uint32_t>(e.first), 1);
        w.put(static_cast<uint32_t>(e.second), 4);
    }
    // LFE elements get consecutive tags starting at 0, with 4 bits each.
    for (int i = 0; i < p.lfe; ++i) {
        w.put(static_cast<uint32_t>(i), 4);
    }
    // Every coupling element is written as dependently switched (is_ind_sw 0), using tags 0, 1,
    // and so on.
    for (int i = 0; i < p.coupling; ++i) {
        w.put(0, 1);  // is_ind_sw
        w.put(static_cast<uint32_t>(i), 4);
    }
    // The padding is counted from the writer's first bit. In pceConfig that is the start of the
    // configuration; in a block it is the start of the block.
    w.align();
    // comment_field_bytes 0.
    w.put(0, 8);  // no comment
}

// An AudioSpecificConfig of AAC LC at 44.1 kHz with channel configuration 0 and a program
// config element.
std::vector<uint8_t> pceConfig(const Pce& p)
{
    BitWriter w;
    // audioObjectType 2 in 5 bits.
    w.put(2, 5);
    // Sampling index 4 in 4 bits. ProgramConfigElementInTheConfiguration still expects the rate
    // from the element's sfIndex, for example 48000 Hz for index 3.
    w.put(4, 4);
    // Channel configuration 0, so the channel layout comes from the program config element.
    w.put(0, 4);
    w.put(0, 3);  // frameLengthFlag, dependsOnCoreCoder, extensionFlag
    putPce(w, p);
    return w.bytes;
}

// Owns one interface handle from create until destruction. It uses EXPECT rather than ASSERT, so a
// failed create leaves h null. Close accepts null, as ArgumentModeAndHandleCodes shows.
struct Handle {
    Handle()
    {
        aac_decoder_config config{0, 0};
        EXPECT_EQ(aac_decoder_create(&h, &config), AAC_DECODER_OK);
    }
    ~Handle() { aac_decoder_close(h); }
    aac_decoder_handle* h = nullptr;
};

// The core decoder, for the frame error codes the function interface folds into -7.
struct Core {
    // Builds the core decoder straight from configuration bytes and discards the reported rate,
    // channel count and frame length. The frame tests read them through info instead.
    explicit Core(const std::vector<uint8_t>& asc)
    {
        EXPECT_EQ(AACCD_CreateDecoder(&d), 0);
        uint64_t rate = 0, channels = 0;
        int32_t frameLength = 0;
        EXPECT_EQ(d->Init(asc.data(), asc.size(), &rate, &channels, &frameLength), 0);
    }
    ~Core() { AACCD_ReleaseDecoder(&d); }
    int decode(const std::vector<uint8_t>& block)
    {
        // Cleared before each frame, so a field the decoder does not set cannot carry a value over
        // from the previous frame.
        info = _DECODERFRAMEINFO{};
        // The tests read the returned samples right after this call, before the next decode.
        pcm = d->Decode(&info, block.data(), block.size());
        return info.error;
    }
    IDecoder* d = nullptr;
    _DECODERFRAMEINFO info{};
    const int16_t* pcm = nullptr;
};

TEST(AacInterface, ArgumentModeAndHandleCodes)
{
    // Type 1 is accepted by create. With it, init in config mode then fails with ERROR_MODE, and
    // decoding before init fails with NOT_INITIALIZED.
    aac_decoder_config config{1, 0};
    aac_decoder_handle* h = nullptr;
    ASSERT_EQ(aac_decoder_create(&h, &config), AAC_DECODER_OK);
    // Create writes the buffer size back into the caller's config.
    EXPECT_EQ(config.bufferSize, 6144);
    aac_decoder_frame_info info{};
    EXPECT_EQ(aac_decoder_init(h, kStereo44k.data(), 2, AAC_DECODER_MODE_CONFIG, &info), AAC_DECODER_ERROR_MODE);
    const uint8_t byte = 0;
    EXPECT_EQ(aac_decoder_decode_stream(h, &byte, 1, &info), AAC_DECODER_ERROR_NOT_INITIALIZED);
    EXPECT_EQ(aac_decoder_close(h), AAC_DECODER_OK);

    config.type = 2;
    // An unknown type fails and leaves the output handle null, so no close is needed.
    EXPECT_EQ(aac_decoder_create(&h, &config), AAC_DECODER_ERROR_MODE);
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(aac_decoder_create(&h, nullptr), AAC_DECODER_ERROR_ARGUMENT);
    EXPECT_EQ(aac_decoder_close(nullptr), AAC_DECODER_OK);
    // A null handle is reported as ERROR_HANDLE even though mode 0 and the other arguments are
    // valid.
    EXPECT_EQ(aac_decoder_init(nullptr, &byte, 1, 0, &info), AAC_DECODER_ERROR_HANDLE);

    Handle handle;
    EXPECT_EQ(aac_decoder_decode_stream(handle.h, &byte, 1, &info), AAC_DECODER_ERROR_NOT_INITIALIZED);
    // A length of 0 gives ERROR_ARGUMENT, while the length-1 call above gives NOT_INITIALIZED, so
    // the length is checked before the state.
    EXPECT_EQ(aac_decoder_decode_stream(handle.h, &byte, 0, &info), AAC_DECODER_ERROR_ARGUMENT);
    EXPECT_EQ(aac_decoder_init(handle.h, &byte, 1, 2, &info), AAC_DECODER_ERROR_MODE);
    // A null info pointer is refused even with a valid mode.
    EXPECT_EQ(aac_decoder_init(handle.h, &byte, 1, 0, nullptr), AAC_DECODER_ERROR_ARGUMENT);
    const uint8_t seven[7] = {0xFF, 0xF1, 0x50, 0x80, 0x01, 0x1F, 0xFC};
    // A 7-byte stream input is refused as an argument error, not as a stream error.
    EXPECT_EQ(aac_decoder_init(handle.h, seven, 7, AAC_DECODER_MODE_STREAM, &info), AAC_DECODER_ERROR_ARGUMENT);
    const uint8_t adif[16] = {'A', 'D', 'I', 'F'};
    // An input that starts with the ADIF magic followed by zeros does not initialise stream mode.
    EXPECT_EQ(aac_decoder_init(handle.h, adif, 16, AAC_DECODER_MODE_STREAM, &info), AAC_DECODER_ERROR_STREAM_INIT);
}

TEST(AacInterface, ConfigModeInitialisation)
{
    // Each row gives a configuration, the init result it must produce and, for OK rows, the
    // channel count and rate that must be reported.
    struct Case {
        const char* name;
        std::vector<uint8_t> asc;
        int32_t result;
        int channels;
        int rate;
    } cases[] = {
        {"stereo 44.1 kHz", kStereo44k, AAC_DECODER_OK, 2, 44100},
        {"7.1 at 48 kHz", {0x11, 0xB8}, AAC_DECODER_OK, 8, 48000},
        {"960-sample frames refused", {0x12, 0x14}, AAC_DECODER_ERROR_CONFIG_INIT, 0, 0},
        {"one byte", {0x12}, AAC_DECODER_ERROR_CONFIG_INIT, 0, 0},
        {"index 12 refused", {0x16, 0x10}, AAC_DECODER_ERROR_CONFIG_INIT, 0, 0},
        {"SSR refused", {0x1A, 0x10}, AAC_DECODER_ERROR_CONFIG_INIT, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Handle handle;
        aac_decoder_frame_info info{};
        ASSERT_EQ(aac_decoder_init(handle.h, c.asc.data(), static_cast<int32_t>(c.asc.size()),
                                   AAC_DECODER_MODE_CONFIG, &info),
                  c.result);
        if (c.result == AAC_DECODER_OK) {
            EXPECT_EQ(info.channels, c.channels);
            EXPECT_EQ(info.sampleRate, c.rate);
            EXPECT_EQ(info.frameLength, 1024);
            // Config mode has no ADTS header, so the frame length in bytes is reported as -1.
            EXPECT_EQ(info.adtsFrameLength, -1);
        }
    }
}

TEST(AacInterface, StreamModeFrames)
{
    // A silent frame is shorter than 17 bytes and still decodes.
    const std::vector<uint8_t> block = silentStereoBlock();
    // With sampling index 4 and channel configuration 2 the header gives 44100 Hz and 2 channels,
    // as checked below.
    std::vector<uint8_t> small = aactest::adtsHeader(4, 2, block.size());
    small.insert(small.end(), block.begin(), block.end());
    ASSERT_LT(small.size(), 17u);
    Handle handle;
    aac_decoder_frame_info info{};
    ASSERT_EQ(aac_decoder_init(handle.h, small.data(), static_cast<int32_t>(small.size()), AAC_DECODER_MODE_STREAM,
                               &info),
              AAC_DECODER_OK);
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.sampleRate, 44100);
    // The reported ADTS frame length covers the header and the payload together.
    EXPECT_EQ(info.adtsFrameLength, static_cast<int32_t>(small.size()));
    ASSERT_EQ(aac_decoder_decode_stream(handle.h, small.data(), static_cast<int32_t>(small.size()), &info),
              AAC_DECODER_OK);
    // The sample count covers all channels: 1024 per channel times 2.
    EXPECT_EQ(info.samples, 2048);

    // Two raw data blocks in one ADTS frame: 4096 samples.
    std::vector<uint8_t> blocks = block;
    blocks.insert(blocks.end(), block.begin(), block.end());
    // The fourth argument asks for two raw data blocks. That gives 2 blocks × 1024 × 2 channels =
    // 4096 samples, while frameLength stays 1024 for each block and channel.
    std::vector<uint8_t> frame = aactest::adtsHeader(4, 2, blocks.size(), 2);
    frame.insert(frame.end(), blocks.begin(), blocks.end());
    ASSERT_EQ(aac_decoder_decode_stream(handle.h, frame.data(), static_cast<int32_t>(frame.size()), &info),
              AAC_DECODER_OK);
    EXPECT_EQ(info.samples, 4096);
    EXPECT_EQ(info.frameLength, 1024);

    // frame_length beyond the input is refused.
    EXPECT_EQ(aac_decoder_decode_stream(handle.h, frame.data(), static_cast<int32_t>(frame.size() - 1), &info),
              AAC_DECODER_ERROR_STREAM_INIT);

    // Channel configuration 7 gives 8 channels.
    std::vector<uint8_t> seven = aactest::adtsHeader(3, 7, 20);
    // A header of 7 bytes plus 20 zero payload bytes makes the 27 bytes passed below.
    seven.resize(27, 0);
    ASSERT_EQ(aac_decoder_init(handle.h, seven.data(), 27, AAC_DECODER_MODE_STREAM, &info),
              AAC_DECODER_ERROR_STREAM_INIT);  // a header with another index than the first
    Handle fresh;
    // The same 27 bytes initialise a handle that has not been initialised before.
    ASSERT_EQ(aac_decoder_init(fresh.h, seven.data(), 27, AAC_DECODER_MODE_STREAM, &info), AAC_DECODER_OK);
    EXPECT_EQ(info.channels, 8);
}

// The sync search examines up to 0x3FFFF bits: a header at byte 32766 is the last one found.
// Its payload lies beyond what 16 bits can address.
TEST(AacInterface, HeaderFarIntoTheInput)
{
    const std::vector<uint8_t> block = silentMonoBlock();
    struct Case {
        size_t zeros;
        int32_t init;
    } cases[] = {{32765, AAC_DECODER_OK}, {32766, AAC_DECODER_OK}, {32767, AAC_DECODER_ERROR_STREAM_INIT}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zeros);
        std::vector<uint8_t> input(c.zeros, 0);
        const std::vector<uint8_t> header = aactest::adtsHeader(4, 1, block.size());
        input.insert(input.end(), header.begin(), header.end());
        input.insert(input.end(), block.begin(), block.end());
        Handle handle;
        aac_decoder_frame_info info{};
        const auto length = static_cast<int32_t>(input.size());
        ASSERT_EQ(aac_decoder_init(handle.h, input.data(), length, AAC_DECODER_MODE_STREAM, &info), c.init);
        if (c.init != AAC_DECODER_OK) {
            continue;
        }
        EXPECT_EQ(info.channels, 1);
        ASSERT_EQ(aac_decoder_decode_stream(handle.h, input.data(), length, &info), AAC_DECODER_OK);
        EXPECT_EQ(info.samples, 1024);
        // The reported frame length excludes the zeros before the header.
        EXPECT_EQ(info.adtsFrameLength, static_cast<int32_t>(header.size() + block.size()));
    }
}

// Channel configuration 0: a program config element gives profile, rate index and channel
// count; coupling elements add no output channel.
TEST(AacInterface, ProgramConfigElementInTheConfiguration)
{
    struct Case {
        const char* name;
        Pce pce;
        int channels;
        int rate;
    } cases[] = {
        {"front pair", {1, 3, {{1, 0}}, 0, 0}, 2, 48000},
        {"front pair and a coupling element", {1, 3, {{1, 0}}, 0, 1}, 2, 48000},
        {"3.1 at 32 kHz", {1, 5, {{0, 0}, {1, 0}}, 1, 2}, 4, 32000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> asc = pceConfig(c.pce);
        Handle handle;
        aac_decoder_frame_info info{};
        ASSERT_EQ(
            aac_decoder_init(handle.h, asc.data(), static_cast<int32_t>(asc.size()), AAC_DECODER_MODE_CONFIG, &info),
            AAC_DECODER_OK);
        EXPECT_EQ(info.channels, c.channels);
        EXPECT_EQ(info.sampleRate, c.rate);
        // Only the stereo layouts can decode silentStereoBlock, whose single pair element matches
        // the front pair.
        if (c.channels == 2) {
            const std::vector<uint8_t> block = silentStereoBlock();
            EXPECT_EQ(aac_decoder_decode_stream(handle.h, block.data(), static_cast<int32_t>(block.size()), &info),
                      AAC_DECODER_OK);
            EXPECT_EQ(info.samples, 2048);
        }
    }
    // The element's 2-bit object type is the profile: 0 (Main) is taken as it stands.
    IDecoder* d = nullptr;
    ASSERT_EQ(AACCD_CreateDecoder(&d), 0);
    // objectType 0 in the element, with everything else as in "front pair".
    const std::vector<uint8_t> main = pceConfig({0, 3, {{1, 0}}, 0, 0});
    uint64_t rate = 0, channels = 0;
    int32_t frameLength = 0;
    ASSERT_EQ(d->Init(main.data(), main.size(), &rate, &channels, &frameLength), 0);
    EXPECT_EQ(d->GetCurrentConfiguration()->profile, 0);
    AACCD_ReleaseDecoder(&d);
}

// A mono channel of noise (one noise band, no Huffman data) and a silent pair, written in the
// block in that order while the program config element lists the pair first: the output
// follows the element's listing, in both modes. ADTS takes the layout from the first block.
TEST(AacInterface, ProgramConfigElementOrdersTheChannels)
{
    // The front list names the pair (tag 0) first and the mono element (tag 0) second.
    const Pce pce{1, 3, {{1, 0}, {0, 0}}, 0, 0};
    BitWriter w;
    w.put(5, 3);  // ID_PCE, as ffmpeg writes it at the start of every block
    putPce(w, pce);
    // Mono element: tag 0, global_gain 100, the 4 bits of reserved bit, window sequence and window
    // shape, max_sfb 1, and no predictor.
    w.put(0, 3);  // ID_SCE with one noise band
    w.put(0, 4);
    w.put(100, 8);
    w.put(0, 4);
    w.put(1, 6);
    w.put(0, 1);
    w.put(13, 4);  // section: noise codebook, one band
    w.put(1, 5);
    w.put(256 + 70, 9);  // noise energy 100 - 90 + 70
    // No pulse, TNS or gain control data.
    w.put(0, 3);
    silentCpe(w);
    end(w);
    const std::vector<uint8_t> block = w.bytes;
    // Output is interleaved over 3 channels, so channel c's sample n is at n*3 + c. The lambda
    // sums the squares over one 1024-sample frame.
    const auto channelEnergy = [](const aac_decoder_frame_info& info, int channel) {
        double e = 0;
        for (int n = 0; n < 1024; ++n) {
            const double v = info.pcm[n * 3 + channel];
            e += v * v;
        }
        return e;
    };
    // Channel configuration 0 in the header, so stream mode must take the layout from the element
    // inside the first block.
    std::vector<uint8_t> frame = aactest::adtsHeader(4, 0, block.size());
    frame.insert(frame.end(), block.begin(), block.end());
    // Without the element at the start of the block an ADTS stream has no channels: frames fail.
    const std::vector<uint8_t> pair = silentStereoBlock();
    std::vector<uint8_t> bare = aactest::adtsHeader(4, 0, pair.size());
    bare.insert(bare.end(), pair.begin(), pair.end());
    struct Case {
        const char* name;
        int32_t mode;
        std::vector<uint8_t> init;
        std::vector<uint8_t> input;
        int channels;
        int rate;  // config mode: the element's rate index; stream mode: the header's
    } cases[] = {
        {"config mode", AAC_DECODER_MODE_CONFIG, pceConfig(pce), block, 3, 48000},
        {"stream mode", AAC_DECODER_MODE_STREAM, frame, frame, 3, 44100},
        {"stream mode, no element", AAC_DECODER_MODE_STREAM, bare, bare, 0, 44100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Handle handle;
        aac_decoder_frame_info info{};
        ASSERT_EQ(aac_decoder_init(handle.h, c.init.data(), static_cast<int32_t>(c.init.size()), c.mode, &info),
                  AAC_DECODER_OK);
        EXPECT_EQ(info.channels, c.channels);
        EXPECT_EQ(info.sampleRate, c.rate);
        const int32_t rc =
            aac_decoder_decode_stream(handle.h, c.input.data(), static_cast<int32_t>(c.input.size()), &info);
        if (c.channels == 0) {
            // With 0 channels the decode fails with ERROR_DECODE, and no samples are checked.
            EXPECT_EQ(rc, AAC_DECODER_ERROR_DECODE);
            continue;
        }
        ASSERT_EQ(rc, AAC_DECODER_OK);
        // 3 channels × 1024 samples.
        ASSERT_EQ(info.samples, 3072);
        // Channels 0 and 1 are the silent pair and channel 2 holds the noise, even though the
        // block writes the mono element first.
        EXPECT_EQ(channelEnergy(info, 0), 0.0);
        EXPECT_EQ(channelEnergy(info, 1), 0.0);
        EXPECT_GT(channelEnergy(info, 2), 0.0);
    }
}

TEST(AacFrameDriver, OldSyntaxMpeg4AdtsHeaderEndsTwoBitsIntoAByte)
{
    // Fixed header of 18 bits (ID 0, with emphasis), so the raw data starts at bit 58.
    BitWriter w;
    // Syncword, ID 0, layer, protection_absent 1, profile 1, sampling index 4, private bit,
    // channel configuration 2, then original/copy and home.
    w.put(0xFFF, 12);
    w.put(0, 1);
    w.put(0, 2);
    w.put(1, 1);
    w.put(1, 2);
    w.put(4, 4);
    w.put(0, 1);
    w.put(2, 3);
    w.put(0, 2);
    w.put(0, 2);  // emphasis
    w.put(0, 2);
    // The bit position of frame_length (32), kept so the field can be filled in once the frame
    // size is known.
    const size_t lengthAt = w.bits();
    w.put(0, 13);
    // Buffer fullness 0x7FF, then 2 bits of raw data block count 0, which ends the header at bit
    // 58.
    w.put(0x7FF, 11);
    w.put(0, 2);
    silentCpe(w);
    end(w);
    std::vector<uint8_t> frame = w.bytes;
    const size_t length = frame.size();
    for (int i = 0; i < 13; ++i) {  // patch frame_length in
        const size_t bit = lengthAt + static_cast<size_t>(i);
        // The field is MSB first, so bit i of the 13-bit field is bit 12 - i of the length.
        if ((length >> (12 - i)) & 1u) {
            // Sets the bit MSB first within its byte. The field was written as zeros, so OR is
            // enough.
            frame[bit / 8] = static_cast<uint8_t>(frame[bit / 8] | (0x80u >> (bit % 8)));
        }
    }
    IDecoder* d = nullptr;
    ASSERT_EQ(AACCD_CreateDecoder(&d), 0);
    // With old syntax on, the emphasis field of an ID 0 header is read. That puts the end of the
    // header at bit 58.
    d->SetOldSyntax();
    int32_t offset = 0, needed = 0, frameBytes = 0, frameLength = 0, sync = 0;
    uint64_t rate = 0, channels = 0;
    ASSERT_EQ(d->Init(frame.data(), frame.size(), &offset, &needed, &frameBytes, &rate, &channels, &frameLength,
                      &sync),
              0);
    // 58 bits round down to byte 7 (56 bits). Decode, given frame.data() + 7, therefore starts 2
    // bits into its first byte.
    EXPECT_EQ(offset, 7);  // 58 bits
    EXPECT_EQ(frameBytes, static_cast<int32_t>(length));
    EXPECT_EQ(channels, 2u);
    _DECODERFRAMEINFO info{};
    d->Decode(&info, frame.data() + offset, frame.size() - static_cast<size_t>(offset));
    EXPECT_EQ(info.error, 0);
    EXPECT_EQ(info.samples, 2048);
    AACCD_ReleaseDecoder(&d);
}

TEST(AacFrameDriver, AuxiliaryElements)
{
    BitWriter w;
    // Data stream element: tag 0, byte-align flag 1 and count 3. After alignment come the three
    // data bytes that info must surface.
    w.put(4, 3);  // ID_DSE
    w.put(0, 4);
    w.put(1, 1);  // byte align
    w.put(3, 8);
    w.align();
    w.put(0xAB, 8);
    w.put(0xCD, 8);
    w.put(0xEF, 8);
    // Fill count 15 with escape 6 gives 15 + 6 - 1 = 20 bytes. The extension type nibble and 4
    // more bits make 1 byte, and 19 bytes follow.
    w.put(6, 3);  // ID_FIL, 20 bytes of SBR data
    w.put(15, 4);
    w.put(6, 8);
    w.put(13, 4);
    w.put(0, 4);
    for (int i = 0; i < 19; ++i) {
        w.put(0x5A, 8);
    }
    w.put(6, 3);  // ID_FIL: count 15 + 0 - 1 = 14 bytes of fill
    w.put(15, 4);
    w.put(0, 8);
    // Extension type 0 and 4 bits (1 byte), plus 13 bytes, make the 14.
    w.put(0, 4);
    w.put(0, 4);
    for (int i = 0; i < 13; ++i) {
        w.put(0xA5, 8);
    }
    w.put(6, 3);  // ID_FIL: dynamic range info with two band tops (6 bytes)
    w.put(6, 4);
    // Dynamic range extension: no PCE tag, no excluded channels, bands present, band_incr 1 and
    // interpolation 0. Then come band tops 100 and 255, no program reference level, and two gain
    // bytes, 48 bits in all.
    w.put(11, 4);
    w.put(0, 1);
    w.put(0, 1);
    w.put(1, 1);
    w.put(1, 4);
    w.put(0, 4);
    w.put(100, 8);
    w.put(255, 8);
    w.put(0, 1);
    w.put(0x81, 8);
    w.put(0x02, 8);
    w.put(5, 3);  // ID_PCE: one front channel pair
    w.put(0, 4);
    w.put(1, 2);
    w.put(4, 4);
    w.put(1, 4);
    // Side, back, LFE, associated-data and coupling counts, and the three mixdown flags, all zero:
    // 20 bits.
    w.put(0, 4 + 4 + 2 + 3 + 4 + 1 + 1 + 1);
    // The single front element is a pair (is_cpe 1) with tag 0.
    w.put(1, 1);
    w.put(0, 4);
    w.align();
    w.put(0, 8);
    silentCpe(w);
    end(w);
    Core core(kStereo44k);
    EXPECT_EQ(core.decode(w.bytes), 0);
    // The data stream element's three bytes are returned in info, the last one being 0xEF.
    EXPECT_EQ(core.info.dataStreamLength, 3);
    EXPECT_EQ(core.info.dataStreamBytes[2], 0xEF);
    EXPECT_EQ(core.info.samples, 2048);
    // The consumed byte count covers the whole block, padding included.
    EXPECT_EQ(core.info.bytes, static_cast<int32_t>(w.bytes.size()));
}

// Hand-built blocks that break a rule: each is a frame error of silence.
TEST(AacFrameDriver, BrokenBlocksGiveTheirErrorCodes)
{
    struct Case {
        const char* name;
        int error;
        std::vector<uint8_t> asc;
        // Captureless lambdas convert to this plain function pointer.
        void (*build)(BitWriter&);
    } cases[] = {
        {"coupling element", 6, kStereo44k, [](BitWriter& w) { w.put(2, 3); w.put(0, 32); }},
        {"mono block for stereo", 2, kStereo44k,
         [](BitWriter& w) { w.put(0, 3); w.put(0, 4); silentIcs(w, true); end(w); }},
        {"max_sfb above the band count", 666, kMono44k,
         [](BitWriter& w) { w.put(0, 3); w.put(0, 4); w.put(100, 8); w.put(0, 4); w.put(50, 6); w.put(0, 1); }},
        {"section past max_sfb", 666, kMono44k,
         [](BitWriter& w) {
             w.put(0, 3); w.put(0, 4); w.put(100, 8); w.put(0, 4); w.put(10, 6); w.put(0, 1);
             // A section of codebook 0 that is 12 bands long when max_sfb is 10.
             w.put(0, 4); w.put(12, 5);
         }},
        {"codebook 12", 3, kMono44k,
         [](BitWriter& w) {
             w.put(0, 3); w.put(0, 4); w.put(100, 8); w.put(0, 4); w.put(1, 6); w.put(0, 1);
             w.put(12, 4); w.put(1, 5);
         }},
        {"predictor data", 7, kMono44k,
         [](BitWriter& w) { w.put(0, 3); w.put(0, 4); w.put(100, 8); w.put(0, 4); w.put(0, 6); w.put(1, 1); }},
        {"gain control", 1, kMono44k,
         [](BitWriter& w) { w.put(0, 3); w.put(0, 4); w.put(100, 8); w.put(0, 4); w.put(0, 6); w.put(0, 1);
                            // The third of the three flags is gain_control_data_present.
                            w.put(0, 2); w.put(1, 1); }},
        {"pulse band past the bands", 666, kMono44k,
         [](BitWriter& w) {
             w.put(0, 3); w.put(0, 4); w.put(100, 8); w.put(0, 4); w.put(0, 6); w.put(0, 1);
             // pulse_data_present with one pulse (number_pulse 0) whose start band is 60.
             w.put(1, 1); w.put(0, 2); w.put(60, 6); w.put(0, 9); w.put(0, 2); end(w);
         }},
        {"pulse past the frame", 666, kMono44k,
         [](BitWriter& w) {
             w.put(0, 3); w.put(0, 4); w.put(100, 8); w.put(0, 4); w.put(0, 6); w.put(0, 1);
             // Four pulses (number_pulse 3) from band 48, each with offset 31 and amplitude 1.
             w.put(1, 1); w.put(3, 2); w.put(48, 6);
             for (int i = 0; i < 4; ++i) { w.put(31, 5); w.put(1, 4); }
             w.put(0, 2); end(w);
         }},
        {"pulse in short windows", 2, kMono44k,
         [](BitWriter& w) {
             // Window sequence 2, max_sfb 0 and a full 7-bit grouping mask of 0x7F, followed by
             // pulse_data_present 1.
             w.put(0, 3); w.put(0, 4); w.put(100, 8); w.put(0, 1); w.put(2, 2); w.put(0, 1); w.put(0, 4);
             w.put(0x7F, 7); w.put(1, 1); w.put(0, 2); w.put(0, 6); w.put(0, 9); w.put(0, 2); end(w);
         }},
        {"escape prefix too long", 666, kMono44k,
         [](BitWriter& w) {
             w.put(0, 3); w.put(0, 4); w.put(100, 8); w.put(0, 4); w.put(1, 6); w.put(0, 1);
             w.put(11, 4); w.put(1, 5);
             w.put(0, 1);  // scalefactor difference 0
             w.put(0, 3);  // pulse, tns, gain control
             for (int i = 0; i < aac::book11.count; ++i) {
                 const aac::HuffListing& e = aac::book11.listing[i];
                 // Writes the codeword of the book 11 listing entry with index 16*17.
                 if (e.index == 16 * 17) { w.put(e.codeword, e.length); }
             }
             w.put(0, 1);       // sign
             // The ten 1 bits of the escape prefix.
             w.put(0x3FF, 10);  // 10 ones
             w.put(0, 24);
             end(w);
         }},
        {"dynamic range exclusion groups", 666, kMono44k,
         [](BitWriter& w) {
             // Fill element with count 14 and extension type 11: no PCE tag, excluded channels
             // present. The following 0xFF bytes set every mask bit and continuation bit.
             w.put(6, 3); w.put(14, 4); w.put(11, 4); w.put(0, 1); w.put(1, 1);
             for (int i = 0; i < 12; ++i) { w.put(0xFF, 8); }
             w.put(0, 3); w.put(0, 4); silentIcs(w, true); end(w);
         }},
        {"read past the end", 666, kStereo44k, [](BitWriter& w) { w.put(1, 3); w.put(0, 4); w.put(1, 1); }},
        {"25 channel elements", 666, kMono44k,
         [](BitWriter& w) { for (int i = 0; i < 25; ++i) { w.put(0, 3); w.put(0, 4); silentIcs(w, true); } end(w); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BitWriter w;
        c.build(w);
        Core core(c.asc);
        EXPECT_EQ(core.decode(w.bytes), c.error);
        // A stereo configuration means two channels. Any other configuration in the table is mono.
        const int channels = c.asc == kStereo44k ? 2 : 1;
        // Even on error the frame returns a full frame of samples for every channel, reports 0
        // bytes consumed, and the samples are all zero.
        EXPECT_EQ(core.info.samples, channels * 1024);
        EXPECT_EQ(core.info.channels, channels);
        EXPECT_EQ(core.info.bytes, 0);
        for (int i = 0; i < channels * 1024; ++i) {
            ASSERT_EQ(core.pcm[i], 0);
        }
        // The next good frame decodes normally.
        BitWriter good;
        if (channels == 2) {
            silentCpe(good);
        } else {
            good.put(0, 3);
            good.put(0, 4);
            silentIcs(good, true);
        }
        end(good);
        EXPECT_EQ(core.decode(good.bytes), 0);
    }
}

// Real frames truncated, bit-flipped and replaced by noise decode without a fault and give
// only the documented results.
TEST(AacHostileInput, DamagedFramesOfRealStreams)
{
    aactest::TempDir dir;
    const std::string path = dir.path + "/s.aac";
    ASSERT_TRUE(aactest::run({"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                              "aevalsrc=0.3*sin(2*PI*440*t)+0.1*(2*random(0)-1)|0.3*sin(2*PI*660*t):s=48000:c=5.1",
                              "-t", "0.5", "-c:a", "aac", "-b:a", "256k", path}));
    const auto frames = aactest::splitAdts(aactest::readFile(path));
    ASSERT_GT(frames.size(), 10u);
    // The raw handle gets the configuration that matches the encoded stream, so both handles
    // decode the same payloads.
    const std::vector<uint8_t> asc = {0x11, 0xB0};  // LC, 48 kHz, 5.1
    // A fixed seed keeps the damage the same on every run.
    std::mt19937 rng(7);
    Handle raw;
    Handle adts;
    aac_decoder_frame_info info{};
    ASSERT_EQ(aac_decoder_init(raw.h, asc.data(), 2, AAC_DECODER_MODE_CONFIG, &info), AAC_DECODER_OK);
    ASSERT_EQ(aac_decoder_init(adts.h, frames[0].data(), static_cast<int32_t>(frames[0].size()),
                               AAC_DECODER_MODE_STREAM, &info),
              AAC_DECODER_OK);
    int failures = 0;
    for (int round = 0; round < 600; ++round) {
        std::vector<uint8_t> f = frames[static_cast<size_t>(round) % frames.size()];
        switch (round % 3) {
        case 0:
            // Truncates to between 1 byte and the full size.
            f.resize(1 + rng() % f.size());
            break;
        case 1:
            // Flips 1 to 5 bits, depending on the round.
            for (int i = 0; i < 1 + round % 5; ++i) {
                f[rng() % f.size()] ^= static_cast<uint8_t>(1u << (rng() % 8));
            }
            break;
        default:
            // Keeps the first 7 header bytes and replaces the rest with random bytes.
            for (size_t i = 7; i < f.size(); ++i) {
                f[i] = static_cast<uint8_t>(rng());
            }
            break;
        }
        const int32_t a = aac_decoder_decode_stream(adts.h, f.data(), static_cast<int32_t>(f.size()), &info);
        EXPECT_TRUE(a == AAC_DECODER_OK || a == AAC_DECODER_ERROR_DECODE || a == AAC_DECODER_ERROR_STREAM_INIT ||
                    a == AAC_DECODER_ERROR_ARGUMENT)
            << a;
        if (a == AAC_DECODER_ERROR_DECODE) {
            // A failed ADTS frame still gives 6 channels × 1024 samples.
            EXPECT_EQ(info.samples, 6 * 1024);
        }
        // The raw handle gets the frame without its 7-byte header. For frames cut to 7 bytes or
        // fewer the length is 0 or negative, which is why ERROR_ARGUMENT is accepted here.
        const int32_t r = aac_decoder_decode_stream(raw.h, f.data() + 7, static_cast<int32_t>(f.size()) - 7, &info);
        EXPECT_TRUE(r == AAC_DECODER_OK || r == AAC_DECODER_ERROR_DECODE || r == AAC_DECODER_ERROR_ARGUMENT) << r;
        failures += r == AAC_DECODER_ERROR_DECODE;
    }
    // More than 100 of the 600 raw decodes must fail, so the damage actually reaches the frame
    // decoder.
    EXPECT_GT(failures, 100);
    // Undamaged frames still decode afterwards.
    EXPECT_EQ(aac_decoder_decode_stream(adts.h, frames[3].data(), static_cast<int32_t>(frames[3].size()), &info),
              AAC_DECODER_OK);
    EXPECT_EQ(info.samples, 6 * 1024);
}

}  // namespace

namespace {

// A channel pair with one noise band in both channels. With mid/side on for that band the right
// channel repeats the left channel's noise (correlated noise), scaled by its own energy; without,
// the two draw different noise.
TEST(AacNoiseSubstitution, MidSideNoiseBandIsCorrelated)
{
    struct Case {
        const char* name;
        int msMaskPresent;
        int msUsed;
        int rightEnergyStep;  // scalefactor codebook index of the right channel's first noise band
        bool correlated;
    } cases[] = {
        {"ms_used set", 1, 1, 256, true},
        {"every band (ms_mask_present 2)", 2, 0, 256, true},
        {"ms_used set, right 18 dB up", 1, 1, 256 + 12, true},
        {"mid/side off", 0, 0, 256, false},
    };
    // A fixed noise seed makes the left channel's noise the same on every run.
    aac::PNS_SetNumberGenerator(2024);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BitWriter w;
        w.put(1, 3);  // ID_CPE
        w.put(0, 4);
        w.put(1, 1);  // common_window
        w.put(0, 1);
        w.put(0, 2);  // ONLY_LONG_SEQUENCE
        w.put(0, 1);
        w.put(1, 6);  // max_sfb
        w.put(0, 1);
        w.put(static_cast<uint32_t>(c.msMaskPresent), 2);
        // ms_used is written only when ms_mask_present is 1, with one bit for the single band.
        if (c.msMaskPresent == 1) {
            w.put(static_cast<uint32_t>(c.msUsed), 1);
        }
        // Left and right each get one noise band. The first noise energy is a 9-bit value, and the
        // right channel's offset sets its level relative to the left.
        for (int energy : {256 + 60, c.rightEnergyStep + 60}) {
            w.put(100, 8);  // global_gain
            w.put(13, 4);   // one noise section of one band
            w.put(1, 5);
            w.put(static_cast<uint32_t>(energy), 9);
            w.put(0, 3);
        }
        end(w);
        Core core(kStereo44k);
        ASSERT_EQ(core.decode(w.bytes), 0);
        std::vector<double> left, right;
        for (int n = 0; n < 1024; ++n) {
            left.push_back(core.pcm[2 * n]);
            right.push_back(core.pcm[2 * n + 1]);
        }
        // The expected right-to-left gain: a step of +12 gives 2^(12/4) = 8 (18 dB), and a step of
        // 0 gives 1.
        const double gain = std::exp2((c.rightEnergyStep - 256) / 4.0);
        double worst = 0;
        double peak = 0;
        for (int n = 0; n < 1024; ++n) {
            worst = std::max(worst, std::fabs(right[n] - gain * left[n]));
            peak = std::max(peak, std::fabs(left[n]));
        }
        // The noise must be clearly audible; otherwise both checks below would pass on
        // near-silence.
        ASSERT_GT(peak, 100.0);
        if (c.correlated) {
            EXPECT_LE(worst, 1.0 + gain);  // rounding of both channels to 16 bits
        } else {
            // Without mid/side the channels must differ by more than a tenth of the left peak.
            EXPECT_GT(worst, 0.1 * peak);
        }
    }
}

TEST(AacNoiseSubstitution, SeedHookMakesDecodingRepeatable)
{
    aactest::TempDir dir;
    const std::string path = dir.path + "/n.aac";
    ASSERT_TRUE(aactest::run({"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                              "anoisesrc=color=pink:amplitude=0.3:sample_rate=48000", "-t", "0.5", "-c:a", "aac",
                              "-b:a", "64k", path}));
    const auto frames = aactest::splitAdts(aactest::readFile(path));
    ASSERT_GT(frames.size(), 10u);
    // The same seed must give identical samples on both runs, and another seed must give different
    // ones.
    aac::PNS_SetNumberGenerator(4711);
    const aactest::Decoded a = aactest::decodeAdts(frames);
    aac::PNS_SetNumberGenerator(4711);
    const aactest::Decoded b = aactest::decodeAdts(frames);
    aac::PNS_SetNumberGenerator(815);
    const aactest::Decoded c = aactest::decodeAdts(frames);
    // The seeded run must decode every frame, so the comparisons cover the whole stream.
    ASSERT_EQ(a.failedFrames, 0);
    EXPECT_EQ(a.pcm, b.pcm);
    EXPECT_NE(a.pcm, c.pcm);  // the stream does use noise substitution
}

}  // namespace
