// Setup of the viewer's Qt Quick Test runner: the library runner's setup (qmlTest, the
// windowProperties stand-in, the run's surface format) plus the viewer's native types as
// stand-ins under their module names: PlayItem 1.0 and VideoLayerItem 1.0.
#pragma once

#include "qml_test_setup.h"

class ViewerTestSetup : public QmlTestSetup {
    Q_OBJECT
public:
    explicit ViewerTestSetup(QObject* parent = nullptr);

public slots:
    void applicationAvailable();
};
