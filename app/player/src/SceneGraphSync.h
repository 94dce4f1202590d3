// Qt Quick's scene-graph synchronisation orders what the GUI thread wrote before a frame's
// updatePaintNode, and what that wrote before the GUI thread goes on. Debian's Qt is not built with
// ThreadSanitizer, which therefore cannot see that order; these calls state it for it and are
// empty in every other build.
#pragma once

#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);
#endif

namespace scenegraphsync {

// Everything before a release on one thread happens before everything after an acquire of the
// same token on another.
inline void release(void* token)
{
#if defined(__SANITIZE_THREAD__)
    __tsan_release(token);
#else
    (void)token;
#endif
}

inline void acquire(void* token)
{
#if defined(__SANITIZE_THREAD__)
    __tsan_acquire(token);
#else
    (void)token;
#endif
}

} // namespace scenegraphsync
