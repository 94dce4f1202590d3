// Result codes of the engine's operations; 0 is success. Values without a name here are still
// valid codes (an int32 carries them), e.g. the provider's 2 from prepareTextures.
#pragma once

#include <cstdint>

namespace KVR {

enum Error : int32_t {
    OK = 0,
    NOT_CHANGED = 1,
    END_OF_STREAM = 4,
    OUT_OF_MEMORY = 100,
    UNKNOWN_ERROR = 101,
    INVALID_STATE = 200,
    NOT_INITIALIZED = 201,
    DECODE_FAILED = 202,
    BUFFER_FULL = 203,
    NOT_AVAILABLE = 300,
    INVALID_ARGUMENT = 301,
    ALREADY_SET = 302,
    FILE_NOT_FOUND = 400,
    FILE_OPEN_FAILED = 401,
    FILE_NOT_SUPPORTED = 402,
    CONTENT_NOT_SUPPORTED = 403,
    TRACK_UPDATE_FAILED = 405,
};

} // namespace KVR
