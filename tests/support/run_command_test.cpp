// The peer-program runner of the tests: never hangs in a process whose threads allocate, and ends
// a program that outlives its bound with a failure naming it.
#include "run_command.h"

#include <gtest/gtest-spi.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

// A forked child that allocated could wait forever for an allocator lock one of these threads
// held at the fork.
TEST(RunCommand, NeverHangsWhileOtherThreadsAllocate)
{
    std::atomic<bool> stop { false };
    std::vector<std::thread> allocators;
    for (int t = 0; t < 4; ++t) {
        allocators.emplace_back([&stop, t] {
            std::vector<std::string> held(64);
            for (size_t i = 0; !stop.load(std::memory_order_relaxed); ++i)
                held[i % held.size()] = std::string(32 + (i + size_t(t)) % 512, 'x');
        });
    }
    int failed = 0;
    for (int i = 0; i < 2000 && failed == 0; ++i) {
        if (i % 2 == 0)
            failed += vexotest::runCommand({ "true" }, 20.0) ? 0 : 1;
        else
            failed += vexotest::runProgram({ "echo", "run" }, 20.0) == "run\n" ? 0 : 1;
    }
    stop = true;
    for (std::thread& thread : allocators)
        thread.join();
    EXPECT_EQ(failed, 0);
}

TEST(RunCommand, AnswersExitOutputAndAnEmptyInput)
{
    EXPECT_TRUE(vexotest::runCommand({ "true" }));
    EXPECT_FALSE(vexotest::runCommand({ "false" }));
    EXPECT_FALSE(vexotest::runCommand({ "vexo-no-such-program" }));
    // Standard input is /dev/null: cat ends at once instead of reading the test's own.
    EXPECT_EQ(vexotest::runProgram({ "cat" }, 20.0), "");
    EXPECT_EQ(vexotest::runProgram({ "printf", "a,b\\nc" }), "a,b\nc");
}

TEST(RunCommand, KillsAProgramPastItsBoundAndFailsNamingIt)
{
    const auto start = std::chrono::steady_clock::now();
    EXPECT_NONFATAL_FAILURE(EXPECT_FALSE(vexotest::runCommand({ "sleep", "60" }, 0.3)),
        "sleep did not finish within");
    EXPECT_NONFATAL_FAILURE(EXPECT_EQ(vexotest::runProgram({ "sleep", "60" }, 0.3), ""),
        "sleep did not finish within");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

} // namespace
