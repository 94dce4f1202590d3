// Playback policies: the code of each refused processor configuration, and for each stream the
// code or the processor kind the policy chooses (kept by the policy, so kinds not built yet are
// covered too).
#include "api/playback_policy.h"
#include "api/processing_policy.h"

#include <vexoaudioprocessor/processor_error.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using namespace vexoaudioprocessor;
using namespace spatialprocessorint;

// Every configuration starts from 6 inputs, 512-sample frames and 48000 Hz, so each case changes
// only the field it tests.
SpatialProcessorConfig processorConfig(int mode, int outputs, const char* layout = "")
{
    SpatialProcessorConfig c;
    c.playbackMode = mode;
    c.inputChannelCount = 6;
    c.outputChannelCount = outputs;
    c.frameSize = 512;
    c.sampleRate = 48000;
    // Only the first character is checked, so an empty string leaves the output layout as
    // constructed. "loudspeakers no layout" relies on this to reach ErrorCountMismatch rather than
    // a layout error.
    if (*layout)
        c.outputLayout.SetLayout(layout);
    return c;
}

// Builds a loudspeaker configuration whose output count equals the number of positions. The i-th
// pair goes to loudspeaker index i, and the cases below move the second value of a pair for "up"
// and "down".
SpatialProcessorConfig customLayout(std::initializer_list<std::pair<double, double>> positions)
{
    SpatialProcessorConfig c = processorConfig(PlaybackLoudspeakers, int(positions.size()));
    // The channel count is set before any position is written, so indices 0 to n-1 exist when
    // SetLoudspeakerPosition is called.
    c.outputLayout.SetChannelCount(int(positions.size()));
    int i = 0;
    for (const auto& p : positions)
        c.outputLayout.SetLoudspeakerPosition(i++, p.first, p.second);
    return c;
}

// One row of the configuration table: a label for SCOPED_TRACE, a builder, and the code
// DoValidateProcessorConfig must return.
struct ConfigCase {
    const char* label;
    std::function<SpatialProcessorConfig()> make;
    int code;
};

TEST(PlaybackPolicy, ProcessorConfigurationChecks)
{
    // Each row builds its configuration lazily through `make`, so one row's edits never leak into
    // another row. The expected codes pin the limits: 512 frames for headphones and loudspeakers,
    // 1024 for tracked mode 1, 48000 Hz, at most 32 inputs, and mode-specific output counts.
    const ConfigCase cases[] = {
        { "headphones 512", [] { return processorConfig(0, 2); }, Ok },
        { "tracked 1024",
            [] {
                // Tracked mode 1 accepts 1024-sample frames, while headphone mode 0 refuses 256 in
                // the next row.
                auto c = processorConfig(1, 2);
                c.frameSize = 1024;
                return c;
            },
            Ok },
        { "headphones 256",
            [] {
                auto c = processorConfig(0, 2);
                c.frameSize = 256;
                return c;
            },
            ErrorFrameSize },
        { "loudspeakers 1024",
            [] {
                // A valid five-channel layout does not rescue a 1024-sample frame in loudspeaker
                // mode 2.
                auto c = processorConfig(2, 5, "five_dot_0_vexo");
                c.frameSize = 1024;
                return c;
            },
            ErrorFrameSize },
        { "harmonics 1024",
            [] {
                // Harmonics mode 3 also refuses 1024, even though its 4 outputs are otherwise
                // accepted.
                auto c = processorConfig(3, 4);
                c.frameSize = 1024;
                return c;
            },
            ErrorFrameSize },
        { "rate 44100",
            [] {
                auto c = processorConfig(0, 2);
                c.sampleRate = 44100;
                return c;
            },
            ErrorSampleRate },
        { "frame before rate",
            [] {
                // Both frame size and sample rate are wrong here, and ErrorFrameSize is expected,
                // so the frame size must be checked before the rate.
                auto c = processorConfig(0, 2);
                c.sampleRate = 1;
                c.frameSize = 1;
                return c;
            },
            ErrorFrameSize },
        { "33 inputs",
            [] {
                // 33 inputs are refused and the next row accepts 32, which places the limit
                // exactly at 32.
                auto c = processorConfig(0, 2);
                c.inputChannelCount = 33;
                return c;
            },
            ErrorChannelCount },
        { "32 inputs",
            [] {
                auto c = processorConfig(0, 2);
                c.inputChannelCount = 32;
                return c;
            },
            Ok },
        { "headphones 3 outputs", [] { return processorConfig(0, 3); }, ErrorOutputCount },
        { "unknown mode plays as headphones", [] { return processorConfig(7, 2); }, Ok },
        { "unknown mode 4 outputs", [] { return processorConfig(-1, 4); }, ErrorOutputCount },
        { "reserved",
            [] {
                // Any nonzero reserved field is refused, even when every other field is valid.
                auto c = processorConfig(0, 2);
                c.reserved = 1;
                return c;
            },
            ErrorReserved },
        { "headphones with a layout", [] { return processorConfig(0, 2, "two_dot_0_vexo"); },
            ErrorLayoutNotAllowed },
        { "loudspeakers 23", [] { return processorConfig(2, 23); }, ErrorOutputCount },
        { "loudspeakers no layout", [] { return processorConfig(2, 5); }, ErrorCountMismatch },
        { "five_dot_1_iso on 5", [] { return processorConfig(2, 5, "five_dot_1_iso"); }, ErrorCountMismatch },
        { "five_dot_1_iso on 6", [] { return processorConfig(2, 6, "five_dot_1_iso"); },
            ErrorLayoutNotAllowed },
        { "seven_dot_1_nu", [] { return processorConfig(2, 8, "seven_dot_1_nu"); }, ErrorLayoutNotAllowed },
        { "eight_dot_0_vexo", [] { return processorConfig(2, 8, "eight_dot_0_vexo"); }, Ok },
        { "seven_dot_0_nu", [] { return processorConfig(2, 7, "seven_dot_0_nu"); }, Ok },
        { "five_dot_0_iso", [] { return processorConfig(2, 5, "five_dot_0_iso"); }, Ok },
        { "bypass 6",
            [] {
                // The "bypass" layout needs its channel count set before the name, here 6 to match
                // the 6 outputs.
                auto c = processorConfig(2, 6);
                c.outputLayout.SetChannelCount(6);
                c.outputLayout.SetLayout("bypass");
                return c;
            },
            Ok },
        { "custom quad",
            [] {
                // Four loudspeakers at plus and minus 45 and 135 on the second value 0 form an
                // accepted ring.
                return customLayout({ { 45, 0 }, { -45, 0 }, { 135, 0 }, { -135, 0 } });
            },
            Ok },
        { "custom of one",
            [] {
                // A single loudspeaker is below the minimum the custom layout accepts.
                return customLayout({ { 0, 0 } });
            },
            ErrorVbapTooFew },
        { "custom with a gap",
            [] {
                // All three loudspeakers sit within 30 of 0, leaving the rest of the ring empty,
                // which gives ErrorVbapHorizontal.
                return customLayout({ { 30, 0 }, { -30, 0 }, { 0, 0 } });
            },
            ErrorVbapHorizontal },
        { "custom 10 up",
            [] {
                // The accepted quad plus a fifth loudspeaker at 10 is refused as too low. The next
                // row with -10 gives a different code, so the sign is checked separately.
                return customLayout({ { 45, 0 }, { -45, 0 }, { 135, 0 }, { -135, 0 }, { 0, 10 } });
            },
            ErrorVbapLowElevation },
        { "custom 10 down",
            [] {
                return customLayout({ { 45, 0 }, { -45, 0 }, { 135, 0 }, { -135, 0 }, { 0, -10 } });
            },
            ErrorVbapNegativeElevation },
        { "custom pair right first",
            [] {
                // The same two loudspeakers listed as -30 then 30 are refused, so the order of a
                // pair matters.
                return customLayout({ { -30, 0 }, { 30, 0 } });
            },
            ErrorVbapPair },
        { "custom too close",
            [] {
                // Loudspeakers at 45 and 47, only 2 apart, give ErrorVbapTooClose.
                return customLayout({ { 45, 0 }, { 47, 0 }, { -45, 0 }, { 135, 0 }, { -135, 0 } });
            },
            ErrorVbapTooClose },
        { "harmonics", [] { return processorConfig(3, 4); }, Ok },
        { "harmonics 2 outputs", [] { return processorConfig(3, 2); }, ErrorOutputCount },
        { "harmonics with a layout", [] { return processorConfig(3, 4, "four_dot_0_vexo"); },
            ErrorLayoutNotAllowed },
        { "harmonics with a count",
            [] {
                // A count with an empty layout name is still refused for harmonics, so setting a
                // count alone counts as supplying a layout.
                auto c = processorConfig(3, 4);
                c.outputLayout.SetChannelCount(4);
                c.outputLayout.SetLayout("");
                return c;
            },
            ErrorLayoutNotAllowed },
    };
    // SCOPED_TRACE attaches the row label to any failure inside this iteration.
    for (const ConfigCase& c : cases) {
        SCOPED_TRACE(c.label);
        const SpatialProcessorConfig config = c.make();
        // The policy is made from the configuration's own mode, so unknown modes 7 and -1 exercise
        // makePlaybackPolicy's fallback too.
        EXPECT_EQ(makePlaybackPolicy(config.playbackMode)->DoValidateProcessorConfig(config), c.code);
    }
}

// One stream row: the playback mode, the stream's input type, channel count, device name and
// layout, the code ValidateStreamConfig must return, and the processor type ChosenType must
// report.
struct StreamCase {
    const char* label;
    int mode;
    int inputType;
    int channels;
    const char* device;
    const char* layout; // "" none; "custom" or "bypass" take `channels` first
    int code;
    int type; // chosen kind when accepted
};

TEST(PlaybackPolicy, StreamChecksAndProcessorChoice)
{
    using namespace vrprocessor;
    // Device rules differ by mode. In headphone modes the ids map to the same kind as their names,
    // and a lower-case id is refused. Loudspeaker mode refuses tarvik, and harmonics refuses
    // skolvane.
    const StreamCase cases[] = {
        // Headphones.
        { "objects", 0, InputObjects, 3, "", "", Ok, Binaural },
        { "objects lc", 1, InputObjects, 3, "binauralprocessorlc", "", Ok, BinauralLC },
        { "objects other device", 0, InputObjects, 3, "trelk0", "", ErrorDeviceName, 0 },
        { "objects with layout", 0, InputObjects, 5, "", "five_dot_0_vexo", ErrorLayoutNotAllowed, 0 },
        { "5.0", 1, InputLoudspeakers, 5, "", "five_dot_0_vexo", Ok, Binaural },
        { "5.1 bs775", 1, InputLoudspeakers, 6, "", "five_dot_1_itu_bs775", Ok, Binaural },
        { "5.0 lc", 1, InputLoudspeakers, 5, "binauralprocessorlc", "five_dot_0_pt", Ok, BinauralLC },
        { "layout count differs", 1, InputLoudspeakers, 6, "", "five_dot_0_vexo", ErrorCountMismatch, 0 },
        { "no layout", 1, InputLoudspeakers, 2, "", "", ErrorCountMismatch, 0 },
        { "bypass counted only", 0, InputLoudspeakers, 4, "", "bypass", Ok, Binaural },
        { "loudspeakers other device", 0, InputLoudspeakers, 2, "x", "two_dot_0_vexo", ErrorDeviceName, 0 },
        { "trelk1 8", 0, InputMicrophoneArray, 8, "trelk1", "", Ok, Spac },
        { "trelk0 8", 1, InputMicrophoneArray, 8, "trelk0", "", Ok, Spac },
        { "trelk1 7", 0, InputMicrophoneArray, 7, "trelk1", "", ErrorChannelCount, 0 },
        { "tarvik 4", 0, InputMicrophoneArray, 4, "tarvik", "", Ok, SpacLC },
        { "tarvik id 4", 0, InputMicrophoneArray, 4, "7C1D5E90-3A6B-4F27-8D41-B2E6F0A9C358", "", Ok, SpacLC },
        { "tarvik 3", 0, InputMicrophoneArray, 3, "tarvik", "", ErrorChannelCount, 0 },
        { "tarvik10 3", 0, InputMicrophoneArray, 3, "tarvik10", "", Ok, SpacLC },
        { "tarvik10 id 3", 0, InputMicrophoneArray, 3, "E5A09F13-6C74-4B8E-A2D0-91F7C3B6E42D", "", Ok,
            SpacLC },
        { "tarvik10 4", 0, InputMicrophoneArray, 4, "tarvik10", "", ErrorChannelCount, 0 },
        { "skolvane 4", 0, InputMicrophoneArray, 4, "skolvane", "", Ok, SpacLC },
        { "lower-case id", 0, InputMicrophoneArray, 4, "7c1d5e90-3a6b-4f27-8d41-b2e6f0a9c358", "",
            ErrorDeviceName, 0 },
        { "microphones no device", 0, InputMicrophoneArray, 8, "", "", ErrorDeviceName, 0 },
        { "microphones with layout", 0, InputMicrophoneArray, 8, "trelk0", "custom", ErrorLayoutNotAllowed,
            0 },
        { "harmonics", 0, InputSphericalHarmonics, 4, "anything", "", Ok, ShBinaural },
        { "harmonics 3", 0, InputSphericalHarmonics, 3, "", "", ErrorChannelCount, 0 },
        { "harmonics layout", 0, InputSphericalHarmonics, 4, "", "four_dot_0_vexo", ErrorLayoutNotAllowed,
            0 },
        { "type 4", 0, 4, 2, "", "", ErrorInputType, 0 },
        { "type -1", 0, -1, 2, "", "", ErrorInputType, 0 },
        { "33 channels", 0, InputObjects, 33, "", "", ErrorChannelCount, 0 },
        // Loudspeakers, 6 outputs.
        { "ls bypass 6", 2, InputLoudspeakers, 6, "", "bypass", Ok, Bypass },
        { "ls bypass 5", 2, InputLoudspeakers, 5, "", "bypass", ErrorChannelCount, 0 },
        { "ls bypass any device", 2, InputLoudspeakers, 6, "whatever", "bypass", Ok, Bypass },
        { "ls named", 2, InputLoudspeakers, 5, "", "five_dot_0_vexo", ErrorLayoutUnknown, 0 },
        { "ls custom", 2, InputLoudspeakers, 6, "", "custom", ErrorLayoutUnknown, 0 },
        { "ls trelk0", 2, InputMicrophoneArray, 8, "trelk0", "", Ok, LsSpac },
        { "ls tarvik", 2, InputMicrophoneArray, 4, "tarvik", "", ErrorDeviceName, 0 },
        { "ls microphones layout", 2, InputMicrophoneArray, 8, "trelk1", "custom", ErrorLayoutNotAllowed, 0 },
        { "ls objects", 2, InputObjects, 6, "", "", ErrorInputType, 0 },
        // Spherical harmonics.
        { "sh trelk1", 3, InputMicrophoneArray, 8, "trelk1", "", Ok, LsSpacSh },
        { "sh skolvane", 3, InputMicrophoneArray, 4, "skolvane", "", ErrorDeviceName, 0 },
        { "sh 7.0", 3, InputLoudspeakers, 7, "x", "seven_dot_0_nu", Ok, LsSh },
        { "sh count differs", 3, InputLoudspeakers, 5, "", "seven_dot_0_nu", ErrorCountMismatch, 0 },
        { "sh harmonics", 3, InputSphericalHarmonics, 4, "", "", ErrorInputType, 0 },
    };
    for (const StreamCase& c : cases) {
        SCOPED_TRACE(c.label);
        // The output count follows the mode: 6 for loudspeakers (2), 4 for harmonics (3),
        // otherwise 2, matching the counts the configuration test accepts.
        SpatialProcessorConfig config = processorConfig(c.mode, c.mode == 2 ? 6 : c.mode == 3 ? 4 : 2);
        // Loudspeaker mode with no layout is refused with ErrorCountMismatch in the configuration
        // test, so a 6-channel bypass layout is added for it here.
        if (c.mode == 2) {
            config.outputLayout.SetChannelCount(6);
            config.outputLayout.SetLayout("bypass");
        }
        ProcessingPolicy policy;
        // ASSERT_EQ ends the whole test on failure, skipping every remaining row rather than just
        // this one.
        ASSERT_EQ(policy.SetPlaybackPolicy(config), Ok);
        StreamConfig s;
        s.inputType = c.inputType;
        s.channelCount = c.channels;
        // An empty device string is passed as is; several rows expect ErrorDeviceName for it.
        s.SetDeviceName(c.device);
        // For "custom" and "bypass" the count goes in before SetLayout, in the same order as the
        // configuration test uses.
        if (std::string(c.layout) == "custom" || std::string(c.layout) == "bypass")
            s.layout.SetChannelCount(c.channels);
        s.layout.SetLayout(c.layout);
        EXPECT_EQ(policy.ValidateStreamConfig(s), c.code);
        // ChosenType is checked only for accepted rows, so the 0 in the type column of refused
        // rows is never compared.
        if (c.code == Ok) {
            EXPECT_EQ(policy.ChosenType(), c.type);
        }
    }
}

TEST(PlaybackPolicy, SampleFormatIsCheckedFirst)
{
    // A headphone policy of 2 outputs is set first, so the stream is not refused with
    // ErrorProcessor.
    ProcessingPolicy policy;
    ASSERT_EQ(policy.SetPlaybackPolicy(processorConfig(0, 2)), Ok);
    StreamConfig s;
    // Sample format, channel count (40, above 32) and input type (9) are all wrong at once.
    // Expecting ErrorSampleFormat shows the format is checked before the other two.
    s.sampleFormat = 2;
    s.channelCount = 40;
    s.inputType = 9;
    EXPECT_EQ(policy.ValidateStreamConfig(s), ErrorSampleFormat);
}

TEST(ProcessingPolicy, RefusedConfigurationKeepsThePreviousPolicy)
{
    // A freshly constructed ProcessingPolicy has no playback policy yet.
    ProcessingPolicy policy;
    StreamConfig bypass6;
    bypass6.channelCount = 6;
    bypass6.layout.SetChannelCount(6);
    bypass6.layout.SetLayout("bypass");
    // Before any policy is set, validation refuses with ErrorProcessor and ChosenType reports -1.
    EXPECT_EQ(policy.ValidateStreamConfig(bypass6), ErrorProcessor); // no policy yet
    EXPECT_EQ(policy.ChosenType(), -1);

    // A 6-output loudspeaker policy with the bypass layout, the same setup the stream test uses
    // for mode 2.
    SpatialProcessorConfig loudspeakers = processorConfig(2, 6);
    loudspeakers.outputLayout.SetChannelCount(6);
    loudspeakers.outputLayout.SetLayout("bypass");
    ASSERT_EQ(policy.SetPlaybackPolicy(loudspeakers), Ok);
    // A refused headphone configuration leaves loudspeaker playback of 6 outputs in force.
    EXPECT_EQ(policy.SetPlaybackPolicy(processorConfig(0, 5)), ErrorOutputCount);
    // The same stream is now accepted as Bypass, which shows the loudspeaker policy survived the
    // refused call.
    EXPECT_EQ(policy.ValidateStreamConfig(bypass6), Ok);
    EXPECT_EQ(policy.ChosenType(), vrprocessor::Bypass);
}

} // namespace
