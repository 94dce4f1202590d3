// Console logger lines and the logger registry.
#include <kvr/ConsoleLogger.h>
#include <kvr/LogDispatcher.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// Packs the trailing arguments into a va_list for the chosen level member, so one table can drive
// all five levels; va_start needs format as the last named parameter.
void callLogger(KVR::Logger& logger, void (KVR::Logger::*level)(const char*, const char*, va_list),
    const char* tag, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    (logger.*level)(tag, format, arguments);
    va_end(arguments);
}

TEST(ConsoleLogger, WritesOnePrefixedLinePerCall)
{
    struct Case {
        void (KVR::Logger::*level)(const char*, const char*, va_list);
        const char* expected;
    };
    // Each line is the level letter, a slash, the tag, a colon and a space, the formatted message
    // and a newline.
    const Case cases[] = {
        { &KVR::Logger::logVerbose, "V/Renderer: ready 7\n" },
        { &KVR::Logger::logDebug, "D/Renderer: ready 7\n" },
        { &KVR::Logger::logInfo, "I/Renderer: ready 7\n" },
        { &KVR::Logger::logWarning, "W/Renderer: ready 7\n" },
        { &KVR::Logger::logError, "E/Renderer: ready 7\n" },
    };
    KVR::ConsoleLogger logger;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // Capturing per case means each comparison sees only that call's output.
        testing::internal::CaptureStderr();
        callLogger(logger, c.level, "Renderer", "ready %d", 7);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.expected);
    }
}

TEST(LogDispatcher, RegistersTheConsoleLoggerOnce)
{
    testing::internal::CaptureStderr();
    KVR::LogDispatcher::logInfo("T", "before");
    KVR::LogDispatcher::initialize();
    KVR::LogDispatcher::initialize();
    KVR::LogDispatcher::logInfo("T", "once %s", "only");
    KVR::LogDispatcher::shutdown();
    KVR::LogDispatcher::logError("T", "after");
    KVR::LogDispatcher::shutdown();
    // The single expected line shows that nothing is logged before initialize or after shutdown,
    // that the second initialize adds no second console line, and that the second shutdown does no
    // harm.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "I/T: once only\n");
}

} // namespace
