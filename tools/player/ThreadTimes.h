// Processor time of threads of this process: the calling thread's, and the sum over every provider
// thread ("VMFProvider") that has run so far, found by name.
#pragma once

#include <cstdint>

namespace vexoplay {

uint64_t threadCpuUs();
// Scans the process's threads; a provider that ended keeps the time last seen.
uint64_t providerCpuUs();

} // namespace vexoplay
