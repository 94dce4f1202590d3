// Scoped lock over a Mutex; belongs to one scope of one thread.
#pragma once

#include <kvr/Mutex.h>

namespace KVR {

class MutexLock {
public:
    // Locks at once when lockNow is true.
    MutexLock(Mutex& mutex, bool lockNow);
    MutexLock(Mutex* mutex, bool lockNow);
    // Releases the mutex when this scope holds it.
    ~MutexLock();

    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;

    void Lock();
    // Call only after Lock or a locking construction.
    void Unlock();

private:
    Mutex* m_mutex;
    bool m_locked = false;
};

} // namespace KVR
