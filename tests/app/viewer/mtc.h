// MIDI time code as a sender writes it: labels from frame counts (drop-frame at 29.97) and the
// eight quarter-frame messages of one cycle. Shared by the tests and the sender program.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace mtc {

struct Label {
    int hours = 0, minutes = 0, seconds = 0, frames = 0;
    bool operator==(const Label& o) const
    {
        return hours == o.hours && minutes == o.minutes && seconds == o.seconds && frames == o.frames;
    }
};

// Rate codes of the time code: 0 = 24, 1 = 25, 2 = 29.97 (drop-frame labels), 3 = 30 fps.
inline double framesPerSecond(int rateCode)
{
    static const double rates[4] = { 24.0, 25.0, 30000.0 / 1001.0, 30.0 };
    return rates[rateCode & 3];
}

// Label of the frame that starts `frame` frames after 00:00:00:00 (wraps at 24 hours).
inline Label labelOf(int64_t frame, int rateCode)
{
    int nominal = rateCode == 0 ? 24 : rateCode == 1 ? 25 : 30;
    if (rateCode == 2) {
        // Drop-frame: labels 00 and 01 are skipped at every minute but each tenth.
        const int64_t tens = frame / 17982, rest = frame % 17982;
        frame += 18 * tens + (rest > 1 ? 2 * ((rest - 2) / 1798) : 0);
    }
    Label l;
    l.frames = static_cast<int>(frame % nominal);
    l.seconds = static_cast<int>(frame / nominal % 60);
    l.minutes = static_cast<int>(frame / (nominal * 60) % 60);
    l.hours = static_cast<int>(frame / (nominal * 3600) % 24);
    return l;
}

// The eight quarter-frame messages (F1 dd) that carry a label, piece 0 first.
inline std::array<std::vector<unsigned char>, 8> quarterFrames(const Label& l, int rateCode)
{
    const int nibbles[8] = { l.frames & 0xF, l.frames >> 4, l.seconds & 0xF, l.seconds >> 4, l.minutes & 0xF,
        l.minutes >> 4, l.hours & 0xF, (rateCode << 1) | (l.hours >> 4) };
    std::array<std::vector<unsigned char>, 8> out;
    for (int piece = 0; piece < 8; ++piece)
        out[piece] = { 0xF1, static_cast<unsigned char>(piece << 4 | nibbles[piece]) };
    return out;
}

} // namespace mtc
