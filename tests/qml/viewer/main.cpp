// Qt Quick Test runner of the viewer's own documents, against the viewer's resources and the
// component library, with stand-ins for the native items.
#include "viewer_test_setup.h"

#include <QtQuickTest>

QUICK_TEST_MAIN_WITH_SETUP(viewer, ViewerTestSetup)
