// A player of the sample buffer (the audio renderer), told when the first metadata arrives.
#pragma once

namespace KVR {

class AudioSampleBufferObserver {
public:
    // Called on the thread that wrote the first metadata snapshot, with no buffer lock held.
    virtual void onMetadataAvailable() = 0;

protected:
    ~AudioSampleBufferObserver() = default;
};

} // namespace KVR
