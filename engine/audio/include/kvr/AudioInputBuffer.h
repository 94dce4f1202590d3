// The audio renderer's input side, used by the producer of packets (the provider thread
// "VMFProvider") and the synchronizer. Packets stay the caller's: the renderer copies them.
#pragma once

#include <kvr/AudioInputBufferObserver.h>
#include <kvr/AudioMetadataContainer.h>
#include <kvr/Error.h>
#include <kvr/HashMap.h>

#include <cstddef>
#include <cstdint>

namespace KVR {

class VMFMediaPacket;

// Values 1 to 4 are set by the producer through setState.
enum class AudioState : int32_t {
    NotStarted = 0, // after construction and reset
    Playing = 1,
    Paused = 2, // also stopped, seeking and at the end of the file
    Changing = 3, // a state change is under way
    EndOfInput = 4, // no more packets will come
};

using AudioMetadataMap = HashMap<uint8_t, AudioMetadataContainer*>;

class AudioInputBuffer {
public:
    virtual ~AudioInputBuffer() = default;

    // AAC input described by an AudioSpecificConfig. 300 for a stream id of 2 or more, 201 when
    // the decoder refuses the configuration, 301 when the stream's format cannot be buffered.
    // Ready (and playing on setState) once setMetadata delivered the first metadata.
    virtual Error initializeForEncodedInput(uint8_t streamId, uint8_t* config, size_t configSize) = 0;
    // Interleaved 16-bit PCM; 300 for a stream id of 2 or more, 301 for 0 or more than 32
    // channels or a rate outside 1 ... 192000 Hz. Ready as for AAC.
    virtual Error initializePCM(uint8_t streamId, uint32_t channels, uint32_t sampleRate) = 0;
    // Spatial-audio input: AAC access units, each written with the SPAC metadata samples of its
    // blocks in the packet's metadata queue, rendered binaurally in one step. Ready at once; 300
    // (reported to the observers as well) when the configurations are refused, and the renderer
    // then stays not ready.
    virtual Error initializeForVexoInput(uint8_t streamId, uint8_t* aacConfig, size_t aacConfigSize,
        uint8_t* spatialConfig, size_t spatialConfigSize)
        = 0;
    // No sound; anything of an earlier stream is released. Returns 0.
    virtual Error initializeForNoAudio() = 0;
    // Copies the stream's spatial-audio or loudspeaker metadata (timestampUs from the start of the
    // stream); the first accepted snapshot makes PCM and AAC input ready. streamId is not used.
    virtual bool setMetadata(uint8_t streamId, AudioMetadataMap& metadata, uint64_t timestampUs) = 0;
    // Queues one packet's data. 201 before the renderer is ready; 203 when the input is full (offer
    // the packet again later); 301 for a PCM packet larger than the whole input ring.
    virtual Error write(uint8_t streamId, VMFMediaPacket* packet) = 0;
    // Playing, Paused, Changing or EndOfInput. False when unchanged. Leaving Playing waits up to
    // 5000 ms for the audio thread; EndOfInput while playing keeps playing out what is buffered.
    virtual bool setState(AudioState state) = 0;
    // EndOfInput while playing with the end of input announced.
    virtual AudioState getState() = 0;
    // Drops everything queued and buffered, waiting up to 5000 ms for the audio thread; every
    // packet handed in is then reported consumed. 4 when not ready.
    virtual Error flush() = 0;
    // Observers are not owned and must outlive their registration.
    virtual void setObserver(AudioInputBufferObserver* observer) = 0;
    // Returns once no notification of observer runs on another thread; a call from inside one of
    // its own notifications does not wait for itself.
    virtual void removeObserver(AudioInputBufferObserver* observer) = 0;
    // Ready, given an output format, and not drained after the end of input.
    virtual bool isInitialized() = 0;
    // An output is attached to the sample buffer.
    virtual bool hasPlayer() = 0;
    // The played time the renderer's owner reports.
    virtual int64_t getElapsedTimeUs() = 0;
};

} // namespace KVR
