// Qt Quick Test runner of the uninstaller's dialog: the program's document and the QML
// library's bundle, over a fake uninstall manager.
#include "uninstaller_quick_setup.h"

#include <QtQuickTest>

QUICK_TEST_MAIN_WITH_SETUP(uninstaller, UninstallerQuickSetup)
