// Checking wrappers: a generic one per entry point, and ones that also record names for the calls
// that make and delete them.
#include "gl_guard.h"

#include <kvr/GLContext.h>

#include <kvr/GLFunctions.h>

#include <GL/glx.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <set>

namespace playertest {

namespace {

// One enumerator per entry point, expanded from KVR_GL_FUNCTIONS in that list's order, with
// FunctionCount as the total; kNames and g_withoutContext are indexed by these values, so all
// three must be expanded from the same list.
enum FunctionId {
#define GUARD_ID(type, name) Id##name,
    KVR_GL_FUNCTIONS(GUARD_ID)
#undef GUARD_ID
        FunctionCount
};

// The "gl"-prefixed names in FunctionId order, so kNames[IdX] is the label the summary prints for
// entry point X.
const char* const kNames[] = {
#define GUARD_NAME(type, name) "gl" #name,
    KVR_GL_FUNCTIONS(GUARD_NAME)
#undef GUARD_NAME
};

// Per entry point, the calls made while no GLX context was current; atomic because wrappers can
// run on any thread, and zero at start as static storage. g_made counts recorded names and is
// never decreased.
std::atomic<uint64_t> g_withoutContext[FunctionCount];
std::atomic<uint64_t> g_made { 0 };

// kKindNames gives each Kind's label in the same order, for liveNames().
enum Kind { Textures, Buffers, Framebuffers, Renderbuffers, VertexArrays, Programs, Shaders, KindCount };
const char* const kKindNames[KindCount]
    = { "textures", "buffers", "framebuffers", "renderbuffers", "vertex arrays", "programs", "shaders" };
// Guards every g_live set; each set holds the names of its kind that were made and not yet
// deleted.
std::mutex g_namesMutex;
std::set<GLuint> g_live[KindCount];

// Skips zero, which a failed create returns. Example: n = 3 with names {5, 0, 7} inserts 5 and 7
// and adds 2 to g_made; a name already in the set still adds to g_made.
void made(Kind kind, GLsizei n, const GLuint* names)
{
    std::lock_guard<std::mutex> lock(g_namesMutex);
    for (GLsizei i = 0; i < n; ++i) {
        if (names[i]) {
            g_live[kind].insert(names[i]);
            ++g_made;
        }
    }
}

// Unknown names and zero are ignored by std::set::erase, so deleting something never recorded is
// harmless.
void deleted(Kind kind, GLsizei n, const GLuint* names)
{
    std::lock_guard<std::mutex> lock(g_namesMutex);
    for (GLsizei i = 0; i < n; ++i)
        g_live[kind].erase(names[i]);
}

// Returns null when the driver has no such entry point.
KVR::GLContext::Proc real(const char* name)
{
    return glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name));
}

// Each pointer type and Id pair gets its own static slot, filled by resolve() before call can be
// used; call counts a missing context and still forwards the call.
template <typename F, int Id> struct Checked;
template <typename R, typename... A, int Id> struct Checked<R (*)(A...), Id> {
    static inline R (*function)(A...) = nullptr;
    static R call(A... arguments)
    {
        if (!glXGetCurrentContext())
            ++g_withoutContext[Id];
        return function(arguments...);
    }
};

// Wrappers of the calls that make or delete names, on top of the context check.
template <Kind kind, typename Gen, Gen* checkedGen> void genNames(GLsizei n, GLuint* names)
{
    // Recorded only after the driver has filled the array.
    checkedGen(n, names);
    made(kind, n, names);
}
template <Kind kind, typename Del, Del* checkedDelete> void deleteNames(GLsizei n, const GLuint* names)
{
    // Erased before the real delete, so a name that another thread's create gets back right after
    // the delete is not then erased from the set.
    deleted(kind, n, names);
    checkedDelete(n, names);
}
// Single-name creates and deletes go through the same made() and deleted() with a count of one.
GLuint createProgram()
{
    const GLuint name = Checked<PFNGLCREATEPROGRAMPROC, IdCreateProgram>::call();
    made(Programs, 1, &name);
    return name;
}
void deleteProgram(GLuint name)
{
    deleted(Programs, 1, &name);
    Checked<PFNGLDELETEPROGRAMPROC, IdDeleteProgram>::call(name);
}
GLuint createShader(GLenum type)
{
    const GLuint name = Checked<PFNGLCREATESHADERPROC, IdCreateShader>::call(type);
    made(Shaders, 1, &name);
    return name;
}
void deleteShader(GLuint name)
{
    deleted(Shaders, 1, &name);
    Checked<PFNGLDELETESHADERPROC, IdDeleteShader>::call(name);
}

// The address of the context-counting wrapper, used as a template argument so genNames and
// deleteNames call through it.
#define GUARD_CHECKED(upper, name) &Checked<PFNGL##upper##PROC, Id##name>::call

// Returns the name-tracking wrapper for the fourteen creating and deleting entry points, or null
// for all others, which get only the context check.
KVR::GLContext::Proc tracked(const char* name)
{
    using Gen = void(GLsizei, GLuint*);
    using Del = void(GLsizei, const GLuint*);
    struct Entry {
        const char* name;
        KVR::GLContext::Proc proc;
    };
    static const Entry entries[] = {
        { "glGenTextures", reinterpret_cast<KVR::GLContext::Proc>(&genNames<Textures, Gen, GUARD_CHECKED(GENTEXTURES, GenTextures)>) },
        { "glDeleteTextures", reinterpret_cast<KVR::GLContext::Proc>(&deleteNames<Textures, Del, GUARD_CHECKED(DELETETEXTURES, DeleteTextures)>) },
        { "glGenBuffers", reinterpret_cast<KVR::GLContext::Proc>(&genNames<Buffers, Gen, GUARD_CHECKED(GENBUFFERS, GenBuffers)>) },
        { "glDeleteBuffers", reinterpret_cast<KVR::GLContext::Proc>(&deleteNames<Buffers, Del, GUARD_CHECKED(DELETEBUFFERS, DeleteBuffers)>) },
        { "glGenFramebuffers", reinterpret_cast<KVR::GLContext::Proc>(&genNames<Framebuffers, Gen, GUARD_CHECKED(GENFRAMEBUFFERS, GenFramebuffers)>) },
        { "glDeleteFramebuffers", reinterpret_cast<KVR::GLContext::Proc>(&deleteNames<Framebuffers, Del, GUARD_CHECKED(DELETEFRAMEBUFFERS, DeleteFramebuffers)>) },
        { "glGenRenderbuffers", reinterpret_cast<KVR::GLContext::Proc>(&genNames<Renderbuffers, Gen, GUARD_CHECKED(GENRENDERBUFFERS, GenRenderbuffers)>) },
        { "glDeleteRenderbuffers", reinterpret_cast<KVR::GLContext::Proc>(&deleteNames<Renderbuffers, Del, GUARD_CHECKED(DELETERENDERBUFFERS, DeleteRenderbuffers)>) },
        { "glGenVertexArrays", reinterpret_cast<KVR::GLContext::Proc>(&genNames<VertexArrays, Gen, GUARD_CHECKED(GENVERTEXARRAYS, GenVertexArrays)>) },
        { "glDeleteVertexArrays", reinterpret_cast<KVR::GLContext::Proc>(&deleteNames<VertexArrays, Del, GUARD_CHECKED(DELETEVERTEXARRAYS, DeleteVertexArrays)>) },
        { "glCreateProgram", reinterpret_cast<KVR::GLContext::Proc>(&createProgram) },
        { "glDeleteProgram", reinterpret_cast<KVR::GLContext::Proc>(&deleteProgram) },
        { "glCreateShader", reinterpret_cast<KVR::GLContext::Proc>(&createShader) },
        { "glDeleteShader", reinterpret_cast<KVR::GLContext::Proc>(&deleteShader) },
    };
    for (const Entry& entry : entries) {
        if (std::strcmp(entry.name, name) == 0)
            return entry.proc;
    }
    return nullptr;
}

// The loader callback: for the matching entry point it stores the driver's pointer in that entry
// point's Checked slot first, because the tracking wrappers call through that slot, then returns
// the tracking wrapper if there is one, else Checked::call.
KVR::GLContext::Proc resolve(const char* name, void*)
{
#define GUARD_RESOLVE(type, fname)                                                                             \
    if (std::strcmp(name, "gl" #fname) == 0) {                                                                 \
        auto function = reinterpret_cast<type>(real(name));                                                    \
        if (!function)                                                                                         \
            return nullptr;                                                                                    \
        Checked<type, Id##fname>::function = function;                                                         \
        if (KVR::GLContext::Proc proc = tracked(name))                                                         \
            return proc;                                                                                       \
        return reinterpret_cast<KVR::GLContext::Proc>(&Checked<type, Id##fname>::call);                        \
    }
    KVR_GL_FUNCTIONS(GUARD_RESOLVE)
#undef GUARD_RESOLVE
    return nullptr;
}

} // namespace

// Calling it again re-resolves every slot but leaves the counters and sets as they are.
bool GLGuard::install()
{
    return KVR::GLContext::loadFunctions(&resolve, nullptr);
}

// Each counter is loaded separately, so calls made during the loop may be only partly included.
uint64_t GLGuard::callsWithoutContext()
{
    uint64_t sum = 0;
    for (const auto& n : g_withoutContext)
        sum += n;
    return sum;
}

// Lists only entry points with a nonzero count, each followed by a space, e.g. "glGenTexturesx2 ".
std::string GLGuard::callsWithoutContextSummary()
{
    std::string text;
    for (int i = 0; i < FunctionCount; ++i) {
        if (const uint64_t n = g_withoutContext[i])
            text += std::string(kNames[i]) + "x" + std::to_string(n) + " ";
    }
    return text;
}

// Each nonempty kind adds its label and set size with a trailing space, e.g. "textures 2 programs
// 1 "; the result is empty when every set is empty.
std::string GLGuard::liveNames()
{
    std::lock_guard<std::mutex> lock(g_namesMutex);
    std::string text;
    for (int kind = 0; kind < KindCount; ++kind) {
        if (!g_live[kind].empty())
            text += std::string(kKindNames[kind]) + " " + std::to_string(g_live[kind].size()) + " ";
    }
    return text;
}

// Deletions never lower this count.
uint64_t GLGuard::namesMade()
{
    return g_made;
}

} // namespace playertest
