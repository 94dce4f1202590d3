// The test copy's environment: a fake root in front of every suite path, a stand-in elevator,
// and a removal script that belongs to the running user. Linked only into test programs.
#include <uninstaller/UninstallerEnvironment.h>

#include <QtGlobal>

namespace UninstallerEnvironment {

QString suiteRoot()
{
    return qEnvironmentVariable("VEXO_TEST_SUITE_ROOT");
}

QString elevator()
{
    return qEnvironmentVariable("VEXO_TEST_ELEVATOR");
}

bool acceptsRunningUsersFiles()
{
    return true;
}

} // namespace UninstallerEnvironment
