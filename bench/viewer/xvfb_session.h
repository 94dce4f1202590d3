// A display for a benchmark run: the one in DISPLAY, else an Xvfb of 2560 x 1440 started with the
// tests' script and ended (by its process id, through the same script) when the session ends.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace viewerbench {

// Runs argv to its end with the environment given (plus the process's); its exit status.
inline int run(const char* const* argv, const char* const* extraEnvironment = nullptr)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    for (const char* const* e = extraEnvironment; e && *e; ++e)
        env.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, const_cast<char* const*>(argv), envp.data()) != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class XvfbSession {
public:
    XvfbSession()
    {
        if (std::getenv("DISPLAY"))
            return;
        char folder[] = "/tmp/vexo_bench_xvfb_XXXXXX";
        if (!mkdtemp(folder))
            return;
        m_state = folder;
        const std::string script = std::string(VEXO_SOURCE_DIR) + "/tests/support/xvfb.sh";
        const char* argv[] = { script.c_str(), "start", m_state.c_str(), nullptr };
        const char* env[] = { "VEXO_XVFB_SCREEN=2560x1440x24", nullptr };
        if (run(argv, env) != 0)
            return;
        if (FILE* f = std::fopen((m_state + "/display").c_str(), "r")) {
            char display[64] = {};
            if (std::fgets(display, sizeof display, f)) {
                display[strcspn(display, "\n")] = 0;
                setenv("DISPLAY", display, 1);
            }
            std::fclose(f);
        }
    }
    ~XvfbSession()
    {
        if (m_state.empty())
            return;
        const std::string script = std::string(VEXO_SOURCE_DIR) + "/tests/support/xvfb.sh";
        const char* argv[] = { script.c_str(), "stop", m_state.c_str(), nullptr };
        run(argv);
        std::remove((m_state + "/log").c_str());
        rmdir(m_state.c_str());
    }
    bool ok() const { return std::getenv("DISPLAY") != nullptr; }

private:
    std::string m_state;
};

} // namespace viewerbench
