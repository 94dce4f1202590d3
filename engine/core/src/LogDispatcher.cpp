// Logger registry holding the console logger between engine start-up and shutdown.
#include <kvr/LogDispatcher.h>

#include <kvr/ConsoleLogger.h>
#include <kvr/FixedArray.h>

namespace KVR {

namespace {

// The console logger is a static object; only its pointer enters the registry.
ConsoleLogger s_consoleLogger;
// Loggers are called in the order they were added, up to MaxLoggers entries.
FixedArray<Logger*, LogDispatcher::MaxLoggers> s_loggers;

// The index is returned signed so -1 can mean absent.
long indexOf(const Logger* logger)
{
    for (size_t i = 0; i < s_loggers.getSize(); ++i) {
        if (s_loggers[i] == logger)
            return static_cast<long>(i);
    }
    return -1;
}

using LevelFunction = void (Logger::*)(const char*, const char*, va_list);

// level is a pointer to a Logger member, so one loop serves all five levels.
void dispatch(LevelFunction level, const char* tag, const char* format, va_list arguments)
{
    for (Logger* logger : s_loggers) {
        // Each logger gets its own copy because a va_list read by one vfprintf cannot be read
        // again.
        va_list copy;
        va_copy(copy, arguments);
        (logger->*level)(tag, format, copy);
        va_end(copy);
    }
}

} // namespace

void LogDispatcher::initialize()
{
    // Calling initialize twice still registers the console logger only once.
    if (indexOf(&s_consoleLogger) < 0)
        s_loggers.add(&s_consoleLogger);
}

void LogDispatcher::shutdown()
{
    // Only the console logger is removed; loggers added by other code stay registered.
    const long index = indexOf(&s_consoleLogger);
    if (index >= 0)
        s_loggers.removeAt(static_cast<size_t>(index));
}

// Each expansion defines one variadic front end that starts the argument list and hands it to
// dispatch with the Logger member of the same name.
#define KVR_LOG_FRONT(name)                                                                                  \
    void LogDispatcher::name(const char* tag, const char* format, ...)                                       \
    {                                                                                                        \
        va_list arguments;                                                                                   \
        va_start(arguments, format);                                                                         \
        dispatch(&Logger::name, tag, format, arguments);                                                     \
        va_end(arguments);                                                                                   \
    }

KVR_LOG_FRONT(logVerbose)
KVR_LOG_FRONT(logDebug)
KVR_LOG_FRONT(logInfo)
KVR_LOG_FRONT(logWarning)
KVR_LOG_FRONT(logError)

#undef KVR_LOG_FRONT

} // namespace KVR
