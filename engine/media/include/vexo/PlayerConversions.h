// The engine's codes and states turned into the facade's. Head and eye records are converted by
// vexo/Conversions.h.
#pragma once

#include <kvr/AudioOutput.h>
#include <kvr/AudioRenderer.h>
#include <kvr/Error.h>
#include <kvr/Quaternion.h>
#include <kvr/VideoProvider.h>
#include <vexo/HMDTypes.h>
#include <vexo/PlayerTypes.h>

namespace VEXO {

// Codes without a facade counterpart, negative ones included, become UNKNOWN_ERROR.
Result convertResult(KVR::Error error);
// Provider states without a counterpart (a request in progress, shut down) become UNKNOWN.
VideoPlaybackState convertVideoPlaybackState(KVR::VideoProviderState state);
// -1, 0, 1, 2 to the renderer's -1, 0, 1, 3; -1 outside.
KVR::PlaybackMode convertAudioPlaybackMode(AudioPlaybackMode mode);
// -1 ... 3 unchanged; -1 outside.
KVR::AudioOutputRange convertAudioOutputRange(AudioOutputRange range);
// -1 ... 5 unchanged; -1 outside.
AudioResult convertAudioResult(KVR::AudioReturnValue value);
KVR::Quaternion convertQuaternion(const Quaternion& q);

} // namespace VEXO
