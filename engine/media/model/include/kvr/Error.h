// Result codes of the engine. Codes without a name here (2, 3, other 1xx, 204, 404) pass through
// unchanged; the facade maps every code to the application's result.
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
