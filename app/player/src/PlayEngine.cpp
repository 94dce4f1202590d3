/*
 * Stops playback, then frees the target's native side, the headset device and the facade, with the
 * render context current.
 */
#include "PlayEngine.h"

void PlayEngine::release()
{
    // A second call finds player null and returns at once.
    if (!player)
        return;
    controls->stop();
    target.cleanupNativeRenderTarget(*player);
    // The device was made with this player, so it goes before the facade.
    device.reset();
    VEXO::IVexoPlayer::destroy(player);
    player = nullptr;
    controls = nullptr;
    renderer = nullptr;
    audio = nullptr;
    target.release();
}
