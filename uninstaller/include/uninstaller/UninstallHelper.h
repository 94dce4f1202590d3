// The operating system's services for the uninstaller: the removal script run as root, and
// the suite's applications found and asked to quit by bundle identifier. GUI thread.
#pragma once

#include <QString>

class UninstallHelper {
public:
    // Runs Resources/uninstall_vexo.sh beside the executable's folder as root with the words of
    // arguments (each preceded by one space: stowfs, corvane, tellis, vistel, resources, in that
    // order, each at most once). Blocks for the whole password prompt and script run.
    // Returns 0 done, 1 prompt dismissed, 3 the script found an application it was to remove
    // running (for any user; it removed nothing more), 2 anything else (refused words, no
    // trusted script, no elevator, script failure), without asking for a password when it
    // cannot go ahead.
    static int uninstallApplications(const QString& arguments);

    // Whether an application with that bundle identifier runs for this user.
    static bool isRunning(const QString& bundleIdentifier);

    // Asks every such application to quit (SIGTERM), without waiting. Returns whether any ran.
    static bool terminateApplication(const QString& bundleIdentifier);
};
