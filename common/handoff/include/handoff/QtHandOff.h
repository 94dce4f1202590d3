// Hand-offs through Qt between our threads, stated for ThreadSanitizer (HandOff.h), which sees none
// of Qt's own locks:
// - calls run on another thread's event loop: Qt keeps the callable in an object made on one thread
//   (by a queued invokeMethod, or by connect) and calls and destroys it on the receiver's;
// - calls run on the sender's own thread, whose connection Qt may free on another: a sender's
//   dropped connections go on whichever thread next cleans its list (one deleting another of its
//   receivers, say);
// - a QThread's end: QThread::wait() returns once the thread has finished.
#pragma once

#include "HandOff.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <climits>

#include <type_traits>
#include <utility>

namespace handoff {

// A callable Qt keeps for another thread: released when Qt's copy of it is complete and acquired
// before that copy is called or destroyed. Every copy states the order afresh, so it holds
// whichever copy Qt keeps.
template <typename F>
class HandedCall {
public:
    explicit HandedCall(F call)
        : m_call(std::move(call))
    {
        VEXO_HANDOFF_RELEASE(this);
    }
    HandedCall(HandedCall&& other)
        : m_call(std::move(other.m_call))
    {
        VEXO_HANDOFF_RELEASE(this);
    }
    HandedCall(const HandedCall& other)
        : m_call(other.m_call)
    {
        VEXO_HANDOFF_RELEASE(this);
    }
    HandedCall& operator=(const HandedCall&) = delete;
    HandedCall& operator=(HandedCall&&) = delete;
    ~HandedCall() { VEXO_HANDOFF_ACQUIRE(this); }

    // Released again after the call: a connection's callable may be called many times and is
    // destroyed on whichever thread drops it last. Takes the arguments call takes (Qt offers a
    // signal's arguments from all of them down).
    template <typename... Args>
    auto operator()(Args&&... args) -> decltype(std::declval<F&>()(std::forward<Args>(args)...))
    {
        VEXO_HANDOFF_ACQUIRE(this);
        const Released released(this);
        return m_call(std::forward<Args>(args)...);
    }

private:
    struct Released {
        explicit Released(const void* token)
            : m_token(token)
        {
        }
        ~Released() { VEXO_HANDOFF_RELEASE(m_token); }
        const void* m_token;
    };

    F m_call;
};

// Calls call() on receiver's thread at its next turn of the event loop (Qt::QueuedConnection);
// false when Qt refuses it.
template <typename F>
bool invokeQueued(QObject* receiver, F&& call)
{
    return QMetaObject::invokeMethod(
        receiver, HandedCall<std::decay_t<F>>(std::forward<F>(call)), Qt::QueuedConnection);
}

// Connects signal to call, run on receiver's thread (Qt::QueuedConnection), when the connection
// is made on another thread than the receiver's: call gets the signal's arguments.
template <typename Signal, typename F>
QMetaObject::Connection connectQueued(
    const typename QtPrivate::FunctionPointer<Signal>::Object* sender, Signal signal, const QObject* receiver, F&& call)
{
    return QObject::connect(sender, signal, receiver, HandedCall<std::decay_t<F>>(std::forward<F>(call)),
        Qt::QueuedConnection);
}

// Connects signal to call, run on the thread that emits it (Qt::DirectConnection), where Qt may
// destroy the callable on another thread once the connection is dropped.
template <typename Signal, typename F>
QMetaObject::Connection connectDirect(
    const typename QtPrivate::FunctionPointer<Signal>::Object* sender, Signal signal, const QObject* receiver, F&& call)
{
    return QObject::connect(sender, signal, receiver, HandedCall<std::decay_t<F>>(std::forward<F>(call)),
        Qt::DirectConnection);
}

// Makes waitFor() state that everything thread did up to its finished() signal happens before what
// follows the wait. Called once, before the thread starts.
inline void markFinish(QThread* thread)
{
    // Called on the thread itself; the connection is dropped on the thread that waits.
    const auto release = [thread] { VEXO_HANDOFF_RELEASE(thread); };
    QObject::connect(
        thread, &QThread::finished, thread, HandedCall<decltype(release)>(release), Qt::DirectConnection);
}

// QThread::wait(timeoutMs) for a thread marked by markFinish(); true when it has finished.
inline bool waitFor(QThread* thread, unsigned long timeoutMs = ULONG_MAX)
{
    if (!thread->wait(timeoutMs))
        return false;
    VEXO_HANDOFF_ACQUIRE(thread);
    return true;
}

} // namespace handoff
