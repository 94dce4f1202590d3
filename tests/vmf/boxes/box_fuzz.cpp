// libFuzzer target over the bit stream and the box parsers: the input is a run of boxes; each
// known type is parsed by its class and, when that succeeds, written, parsed and written again
// (the two writes must agree). A leading 'B' byte switches to a script of bit stream reads.
#include "vmf/boxes/BitStream.h"
#include "vmf/boxes/EditListBox.h"
#include "vmf/boxes/MovieExtendsBox.h"
#include "vmf/boxes/MovieFragmentBox.h"
#include "vmf/boxes/SegmentIndexBox.h"
#include "vmf/boxes/TrackFragmentBox.h"
#include "vmf/boxes/TrackRunBox.h"
#include "vmf/reader/base/Exceptions.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>

namespace {

const VMF::Vector<SampleDefaults>& fuzzDefaults()
{
    static const VMF::Vector<SampleDefaults> defaults = [] {
        VMF::Vector<SampleDefaults> list;
        for (uint32_t track = 0; track < 3; ++track) {
            SampleDefaults d;
            d.trackId = track;
            d.defaultSampleDescriptionIndex = 1;
            d.defaultSampleDuration = 512;
            d.defaultSampleSize = 100;
            d.defaultSampleFlags = SampleFlags {0x8040};
            list.push_back(d);
        }
        return list;
    }();
    return defaults;
}

VMF::UniquePtr<Box> makeBox(FourCCInt type)
{
    const auto& defaults = fuzzDefaults();
    switch (type) {
    case fourCC("edts"):
        return VMF::makeUnique<EditBox>();
    case fourCC("elst"):
        return VMF::makeUnique<EditListBox>();
    case fourCC("mvex"):
        return VMF::makeUnique<MovieExtendsBox>();
    case fourCC("mehd"):
        return VMF::makeUnique<MovieExtendsHeaderBox>();
    case fourCC("trex"):
        return VMF::makeUnique<TrackExtendsBox>();
    case fourCC("moof"):
        return VMF::makeUnique<MovieFragmentBox>(defaults);
    case fourCC("mfhd"):
        return VMF::makeUnique<MovieFragmentHeaderBox>();
    case fourCC("traf"):
        return VMF::makeUnique<TrackFragmentBox>(defaults);
    case fourCC("tfhd"):
        return VMF::makeUnique<TrackFragmentHeaderBox>();
    case fourCC("tfdt"):
        return VMF::makeUnique<TrackFragmentBaseMediaDecodeTimeBox>();
    case fourCC("trun"):
        return VMF::makeUnique<TrackRunBox>();
    case fourCC("sidx"):
        return VMF::makeUnique<SegmentIndexBox>();
    default:
        return nullptr;
    }
}

void roundTrip(Box& box, FourCCInt type)
{
    BitStream first;
    box.writeBox(first);
    first.reset();
    VMF::UniquePtr<Box> again = makeBox(type);
    again->parseBox(first);
    BitStream second;
    again->writeBox(second);
    if (second.getStorage() != first.getStorage()) {
        __builtin_trap();
    }
}

void parseBoxes(BitStream& stream)
{
    while (stream.getRemainingBytes() > 0) {
        FourCCInt type = 0;
        BitStream child = stream.readSubBoxBitStream(type);
        VMF::UniquePtr<Box> box = makeBox(type);
        if (!box) {
            continue;
        }
        try {
            box->parseBox(child);
        } catch (const Exception&) {
            continue;
        } catch (const std::out_of_range&) {
            continue;
        }
        roundTrip(*box, type);
    }
}

void runScript(const uint8_t* data, size_t size)
{
    BitStream stream(data, size);
    VMF::String text;
    VMF::Vector<uint8_t> bytes;
    size_t step = 0;
    while (stream.getRemainingBytes() > 0 && step++ < 256) {
        const uint8_t op = stream.read8Bits();
        switch (op % 10) {
        case 0: stream.readBits(op % 33); break;
        case 1: stream.read16Bits(); break;
        case 2: stream.read24Bits(); break;
        case 3: stream.read64Bits(); break;
        case 4: stream.readString(text, op / 10); break;
        case 5: stream.readZeroTerminatedString(text); break;
        case 6: stream.read8BitsArray(bytes, op / 10); break;
        case 7: {
            FourCCInt type = 0;
            stream.readSubBoxBitStream(type);
            break;
        }
        case 8: {
            BitStream copy;
            stream.copyRangeTo(stream.getPosition(), stream.getPosition() + op / 10, copy);
            break;
        }
        default: stream.readFloat32(); break;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    try {
        if (size > 0 && data[0] == 'B') {
            runScript(data + 1, size - 1);
        } else {
            BitStream stream(data, size);
            parseBoxes(stream);
        }
    } catch (const Exception&) {
    } catch (const std::out_of_range&) {
    }
    return 0;
}
