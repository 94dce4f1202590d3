// Hand-offs between our own threads that pass through a library built without ThreadSanitizer
// (Qt's event queue and wait conditions, the scene graph's synchronisation): the sanitizer cannot
// see the order they make, so it is stated at our side of each. All of these are empty in every
// other build.
//   VEXO_HANDOFF_RELEASE(token)  everything this thread did before it happens before everything a
//   VEXO_HANDOFF_ACQUIRE(token)  thread does after a later acquire of the same token (an address)
//   VEXO_HANDOFF_IGNORE_BEGIN()  this thread's reads and writes until the matching end are not
//   VEXO_HANDOFF_IGNORE_END()    recorded: for a copy Qt makes and hands over itself, where no
//                                release can follow it (a queued signal's arguments)
#pragma once

#if defined(__SANITIZE_THREAD__)
#define VEXO_HANDOFF_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VEXO_HANDOFF_CHECKED 1
#endif
#endif

#if defined(VEXO_HANDOFF_CHECKED)
extern "C" {
void __tsan_acquire(void* address);
void __tsan_release(void* address);
void __tsan_ignore_thread_begin(void);
void __tsan_ignore_thread_end(void);
}
#define VEXO_HANDOFF_RELEASE(token) __tsan_release(const_cast<void*>(static_cast<const volatile void*>(token)))
#define VEXO_HANDOFF_ACQUIRE(token) __tsan_acquire(const_cast<void*>(static_cast<const volatile void*>(token)))
#define VEXO_HANDOFF_IGNORE_BEGIN() __tsan_ignore_thread_begin()
#define VEXO_HANDOFF_IGNORE_END() __tsan_ignore_thread_end()
#else
#define VEXO_HANDOFF_RELEASE(token) static_cast<void>(token)
#define VEXO_HANDOFF_ACQUIRE(token) static_cast<void>(token)
#define VEXO_HANDOFF_IGNORE_BEGIN() static_cast<void>(0)
#define VEXO_HANDOFF_IGNORE_END() static_cast<void>(0)
#endif
