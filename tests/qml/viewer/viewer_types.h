// The viewer's QML types as its tests register them: stand-ins for the player item, the view
// overlay and the update checker, the real settings store and text file loader.
#pragma once

#include "play_item_stand_in.h"
#include "update_checker_stand_in.h"
#include "video_layer_stand_in.h"

#include <viewer/TembraSettings.h>
#include <viewer/TextFileLoader.h>

#include <QQmlEngine>

inline void registerViewerTestTypes()
{
    qmlRegisterType<PlayItemStandIn>("PlayItem", 1, 0, "PlayItem");
    qmlRegisterType<VideoLayerStandIn>("VideoLayerItem", 1, 0, "VideoLayerItem");
    qmlRegisterType<UpdateCheckerStandIn>("UpdateChecker", 1, 0, "UpdateChecker");
    qmlRegisterType<TembraSettings>("TembraSettings", 1, 0, "TembraSettings");
    qmlRegisterType<TextFileLoader>("TextFileLoader", 1, 0, "TextFileLoader");
}
