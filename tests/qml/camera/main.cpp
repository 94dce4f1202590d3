// Qt Quick Test runner of the camera views: the library's documents against stand-ins of the
// camera-control host, which the programs themselves never register.
#include "camera_test_setup.h"

#include <QtQuickTest>

QUICK_TEST_MAIN_WITH_SETUP(camera_views, CameraTestSetup)
