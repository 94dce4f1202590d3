/*
 * Registers the constants-only CaptureDevice type, whose enum QML reads but cannot instantiate.
 */
#include "capture_device_stand_in.h"

#include <QtQml>

void CaptureDeviceStandIn::registerModule()
{
    qmlRegisterUncreatableType<CaptureDeviceStandIn>(
        "CaptureDevice", 1, 0, "CaptureDevice", QStringLiteral("CaptureDevice offers constants only"));
}
