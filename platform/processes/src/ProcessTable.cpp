// /proc is read with paths relative to one directory descriptor: one readlinkat per process
// decides almost every entry, the status file is read only for a matching executable.
#include <processes/ProcessTable.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

SignalSender s_systemSender;

// The pid a /proc entry names, or 0 for anything that is not a plain positive number.
pid_t pidOf(const char* name)
{
    if (*name < '1' || *name > '9')
        return 0;
    long value = 0;
    for (const char* c = name; *c; ++c) {
        if (*c < '0' || *c > '9' || value > (INT_MAX - 9) / 10)
            return 0;
        value = value * 10 + (*c - '0');
    }
    return static_cast<pid_t>(value);
}

// The real user id on the "Uid:" line of a status file, or -1.
long realUid(int procFd, const char* pidName)
{
    char path[32];
    std::snprintf(path, sizeof path, "%s/status", pidName);
    const int fd = ::openat(procFd, path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    char text[4096];
    ssize_t length;
    do {
        length = ::read(fd, text, sizeof text - 1);
    } while (length < 0 && errno == EINTR);
    ::close(fd);
    if (length <= 0)
        return -1;
    text[length] = '\0';
    const char* line = std::strstr(text, "\nUid:");
    if (!line)
        return -1;
    char* end = nullptr;
    const long uid = std::strtol(line + 5, &end, 10);
    return end == line + 5 ? -1 : uid;
}

// Whether /proc/<pidName> runs canonicalPath under the given real user.
bool runs(int procFd, const char* pidName, const std::string& canonicalPath, long uid)
{
    char path[32];
    std::snprintf(path, sizeof path, "%s/exe", pidName);
    char target[PATH_MAX];
    const ssize_t length = ::readlinkat(procFd, path, target, sizeof target);
    if (length <= 0 || size_t(length) != canonicalPath.size()
        || std::memcmp(target, canonicalPath.data(), size_t(length)) != 0)
        return false;
    return realUid(procFd, pidName) == uid;
}

} // namespace

SignalSender::~SignalSender() = default;

int SignalSender::pidfdOpen(pid_t pid)
{
#ifdef SYS_pidfd_open
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    errno = ENOSYS;
    return -1;
#endif
}

int SignalSender::pidfdSendSignal(int pidfd, int signal)
{
#ifdef SYS_pidfd_send_signal
    return static_cast<int>(::syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0));
#else
    errno = ENOSYS;
    return -1;
#endif
}

int SignalSender::kill(pid_t pid, int signal)
{
    return ::kill(pid, signal);
}

void SignalSender::closePidfd(int pidfd)
{
    ::close(pidfd);
}

ProcessTable::ProcessTable(std::string procRoot, SignalSender* sender)
    : m_procRoot(std::move(procRoot))
    , m_sender(sender ? sender : &s_systemSender)
{
}

bool ProcessTable::matches(const char* pidName, const std::string& canonicalPath) const
{
    const int procFd = ::open(m_procRoot.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (procFd < 0)
        return false;
    const bool same = runs(procFd, pidName, canonicalPath, long(::getuid()));
    ::close(procFd);
    return same;
}

std::vector<pid_t> ProcessTable::running(const std::string& canonicalPath) const
{
    std::vector<pid_t> pids;
    if (canonicalPath.empty() || canonicalPath.size() >= PATH_MAX)
        return pids;
    DIR* dir = ::opendir(m_procRoot.c_str());
    if (!dir)
        return pids;
    const int procFd = ::dirfd(dir);
    const pid_t self = ::getpid();
    const long uid = long(::getuid());
    while (const dirent* entry = ::readdir(dir)) {
        const pid_t pid = pidOf(entry->d_name);
        if (pid > 0 && pid != self && runs(procFd, entry->d_name, canonicalPath, uid))
            pids.push_back(pid);
    }
    ::closedir(dir);
    return pids;
}

bool ProcessTable::anyRunning(const std::string& canonicalPath) const
{
    return !running(canonicalPath).empty();
}

bool ProcessTable::terminate(pid_t pid, const std::string& canonicalPath) const
{
    // 0 and -1 would signal whole groups; this process is never ours to end.
    if (pid <= 0 || pid == ::getpid())
        return false;
    char pidName[16];
    std::snprintf(pidName, sizeof pidName, "%d", int(pid));

    const int pidfd = m_sender->pidfdOpen(pid);
    if (pidfd >= 0) {
        // The descriptor pins this process: if the pid was reused before it was opened, the
        // check below sees the newcomer, and a signal after an exit fails instead of hitting one.
        const bool sent = matches(pidName, canonicalPath) && m_sender->pidfdSendSignal(pidfd, SIGTERM) == 0;
        m_sender->closePidfd(pidfd);
        return sent;
    }
    if (errno != ENOSYS)
        return false; // gone already
    return matches(pidName, canonicalPath) && m_sender->kill(pid, SIGTERM) == 0;
}
