// What the player item makes on the render thread: the facade with its interfaces, the off-screen
// target, the headset device, and the observer the facade reports to. Made and released on the
// render thread with the window's OpenGL context current; released as one piece when the item
// leaves its window or the window's scene graph goes.
#pragma once

#include "PlayRenderTarget.h"

#include <hmd/IHMDDevice.h>
#include <vexo/IVexoPlayer.h>

#include <memory>
#include <mutex>

// Forwards the facade's reports to the item while it is attached. Reports arrive on the provider,
// render, audio and GUI threads; detach() waits for one in progress, so none reaches a gone item.
class PlaybackRelay final : public VEXO::VideoPlaybackObserver {
public:
    explicit PlaybackRelay(VEXO::VideoPlaybackObserver* target)
        : m_target(target)
    {
    }
    void detach()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_target = nullptr;
    }
    void onVideoPlaybackStateChanged(VEXO::VideoPlaybackState state) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_target)
            m_target->onVideoPlaybackStateChanged(state);
    }
    void onErrorOccurred(VEXO::Result error) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_target)
            m_target->onErrorOccurred(error);
    }

private:
    std::mutex m_mutex;
    VEXO::VideoPlaybackObserver* m_target;
};

struct PlayEngine {
    explicit PlayEngine(std::shared_ptr<PlaybackRelay> observer)
        : relay(std::move(observer))
    {
    }
    // Render thread, context current: stops playback, then releases the target, the device and
    // the facade in that order. Safe to call twice.
    void release();

    // Outlives the facade, which may report until it is destroyed; the item keeps it too, to detach.
    std::shared_ptr<PlaybackRelay> relay;
    VEXO::IVexoPlayer* player = nullptr;
    VEXO::IPlaybackControls* controls = nullptr;
    VEXO::IRenderer* renderer = nullptr;
    VEXO::IAudio* audio = nullptr;
    PlayRenderTarget target;
    std::unique_ptr<VEXO::IHMDDevice> device;
};
