// Scoped lock: unlocks on scope exit when held.
#include <kvr/MutexLock.h>

namespace KVR {

MutexLock::MutexLock(Mutex& mutex, bool lockNow)
    : MutexLock(&mutex, lockNow)
{
}

MutexLock::MutexLock(Mutex* mutex, bool lockNow)
    : m_mutex(mutex)
{
    if (lockNow)
        Lock();
}

MutexLock::~MutexLock()
{
    if (m_locked)
        Unlock();
}

void MutexLock::Lock()
{
    m_mutex->Lock();
    m_locked = true;
}

void MutexLock::Unlock()
{
    m_mutex->Unlock();
    m_locked = false;
}

} // namespace KVR
