// The installed program: the suite where it was configured, the system's own elevator, and a
// removal script only root can have written.
#include <uninstaller/UninstallerEnvironment.h>

namespace UninstallerEnvironment {

QString suiteRoot()
{
    return QString();
}

QString elevator()
{
    return QStringLiteral("/usr/bin/pkexec");
}

bool acceptsRunningUsersFiles()
{
    return false;
}

} // namespace UninstallerEnvironment
