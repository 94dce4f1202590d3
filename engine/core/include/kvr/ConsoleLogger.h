// Logger that writes "<level>/<tag>: <message>" lines to standard error. Any thread.
#pragma once

#include <kvr/Logger.h>

namespace KVR {

class ConsoleLogger : public Logger {
public:
    void logVerbose(const char* tag, const char* format, va_list arguments) override;
    void logDebug(const char* tag, const char* format, va_list arguments) override;
    void logInfo(const char* tag, const char* format, va_list arguments) override;
    void logWarning(const char* tag, const char* format, va_list arguments) override;
    void logError(const char* tag, const char* format, va_list arguments) override;
};

} // namespace KVR
