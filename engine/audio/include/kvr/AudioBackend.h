// An output device for the audio renderer. With direct routing the facade forwards every
// renderer event to the backend's slot of the same name.
#pragma once

#include <kvr/AudioRendererObserver.h>

namespace KVR {

class AudioRenderer;

class AudioBackend : public AudioRendererObserver {
public:
    // Binds the renderer to play (not owned); call after the renderer's init succeeded.
    virtual void init(AudioRenderer* renderer) = 0;
    // Releases the device and the buffers.
    virtual void shutdown() = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    // Drops what is queued; the played time returns to 0.
    virtual void stop() = 0;
};

// The OpenAL backend, made from the default heap allocator; null before the engine's memory
// system exists or when memory runs out. It opens the device when the renderer becomes ready.
AudioBackend* createAudioBackend();
// Destroys a backend made by createAudioBackend; null is ignored.
void destroyAudioBackend(AudioBackend* backend);

// Makes one backend from the default heap allocator (destroyAudioBackend frees it there).
using AudioBackendMaker = AudioBackend* (*)();
// Installs the maker createAudioBackend uses and returns the previous one; OpenAL's is the
// default (tests of the facade use stand-ins).
AudioBackendMaker setAudioBackendMaker(AudioBackendMaker maker);

} // namespace KVR
