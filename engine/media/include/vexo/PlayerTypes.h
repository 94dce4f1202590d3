// Enumerations and small records of the player facade's contract with the application.
#pragma once

#include <cstdint>

namespace VEXO {

// Graphics interfaces an application may name; the engine draws with the two OpenGL kinds only.
enum class GraphicsAPI : int32_t {
    OpenGL = 1,
    OpenGLES = 2,
    Vulkan = 4,
    Metal = 8,
    Direct3D9 = 16,
    Direct3D11 = 32,
};

// Facade result codes. 3 travels unnamed.
enum class Result : int32_t {
    OK = 0,
    NOT_CHANGED = 1,
    END_OF_STREAM = 2,
    OUT_OF_MEMORY = 100,
    UNKNOWN_ERROR = 101,
    INVALID_STATE = 200,
    DECODE_FAILED = 201,
    BUFFER_FULL = 202,
    NOT_AVAILABLE = 300,
    INVALID_ARGUMENT = 301,
    FILE_NOT_FOUND = 400,
    FILE_OPEN_FAILED = 401,
    FILE_NOT_SUPPORTED = 402,
};

// 7 and 8 travel unnamed (the provider never enters the states they come from).
enum class VideoPlaybackState : int32_t {
    UNKNOWN = -1, // a provider state without a facade counterpart, e.g. a request in progress
    IDLE = 0,
    LOADING = 1,
    PLAYING = 2,
    BUFFERING = 3,
    PAUSED = 4,
    END_OF_FILE = 5,
    STOPPED = 6,
};

enum class AudioPlaybackMode : int32_t {
    UNSET = -1,
    HEADPHONES = 0,
    HEADPHONES_TRACKED = 1,
    SPHERICAL_HARMONICS = 2,
};

enum class AudioOutputRange : int32_t {
    UNSET = -1,
    UNIT = 0, // floats in -1 ... 1
    INT16 = 1,
    INT16_SCALED = 2,
    OTHER = 3,
};

// Results of sample pulls; 1, 3 and 5 travel unnamed.
enum class AudioResult : int32_t {
    REFUSED = -1, // the facade refused the pull
    RENDERED = 0,
    NO_SAMPLES = 2,
    NOT_READY = 4,
};

struct PlatformParameters {
    const char* storagePath = nullptr; // where the engine keeps its files; null keeps the current one
};

struct VersionNumber {
    uint16_t major = 0;
    uint16_t minor = 0;
    uint16_t patch = 0;
    uint16_t build = 0;
};

} // namespace VEXO
