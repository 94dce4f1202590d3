// Registry of up to 32 loggers and the front that sends a line to each of them in order.
// The registry is changed only by engine start-up and shutdown, while no engine thread logs.
#pragma once

#include <kvr/Logger.h>

namespace KVR {

class LogDispatcher {
public:
    static constexpr unsigned MaxLoggers = 32;

    // Registers the process's console logger unless it is registered already.
    static void initialize();
    // Removes the console logger when registered.
    static void shutdown();

    // Send one formatted line to every registered logger. Any thread.
    static void logVerbose(const char* tag, const char* format, ...) __attribute__((format(printf, 2, 3)));
    static void logDebug(const char* tag, const char* format, ...) __attribute__((format(printf, 2, 3)));
    static void logInfo(const char* tag, const char* format, ...) __attribute__((format(printf, 2, 3)));
    static void logWarning(const char* tag, const char* format, ...) __attribute__((format(printf, 2, 3)));
    static void logError(const char* tag, const char* format, ...) __attribute__((format(printf, 2, 3)));

    LogDispatcher() = delete;
};

} // namespace KVR
