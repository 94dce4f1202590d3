// The player facade's playback controls and the observer through which it reports back.
#pragma once

#include <vexo/PlayerTypes.h>

#include <cstdint>

namespace VEXO {

// Implemented by the application. Called on the thread that caused the change: the caller's for a
// new source, pause, stop and resume; the provider thread for buffering, its end and load or seek
// errors; the render thread for the end of the movie; the audio thread for audio errors. A callback
// may call back into the playback controls.
class VideoPlaybackObserver {
public:
    virtual ~VideoPlaybackObserver() = default;
    virtual void onVideoPlaybackStateChanged(VideoPlaybackState state) = 0;
    virtual void onErrorOccurred(Result error) = 0;
};

// loadVideo comes from the render thread, the other controls from the application's GUI thread.
class IPlaybackControls {
public:
    virtual ~IPlaybackControls() = default;

    // Replaces the observer (not owned); null removes it.
    virtual void setVideoPlaybackObserver(VideoPlaybackObserver* observer) = 0;
    virtual VideoPlaybackState getVideoPlaybackState() = 0;
    // path: a "file://" URL of a ".mp4" or ".vexoprw" movie (suffix in any case), shorter than 1024
    // bytes. INVALID_STATE before audio is initialised or while another movie has not stopped;
    // INVALID_ARGUMENT for a longer path; NOT_AVAILABLE for streaming sources; FILE_NOT_SUPPORTED for
    // other names; FILE_NOT_FOUND; OUT_OF_MEMORY. Loading goes on on the provider thread.
    virtual Result loadVideo(const char* path) = 0;
    virtual Result play() = 0;
    virtual Result pause() = 0;
    virtual Result resume() = 0;
    // Ends the movie; a later loadVideo starts afresh.
    virtual Result stop() = 0;
    // Milliseconds from the movie's first picture.
    virtual Result seekTo(uint64_t milliseconds) = 0;
    virtual uint64_t elapsedTime() = 0; // milliseconds
    virtual uint64_t duration() = 0; // milliseconds
};

} // namespace VEXO
