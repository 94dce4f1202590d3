// Logger interface of the engine: one call per line, with a tag and a printf format whose
// argument list the caller has already started.
#pragma once

#include <cstdarg>

namespace KVR {

class Logger {
public:
    virtual ~Logger() = default;

    virtual void logVerbose(const char* tag, const char* format, va_list arguments) = 0;
    virtual void logDebug(const char* tag, const char* format, va_list arguments) = 0;
    virtual void logInfo(const char* tag, const char* format, va_list arguments) = 0;
    virtual void logWarning(const char* tag, const char* format, va_list arguments) = 0;
    virtual void logError(const char* tag, const char* format, va_list arguments) = 0;
};

} // namespace KVR
