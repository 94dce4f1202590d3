// Counting wrappers, one per entry point of the engine's table.
#include "gl_call_counter.h"

#include <kvr/GLContext.h>

#include <kvr/GLFunctions.h>

#include <EGL/egl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kvrtest {

namespace {

// One enumerator per entry of the engine's function list, in list order, so FunctionCount is the
// number of entries and the same index selects a function's counter in g_counts and its name in
// kNames.
enum FunctionId {
#define KVR_COUNTER_ID(type, name) Id##name,
    KVR_GL_FUNCTIONS(KVR_COUNTER_ID)
#undef KVR_COUNTER_ID
        FunctionCount
};

// Expanded from the same list in the same order as FunctionId, so kNames[IdBindTexture] is
// "glBindTexture"; count() and summary() depend on the two staying parallel.
const char* const kNames[] = {
#define KVR_COUNTER_NAME(type, name) "gl" #name,
    KVR_GL_FUNCTIONS(KVR_COUNTER_NAME)
#undef KVR_COUNTER_NAME
};

// Shared by every wrapper. As a namespace-scope array it starts at zero, and reset() zeroes it
// again.
uint64_t g_counts[FunctionCount];

template <typename F, int Id> struct Counted;
// The function type and the Id together pick the instance, so two entry points with the same
// signature still get separate real pointers and separate counters.
template <typename R, typename... A, int Id> struct Counted<R (*)(A...), Id> {
    static inline R (*real)(A...) = nullptr;
    static R call(A... arguments)
    {
        // The counter goes up before the driver function runs.
        ++g_counts[Id];
        return real(arguments...);
    }
};

// Matches the requested name against every entry. On a match it fetches the driver's function from
// EGL, stores it in that entry's wrapper and returns the wrapper in its place. It returns nullptr
// when EGL has no such function or the name is not in the list.
KVR::GLContext::Proc resolve(const char* name, void*)
{
#define KVR_COUNTER_RESOLVE(type, fname)                                                                     \
    if (std::strcmp(name, "gl" #fname) == 0) {                                                               \
        auto real = reinterpret_cast<type>(eglGetProcAddress(name));                                         \
        if (!real)                                                                                           \
            return nullptr;                                                                                  \
        Counted<type, Id##fname>::real = real;                                                               \
        return reinterpret_cast<KVR::GLContext::Proc>(&Counted<type, Id##fname>::call);                      \
    }
    KVR_GL_FUNCTIONS(KVR_COUNTER_RESOLVE)
#undef KVR_COUNTER_RESOLVE
    return nullptr;
}

} // namespace

bool GLCallCounter::install()
{
    // Counting starts from zero for every install.
    reset();
    return KVR::GLContext::loadFunctions(resolve, nullptr);
}

void GLCallCounter::reset()
{
    std::memset(g_counts, 0, sizeof(g_counts));
}

uint64_t GLCallCounter::total()
{
    uint64_t sum = 0;
    for (uint64_t n : g_counts)
        sum += n;
    return sum;
}

uint64_t GLCallCounter::count(const char* name)
{
    // Names are matched in full, "gl" prefix included.
    for (int i = 0; i < FunctionCount; ++i) {
        if (std::strcmp(kNames[i], name) == 0)
            return g_counts[i];
    }
    // A misspelt name would make every count 0 and every test of "no calls" pass.
    std::fprintf(stderr, "GLCallCounter: %s is not in the engine's table\n", name);
    std::abort();
}

std::string GLCallCounter::summary()
{
    std::string text;
    // Only functions called at least once appear, each followed by a space, as in "glBindTexturex2
    // glDrawArraysx1 ". With no calls since the reset the result is "".
    for (int i = 0; i < FunctionCount; ++i) {
        if (g_counts[i])
            text += std::string(kNames[i]) + "x" + std::to_string(g_counts[i]) + " ";
    }
    return text;
}

} // namespace kvrtest
