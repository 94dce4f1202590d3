// Stand-in for the camera-control host's QML module "CaptureDevice" 1.0, which the
// temperature gauge imports: its type offers the one constant the gauge reads. Tests only.
#pragma once

#include <QObject>

class CaptureDeviceStandIn : public QObject {
    Q_OBJECT

public:
    // Below absolute zero, so no reading ever takes it.
    enum Temperature { InvalidTemperature = -1000 };
    Q_ENUM(Temperature)

    // Registers the module "CaptureDevice" 1.0 with the type "CaptureDevice".
    static void registerModule();
};
