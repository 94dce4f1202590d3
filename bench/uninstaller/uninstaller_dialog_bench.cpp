// The uninstaller's start as a user sees it, beside a minimal QML program showing Qt's own
// Dialog (QtQuick.Dialogs 1.2) with four Controls 1 check boxes, in one run:
//  - process start to the first swapped frame of the dialog (the uninstaller on a fake root
//    with all four components installed), median of 15 starts each, taken in turns;
//  - peak resident memory of those processes (they end half a second after that frame).
// Prints both figures and the ratios ours / Qt's (aim: 1.5 or less).
// Run on a display: e.g. xvfb-run -a -s "-screen 0 1920x1080x24" env QSG_RENDER_LOOP=basic ...
#include <frame/VexoSuite.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Start {
    double ms = -1;
    long peakKiB = -1;
};

// Starts the program with standard output on a pipe, waits for its "frame" line and its end.
Start measure(const std::string& program)
{
    Start result;
    int out[2];
    if (pipe(out) != 0)
        return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, out[1]);
    char* argv[] = { const_cast<char*>(program.c_str()), nullptr };
    const auto start = Clock::now();
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        return result;
    }
    std::string seen;
    pollfd fd { out[0], POLLIN, 0 };
    while (seen.find("frame\n") == std::string::npos && poll(&fd, 1, 30000) > 0) {
        char buffer[256];
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        seen.append(buffer, static_cast<size_t>(n));
    }
    const auto frame = Clock::now();
    close(out[0]);
    const bool framed = seen.find("frame\n") != std::string::npos;
    if (!framed)
        kill(pid, SIGTERM);
    int status = 0;
    rusage usage {};
    if (wait4(pid, &status, 0, &usage) != pid || !framed || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return result;
    result.ms = std::chrono::duration<double, std::milli>(frame - start).count();
    result.peakKiB = usage.ru_maxrss;
    return result;
}

template <typename T> T median(std::vector<T> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

bool makeFile(const fs::path& path)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "installed\n";
    return fs::exists(path);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s UNINSTALLER STOCK_DIALOG\n", argv[0]);
        return 2;
    }
    char pattern[] = "/tmp/vexo-dialog-bench-XXXXXX";
    if (!mkdtemp(pattern))
        return 1;
    const fs::path root = fs::canonical(pattern);
    bool made = makeFile(root.string() + VexoSuite::stowfsPath().toStdString() + "/Contents/module");
    for (const char* id : { VexoSuite::corvaneBundleIdentifier, VexoSuite::tellisBundleIdentifier,
             VexoSuite::vistelBundleIdentifier })
        made = made
            && makeFile(root.string()
                + VexoSuite::executablePath(*VexoSuite::application(QString::fromLatin1(id))).toStdString());
    setenv("VEXO_TEST_SUITE_ROOT", root.c_str(), 1);
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);

    std::vector<double> oursMs, stockMs;
    std::vector<long> oursKiB, stockKiB;
    bool ok = made;
    for (int i = 0; ok && i < 15; ++i) {
        const Start ours = measure(argv[1]);
        const Start stock = measure(argv[2]);
        ok = ours.ms >= 0 && stock.ms >= 0;
        oursMs.push_back(ours.ms);
        stockMs.push_back(stock.ms);
        oursKiB.push_back(ours.peakKiB);
        stockKiB.push_back(stock.peakKiB);
    }
    fs::remove_all(root);
    if (!ok) {
        std::fprintf(stderr, "a start did not reach its first frame\n");
        return 1;
    }
    const double a = median(oursMs), b = median(stockMs);
    const long ka = median(oursKiB), kb = median(stockKiB);
    std::printf("start to first frame: uninstaller %.1f ms, Qt Dialog %.1f ms, ratio %.2f\n", a, b, a / b);
    std::printf("peak resident memory: uninstaller %ld KiB, Qt Dialog %ld KiB, ratio %.2f\n", ka, kb,
        static_cast<double>(ka) / static_cast<double>(kb));
    return 0;
}
