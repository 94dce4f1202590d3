/*
 * Checks that a program and every folder above it can be changed only by root or one trusted user,
 * and runs a program through a polkit elevator as a child process. trustedProgram canonicalises
 * the path, checks the file, then walks up to "/" checking each folder with lstat.
 * runAsAdministrator builds an argument vector from owned copies of the words, spawns the elevator
 * with standard input on /dev/null, waits with no time limit and maps the elevator's exit status
 * to an Outcome.
 */
#include <elevation/Elevation.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Passed to posix_spawn so the elevator inherits this process's environment as it stands.
extern char** environ;

namespace Elevation {

namespace {

bool ownedByTrusted(const struct stat& st, uid_t trustedUser)
{
    return st.st_uid == 0 || st.st_uid == trustedUser;
}

bool writableByOthers(const struct stat& st)
{
    return (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

} // namespace

std::string trustedProgram(const std::string& program, uid_t trustedUser)
{
    char resolved[PATH_MAX];
    // realpath resolves symbolic links, "." and "..", so the checks below apply to the file that
    // would actually be executed; a missing file fails here.
    if (program.empty() || !::realpath(program.c_str(), resolved))
        return {};
    const std::string canonical = resolved;

    struct stat st;
    // Only the owner's execute bit is required; a symbolic link cannot appear here because
    // realpath has already resolved them all.
    if (::lstat(canonical.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || !(st.st_mode & S_IXUSR)
        || !ownedByTrusted(st, trustedUser) || writableByOthers(st))
        return {};

    // Every folder up to "/": another user able to rename an entry could swap the program.
    std::string folder = canonical;
    while (folder != "/") {
        const size_t slash = folder.rfind('/');
        // Example: "/usr/bin/tool" becomes "/usr/bin", then "/usr", then "/" (rfind gives 0, kept
        // as one character); "/" is checked too before the loop ends.
        folder.resize(slash == 0 ? 1 : slash);
        if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || !ownedByTrusted(st, trustedUser)
            || (writableByOthers(st) && !(st.st_mode & S_ISVTX)))
            return {};
    }
    return canonical;
}

Outcome runAsAdministrator(const std::string& elevator, const std::string& program,
    const std::vector<std::string>& args, int* exitStatus)
{
    if (exitStatus)
        *exitStatus = -1;
    if (elevator.empty() || elevator[0] != '/')
        return Outcome::Failed;

    // argv points into these strings through data(), so words must stay alive and unchanged until
    // posix_spawn returns.
    std::vector<std::string> words { elevator, "--disable-internal-agent", program };
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    pid_t pid = -1;
    // posix_spawn returns an error number instead of setting errno; any nonzero value means
    // nothing started.
    const int spawned = ::posix_spawn(&pid, elevator.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return Outcome::Failed;

    int status = 0;
    pid_t waited;
    do {
        // Retried on EINTR so a signal handled during a long run does not end the wait early.
        waited = ::waitpid(pid, &status, 0);
    } while (waited < 0 && errno == EINTR);
    // A child ended by a signal gives Failed with exitStatus left at -1.
    if (waited != pid || !WIFEXITED(status))
        return Outcome::Failed;
    if (exitStatus)
        *exitStatus = WEXITSTATUS(status);
    // 127 and every other nonzero status fall to the default case.
    switch (WEXITSTATUS(status)) {
    case 0:
        return Outcome::Completed;
    case 126:
        return Outcome::Dismissed;
    default:
        return Outcome::Failed;
    }
}

} // namespace Elevation
