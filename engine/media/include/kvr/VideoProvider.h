// The engine's video provider as the player facade holds it: the movie front that checks each new
// source, makes the provider that plays it and forwards the player's requests to that provider.
// Its CoreProvider face serves the rendering manager on the render thread.
#pragma once

#include <kvr/AudioInputBuffer.h>
#include <kvr/CoreProvider.h>
#include <kvr/Error.h>
#include <kvr/FixedString.h>
#include <kvr/Quaternion.h>

#include <cstdint>

namespace KVR {

enum class VideoProviderState : int32_t {
    None = -1, // no provider: nothing loaded
    SourceSet = 0, // load pending
    Playing = 3,
    Buffering = 4, // after a load and after every seek
    Paused = 5,
    EndOfFile = 6,
    Stopped = 7, // also after a failed load
    ShutDown = 8,
    ControlRequest = 11, // a new source, stop or pause waits for the provider thread
};

// Told of every state change on the thread that caused it, and of load, seek and audio errors.
class VideoProviderObserver {
public:
    virtual void onVideoProviderStateChanged(VideoProviderState state) = 0;
    virtual void onErrorOccurred(Error error) = 0;

protected:
    ~VideoProviderObserver() = default;
};

using SourcePath = FixedString<1024>;

class VideoProvider : public CoreProvider {
public:
    // ALREADY_SET when an observer (not owned) is registered already.
    virtual Error setObserver(VideoProviderObserver* observer) = 0;
    virtual void removeObserver() = 0;
    // None without a loaded source.
    virtual VideoProviderState getState() = 0;
    // Starts loading a "file://" URL. NOT_AVAILABLE for streaming sources, CONTENT_NOT_SUPPORTED
    // for names without a movie suffix, FILE_NOT_FOUND, INVALID_STATE while another source has not
    // stopped, OUT_OF_MEMORY when no provider can be made.
    virtual Error loadSource(const SourcePath& source) = 0;
    // Without a source these answer INVALID_STATE (seekToFrame NOT_AVAILABLE).
    virtual Error start() = 0;
    // Ends playback and drops the source.
    virtual Error stop() = 0;
    virtual Error resume() = 0;
    virtual Error pause() = 0;
    virtual Error seekToMs(uint64_t milliseconds) = 0;
    virtual Error seekToFrame(uint64_t frame) = 0;
    // 0 without a source.
    virtual uint64_t durationMs() = 0;
    virtual uint64_t elapsedTimeMs() = 0;
    virtual uint64_t currentFrame() = 0;
    virtual uint64_t numberOfFrames() = 0;
    virtual float fps() = 0;
    virtual void setHeadTransform(const Quaternion& orientation) = 0;
};

} // namespace KVR
