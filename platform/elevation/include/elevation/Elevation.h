// Runs a program with administrator rights through a polkit elevator (pkexec), which asks for an
// administrator's password with the desktop's own prompt. No shell is involved: the program and
// each argument reach the elevator as separate words.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace Elevation {

enum class Outcome {
    Completed, // the program ran and exited with status 0
    Dismissed, // the user dismissed the password prompt (elevator status 126)
    Failed, // no prompt possible, not authorised, the program failed or crashed, nothing started
};

// The canonical path of program when it is an executable regular file that neither it nor any
// folder above it can be changed by anyone but root or trustedUser: each is owned by one of them
// and not writable by group or others (a sticky folder may be). Empty otherwise.
std::string trustedProgram(const std::string& program, uid_t trustedUser = 0);

// Runs "elevator --disable-internal-agent program args..." with standard input on /dev/null, so
// no password is ever asked on a terminal behind a frozen window, and waits however long the
// program runs: a program running as root is never cut short. elevator must be absolute.
// exitStatus, when given, receives the elevator's exit status (the program's own, where it ran
// and did not exit with the elevator's 126 or 127), or -1 when it did not exit normally.
Outcome runAsAdministrator(const std::string& elevator, const std::string& program,
    const std::vector<std::string>& args, int* exitStatus = nullptr);

} // namespace Elevation
