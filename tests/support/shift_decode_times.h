// Recordings timed from far past 0, made from ffmpeg's fragmented files as live captures time
// them: every track fragment's decode time ("tfdt") and every segment index's earliest
// presentation time ("sidx") moved later by whole seconds, each in its own time scale.
#pragma once

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace shifted {

using Bytes = std::vector<uint8_t>;
// Media time scale by track id.
using TimeScales = std::map<uint32_t, uint32_t>;

inline uint64_t readBig(const Bytes& bytes, size_t at, int count)
{
    if (at + size_t(count) > bytes.size()) {
        throw std::out_of_range("box field past the end of the file");
    }
    uint64_t value = 0;
    for (int i = 0; i < count; ++i) {
        value = (value << 8) | bytes[at + size_t(i)];
    }
    return value;
}

inline void writeBig(Bytes& bytes, size_t at, int count, uint64_t value)
{
    for (int i = count - 1; i >= 0; --i, value >>= 8) {
        bytes.at(at + size_t(i)) = uint8_t(value);
    }
}

// Adds seconds x timeScale to the 32-bit (version 0) or 64-bit (version 1) time at `at`; a
// version 0 field that cannot hold the result is refused.
inline void shiftField(Bytes& bytes, size_t at, bool wide, uint64_t seconds, uint32_t timeScale)
{
    const uint64_t time = readBig(bytes, at, wide ? 8 : 4) + seconds * timeScale;
    if (!wide && time > UINT32_MAX) {
        throw std::range_error("a version 0 time cannot hold the shifted time");
    }
    writeBig(bytes, at, wide ? 8 : 4, time);
}

// Visits the boxes in [from, to): containers are entered; visit(type, start, header size, end).
template <class Visit> void walkBoxes(Bytes& bytes, size_t from, size_t to, Visit&& visit)
{
    static const char* const containers[] = { "moov", "trak", "mdia", "moof", "traf" };
    for (size_t at = from; at + 8 <= to;) {
        uint64_t size = readBig(bytes, at, 4);
        size_t header = 8;
        if (size == 1) {
            size = readBig(bytes, at + 8, 8);
            header = 16;
        } else if (size == 0) {
            size = to - at;
        }
        if (size < header || size > to - at) {
            throw std::runtime_error("box size out of range");
        }
        const std::string type(bytes.begin() + long(at + 4), bytes.begin() + long(at + 8));
        const size_t end = at + size_t(size);
        visit(type, at, header, end);
        for (const char* container : containers) {
            if (type == container) {
                walkBoxes(bytes, at + header, end, visit);
            }
        }
        at = end;
    }
}

// The media time scales of a movie box's tracks (a whole file or an initialization segment).
inline TimeScales timeScalesOf(Bytes bytes)
{
    TimeScales scales;
    uint32_t track = 0;
    walkBoxes(bytes, 0, bytes.size(), [&](const std::string& type, size_t at, size_t header, size_t) {
        const bool wide = bytes.at(at + header) == 1;
        if (type == "tkhd") {
            track = uint32_t(readBig(bytes, at + header + (wide ? 20 : 12), 4));
        } else if (type == "mdhd") {
            scales[track] = uint32_t(readBig(bytes, at + header + (wide ? 20 : 12), 4));
        }
    });
    return scales;
}

// The file (or media segment, with its initialization segment's time scales) with every decode
// time and segment index time of each track moved later by its own number of seconds (a track
// not named stays).
inline Bytes shiftDecodeTimes(
    Bytes bytes, const std::map<uint32_t, uint64_t>& secondsOfTrack, const TimeScales& scales)
{
    auto secondsOf = [&](uint32_t track) {
        auto found = secondsOfTrack.find(track);
        return found != secondsOfTrack.end() ? found->second : 0;
    };
    uint32_t track = 0;
    walkBoxes(bytes, 0, bytes.size(), [&](const std::string& type, size_t at, size_t header, size_t) {
        const size_t body = at + header;
        const bool wide = bytes.at(body) == 1;
        if (type == "tfhd") {
            track = uint32_t(readBig(bytes, body + 4, 4));
        } else if (type == "tfdt") {
            shiftField(bytes, body + 4, wide, secondsOf(track), scales.at(track));
        } else if (type == "sidx") {
            shiftField(bytes, body + 12, wide, secondsOf(uint32_t(readBig(bytes, body + 4, 4))),
                uint32_t(readBig(bytes, body + 8, 4)));
        }
    });
    return bytes;
}

// Every track by the same seconds.
inline Bytes shiftDecodeTimes(Bytes bytes, uint64_t seconds, const TimeScales& scales)
{
    std::map<uint32_t, uint64_t> secondsOfTrack;
    for (const auto& [track, scale] : scales) {
        secondsOfTrack[track] = seconds;
    }
    return shiftDecodeTimes(std::move(bytes), secondsOfTrack, scales);
}

inline Bytes shiftDecodeTimes(const Bytes& file, uint64_t seconds)
{
    return shiftDecodeTimes(file, seconds, timeScalesOf(file));
}

// The decode time of the first track fragment (its "tfdt"), or 0 when there is none.
inline uint64_t firstDecodeTime(Bytes bytes)
{
    bool found = false;
    uint64_t time = 0;
    walkBoxes(bytes, 0, bytes.size(), [&](const std::string& type, size_t at, size_t header, size_t) {
        const size_t body = at + header;
        if (type == "tfdt" && !found) {
            found = true;
            time = readBig(bytes, body + 4, bytes.at(body) == 1 ? 8 : 4);
        }
    });
    return time;
}

} // namespace shifted
