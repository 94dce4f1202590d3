// The analysis path's microphone equaliser against ffmpeg's aiir filter with the same
// coefficients (a direct-form difference equation in double precision).
#include "platform/posix_temp_dir.h"
#include "support/run_command.h"
#include "support/test_signals.h"

#include <spac/mic_eq_iir.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

namespace {

// micEqIIR_order + 1 coefficients, space separated, with 12 significant digits, so ffmpeg's
// double-precision filter gets the float values essentially unrounded.
std::string coefficients(const float* c)
{
    std::ostringstream s;
    s.precision(12);
    for (int k = 0; k <= micEqIIR_order; ++k)
        s << (k ? " " : "") << c[k];
    return s.str();
}

// ffmpeg's aiir over mono 48 kHz float samples; empty when ffmpeg fails.
std::vector<float> ffmpegIir(const std::vector<float>& x)
{
    // Input and output files live in a temporary directory.
    PosixTempDir dir;
    {
        // The inner scope closes the stream, so the raw samples are flushed before ffmpeg reads
        // them.
        std::ofstream in(dir / "in.raw", std::ios::binary);
        in.write(reinterpret_cast<const char*>(x.data()), std::streamsize(x.size() * sizeof(float)));
    }
    // tf takes zeros and poles as numerator and denominator coefficients, process=d runs the
    // direct form in doubles, and normalize=0 keeps the coefficients as given.
    const std::string filter = "aiir=zeros='" + coefficients(micEqIIR_TRELK1_B) + "':poles='"
        + coefficients(micEqIIR_TRELK1_A) + "':format=tf:process=d:precision=dbl:normalize=0";
    // On failure the empty result makes the caller's size check fail, rather than comparing
    // against nothing.
    if (!vexotest::runCommand(
            { "ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-f", "f32le", "-ar", "48000",
                "-ac", "1", "-i", dir / "in.raw", "-af", filter, "-f", "f32le", dir / "out.raw" }))
        return {};
    std::ifstream out(dir / "out.raw", std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(out)), std::istreambuf_iterator<char>());
    // Integer division drops any trailing partial float.
    std::vector<float> y(bytes.size() / sizeof(float));
    std::memcpy(y.data(), bytes.data(), y.size() * sizeof(float));
    return y;
}

// Runs the equaliser over whole frames of frameLength samples.
std::vector<std::vector<float>> filter(const std::vector<std::vector<float>>& x, int frameLength)
{
    MicEqIIR* eq = nullptr;
    // One equaliser serves every channel. If creation fails, the loop below does nothing and y
    // stays zero.
    micEqIIRcreate(&eq, int(x.size()), frameLength);
    EXPECT_NE(eq, nullptr);
    std::vector<std::vector<float>> y(x.size(), std::vector<float>(x[0].size()));
    std::vector<const float*> in(x.size());
    std::vector<float*> out(x.size());
    // Only whole frames are filtered; a trailing remainder shorter than frameLength stays zero in
    // y.
    for (size_t start = 0; eq && start + size_t(frameLength) <= x[0].size(); start += size_t(frameLength)) {
        for (size_t c = 0; c < x.size(); ++c) {
            in[c] = x[c].data() + start;
            out[c] = y[c].data() + start;
        }
        micEqIIRprocess(eq, in.data(), out.data());
    }
    micEqIIRfree(eq);
    return y;
}

TEST(MicEqIIR, MatchesFfmpegAiirPerChannelAcrossFrames)
{
    // Two channels of different noise, an impulse at the start of the first.
    std::vector<std::vector<float>> x = { vexotest::randomSignal(8192, 1), vexotest::randomSignal(8192, 2) };
    // An impulse on the first sample exercises the start of the filter's memory.
    x[0][0] = 1.0f;
    const std::vector<std::vector<float>> y = filter(x, 512);
    for (size_t c = 0; c < x.size(); ++c) {
        SCOPED_TRACE(c);
        const std::vector<float> reference = ffmpegIir(x[c]);
        ASSERT_EQ(reference.size(), x[c].size());
        double worst = 0.0;
        for (size_t n = 0; n < reference.size(); ++n)
            worst = std::max(worst, double(std::fabs(y[c][n] - reference[n])));
        // Absolute tolerance against ffmpeg's double-precision output.
        EXPECT_LT(worst, 1e-5);
    }
    // Frames shorter than the filter's history give the same output.
    EXPECT_EQ(filter(x, 8), y);
}

TEST(MicEqIIR, RefusesEmptyShapes)
{
    // A zero or negative channel count or frame length is refused.
    const int shapes[][2] = { { 0, 512 }, { -1, 512 }, { 2, 0 }, { 2, -5 } };
    for (const auto& shape : shapes) {
        MicEqIIR* eq = nullptr;
        micEqIIRcreate(&eq, shape[0], shape[1]);
        EXPECT_EQ(eq, nullptr) << shape[0] << " x " << shape[1];
    }
    micEqIIRfree(nullptr);
}

} // namespace
