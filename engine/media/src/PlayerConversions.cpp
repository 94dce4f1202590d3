// Engine codes and states to the facade's.
#include <vexo/PlayerConversions.h>

namespace VEXO {

// Codes in the first group are cast across unchanged, so Result must give them the same numbers;
// the others map to a facade result, and any code not listed becomes UNKNOWN_ERROR.
Result convertResult(KVR::Error error)
{
    const int32_t e = static_cast<int32_t>(error);
    switch (e) {
    case 0:
    case 3:
    case 100:
    case 101:
    case 300:
    case 301:
    case 400:
    case 401:
        return static_cast<Result>(e);
    case 1:
    case 2:
        return Result::NOT_CHANGED;
    case 4:
        return Result::END_OF_STREAM;
    case 200:
    case 201:
        return Result::INVALID_STATE;
    case 202:
        return Result::DECODE_FAILED;
    case 203:
        return Result::BUFFER_FULL;
    case 402:
    case 403:
    case 404:
        return Result::FILE_NOT_SUPPORTED;
    default:
        return Result::UNKNOWN_ERROR;
    }
}

VideoPlaybackState convertVideoPlaybackState(KVR::VideoProviderState state)
{
    // Provider states -1 to 10; 8 (shut down) has no counterpart.
    static constexpr int32_t kFacade[] = { 0, 0, 1, 1, 2, 3, 4, 5, 6, -1, 7, 8 };
    const int32_t s = static_cast<int32_t>(state);
    // Out-of-range states return before indexing, keeping the read within the 12 entries. The
    // index is the state plus 1: state -1 reads kFacade[0] = 0, state 3 reads kFacade[4] = 2,
    // state 10 reads kFacade[11] = 8.
    if (s < -1 || s > 10)
        return VideoPlaybackState::UNKNOWN;
    return static_cast<VideoPlaybackState>(kFacade[s + 1]);
}

KVR::PlaybackMode convertAudioPlaybackMode(AudioPlaybackMode mode)
{
    // A value outside the four named modes falls out of the switch to Unset.
    switch (mode) {
    case AudioPlaybackMode::UNSET:
        return KVR::PlaybackMode::Unset;
    case AudioPlaybackMode::HEADPHONES:
        return KVR::PlaybackMode::Headphones;
    case AudioPlaybackMode::HEADPHONES_TRACKED:
        return KVR::PlaybackMode::HeadphonesTracked;
    case AudioPlaybackMode::SPHERICAL_HARMONICS:
        return KVR::PlaybackMode::SphericalHarmonics;
    }
    return KVR::PlaybackMode::Unset;
}

KVR::AudioOutputRange convertAudioOutputRange(AudioOutputRange range)
{
    const int32_t r = static_cast<int32_t>(range);
    // Values -1 to 3 are cast across unchanged, so both enums must agree on them; anything else
    // becomes Unset.
    return r >= -1 && r <= 3 ? static_cast<KVR::AudioOutputRange>(r) : KVR::AudioOutputRange::Unset;
}

AudioResult convertAudioResult(KVR::AudioReturnValue value)
{
    const int32_t v = static_cast<int32_t>(value);
    // Values -1 to 5 are cast across unchanged, so both enums must agree on them; anything else
    // becomes REFUSED.
    return v >= -1 && v <= 5 ? static_cast<AudioResult>(v) : AudioResult::REFUSED;
}

KVR::Quaternion convertQuaternion(const Quaternion& q)
{
    return KVR::Quaternion { q.x, q.y, q.z, q.w };
}

} // namespace VEXO
