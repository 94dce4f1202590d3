// A temporary folder for tests of the POSIX layers, removed with everything in it.
#pragma once

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

class PosixTempDir {
public:
    PosixTempDir()
    {
        const char* base = std::getenv("TMPDIR");
        // TMPDIR is used only when it is set and non-empty; mkdtemp fills in the six X's in place,
        // which is why the pattern is a mutable string.
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/vexo-test-XXXXXX";
        if (::mkdtemp(pattern.data())) {
            char resolved[PATH_MAX];
            // Symbolic links in the base are resolved so paths match what the system reports; if
            // realpath fails, the created name is kept. If mkdtemp fails, m_path stays empty and
            // nothing is removed.
            m_path = ::realpath(pattern.c_str(), resolved) ? resolved : pattern;
        }
    }
    ~PosixTempDir()
    {
        std::error_code ignored;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ignored);
    }
    PosixTempDir(const PosixTempDir&) = delete;
    PosixTempDir& operator=(const PosixTempDir&) = delete;

    const std::string& path() const { return m_path; }
    std::string operator/(const std::string& relative) const { return m_path + "/" + relative; }

private:
    std::string m_path;
};
