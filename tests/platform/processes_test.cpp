// Finding and quitting processes by executable: a fake /proc for the rules (our real user only,
// never this process, exact and live executables), a recording sender for how a signal goes
// out, and one real process for the whole way.
#include <processes/ProcessTable.h>

#include "posix_temp_dir.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fstream>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

// Handed to posix_spawn so the spawned program gets this process's environment.
extern char** environ;

namespace {

// The path holds a space, so matching must use the whole path and not split it.
const std::string kProgram = "/opt/vexo/VEXO Vistel/bin/VEXO-Vistel";

// Builds a /proc-like tree in a temporary folder, one sub-folder per entry, which ProcessTable
// reads in place of the real /proc.
class FakeProc {
public:
    // exe: what the exe link reads (empty: no link); uids: the status file's Uid values (empty:
    // no status file).
    void add(const std::string& name, const std::string& exe, const std::string& uids)
    {
        const std::string folder = m_dir / name;
        std::filesystem::create_directories(folder);
        if (!exe.empty())
            std::filesystem::create_symlink(exe, folder + "/exe");
        if (!uids.empty())
            std::ofstream(folder + "/status") << "Name:\tVEXO-Vistel\nUmask:\t0022\nState:\tS (sleeping)\n"
                                              << "Uid:\t" << uids << "\nGid:\t0\t0\t0\t0\n";
    }
    void add(pid_t pid, const std::string& exe, const std::string& uids)
    {
        add(std::to_string(pid), exe, uids);
    }
    const std::string& root() const { return m_dir.path(); }

private:
    PosixTempDir m_dir;
};

// All four Uid fields (real, effective, saved, filesystem) set to this process's real user id.
std::string us()
{
    const std::string uid = std::to_string(::getuid());
    return uid + "\t" + uid + "\t" + uid + "\t" + uid;
}

const std::string kOther = "12345\t12345\t12345\t12345";

// Records every call as text; pidfdOpen fails with openErrno when it is set, otherwise runs onOpen
// and hands out descriptor 42, so a test can change the fake /proc right after the pid is pinned.
class RecordingSender : public SignalSender {
public:
    int pidfdOpen(pid_t pid) override
    {
        calls.push_back("open " + std::to_string(pid));
        if (openErrno) {
            errno = openErrno;
            return -1;
        }
        if (onOpen)
            onOpen();
        return 42;
    }
    int pidfdSendSignal(int pidfd, int signal) override
    {
        calls.push_back("send " + std::to_string(pidfd) + " " + std::to_string(signal));
        return 0;
    }
    int kill(pid_t pid, int signal) override
    {
        calls.push_back("kill " + std::to_string(pid) + " " + std::to_string(signal));
        return 0;
    }
    void closePidfd(int pidfd) override { calls.push_back("close " + std::to_string(pidfd)); }

    int openErrno = 0;
    std::function<void()> onOpen;
    std::vector<std::string> calls;
};

// Only 100 and 108 qualify: 101 belongs to another user, this process is left out, 102's program
// is deleted, 103 and 104 differ from the path by one character, 105 has no status, 106 has no exe
// link and 107 matches only on the effective uid.
TEST(ProcessTable, FindsOnlyOurOwnLiveProcessesOfTheExactProgram)
{
    FakeProc proc;
    proc.add(100, kProgram, us());
    proc.add(101, kProgram, kOther);
    proc.add(::getpid(), kProgram, us());
    proc.add(102, kProgram + " (deleted)", us());
    proc.add(103, kProgram + "2", us());
    proc.add(104, kProgram.substr(0, kProgram.size() - 1), us());
    proc.add(105, kProgram, "");
    proc.add(106, "", us());
    proc.add(107, kProgram, "12345\t" + std::to_string(::getuid()) + "\t0\t0"); // effective only
    proc.add(108, kProgram, us());
    // Entries whose names are not a plain positive pid: a word, zero, a leading zero, a number too
    // large for pid_t and a trailing letter.
    for (const char* name : { "self", "0", "007", "99999999999999", "1a" })
        proc.add(name, kProgram, us());

    const ProcessTable table(proc.root());
    std::vector<pid_t> found = table.running(kProgram);
    // Directory order is not fixed, so the pids are sorted before comparing.
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<pid_t> { 100, 108 }));
    EXPECT_TRUE(table.anyRunning(kProgram));
    EXPECT_FALSE(table.anyRunning("/opt/vexo/VEXO Tellis/bin/VEXO-Tellis"));
    EXPECT_FALSE(table.anyRunning(""));
    // A root that does not exist reports nothing running.
    EXPECT_FALSE(ProcessTable(proc.root() + "/missing").anyRunning(kProgram));
}

TEST(ProcessTable, SignalsOnlyAProcessStillRunningTheProgramOnceItIsPinned)
{
    struct Case {
        const char* tag;
        pid_t pid;
        int openErrno;
        bool reusedAfterScan; // the pid runs something else by the time it is pinned
        bool sent;
        std::vector<std::string> calls;
    };
    const std::string self = std::to_string(::getpid());
    // With a pidfd the exe link is checked again after opening and the signal (15, SIGTERM) goes
    // through the descriptor, which is closed afterwards; with ENOSYS the check is made without a
    // pin and kill is used; ESRCH ends it; pid 0, -1 and this process are refused before any call.
    const Case cases[] = {
        { "pinned", 100, 0, false, true, { "open 100", "send 42 15", "close 42" } },
        { "pid reused", 100, 0, true, false, { "open 100", "close 42" } },
        { "no pidfds", 100, ENOSYS, false, true, { "open 100", "kill 100 15" } },
        { "no pidfds, pid reused", 100, ENOSYS, true, false, { "open 100" } },
        { "gone", 100, ESRCH, false, false, { "open 100" } },
        { "pid 0", 0, 0, false, false, {} },
        { "pid -1", -1, 0, false, false, {} },
        { "this process", ::getpid(), 0, false, false, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        FakeProc proc;
        proc.add(100, kProgram, us());
        proc.add(::getpid(), kProgram, us());
        RecordingSender sender;
        sender.openErrno = c.openErrno;
        const auto reuse = [&] {
            std::filesystem::remove(proc.root() + "/100/exe");
            std::filesystem::create_symlink("/usr/bin/other", proc.root() + "/100/exe");
        };
        // When opening fails there is no onOpen to hook, so the link is swapped before terminate;
        // otherwise it is swapped right after the pid is pinned.
        if (c.reusedAfterScan && c.openErrno)
            reuse();
        else if (c.reusedAfterScan)
            sender.onOpen = reuse;
        const ProcessTable table(proc.root(), &sender);
        EXPECT_EQ(table.terminate(c.pid, kProgram), c.sent);
        EXPECT_EQ(sender.calls, c.calls);
    }
}

TEST(ProcessTable, EndsARealProcessOfTheProgramWithSigterm)
{
    PosixTempDir dir;
    const std::string program = dir / "VEXO-Vistel";
    // A copy of sleep under the program's name, so the real exe link of the spawned process reads
    // this path.
    std::filesystem::copy_file("/bin/sleep", program);
    ::chmod(program.c_str(), 0755);
    char* argv[] = { const_cast<char*>(program.c_str()), const_cast<char*>("60"), nullptr };
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ), 0);

    // With no arguments the table reads the real /proc and sends real signals.
    const ProcessTable table;
    EXPECT_EQ(table.running(program), std::vector<pid_t> { pid });
    EXPECT_TRUE(table.terminate(pid, program));
    int status = 0;
    // The process is reaped first; the checks below then show that a pid with no process behind it
    // is neither found nor signalled.
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    EXPECT_FALSE(table.anyRunning(program));
    EXPECT_FALSE(table.terminate(pid, program)) << "gone";
}

} // namespace
