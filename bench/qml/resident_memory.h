// Resident memory of this process, for the QML benchmarks' memory figures.
#pragma once

#include <fstream>
#include <malloc.h>
#include <unistd.h>

namespace vexobench {

inline long residentKiB()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Resident memory once freed blocks have gone back to the system, so that the figure
// follows what is still in use rather than what the allocator keeps at hand.
inline long settledResidentKiB()
{
    malloc_trim(0);
    return residentKiB();
}

} // namespace vexobench
