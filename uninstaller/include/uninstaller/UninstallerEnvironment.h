// What the program and its test copy do differently. Each executable links exactly one
// definition: the program's reads nothing from its environment.
#pragma once

#include <QString>

namespace UninstallerEnvironment {

// Put in front of every path of the suite; empty in the program.
QString suiteRoot();
// Absolute path of the elevator that runs the removal script as root; empty: none.
QString elevator();
// Whether a removal script owned by the running user may be run (else only root's).
bool acceptsRunningUsersFiles();

inline QString suitePath(const QString& path)
{
    return suiteRoot() + path;
}

} // namespace UninstallerEnvironment
