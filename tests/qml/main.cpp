// Qt Quick Test runner of the QML component library: runs tst_*.qml files against the
// library's resource bundle, which plain qmltestrunner cannot reach.
#include "qml_test_setup.h"

#include <QtQuickTest>

QUICK_TEST_MAIN_WITH_SETUP(qmllib, QmlTestSetup)
