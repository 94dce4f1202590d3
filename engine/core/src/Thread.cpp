// Thread base over POSIX threads. Every started thread is joined exactly once, whether it
// finished before stopJoin or not, and the state shared with the thread is atomic.
#include <kvr/Thread.h>

#include <cerrno>
#include <ctime>

namespace KVR {

Thread::Thread(const char* name)
    : m_name(name)
{
}

Thread::~Thread()
{
    if (m_state.load() != Idle || m_hasHandle)
        stopJoin();
}

void Thread::create()
{
    m_state.store(Created);
}

int Thread::start()
{
    if (m_hasHandle)
        return EBUSY;
    m_state.store(Running);
    const int result = pthread_create(&m_handle, nullptr, &Thread::ThreadMain, this);
    if (result != 0) {
        m_state.store(Created);
        return result;
    }
    m_hasHandle = true;
    return 0;
}

void Thread::stopJoin()
{
    int32_t expected = Running;
    m_state.compare_exchange_strong(expected, StopRequested);
    if (m_hasHandle) {
        pthread_join(m_handle, nullptr);
        m_hasHandle = false;
    }
    m_handle = pthread_t {};
    m_state.store(Idle);
}

void* Thread::ThreadMain(void* object)
{
    Thread* self = static_cast<Thread*>(object);
    // A stop requested before the thread began means run() is skipped.
    if (self->m_state.load() != StopRequested)
        self->run();
    self->m_state.store(Finished);
    return nullptr;
}

void Thread::sleep(uint32_t milliseconds)
{
    timespec remaining {};
    remaining.tv_sec = static_cast<time_t>(milliseconds / 1000);
    remaining.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
    while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) { }
}

} // namespace KVR
