// 1. 500 of our processes, one of them the program looked for (started last): vexo_is_running
//    beside "pgrep -u UID -f PATH", each run 31 times in turns; medians and their ratio
//    (goal: 1.0 or less).
// 2. A fake installation of 10,000 files in 100 folders: the removal script ("vistel") beside
//    "find -P DIR -depth -delete", each on a fresh copy, 21 times in turns; medians and their
//    ratio (goal: 1.1 or less). Only the removal is timed.
// Processes the bench starts are ended by their pid.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Standard output goes to /dev/null (pgrep prints what it finds).
pid_t spawn(const std::vector<std::string>& words)
{
    std::vector<char*> argv;
    for (const std::string& word : words)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : -1;
}

// Runs a command to its end; returns its exit status and adds its wall time in ms.
int run(const std::vector<std::string>& words, std::vector<double>& times)
{
    const auto start = Clock::now();
    const pid_t pid = spawn(words);
    int status = -1;
    if (pid > 0)
        waitpid(pid, &status, 0);
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The least disturbed run, for a busy machine.
double fastest(const std::vector<double>& v)
{
    return v.empty() ? 0 : *std::min_element(v.begin(), v.end());
}

std::string makeTemp()
{
    std::string pattern = "/tmp/vexo-bench-XXXXXX";
    return mkdtemp(pattern.data()) ? fs::canonical(pattern).string() : std::string();
}

bool runningBench(const std::string& temp)
{
    const std::string dummy = temp + "/dummy/sleep";
    const std::string program = temp + "/opt/vexo/VEXO Vistel/bin/VEXO-Vistel";
    fs::create_directories(fs::path(dummy).parent_path());
    fs::create_directories(fs::path(program).parent_path());
    fs::copy_file("/bin/sleep", dummy);
    fs::copy_file("/bin/sleep", program);

    std::vector<pid_t> pids;
    for (int i = 0; i < 499; ++i)
        pids.push_back(spawn({ dummy, "600" }));
    pids.push_back(spawn({ program, "600" }));

    std::vector<double> ours, pgrep;
    int oursStatus = 0, pgrepStatus = 0;
    const std::string uid = std::to_string(getuid());
    for (int i = 0; i < 31; ++i) {
        oursStatus |= run({ VEXO_IS_RUNNING, program }, ours);
        pgrepStatus |= run({ "/usr/bin/pgrep", "-u", uid, "-f", program }, pgrep);
    }
    for (pid_t pid : pids) {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
    std::printf(
        "is running, 500 processes: vexo_is_running %.2f ms, pgrep %.2f ms (medians of 31), ratio %.2f "
        "(goal <= 1.0)%s\n",
        median(ours), median(pgrep), median(ours) / median(pgrep),
        oursStatus || pgrepStatus ? "  [a run did not find the program]" : "");
    return oursStatus == 0 && pgrepStatus == 0;
}

void writeTree(const fs::path& folder)
{
    for (int d = 0; d < 100; ++d) {
        const fs::path sub = folder / ("Contents/part" + std::to_string(d));
        fs::create_directories(sub);
        for (int f = 0; f < 100; ++f)
            std::ofstream(sub / ("file" + std::to_string(f) + ".dat")) << "payload " << d << ' ' << f << '\n';
    }
}

bool removalBench(const std::string& temp)
{
    // The installed script with its root line moved to the bench's root.
    std::ifstream in(VEXO_UNINSTALL_SCRIPT);
    std::stringstream text;
    text << in.rdbuf();
    std::string script = text.str();
    const std::string rootLine = "\nroot=''\n";
    const size_t at = script.find(rootLine);
    if (at == std::string::npos || script.find(rootLine, at + 1) != std::string::npos) {
        std::printf("removal: the script has no single root line\n");
        return false;
    }
    const std::string root = temp + "/root";
    script.replace(at, rootLine.size(), "\nroot='" + root + "'\n");
    const std::string scriptPath = temp + "/uninstall_vexo.sh";
    std::ofstream(scriptPath) << script;
    fs::permissions(scriptPath, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);

    const fs::path model = temp + "/model";
    writeTree(model);
    const fs::path installed = root + "/opt/vexo/VEXO Vistel";
    const fs::path plain = temp + "/plain";
    std::vector<double> ours, find, unused;
    bool removed = true;
    for (int i = 0; i < 21; ++i) {
        // Each copy just before its own removal, and the two in turns, so neither side always
        // meets the caches the other left.
        const auto byScript = [&] {
            fs::create_directories(installed.parent_path());
            run({ "/bin/cp", "-a", model.string(), installed.string() }, unused);
            return run({ scriptPath, "vistel" }, ours) == 0 && !fs::exists(installed);
        };
        const auto byFind = [&] {
            run({ "/bin/cp", "-a", model.string(), plain.string() }, unused);
            return run({ "/usr/bin/find", "-P", plain.string(), "-depth", "-delete" }, find) == 0
                && !fs::exists(plain);
        };
        if (i % 2 == 0)
            removed = byScript() && byFind() && removed;
        else
            removed = byFind() && byScript() && removed;
    }
    std::printf("removal, 10,000 files: script %.1f ms, find -delete %.1f ms (medians of 21), ratio %.2f "
                "(goal <= 1.1); fastest runs %.1f and %.1f ms, ratio %.2f%s\n",
        median(ours), median(find), median(ours) / median(find), fastest(ours), fastest(find),
        fastest(ours) / fastest(find), removed ? "" : "  [a removal failed]");
    return removed;
}

} // namespace

int main()
{
    const std::string temp = makeTemp();
    if (temp.empty())
        return 1;
    const bool running = runningBench(temp);
    const bool removal = removalBench(temp);
    fs::remove_all(temp);
    return running && removal ? 0 : 1;
}
