// How the audio renderer's output is meant to be heard and in which float range it is pulled.
#pragma once

#include <cstdint>

namespace KVR {

// The renderer accepts Headphones, HeadphonesTracked and Loudspeakers; the facade's direct
// routing uses HeadphonesTracked.
enum class PlaybackMode : int32_t {
    Unset = -1,
    Headphones = 0, // binaural, the head orientation is not followed
    HeadphonesTracked = 1, // binaural, turned by the head orientation
    Loudspeakers = 2,
    SphericalHarmonics = 3,
};

// Range of float samples pulled from the renderer: Unit limits to -1 ... 1; Int16 and Int16Scaled
// scale to -32768 ... 32767. The facade's direct routing uses Int16Scaled.
enum class AudioOutputRange : int32_t {
    Unset = -1,
    Unit = 0,
    Int16 = 1,
    Int16Scaled = 2,
    Other = 3,
};

} // namespace KVR
