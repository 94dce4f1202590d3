// Recursive mutex: the thread that holds it may lock it again (one Unlock per Lock).
#pragma once

#include <pthread.h>

namespace KVR {

class Mutex {
public:
    Mutex();
    ~Mutex();

    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    // Blocks until held by the calling thread.
    void Lock();
    // Releases one level held by the calling thread.
    void Unlock();

private:
    pthread_mutex_t m_mutex;
};

} // namespace KVR
