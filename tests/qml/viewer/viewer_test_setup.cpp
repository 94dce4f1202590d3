#include "viewer_test_setup.h"

#include "play_item_stand_in.h"
#include "video_layer_stand_in.h"

#include <QQmlEngine>

ViewerTestSetup::ViewerTestSetup(QObject* parent)
    : QmlTestSetup(parent)
{
}

void ViewerTestSetup::applicationAvailable()
{
    QmlTestSetup::applicationAvailable();
    qmlRegisterType<PlayItemStandIn>("PlayItem", 1, 0, "PlayItem");
    qmlRegisterType<VideoLayerStandIn>("VideoLayerItem", 1, 0, "VideoLayerItem");
}
