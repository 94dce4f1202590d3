// vexo_play: plays movies through the player facade with no display and no sound card, following
// a command script, and logs what it sees, one line per event:
//   frame WALL_US SHOWN_MS SHOWN SKIPPED RENDER_CPU_US PROVIDER_CPU_US COPY_CPU_US RENDER_WALL_US
//     (every drawn frame; the last the wall time of the frame's engine calls)
//   state WALL_US STATE THREAD, error WALL_US CODE THREAD, result WALL_US COMMAND CODE,
//   wave WALL_US BYTES (with --wave, every frame), yaw, summary, fail,
//   cpu THREAD_NAME CPU_US (at the end: processor time of the threads of each name).
// Commands (one per line or separated by ';'; '#' starts a comment):
//   load PATH | play | pause | resume | stop | seek MS | yaw DEGREES | sleep MS
//   wait STATE [TIMEOUT_MS]   a reported state (idle, playing, buffering, paused, eof, stopped, or a
//                             number) after the last command; the script fails without it
//   frames N [TIMEOUT_MS]     N more frames drawn
//   shown MS [TIMEOUT_MS]     a frame drawn at MS of the movie or later
//   quit
// Usage: vexo_play [--fps N] [--wave OUT.wav] [--log FILE] (--script FILE | COMMANDS...)
#include "HeadlessPlayer.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kDefaultWaitMs = 10000;

std::vector<std::string> splitCommands(const std::string& text)
{
    std::vector<std::string> commands;
    std::string current;
    auto flush = [&] {
        const size_t hash = current.find('#');
        if (hash != std::string::npos)
            current.erase(hash);
        const size_t first = current.find_first_not_of(" \t\r");
        if (first != std::string::npos)
            commands.push_back(current.substr(first, current.find_last_not_of(" \t\r") - first + 1));
        current.clear();
    };
    for (char c : text) {
        if (c == '\n' || c == ';')
            flush();
        else
            current += c;
    }
    flush();
    return commands;
}

int stateNumber(const std::string& name)
{
    static const std::map<std::string, int> names = { { "idle", 0 }, { "loading", 1 }, { "playing", 2 },
        { "buffering", 3 }, { "paused", 4 }, { "eof", 5 }, { "stopped", 6 } };
    const auto it = names.find(name);
    return it != names.end() ? it->second : std::atoi(name.c_str());
}

// 0 when every command ran; 2 when a wait was not met.
int runScript(vexoplay::HeadlessPlayer& player, const std::vector<std::string>& commands, FILE* log)
{
    for (const std::string& line : commands) {
        std::istringstream words(line);
        std::string verb;
        words >> verb;
        if (verb == "load") {
            std::string path;
            std::getline(words >> std::ws, path);
            player.load(path);
        } else if (verb == "play") {
            player.play();
        } else if (verb == "pause") {
            player.pause();
        } else if (verb == "resume") {
            player.resume();
        } else if (verb == "stop") {
            player.stop();
        } else if (verb == "seek") {
            unsigned long long ms = 0;
            words >> ms;
            player.seek(ms);
        } else if (verb == "yaw") {
            float degrees = 0;
            words >> degrees;
            player.setYaw(degrees);
        } else if (verb == "sleep") {
            int ms = 0;
            words >> ms;
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        } else if (verb == "wait" || verb == "frames" || verb == "shown") {
            std::string what;
            int timeoutMs = kDefaultWaitMs;
            words >> what >> timeoutMs;
            bool met = false;
            if (verb == "wait")
                met = player.waitForState(stateNumber(what), timeoutMs);
            else if (verb == "frames")
                met = player.waitForFrames(std::atoi(what.c_str()), timeoutMs);
            else
                met = player.waitForShown(std::strtoull(what.c_str(), nullptr, 10), timeoutMs);
            if (!met) {
                std::fprintf(log, "fail %lld %s\n", static_cast<long long>(player.nowUs()), line.c_str());
                std::fflush(log);
                return 2;
            }
        } else if (verb == "quit") {
            break;
        } else {
            std::fprintf(stderr, "vexo_play: unknown command '%s'\n", line.c_str());
            return 1;
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    vexoplay::HeadlessPlayer::Options options;
    std::string script;
    FILE* log = stdout;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--fps" && hasValue) {
            options.framesPerSecond = std::atoi(argv[++i]);
        } else if (arg == "--wave" && hasValue) {
            options.waveFile = argv[++i];
        } else if (arg == "--log" && hasValue) {
            log = std::fopen(argv[++i], "w");
            if (!log) {
                std::perror("vexo_play: --log");
                return 1;
            }
        } else if (arg == "--script" && hasValue) {
            std::ifstream file(argv[++i]);
            if (!file) {
                std::fprintf(stderr, "vexo_play: cannot read %s\n", argv[i]);
                return 1;
            }
            std::stringstream text;
            text << file.rdbuf();
            script += text.str() + "\n";
        } else {
            script += arg + "\n";
        }
    }
    const std::vector<std::string> commands = splitCommands(script);
    if (commands.empty()) {
        std::fprintf(stderr,
            "usage: vexo_play [--fps N] [--wave OUT.wav] [--log FILE] "
            "(--script FILE | COMMANDS...)\n");
        return 1;
    }
    options.log = log;
    int status = 1;
    {
        vexoplay::HeadlessPlayer player(options);
        if (player.start())
            status = runScript(player, commands, log);
        player.finish();
    }
    if (log != stdout)
        std::fclose(log);
    return status;
}
