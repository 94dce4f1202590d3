// Where the sound handed to the audio renderer since a load or a seek begins on the movie's
// timeline, and the time the clock counts from.
//
// The renderer plays the packets it takes back to back, each for its own length, so the clock
// must stand at the time of the first sample played when that sample sounds. The first packets'
// own times can mislead: an encoder's priming frame, which an edit list leaves out, reads at the
// edit's start beside the first frame it shows (a cut leaves more such frames there), and a file
// without an edit list stretches its first frame up to the first picture. The first packet whose
// time differs from the first one's places the sound: one packet's length before it for each
// packet written before it (the frames of a stream all decode to one length).
//
// No lock of its own: the provider keeps it under its provider lock.
#pragma once

#include <cstdint>

namespace KVR {

class SoundStart {
public:
    // Packets past this many that all share the first one's time leave the sound at that time.
    static constexpr int64_t MaxLeadingPackets = 64;

    // Nothing written yet (a load or a seek).
    void reset();
    // A packet the renderer took: its presentation time and length in microseconds.
    void written(int64_t timeUs, int64_t durationUs);
    // Whether any packet was written.
    bool known() const { return m_count > 0; }
    // The clock's time for the sound's start against the picture the clock stands at (the first
    // picture's sample after a load, the landing after a seek). The sound that begins before the
    // picture plays under it; the sound that begins within a packet after it (a seek's sound
    // starts at the packet at or after its landing) still places the clock. Sound that begins
    // later, or none, leaves the clock at the picture.
    int64_t clockBaseUs(int64_t pictureUs) const;

private:
    int64_t m_firstUs = 0;
    int64_t m_startUs = 0;
    int64_t m_packetUs = 0;
    int64_t m_count = 0;
    bool m_placed = false;
};

} // namespace KVR
