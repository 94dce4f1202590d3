// Which programs may be run as root (only what root, or the one trusted user, alone can change),
// and how the elevator's exit maps to an outcome.
#include <elevation/Elevation.h>

#include "posix_temp_dir.h"

#include <fstream>
#include <functional>
#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

using Elevation::Outcome;

TEST(Elevation, TrustsOnlyProgramsNoOtherUserCanChange)
{
    // arrange alters the default setup of a 0755 folder holding a 0755 script, and needsRoot marks
    // the cases that hand a file to another owner, which chown allows only to root; a trustedUser
    // of 0 stands for the current uid.
    struct Case {
        const char* tag;
        std::function<void(const std::string& folder, const std::string& program)> arrange;
        bool trusted;
        bool needsRoot = false;
        uid_t trustedUser = 0;
    };
    // Builds an arrange step that chmods the folder or the program, chosen by the string which.
    const auto chmodOf = [](const char* which, mode_t mode) {
        return [=](const std::string& folder, const std::string& program) {
            ::chmod((std::string(which) == "folder" ? folder : program).c_str(), mode);
        };
    };
    // Hands the folder or program to uid and gid 65534; the result of chown is discarded by the
    // (void)! cast.
    const auto chownOf = [](const char* which) {
        return [=](const std::string& folder, const std::string& program) {
            (void)!::chown((std::string(which) == "folder" ? folder : program).c_str(), 65534, 65534);
        };
    };
    // A sticky world-writable folder is accepted while a plain world-writable one is not, and
    // another user's program is accepted only when that user is the one passed in.
    const Case cases[] = {
        { "plain", [](auto&, auto&) {}, true },
        { "not executable", chmodOf("program", 0644), false },
        { "group-writable", chmodOf("program", 0775), false },
        { "world-writable", chmodOf("program", 0757), false },
        { "in a group-writable folder", chmodOf("folder", 0775), false },
        { "in a world-writable folder", chmodOf("folder", 0777), false },
        { "in a sticky world-writable folder", chmodOf("folder", 01777), true },
        { "another user's", chownOf("program"), false, true },
        { "another user's, that user trusted", chownOf("program"), true, true, 65534 },
        { "in another user's folder", chownOf("folder"), false, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        // Cases that need a different owner are skipped unless the test runs as root.
        if (c.needsRoot && ::getuid() != 0)
            continue;
        PosixTempDir dir;
        const std::string folder = dir / "Resources";
        const std::string program = folder + "/script.sh";
        std::filesystem::create_directory(folder);
        ::chmod(folder.c_str(), 0755);
        std::ofstream(program) << "#!/bin/sh\n";
        ::chmod(program.c_str(), 0755);
        // Runs after the default permissions are set, so each case changes a single property.
        c.arrange(folder, program);
        // trustedProgram returns the program's path when it accepts it and an empty string
        // otherwise.
        EXPECT_EQ(Elevation::trustedProgram(program, c.trustedUser == 0 ? ::getuid() : c.trustedUser),
            c.trusted ? program : "");
    }
}

TEST(Elevation, NamesTheCanonicalProgramAndNothingButRegularFiles)
{
    PosixTempDir dir;
    const std::string program = dir / "script.sh";
    std::ofstream(program) << "#!/bin/sh\n";
    ::chmod(program.c_str(), 0755);
    // A symlink and a path with "." and ".." must both come back as the real path of the script.
    std::filesystem::create_symlink(program, dir / "link.sh");
    std::filesystem::create_directory(dir / "folder");
    EXPECT_EQ(Elevation::trustedProgram(dir / "link.sh", ::getuid()), program);
    EXPECT_EQ(Elevation::trustedProgram(dir / "./folder/../script.sh", ::getuid()), program);
    // A directory, a missing path and an empty path all give an empty string.
    for (const std::string& path : { dir / "folder", dir / "missing", std::string() })
        EXPECT_EQ(Elevation::trustedProgram(path, ::getuid()), "") << path;
}

TEST(Elevation, MapsTheElevatorsExit)
{
    // An elevator that hands on the status of a program that ran.
    PosixTempDir dir;
    const std::string three = dir / "three";
    // A script that exits with 3, used as an elevator whose own exit status is passed through.
    std::ofstream(three) << "#!/bin/sh\nexit 3\n";
    ::chmod(three.c_str(), 0755);
    struct Case {
        std::string elevator;
        Outcome outcome;
        int status;
    };
    // A status of -1 means the elevator could not be started; "true" has no slash and is not found
    // on PATH.
    const Case cases[] = {
        { "/bin/true", Outcome::Completed, 0 },
        { "/bin/false", Outcome::Failed, 1 },
        { three, Outcome::Failed, 3 },
        { "true", Outcome::Failed, -1 }, // never looked up on PATH
        { "/nonexistent/pkexec", Outcome::Failed, -1 },
        { "", Outcome::Failed, -1 },
    };
    for (const Case& c : cases) {
        // Preset to -2 so each case proves that runAsAdministrator writes the status.
        int status = -2;
        // Runs /bin/true through the given elevator with one argument.
        EXPECT_EQ(Elevation::runAsAdministrator(c.elevator, "/bin/true", { "vistel" }, &status), c.outcome)
            << c.elevator;
        EXPECT_EQ(status, c.status) << c.elevator;
    }
}

} // namespace
