// The sample-rate conversion layer: tones keep their pitch and level across rates, blocks of any
// length and a small output give the same frames as one call, a reset starts a new stream, and what
// it cannot convert is refused.
#include <audioresample/AudioResample.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

using audioresample::Converter;

constexpr double kPi = 3.14159265358979323846;

// Channel c carries a sine of 400 + 1100 c Hz at amplitude 0.5 of full scale.
double toneOf(int channel)
{
    // Channel 0 plays 400 Hz and channel 7 plays 8100 Hz, so even the 8-channel case stays below
    // the 0.45 × lower-rate limit checked in TonesKeepTheirPitchAndLevel (8100 < 14400 for 32000
    // to 48000).
    return 400.0 + 1100.0 * channel;
}

// Interleaved frames: sample c of frame i sits at i × channels + c, and 16384 is half of the 32768
// full scale, which gives the 0.5 amplitude that toneOf describes.
std::vector<int16_t> tones(int channels, int rate, int frames)
{
    std::vector<int16_t> out(size_t(channels) * size_t(frames));
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            out[size_t(i) * size_t(channels) + size_t(c)]
                = int16_t(std::lround(16384.0 * std::sin(2 * kPi * toneOf(c) * i / rate)));
    return out;
}

struct Fit {
    double amplitude = 0; // of the sine at the expected pitch, full scale 1
    // Computed as 10 log10(residual energy / fitted energy), so -75 means the leftover is 75 dB
    // below the tone.
    double residualDb = 0; // what is left after it, against it
};

// Least-squares sine of frequency hz through frames [from, to) of one channel.
Fit fitTone(
    const std::vector<int16_t>& pcm, int channels, int channel, int rate, double hz, size_t from, size_t to)
{
    // s and c are correlations of the channel with a sine and a cosine at hz; scaled by 2/n below
    // they become the least-squares coefficients once the window holds many cycles, e.g. x = 0.5
    // sin gives s ≈ 0.5 and c ≈ 0.
    double s = 0, c = 0;
    const size_t n = to - from;
    for (size_t i = from; i < to; ++i) {
        // Divided by 32768 so full scale is 1, the same scale as the 0.5 written by tones.
        const double x = pcm[i * size_t(channels) + size_t(channel)] / 32768.0;
        s += x * std::sin(2 * kPi * hz * double(i) / rate);
        c += x * std::cos(2 * kPi * hz * double(i) / rate);
    }
    s *= 2.0 / double(n);
    c *= 2.0 / double(n);
    // Second pass: energy of what the fitted sine leaves unexplained against the energy of the
    // fitted sine itself.
    double residual = 0, signal = 0;
    for (size_t i = from; i < to; ++i) {
        const double fitted
            = s * std::sin(2 * kPi * hz * double(i) / rate) + c * std::cos(2 * kPi * hz * double(i) / rate);
        const double x = pcm[i * size_t(channels) + size_t(channel)] / 32768.0;
        residual += (x - fitted) * (x - fitted);
        signal += fitted * fitted;
    }
    // The 1e-30 terms keep log10 finite when the window is silent or the fit is exact.
    return { std::sqrt(s * s + c * c), 10 * std::log10((residual + 1e-30) / (signal + 1e-30)) };
}

// Converts in (blocks of the given lengths, repeated) and drains, through outputs of capacity frames.
std::vector<int16_t> convertAll(Converter* converter, int channels, const std::vector<int16_t>& in,
    const std::vector<int>& blocks, int capacity)
{
    std::vector<int16_t> out;
    // Holds capacity frames of interleaved output, refilled by every convert and drain call.
    std::vector<int16_t> chunk(size_t(capacity) * size_t(channels));
    const int frames = int(in.size()) / channels;
    int done = 0;
    // The block lengths repeat through b modulo their count, and the last block is clipped by min
    // to what input is left; e.g. 22050 frames in blocks {512, 333, 1024, 7} ends on a shorter
    // block.
    for (size_t b = 0; done < frames; ++b) {
        const int n = std::min(blocks[b % blocks.size()], frames - done);
        int got = audioresample::convert(
            converter, in.data() + size_t(done) * size_t(channels), n, chunk.data(), capacity);
        // A negative result is an error code; the loop below then copies nothing and moves on to
        // the next block.
        EXPECT_GE(got, 0);
        // Output that did not fit is kept by the converter, so convert is called again with no
        // input until it hands back 0 frames.
        while (got > 0) {
            out.insert(out.end(), chunk.begin(), chunk.begin() + long(got) * channels);
            got = audioresample::convert(converter, nullptr, 0, chunk.data(), capacity);
        }
        // The input is counted as consumed whether or not any output came from it.
        done += n;
    }
    int got;
    // Once all input is in, drain flushes the filter's remaining tail, stopping at 0 or an error.
    while ((got = audioresample::drain(converter, chunk.data(), capacity)) > 0)
        out.insert(out.end(), chunk.begin(), chunk.begin() + long(got) * channels);
    return out;
}

TEST(AudioResample, TonesKeepTheirPitchAndLevel)
{
    const struct {
        int channels, inputRate, outputRate;
    } cases[] = { { 6, 44100, 48000 }, { 8, 32000, 48000 }, { 2, 48000, 44100 }, { 3, 96000, 48000 },
        { 1, 7350, 48000 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(
            testing::Message() << c.channels << " channels, " << c.inputRate << " to " << c.outputRate);
        Converter* converter = nullptr;
        ASSERT_EQ(audioresample::createConverter(c.channels, c.inputRate, c.outputRate, &converter),
            audioresample::Ok);
        // Half a second of input, e.g. 22050 frames at 44100 Hz.
        const int frames = c.inputRate / 2;
        const std::vector<int16_t> in = tones(c.channels, c.inputRate, frames);
        // Odd block lengths and a 4096-frame output exercise the chunking in convertAll.
        const std::vector<int16_t> out = convertAll(converter, c.channels, in, { 512, 333, 1024, 7 }, 4096);
        // Destroyed before the per-channel ASSERT below, so an early return from that assertion
        // cannot skip the cleanup.
        audioresample::destroyConverter(converter);
        const size_t outFrames = out.size() / size_t(c.channels);
        // 22050 frames from 44100 to 48000 should give 24000 frames, give or take 2.
        EXPECT_NEAR(double(outFrames), double(frames) * c.outputRate / c.inputRate, 2.0);
        for (int ch = 0; ch < c.channels; ++ch) {
            SCOPED_TRACE(testing::Message() << "channel " << ch);
            const double hz = toneOf(ch);
            // Keeps each tone well inside the passband of both rates, e.g. 400 Hz against 3307 for
            // the 7350 Hz case.
            ASSERT_LT(hz, 0.45 * std::min(c.inputRate, c.outputRate));
            // Away from the filter's start and end.
            const Fit fit
                = fitTone(out, c.channels, ch, c.outputRate, hz, outFrames / 10, outFrames * 9 / 10);
            // The tone's level must stay within 0.1 dB of the 0.5 it was written at.
            EXPECT_NEAR(20 * std::log10(fit.amplitude / 0.5), 0.0, 0.1);
            EXPECT_LT(fit.residualDb, -75.0);
        }
    }
}

// Output that does not fit is kept, and blocks of any length make the same frames as one block.
TEST(AudioResample, BlocksAndSmallOutputsMakeTheSameFrames)
{
    // 4410 frames, a tenth of a second at 44100 Hz.
    const std::vector<int16_t> in = tones(6, 44100, 4410);
    Converter* whole = nullptr;
    Converter* pieces = nullptr;
    ASSERT_EQ(audioresample::createConverter(6, 44100, 48000, &whole), audioresample::Ok);
    ASSERT_EQ(audioresample::createConverter(6, 44100, 48000, &pieces), audioresample::Ok);
    const std::vector<int16_t> once = convertAll(whole, 6, in, { 4410 }, 8192);
    // Single-frame and three-frame blocks with a 37-frame output force output to be held back and
    // fetched in many small calls.
    const std::vector<int16_t> inPieces = convertAll(pieces, 6, in, { 1, 100, 512, 3 }, 37);
    EXPECT_EQ(inPieces, once);
    // 512 × 48000 / 44100 is about 557.3, so the bound must cover at least the 557 whole frames.
    EXPECT_GE(audioresample::maxOutputFrames(whole, 512), 557);
    audioresample::destroyConverter(whole);
    audioresample::destroyConverter(pieces);
}

// After a reset the converter holds nothing of the stream before: the next one comes out as from a
// new converter.
TEST(AudioResample, ResetStartsANewStream)
{
    const std::vector<int16_t> first = tones(6, 44100, 2000);
    // Negated and halved so this stream differs from the first one, and any held-over history
    // would show.
    std::vector<int16_t> second = tones(6, 44100, 3000);
    for (int16_t& s : second)
        s = int16_t(-s / 2);
    Converter* used = nullptr;
    Converter* fresh = nullptr;
    ASSERT_EQ(audioresample::createConverter(6, 44100, 48000, &used), audioresample::Ok);
    ASSERT_EQ(audioresample::createConverter(6, 44100, 48000, &fresh), audioresample::Ok);
    std::vector<int16_t> out(6 * 4096);
    // Part of the first stream is fed and never drained, so the converter holds history when reset
    // is called.
    ASSERT_GT(audioresample::convert(used, first.data(), 2000, out.data(), 4096), 0);
    audioresample::reset(used);
    EXPECT_EQ(convertAll(used, 6, second, { 512 }, 4096), convertAll(fresh, 6, second, { 512 }, 4096));
    audioresample::destroyConverter(used);
    audioresample::destroyConverter(fresh);
}

TEST(AudioResample, RefusesWhatItCannotConvert)
{
    const struct {
        int channels, inputRate, outputRate;
    } refused[] = { { 0, 44100, 48000 }, { 33, 44100, 48000 }, { 2, 999, 48000 }, { 2, 44100, 384001 },
        { -1, 44100, 48000 } };
    for (const auto& r : refused) {
        SCOPED_TRACE(
            testing::Message() << r.channels << " channels, " << r.inputRate << " to " << r.outputRate);
        // Preset to a non-null value so the check below proves createConverter writes nullptr when
        // it refuses.
        Converter* converter = reinterpret_cast<Converter*>(1);
        EXPECT_EQ(audioresample::createConverter(r.channels, r.inputRate, r.outputRate, &converter),
            audioresample::BadParameter);
        EXPECT_EQ(converter, nullptr);
    }
    EXPECT_EQ(audioresample::createConverter(2, 44100, 48000, nullptr), audioresample::BadParameter);

    Converter* converter = nullptr;
    ASSERT_EQ(audioresample::createConverter(2, 44100, 48000, &converter), audioresample::Ok);
    int16_t in[4] = {};
    int16_t out[8] = {};
    // A null input with a nonzero frame count is refused, unlike the (nullptr, 0) call that
    // convertAll uses to fetch held output.
    EXPECT_EQ(audioresample::convert(converter, nullptr, 2, out, 4), audioresample::BadParameter);
    EXPECT_EQ(audioresample::convert(converter, in, 2, nullptr, 4), audioresample::BadParameter);
    EXPECT_EQ(audioresample::convert(converter, in, -1, out, 4), audioresample::BadParameter);
    EXPECT_EQ(audioresample::convert(nullptr, in, 2, out, 4), audioresample::BadParameter);
    EXPECT_EQ(audioresample::drain(nullptr, out, 4), audioresample::BadParameter);
    EXPECT_EQ(audioresample::maxOutputFrames(nullptr, 4), audioresample::BadParameter);
    // reset and destroyConverter with nullptr return nothing; the test only requires that they
    // return.
    audioresample::reset(nullptr);
    audioresample::destroyConverter(converter);
    audioresample::destroyConverter(nullptr);
}

} // namespace
