// Counts this process's threads by name, as /proc lists them. A thread just joined can still be
// listed for a moment: pthread_join returns once the kernel has cleared the thread's id, before it
// takes the thread off the process's list. Such a thread is exiting (PF_EXITING among its flags)
// and is not counted, so that a count right after a join is exact.
#pragma once

#include <dirent.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace vexotest {

inline int liveThreadsNamed(const std::string& name)
{
    constexpr unsigned long ExitingFlag = 0x4; // PF_EXITING
    int count = 0;
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks)
        return 0;
    while (const dirent* task = readdir(tasks)) {
        if (task->d_name[0] == '.')
            continue;
        // "tid (name) state ppid pgrp session tty tpgid flags ...": one read gives the name and
        // the flags together; the name may hold spaces and parentheses.
        std::ifstream file(std::string("/proc/self/task/") + task->d_name + "/stat");
        std::string line;
        if (!std::getline(file, line))
            continue; // gone meanwhile
        const size_t nameStart = line.find('(');
        const size_t nameEnd = line.rfind(')');
        if (nameStart == std::string::npos || nameEnd == std::string::npos || nameEnd < nameStart
            || line.substr(nameStart + 1, nameEnd - nameStart - 1) != name)
            continue;
        std::istringstream fields(line.substr(nameEnd + 1));
        std::string field;
        int fieldsRead = 0;
        while (fieldsRead < 7 && fields >> field)
            ++fieldsRead;
        if (fieldsRead == 7 && (std::strtoul(field.c_str(), nullptr, 10) & ExitingFlag) == 0)
            ++count;
    }
    closedir(tasks);
    return count;
}

} // namespace vexotest
