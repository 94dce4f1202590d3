// Decodes a matrix of streams made by ffmpeg's AAC encoder, as ADTS and as raw access units
// with their AudioSpecificConfig, and compares the PCM with ffmpeg's and faad's decoding.
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "aac_test_util.h"

namespace {

struct StreamCase {
    const char* name;
    int channels;
    int rate;
    const char* bitrate;
    aactest::Signal signal;
    std::vector<std::string> encoderOptions;  // e.g. -aac_pns 0
    bool pns;                                 // noise substitution left on: compare band energies
    const char* layout = nullptr;             // ffmpeg's layout name, when not the usual one
};

const char* layoutOf(const StreamCase& c)
{
    return c.layout != nullptr ? c.layout : aactest::defaultLayout(c.channels);
}

bool encode(const StreamCase& c, const std::string& out)
{
    return aactest::encode(aactest::signalSource(c.signal, c.channels, c.rate, layoutOf(c)), 2, c.bitrate,
                           c.encoderOptions, out);
}

// faad writes mono as two identical channels; the first is kept.
std::vector<int16_t> faadDecode(const std::string& in, const std::string& out, int channels)
{
    if (!aactest::run({"faad", "-q", "-b", "1", "-f", "2", "-o", out, in})) {
        return {};
    }
    std::vector<int16_t> pcm = aactest::readPcm(out);
    if (channels == 1) {
        for (size_t i = 0; 2 * i < pcm.size(); ++i) {
            pcm[i] = pcm[2 * i];
        }
        pcm.resize(pcm.size() / 2);
    }
    return pcm;
}

const std::vector<std::string> kNoPns = {"-aac_pns", "0"};

std::vector<std::string> opts(std::initializer_list<const char*> l)
{
    return std::vector<std::string>(l.begin(), l.end());
}

const StreamCase kCases[] = {
    {"mono_44100", 1, 44100, "128k", aactest::Signal::Tones, kNoPns, false},
    {"mono_44100_pns", 1, 44100, "128k", aactest::Signal::Tones, {}, true},
    {"stereo_44100", 2, 44100, "128k", aactest::Signal::Tones, kNoPns, false},
    {"stereo_44100_pns", 2, 44100, "128k", aactest::Signal::Tones, {}, true},
    {"stereo_48000_64k", 2, 48000, "64k", aactest::Signal::Tones, kNoPns, false},
    {"stereo_48000_256k", 2, 48000, "256k", aactest::Signal::Tones, kNoPns, false},
    {"stereo_48000_no_is", 2, 48000, "96k", aactest::Signal::Tones, opts({"-aac_pns", "0", "-aac_is", "0"}), false},
    {"stereo_48000_no_tns", 2, 48000, "128k", aactest::Signal::Tones, opts({"-aac_pns", "0", "-aac_tns", "0"}), false},
    {"stereo_48000_no_ms", 2, 48000, "128k", aactest::Signal::Tones, opts({"-aac_pns", "0", "-aac_ms", "0"}), false},
    {"stereo_48000_plain", 2, 48000, "128k", aactest::Signal::Tones,
     opts({"-aac_pns", "0", "-aac_is", "0", "-aac_ms", "0", "-aac_tns", "0"}), false},
    {"quad_48000", 4, 48000, "192k", aactest::Signal::Tones, kNoPns, false},
    {"surround51_48000", 6, 48000, "256k", aactest::Signal::Tones, kNoPns, false},
    {"surround51_48000_pns", 6, 48000, "256k", aactest::Signal::Tones, {}, true},
    {"surround71_48000", 8, 48000, "320k", aactest::Signal::Tones, kNoPns, false},
    {"clicks_stereo_48000", 2, 48000, "128k", aactest::Signal::Clicks, kNoPns, false},
    {"clicks_mono_44100", 1, 44100, "96k", aactest::Signal::Clicks, kNoPns, false},
    {"silence_stereo_48000", 2, 48000, "128k", aactest::Signal::Silence, kNoPns, false},
    {"full_scale_sine_stereo", 2, 48000, "192k", aactest::Signal::FullScaleSine, kNoPns, false},
    {"noise_stereo_48000_pns", 2, 48000, "128k", aactest::Signal::Noise, {}, true},
    {"noise_stereo_44100_64k_pns", 2, 44100, "64k", aactest::Signal::Noise, {}, true},
    {"noise_stereo_48000_64k", 2, 48000, "64k", aactest::Signal::Noise, kNoPns, false},
    {"stereo_32000", 2, 32000, "96k", aactest::Signal::Tones, kNoPns, false},
    {"mono_22050", 1, 22050, "64k", aactest::Signal::Tones, kNoPns, false},
    {"mono_8000", 1, 8000, "24k", aactest::Signal::Tones, kNoPns, false},
    // Layouts without a channel configuration: a program config element describes them.
    {"pce_quad", 4, 48000, "192k", aactest::Signal::Tones, kNoPns, false, "quad"},
    {"pce_2_1", 3, 48000, "160k", aactest::Signal::Tones, kNoPns, false, "2.1"},
    {"pce_3_1", 4, 48000, "192k", aactest::Signal::Tones, kNoPns, false, "3.1"},
    {"pce_5_1_side", 6, 48000, "256k", aactest::Signal::Tones, kNoPns, false, "5.1(side)"},
    {"pce_6_1", 7, 48000, "288k", aactest::Signal::Tones, kNoPns, false, "6.1"},
    {"pce_7_0", 7, 48000, "288k", aactest::Signal::Tones, kNoPns, false, "7.0"},
};

// Test names and failure messages show the case by name.
void PrintTo(const StreamCase& c, std::ostream* os)
{
    *os << c.name;
}

class AacConformance : public testing::TestWithParam<StreamCase> {};

// Returns the channel map found (our channel c is the peer's map[c]); empty on failure.
std::vector<int> expectMatches(const char* what, const aactest::Decoded& ours, const std::vector<int16_t>& peer,
                               const StreamCase& c)
{
    SCOPED_TRACE(what);
    EXPECT_FALSE(peer.empty());
    const aactest::Comparison cmp = aactest::compare(ours.pcm, peer, c.channels, c.rate);
    EXPECT_TRUE(cmp.ok);
    if (peer.empty() || !cmp.ok) {
        return {};
    }
    std::printf("%-30s %-18s offset %5d frames %7zu max diff %5d SNR %6.1f dB worst band %5.2f dB\n", c.name, what,
                cmp.offset, cmp.frames, cmp.maxDiff, cmp.snrDb, cmp.worstBandDb);
    EXPECT_GT(cmp.frames, static_cast<size_t>(c.rate));  // at least a second compared
    if (c.pns) {
        EXPECT_LE(cmp.worstBandDb, 1.5);
    } else {
        EXPECT_LE(cmp.maxDiff, 2);
        EXPECT_GE(cmp.snrDb, 90.0);
    }
    return cmp.map;
}

TEST_P(AacConformance, MatchesFfmpegAndFaad)
{
    const StreamCase& c = GetParam();
    aactest::TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    const std::string adts = dir.path + "/s.aac";
    const std::string mp4 = dir.path + "/s.m4a";
    ASSERT_TRUE(encode(c, adts));
    ASSERT_TRUE(encode(c, mp4));

    const auto frames = aactest::splitAdts(aactest::readFile(adts));
    ASSERT_GT(frames.size(), 10u);
    const aactest::Decoded fromAdts = aactest::decodeAdts(frames);
    EXPECT_EQ(fromAdts.failedFrames, 0);
    EXPECT_EQ(fromAdts.channels, c.channels);
    EXPECT_EQ(fromAdts.sampleRate, c.rate);
    EXPECT_EQ(fromAdts.pcm.size(), frames.size() * 1024 * static_cast<size_t>(c.channels));

    std::vector<std::vector<uint8_t>> units;
    std::vector<uint8_t> asc;
    ASSERT_TRUE(aactest::readMp4Audio(mp4, &units, &asc));
    const aactest::Decoded fromRaw = aactest::decodeRaw(units, asc);
    EXPECT_EQ(fromRaw.failedFrames, 0);
    EXPECT_EQ(fromRaw.channels, c.channels);

    const std::vector<int> adtsMap =
        expectMatches("adts vs ffmpeg", fromAdts, aactest::ffmpegDecode(adts, dir.path + "/ff_adts.raw"), c);
    // faad plays ADTS of 24 kHz and below as if implicit SBR doubled its rate: no peer there.
    if (c.rate > 24000) {
        expectMatches("adts vs faad", fromAdts, faadDecode(adts, dir.path + "/faad_adts.raw", c.channels), c);
    }
    // Both modes give the channels in the same order.
    const std::vector<int16_t> ffmpegRaw = aactest::ffmpegDecode(mp4, dir.path + "/ff_mp4.raw");
    EXPECT_EQ(expectMatches("config vs ffmpeg", fromRaw, ffmpegRaw, c), adtsMap);
    // faad writes nothing for an MP4 whose configuration holds a program config element.
    if (c.layout == nullptr) {
        expectMatches("config vs faad", fromRaw, faadDecode(mp4, dir.path + "/faad_mp4.raw", c.channels), c);
    }
}

INSTANTIATE_TEST_SUITE_P(Matrix, AacConformance, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<StreamCase>& p) { return std::string(p.param.name); });

}  // namespace
