// Finds the running processes of one executable and asks them to quit, the way a desktop quits
// applications: only processes of our own real user, never this process, never SIGKILL.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// The system calls that deliver a signal; tests replace them to watch a fake /proc.
class SignalSender {
public:
    virtual ~SignalSender();
    // pidfd_open(2): a descriptor, or -1 with errno (ENOSYS where the kernel has none).
    virtual int pidfdOpen(pid_t pid);
    // pidfd_send_signal(2), then the descriptor is closed by the caller.
    virtual int pidfdSendSignal(int pidfd, int signal);
    virtual int kill(pid_t pid, int signal);
    virtual void closePidfd(int pidfd);
};

class ProcessTable {
public:
    // procRoot: the proc file system ("/proc" on the system). sender: null for the real calls;
    // not owned, must outlive the table.
    explicit ProcessTable(std::string procRoot = "/proc", SignalSender* sender = nullptr);

    // Processes whose executable is canonicalPath (as /proc/PID/exe names it), whose real user
    // is ours and that are not this process, in /proc's order. A deleted executable never matches.
    std::vector<pid_t> running(const std::string& canonicalPath) const;
    bool anyRunning(const std::string& canonicalPath) const;

    // Sends SIGTERM to pid when it still runs canonicalPath as ours, checked with the process
    // pinned by a pidfd so a reused pid is never hit; plain kill(2) where pidfds are missing.
    // Returns whether the signal was sent. Does not wait for the process to end.
    bool terminate(pid_t pid, const std::string& canonicalPath) const;

private:
    bool matches(const char* pidName, const std::string& canonicalPath) const;

    std::string m_procRoot;
    SignalSender* m_sender;
};
