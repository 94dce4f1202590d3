// Thread times from the kernel: the calling thread's clock, and /proc for threads found by name.
#include "ThreadTimes.h"

#include <dirent.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string>

namespace vexoplay {

namespace {

bool readFile(const std::string& path, char* text, size_t size)
{
    FILE* file = std::fopen(path.c_str(), "r");
    if (!file)
        return false;
    const size_t n = std::fread(text, 1, size - 1, file);
    std::fclose(file);
    text[n] = '\0';
    return n > 0;
}

} // namespace

uint64_t threadCpuUs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return uint64_t(now.tv_sec) * 1000000 + uint64_t(now.tv_nsec) / 1000;
}

uint64_t providerCpuUs()
{
    // Nanoseconds on the processor of each provider thread seen, by thread id.
    static std::map<std::string, uint64_t> seen;
    if (DIR* tasks = opendir("/proc/self/task")) {
        while (dirent* entry = readdir(tasks)) {
            if (entry->d_name[0] == '.')
                continue;
            const std::string dir = std::string("/proc/self/task/") + entry->d_name;
            char text[64];
            if (!readFile(dir + "/comm", text, sizeof(text)) || std::strncmp(text, "VMFProvider", 11) != 0)
                continue;
            if (readFile(dir + "/schedstat", text, sizeof(text)))
                seen[entry->d_name] = std::strtoull(text, nullptr, 10);
        }
        closedir(tasks);
    }
    uint64_t total = 0;
    for (const auto& thread : seen)
        total += thread.second;
    return total / 1000;
}

} // namespace vexoplay
