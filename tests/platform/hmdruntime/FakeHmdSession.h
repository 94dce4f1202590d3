// A test's hold on the fake headset runtime: points the loader at it, writes its script and reads
// its log. The test keeps the library loaded itself, so the log outlives the loader's unloading.
#pragma once

#include "FakeHmd.h"

#include <dlfcn.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

class FakeHmdSession {
public:
    // runtimePath: what the loader is given (by default the fake itself).
    explicit FakeHmdSession(const std::string& script = "", const std::string& runtimePath = VEXO_FAKE_HMD)
    {
        char dir[] = "/tmp/fakehmdXXXXXX";
        m_dir = ::mkdtemp(dir) ? dir : "/tmp";
        m_script = m_dir + "/script";
        writeScript(script);
        ::setenv("VEXO_FAKE_HMD_SCRIPT", m_script.c_str(), 1);
        ::setenv("VEXO_HMD_RUNTIME", runtimePath.c_str(), 1);
        m_library = ::dlopen(VEXO_FAKE_HMD, RTLD_NOW | RTLD_LOCAL);
        if (m_library) {
            m_get = reinterpret_cast<int (*)(int, FakeHmdCall*)>(::dlsym(m_library, "fakehmd_get_call"));
            m_overlaps = reinterpret_cast<int (*)()>(::dlsym(m_library, "fakehmd_overlaps"));
            reinterpret_cast<void (*)()>(::dlsym(m_library, "fakehmd_reset"))();
        }
    }
    ~FakeHmdSession()
    {
        if (m_library)
            ::dlclose(m_library);
        std::remove(m_script.c_str());
        ::rmdir(m_dir.c_str());
    }
    FakeHmdSession(const FakeHmdSession&) = delete;
    FakeHmdSession& operator=(const FakeHmdSession&) = delete;

    bool loaded() const { return m_library && m_get && m_overlaps; }
    void* library() const { return m_library; }
    std::string dir() const { return m_dir; }

    // Replaces the script at once (a new file renamed over the old).
    void writeScript(const std::string& text) const
    {
        const std::string next = m_script + ".next";
        std::ofstream(next) << text;
        std::rename(next.c_str(), m_script.c_str());
    }

    std::vector<FakeHmdCall> calls() const
    {
        std::vector<FakeHmdCall> all;
        FakeHmdCall c {};
        for (int i = 0; m_get && m_get(i, &c); ++i)
            all.push_back(c);
        return all;
    }
    std::vector<FakeHmdCall> calls(FakeHmdCallId id) const
    {
        std::vector<FakeHmdCall> some;
        for (const FakeHmdCall& c : calls())
            if (c.call == id)
                some.push_back(c);
        return some;
    }
    size_t count(FakeHmdCallId id) const { return calls(id).size(); }
    int overlaps() const { return m_overlaps ? m_overlaps() : -1; }

    // Runtimes that must count as none: absent, not a library, lacking a call, refusing to
    // initialise. The text file is made in this session's folder.
    struct Missing {
        const char* tag;
        std::string path;
        std::string script;
    };
    std::vector<Missing> missingRuntimes() const
    {
        const std::string text = m_dir + "/libtext.so";
        std::ofstream(text) << "not a library\n";
        return {
            { "absent", m_dir + "/missing.so", "" },
            { "not a library", text, "" },
            { "a call missing", VEXO_FAKE_HMD_PARTIAL, "" },
            { "refuses to initialise", VEXO_FAKE_HMD, "runtime 0\n" },
        };
    }

private:
    std::string m_dir;
    std::string m_script;
    void* m_library = nullptr;
    int (*m_get)(int, FakeHmdCall*) = nullptr;
    int (*m_overlaps)() = nullptr;
};
