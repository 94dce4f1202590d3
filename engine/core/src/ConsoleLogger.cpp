// Console logger: prefix, message and newline as one locked write to standard error; errors of
// the stream are ignored.
#include <kvr/ConsoleLogger.h>

#include <cstdio>

namespace KVR {

namespace {

void writeLine(char level, const char* tag, const char* format, va_list arguments)
{
    flockfile(stderr);
    std::fprintf(stderr, "%c/%s: ", level, tag ? tag : "");
    if (format)
        std::vfprintf(stderr, format, arguments);
    std::fputc('\n', stderr);
    std::fflush(stderr);
    funlockfile(stderr);
}

} // namespace

void ConsoleLogger::logVerbose(const char* tag, const char* format, va_list arguments)
{
    writeLine('V', tag, format, arguments);
}

void ConsoleLogger::logDebug(const char* tag, const char* format, va_list arguments)
{
    writeLine('D', tag, format, arguments);
}

void ConsoleLogger::logInfo(const char* tag, const char* format, va_list arguments)
{
    writeLine('I', tag, format, arguments);
}

void ConsoleLogger::logWarning(const char* tag, const char* format, va_list arguments)
{
    writeLine('W', tag, format, arguments);
}

void ConsoleLogger::logError(const char* tag, const char* format, va_list arguments)
{
    writeLine('E', tag, format, arguments);
}

} // namespace KVR
