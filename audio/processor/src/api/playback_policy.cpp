// The checks of each playback mode, in the order their codes are given.
#include "playback_policy.h"

#include "named_layouts.h"

#include <spac/vbap.h>
#include <vexoaudioprocessor/processor_error.h>

#include <cstring>

namespace spatialprocessorint {

using namespace vexoaudioprocessor;
using vrprocessor::ProcessorType;

namespace {

// Bounds the processor's input count, a stream's channel count, and the position arrays of
// checkCustomLayout.
constexpr int kMaxInputs = 32;
constexpr int kMaxLoudspeakers = 22;
constexpr int kRate = 48000;
// Every mode accepts 512; only validateCommon with longFrames (the headphones policy) also takes
// 1024.
constexpr int kFrame = 512;
constexpr int kLongFrame = 1024; // headphones only

// Frame size, rate, input bound; the output rule and layout follow per mode.
int validateCommon(const SpatialProcessorConfig& c, bool longFrames)
{
    // Checks run in a fixed order and the first failure wins: frame size 256 with rate 44100
    // reports 2, not 3.
    if (c.frameSize != kFrame && !(longFrames && c.frameSize == kLongFrame))
        return ErrorFrameSize;
    if (c.sampleRate != kRate)
        return ErrorSampleRate;
    if (c.inputChannelCount > kMaxInputs)
        return ErrorChannelCount;
    return Ok;
}

bool hasName(const LoudspeakerConfig& layout)
{
    // Only the name counts here: after SetLayout("") a layout may keep a count yet have no name.
    return *layout.Layout() != '\0';
}

bool isEmpty(const LoudspeakerConfig& layout)
{
    // Stricter than !hasName because the count must be 0 too, as spherical-harmonics output and
    // eight-microphone streams require.
    return layout.ChannelCount() == 0 && !hasName(layout);
}

bool named(const StreamConfig& s, const char* a, const char* b = nullptr)
{
    // b is tested before use because DeviceNameMatches treats null as "": without the test, a
    // single-name call would also accept an empty device name.
    return s.DeviceNameMatches(a) || (b && s.DeviceNameMatches(b));
}

bool isEightMicrophoneArray(const StreamConfig& s)
{
    return named(s, "trelk0", "trelk1");
}

// The renderer variant of channel input on headphones: "" or "binauralprocessorlc".
int channelRenderer(const StreamConfig& s, ProcessorType& type)
{
    // An empty device name selects the plain binaural renderer.
    if (named(s, ""))
        type = vrprocessor::Binaural;
    else if (named(s, "binauralprocessorlc"))
        type = vrprocessor::BinauralLC;
    else
        return ErrorDeviceName;
    return Ok;
}

// A compact device and the microphone count it needs; 0 when the name is none of them.
int compactDeviceChannels(const StreamConfig& s)
{
    // Each of these devices may also be given by its second listed name.
    if (named(s, "tarvik", "7C1D5E90-3A6B-4F27-8D41-B2E6F0A9C358") || named(s, "skolvane"))
        return 4;
    if (named(s, "tarvik10", "E5A09F13-6C74-4B8E-A2D0-91F7C3B6E42D"))
        return 3;
    return 0;
}

// The loudspeaker layout check on a "custom" output layout: its codes 1..7 become 19..25.
int checkCustomLayout(const LoudspeakerConfig& layout)
{
    // The count was checked against the output count (at most 22) before.
    const int count = layout.ChannelCount();
    float azimuths[kMaxInputs] = {}, elevations[kMaxInputs] = {};
    for (int i = 0; i < count && i < kMaxInputs; ++i) {
        double azimuth = 0, elevation = 0;
        // A position that cannot be read stays (0, 0) from the initialisation above.
        layout.LoudspeakerPosition(i, azimuth, elevation);
        azimuths[i] = float(azimuth);
        elevations[i] = float(elevation);
    }
    const int check = VBAPcheckSetup(azimuths, elevations, count);
    // Maps check codes 1..7 onto 19..25: check 3 gives 19 - 1 + 3 = 21, ErrorVbapHorizontal.
    return check == 0 ? Ok : ErrorVbapTooFew - 1 + check;
}

} // namespace

int PlaybackPolicy::validateStreamBasics(const StreamConfig& s)
{
    if (s.sampleFormat != 1)
        return ErrorSampleFormat;
    if (s.channelCount > kMaxInputs)
        return ErrorChannelCount;
    return Ok;
}

int PlaybackPolicy::chooseForEightMicrophones(const StreamConfig& s, ProcessorType type)
{
    // The layout must be fully empty (no name and count 0) before the device name is looked at.
    if (!isEmpty(s.layout))
        return ErrorLayoutNotAllowed;
    return isEightMicrophoneArray(s) ? choose(type) : ErrorDeviceName;
}

int PlaybackPolicyHeadphones::DoValidateProcessorConfig(const SpatialProcessorConfig& c) const
{
    if (const int r = validateCommon(c, true))
        return r;
    if (c.outputChannelCount != 2)
        return ErrorOutputCount;
    if (c.reserved != 0)
        return ErrorReserved;
    // Only a name is refused; a layout with a count but no name passes.
    if (hasName(c.outputLayout))
        return ErrorLayoutNotAllowed;
    return Ok;
}

int PlaybackPolicyHeadphones::DoValidateStreamConfig(const StreamConfig& s)
{
    if (const int r = validateStreamBasics(s))
        return r;
    // This initial value is never chosen on its own: the channel cases overwrite it through
    // channelRenderer (or return its error), and the others pass their own type.
    ProcessorType type = vrprocessor::Binaural;
    switch (s.inputType) {
    case InputObjects:
        if (hasName(s.layout))
            return ErrorLayoutNotAllowed;
        if (const int r = channelRenderer(s, type))
            return r;
        return choose(type);
    case InputLoudspeakers:
        // Only the count is compared; any layout name, or none, is accepted here.
        if (s.layout.ChannelCount() != s.channelCount)
            return ErrorCountMismatch;
        if (const int r = channelRenderer(s, type))
            return r;
        return choose(type);
    case InputMicrophoneArray: {
        if (hasName(s.layout))
            return ErrorLayoutNotAllowed;
        // The eight-microphone names are checked before the compact ones, and each device fixes
        // the channel count: "tarvik10" with 4 channels returns 4 because it needs 3.
        if (isEightMicrophoneArray(s))
            return s.channelCount == 8 ? choose(vrprocessor::Spac) : ErrorChannelCount;
        const int microphones = compactDeviceChannels(s);
        if (microphones == 0)
            return ErrorDeviceName;
        return s.channelCount == microphones ? choose(vrprocessor::SpacLC) : ErrorChannelCount;
    }
    case InputSphericalHarmonics:
        if (hasName(s.layout))
            return ErrorLayoutNotAllowed;
        return s.channelCount == 4 ? choose(vrprocessor::ShBinaural) : ErrorChannelCount;
    default:
        return ErrorInputType;
    }
}

int PlaybackPolicyLoudspeakers::DoValidateProcessorConfig(const SpatialProcessorConfig& c) const
{
    if (const int r = validateCommon(c, false))
        return r;
    if (c.outputChannelCount > kMaxLoudspeakers)
        return ErrorOutputCount;
    if (c.reserved != 0)
        return ErrorReserved;
    // A layout whose count differs from the outputs fails here. With 0 outputs, an empty layout
    // passes this check but then fails with 12, since "" is not in the table.
    if (c.outputLayout.ChannelCount() != c.outputChannelCount)
        return ErrorCountMismatch;
    const NamedLayout* layout = findNamedLayout(c.outputLayout.Layout());
    if (!layout || layout->output == OutputUse::Refused)
        return ErrorLayoutNotAllowed;
    // Only "custom" goes through the geometry check; named layouts carry table positions and skip
    // it.
    if (std::strcmp(layout->name, "custom") == 0)
        return checkCustomLayout(c.outputLayout);
    return Ok;
}

int PlaybackPolicyLoudspeakers::DoValidateStreamConfig(const StreamConfig& s)
{
    if (const int r = validateStreamBasics(s))
        return r;
    switch (s.inputType) {
    case InputMicrophoneArray:
        return chooseForEightMicrophones(s, vrprocessor::LsSpac);
    case InputLoudspeakers:
        // Loudspeaker input on loudspeakers is pass-through only: any name other than "bypass",
        // even none, returns 13.
        if (std::strcmp(s.layout.Layout(), "bypass") != 0)
            return ErrorLayoutUnknown;
        if (s.layout.ChannelCount() != s.channelCount)
            return ErrorCountMismatch;
        // Pass-through needs one input per output: with m_outputChannelCount 5, exactly 5 channels
        // are taken, else 4.
        return s.channelCount == m_outputChannelCount ? choose(vrprocessor::Bypass) : ErrorChannelCount;
    default:
        return ErrorInputType;
    }
}

int PlaybackPolicySphericalHarmonics::DoValidateProcessorConfig(const SpatialProcessorConfig& c) const
{
    if (const int r = validateCommon(c, false))
        return r;
    if (c.outputChannelCount != 4)
        return ErrorOutputCount;
    if (c.reserved != 0)
        return ErrorReserved;
    // Both name and count must be empty, unlike headphones, which accept a count without a name.
    if (!isEmpty(c.outputLayout))
        return ErrorLayoutNotAllowed;
    return Ok;
}

int PlaybackPolicySphericalHarmonics::DoValidateStreamConfig(const StreamConfig& s)
{
    if (const int r = validateStreamBasics(s))
        return r;
    switch (s.inputType) {
    case InputMicrophoneArray:
        return chooseForEightMicrophones(s, vrprocessor::LsSpacSh);
    case InputLoudspeakers:
        // Any layout name, or none, is accepted as long as its count equals the stream's.
        return s.layout.ChannelCount() == s.channelCount ? choose(vrprocessor::LsSh) : ErrorCountMismatch;
    default:
        return ErrorInputType;
    }
}

std::unique_ptr<PlaybackPolicy> makePlaybackPolicy(int playbackMode)
{
    // Modes 0 and 1 and any unknown value all get the headphones policy.
    switch (playbackMode) {
    case PlaybackLoudspeakers:
        return std::make_unique<PlaybackPolicyLoudspeakers>();
    case PlaybackSphericalHarmonics:
        return std::make_unique<PlaybackPolicySphericalHarmonics>();
    default:
        return std::make_unique<PlaybackPolicyHeadphones>();
    }
}

} // namespace spatialprocessorint
