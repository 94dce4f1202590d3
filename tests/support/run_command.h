// Runs a peer program (ffmpeg, ffprobe...) for a test: no shell, standard input on /dev/null, and a
// time bound. Started with posix_spawn, never fork: a forked child of a process whose other threads
// hold an allocator lock can wait for that lock forever (seen under AddressSanitizer), and the
// test then waits forever on its pipe. Tests only.
#pragma once

#include "time_scale.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

namespace vexotest {

// How long a peer program may run by default, in seconds (stretched for the sanitizer builds).
constexpr double kProgramSeconds = 240.0;

struct ProgramRun {
    bool started = false;
    bool timedOut = false;
    int exitCode = -1; // -1 unless it exited normally
    std::string output; // standard output, when asked for
};

// Runs argv (argv[0] searched in PATH) to its end, at most `seconds` (stretched). Its standard
// error goes to /dev/null, its standard output to `ProgramRun::output` when captureOutput, else to
// /dev/null. A program that outlives the bound is killed and the calling test fails, naming it.
inline ProgramRun runBounded(
    const std::vector<std::string>& argv, bool captureOutput, double seconds = kProgramSeconds)
{
    ProgramRun run;
    if (argv.empty())
        return run;
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    // Close-on-exec, so no child another thread starts meanwhile keeps the pipe's write end open.
    int fds[2] = { -1, -1 };
    if (captureOutput && pipe2(fds, O_CLOEXEC) != 0)
        return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (captureOutput)
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (captureOutput)
        close(fds[1]);
    if (rc != 0) {
        if (captureOutput)
            close(fds[0]);
        return run;
    }
    run.started = true;

    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now()
        + std::chrono::milliseconds(static_cast<long long>(seconds * testtime::scale() * 1000.0));
    auto leftMs = [&] {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        return left.count() > 0 ? int(std::min<long long>(left.count(), 60000)) : 0;
    };
    // The child's end is waited for on a process descriptor where the kernel has them, else by
    // asking every 2 ms.
    int exitFd = int(syscall(SYS_pidfd_open, pid, 0));
    int outputFd = captureOutput ? fds[0] : -1;
    bool exited = false;
    int status = 0;
    char buffer[65536];
    while (!exited || outputFd >= 0) {
        if (!exited) {
            const pid_t done = waitpid(pid, &status, WNOHANG);
            exited = done == pid || (done < 0 && errno != EINTR);
            if (done < 0 && exited)
                status = -1;
            if (exited)
                continue;
        }
        const int left = leftMs();
        if (left == 0) {
            run.timedOut = true;
            break;
        }
        pollfd watched[2];
        nfds_t count = 0;
        if (outputFd >= 0)
            watched[count++] = { outputFd, POLLIN, 0 };
        if (!exited && exitFd >= 0)
            watched[count++] = { exitFd, POLLIN, 0 };
        const int wait = !exited && exitFd < 0 ? std::min(left, 2) : left;
        const int ready = count > 0 ? poll(watched, count, wait) : (usleep(unsigned(wait) * 1000), 0);
        if (ready <= 0 || outputFd < 0 || !(watched[0].revents & (POLLIN | POLLHUP | POLLERR)))
            continue;
        const ssize_t got = read(outputFd, buffer, sizeof(buffer));
        if (got > 0) {
            run.output.append(buffer, size_t(got));
        } else if (got == 0 || errno != EINTR) {
            close(outputFd);
            outputFd = -1;
        }
    }
    if (outputFd >= 0)
        close(outputFd);
    if (exitFd >= 0)
        close(exitFd);
    if (run.timedOut) {
        if (!exited) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
        ADD_FAILURE() << argv[0] << " did not finish within " << seconds * testtime::scale()
                      << " s and was killed";
        return run;
    }
    if (status != -1 && WIFEXITED(status))
        run.exitCode = WEXITSTATUS(status);
    return run;
}

// argv[0] is searched in PATH; true when the program exits with 0.
inline bool runCommand(const std::vector<std::string>& argv, double seconds = kProgramSeconds)
{
    return runBounded(argv, false, seconds).exitCode == 0;
}

// Runs a program with a fixed argument list and returns its standard output.
inline std::string runProgram(const std::vector<std::string>& argv, double seconds = kProgramSeconds)
{
    return runBounded(argv, true, seconds).output;
}

} // namespace vexotest
