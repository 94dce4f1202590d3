/*
 * Carries SIGTERM and SIGINT to the GUI thread through a socket pair: onSignal only sends a byte
 * on one end, a notifier watches the other, and drain() empties it and emits requested(). The pair
 * and the saved handlers are file-wide, so one instance lives at a time.
 */
#include "QuitRequest.h"

#include <QtGlobal>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Written by the handler, read by the notifier; one pair per process.
int s_fds[2] = { -1, -1 };
struct sigaction s_previousTerm;
struct sigaction s_previousInt;

void onSignal(int)
{
    // send() may set errno, which the interrupted code could be reading.
    const int savedErrno = errno;
    const char byte = 1;
    // A full socket already holds a pending request: dropping this byte loses nothing.
    (void)!::send(s_fds[0], &byte, 1, MSG_DONTWAIT | MSG_NOSIGNAL);
    errno = savedErrno;
}

} // namespace

QuitRequest::QuitRequest()
{
    Q_ASSERT(s_fds[0] < 0);
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, s_fds) != 0) {
        qWarning("Quit requests by signal are off: socketpair failed (%d)", errno);
        s_fds[0] = s_fds[1] = -1;
        return;
    }
    m_notifier = std::make_unique<QSocketNotifier>(s_fds[1], QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &QuitRequest::drain);

    struct sigaction action = {};
    action.sa_handler = &onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, &s_previousTerm);
    sigaction(SIGINT, &action, &s_previousInt);
}

QuitRequest::~QuitRequest()
{
    if (s_fds[0] < 0)
        return;
    // The handlers go back first so no late signal writes to a closed descriptor, and the notifier
    // goes before the descriptor it watches.
    sigaction(SIGTERM, &s_previousTerm, nullptr);
    sigaction(SIGINT, &s_previousInt, nullptr);
    m_notifier.reset();
    ::close(s_fds[0]);
    ::close(s_fds[1]);
    s_fds[0] = s_fds[1] = -1;
}

void QuitRequest::drain()
{
    char bytes[64];
    // Reads until the socket is empty: three signals leave three bytes, all read here, and one
    // requested().
    while (::recv(s_fds[1], bytes, sizeof bytes, MSG_DONTWAIT) > 0) { }
    emit requested();
}
