// Places of an AAC stream's decoded channels by element class and order.
#include "AacChannelPlaces.h"

#include <algorithm>
#include <cstring>

namespace KVR {

namespace {

// A stream's elements in the decoder's output order, one letter each: f, s, b a front, side or back
// single channel element; F, S, B a pair; l an LFE channel.
constexpr int kMaxElements = 3 * AacChannelLayout::MaxElements + 3;

// The channel configurations by their elements. Configuration 7 is read as ffmpeg writes its 7.1
// (centre, front pair, side pair, back pair, LFE).
struct Configuration {
    int value;
    const char* elements;
};
const Configuration kConfigurations[] = {
    { 3, "fF" },
    { 4, "fFb" },
    { 5, "fFB" },
    { 6, "fFBl" },
    { 7, "fFSBl" },
};

constexpr AacChannelPlace kLfe { 0, true };

// ffmpeg hands its channels to the elements in its own channel order (FL FR FC LFE BL BR FLC FRC BC
// SL SR), pair after pair, whatever class it gives them: in these element lists a back centre opens
// a pair whose second channel is a side, or the back pairs are not the back. Its LFE is a side single.
struct FfmpegProgram {
    const char* elements;
    int count;
    AacChannelPlace places[8];
};
const FfmpegProgram kFfmpegPrograms[] = {
    // 6.0: FL FR FC BC SL SR
    { "FfSb", 6, { { 30 }, { -30 }, { 0 }, { 180 }, { 90 }, { -90 } } },
    // 6.1: FL FR FC LFE BC SL SR
    { "FfsBb", 7, { { 30 }, { -30 }, { 0 }, kLfe, { 180 }, { 90 }, { -90 } } },
    // 7.0: FL FR FC BL BR SL SR
    { "FfSB", 7, { { 30 }, { -30 }, { 0 }, { 150 }, { -150 }, { 90 }, { -90 } } },
    // 7.1(wide): FL FR FC LFE BL BR FLC FRC
    { "FfsBB", 8, { { 30 }, { -30 }, { 0 }, kLfe, { 110 }, { -110 }, { 22 }, { -22 } } },
    // octagonal: FL FR FC BL BR BC SL SR
    { "FfSBb", 8, { { 30 }, { -30 }, { 0 }, { 150 }, { -150 }, { 180 }, { 90 }, { -90 } } },
};

// The element letters of a program config element, in listing order (the decoder's output order).
void programElements(const AacChannelLayout& layout, char* elements)
{
    const char letters[AacChannelLayout::GroupCount][2] = { { 'f', 'F' }, { 's', 'S' }, { 'b', 'B' } };
    int n = 0;
    for (int g = 0; g < AacChannelLayout::GroupCount; ++g)
        for (int e = 0; e < layout.elementCount[g] && e < AacChannelLayout::MaxElements; ++e)
            elements[n++] = letters[g][layout.elementChannels[g][e] == 2 ? 1 : 0];
    for (int i = 0; i < layout.lfeCount; ++i)
        elements[n++] = 'l';
    elements[n] = '\0';
}

class Placer {
public:
    explicit Placer(AacChannelPlacement& placement)
        : m_placement(placement)
    {
    }
    void place(double azimuth, bool lfe = false)
    {
        if (m_listed++ < AacChannelPlacement::MaxChannels)
            m_placement.places[m_placement.count++] = AacChannelPlace { azimuth, lfe };
    }
    void pair(double azimuth)
    {
        place(azimuth);
        place(-azimuth);
    }
    void approximate(const char* what)
    {
        if (!m_placement.approximation)
            m_placement.approximation = what;
    }
    int listed() const { return m_listed; }

private:
    AacChannelPlacement& m_placement;
    int m_listed = 0;
};

// Front: the centre at 0, pairs from the centre outwards at 30, 45, 60. Side: pairs from front to
// back at 90, 110; a side single alone, in a stream that names no LFE, is ffmpeg's LFE. Back: pairs
// from the outside in at 110 and 150, or 150 and 165 behind side pairs; the back centre at 180.
// Anything else stands in front, at 0.
void placeByClass(const char* elements, Placer& placer)
{
    const bool sidePairs = std::strchr(elements, 'S') != nullptr;
    const bool lfeNamed = std::strchr(elements, 'l') != nullptr;
    const bool loneSideSingle
        = std::count(elements, elements + std::strlen(elements), 's') == 1 && !sidePairs;
    const double frontPairs[] = { 30, 45, 60 };
    const double sidePairAngles[] = { 90, 110 };
    const double backPairs[] = { 110, 150 };
    const double backPairsBehindSides[] = { 150, 165 };
    int front = 0, centres = 0, side = 0, back = 0, backCentres = 0;
    for (const char* e = elements; *e; ++e) {
        switch (*e) {
        case 'f':
            if (centres++)
                placer.approximate("a second front centre");
            placer.place(0);
            break;
        case 'F':
            if (front >= 3)
                placer.approximate("more than three front pairs");
            placer.pair(frontPairs[front < 2 ? front : 2]);
            ++front;
            break;
        case 's':
            if (loneSideSingle && !lfeNamed) {
                placer.place(0, true);
            } else {
                placer.approximate("a single side channel");
                placer.place(0);
            }
            break;
        case 'S':
            if (side >= 2)
                placer.approximate("more than two side pairs");
            placer.pair(sidePairAngles[side < 1 ? side : 1]);
            ++side;
            break;
        case 'b':
            if (backCentres++)
                placer.approximate("a second back centre");
            placer.place(180);
            break;
        case 'B':
            if (back >= 2)
                placer.approximate("more than two back pairs");
            placer.pair(
                sidePairs ? backPairsBehindSides[back < 1 ? back : 1] : backPairs[back < 1 ? back : 1]);
            ++back;
            break;
        default: // 'l'
            placer.place(0, true);
            break;
        }
    }
}

} // namespace

bool placeAacChannels(const AacChannelLayout& layout, int channels, AacChannelPlacement& placement)
{
    placement = AacChannelPlacement();
    char elements[kMaxElements + 1] = {};
    if (layout.configuration == 0) {
        programElements(layout, elements);
    } else {
        const Configuration* found = nullptr;
        for (const Configuration& c : kConfigurations)
            if (c.value == layout.configuration)
                found = &c;
        if (!found)
            return false;
        std::strcpy(elements, found->elements);
    }
    Placer placer(placement);
    const FfmpegProgram* ffmpeg = nullptr;
    if (layout.configuration == 0)
        for (const FfmpegProgram& program : kFfmpegPrograms)
            if (std::strcmp(program.elements, elements) == 0)
                ffmpeg = &program;
    if (ffmpeg) {
        for (int k = 0; k < ffmpeg->count; ++k)
            placer.place(ffmpeg->places[k].azimuth, ffmpeg->places[k].lfe);
    } else {
        placeByClass(elements, placer);
    }
    // The decoder's own count wins: channels it puts out beyond the list stand in front.
    const int wanted = std::max(0, channels);
    if (placer.listed() != wanted)
        placer.approximate("a channel count other than the elements'");
    while (placer.listed() < std::min(wanted, AacChannelPlacement::MaxChannels))
        placer.place(0);
    placement.count = std::min(placement.count, std::min(wanted, AacChannelPlacement::MaxChannels));
    return true;
}

} // namespace KVR
