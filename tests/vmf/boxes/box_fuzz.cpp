// libFuzzer target over the bit stream and the box parsers: the input is a run of boxes; each
// known type is parsed by its class and, when that succeeds, written, parsed and written again
// (the two writes must agree). Tracks, sample tables and track runs also go through the
// presentation time tables. A leading 'B' byte switches to a script of bit stream reads.
#include "vmf/boxes/AudioSampleEntryBox.h"
#include "vmf/boxes/BitStream.h"
#include "vmf/boxes/DecodePts.h"
#include "vmf/boxes/EditListBox.h"
#include "vmf/boxes/FileTypeBox.h"
#include "vmf/boxes/ItemProperties.h"
#include "vmf/boxes/MetaBox.h"
#include "vmf/boxes/MovieBox.h"
#include "vmf/boxes/MovieExtendsBox.h"
#include "vmf/boxes/MovieFragmentBox.h"
#include "vmf/boxes/SegmentIndexBox.h"
#include "vmf/boxes/TrackFragmentBox.h"
#include "vmf/boxes/TrackRunBox.h"
#include "vmf/boxes/UriMetaSampleEntryBox.h"
#include "vmf/boxes/VisualSampleEntryBox.h"
#include "vmf/reader/base/Exceptions.h"

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <functional>
#include <stdexcept>

namespace {

// Per-track defaults for track ids 0 to 2, built once on first use and passed to the moof and traf
// parsers, which take them at construction.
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

// Gives each table row a plain function pointer that creates a default-constructed box of type T.
template <class T>
VMF::UniquePtr<Box> make()
{
    return VMF::makeUnique<T>();
}

// Boxes that need nothing but their constructor.
struct Factory {
    FourCCInt type;
    VMF::UniquePtr<Box> (*create)();
};

// makeBox searches this in order; some four-character codes share one class, such as stco and
// co64, or hvc1 and hev1.
const Factory kFactories[] = {
    {fourCC("ftyp"), make<FileTypeBox>},
    {fourCC("styp"), make<SegmentTypeBox>},
    {fourCC("moov"), make<MovieBox>},
    {fourCC("mvhd"), make<MovieHeaderBox>},
    {fourCC("trak"), make<TrackBox>},
    {fourCC("tkhd"), make<TrackHeaderBox>},
    {fourCC("tref"), make<TrackReferenceBox>},
    {fourCC("trgr"), make<TrackGroupBox>},
    {fourCC("mdia"), make<MediaBox>},
    {fourCC("mdhd"), make<MediaHeaderBox>},
    {fourCC("hdlr"), make<HandlerBox>},
    {fourCC("minf"), make<MediaInformationBox>},
    {fourCC("vmhd"), make<VideoMediaHeaderBox>},
    {fourCC("smhd"), make<SoundMediaHeaderBox>},
    {fourCC("nmhd"), make<NullMediaHeaderBox>},
    {fourCC("dinf"), make<DataInformationBox>},
    {fourCC("dref"), make<DataReferenceBox>},
    {fourCC("url "), make<DataEntryUrlBox>},
    {fourCC("urn "), make<DataEntryUrnBox>},
    {fourCC("stbl"), make<SampleTableBox>},
    {fourCC("stsd"), make<SampleDescriptionBox>},
    {fourCC("stts"), make<TimeToSampleBox>},
    {fourCC("ctts"), make<CompositionOffsetBox>},
    {fourCC("cslg"), make<CompositionToDecodeBox>},
    {fourCC("stss"), make<SyncSampleBox>},
    {fourCC("stsz"), make<SampleSizeBox>},
    {fourCC("stsc"), make<SampleToChunkBox>},
    {fourCC("stco"), make<ChunkOffsetBox>},
    {fourCC("co64"), make<ChunkOffsetBox>},
    {fourCC("sbgp"), make<SampleToGroupBox>},
    {fourCC("sgpd"), make<SampleGroupDescriptionBox>},
    {fourCC("avc1"), make<AvcSampleEntry>},
    {fourCC("hvc1"), make<HevcSampleEntry>},
    {fourCC("hev1"), make<HevcSampleEntry>},
    {fourCC("mp4a"), make<MP4AudioSampleEntryBox>},
    {fourCC("mp4v"), make<MP4VisualSampleEntryBox>},
    {fourCC("urim"), make<UriMetaSampleEntryBox>},
    {fourCC("avcC"), make<AvcConfigurationBox>},
    {fourCC("hvcC"), make<HevcConfigurationBox>},
    {fourCC("clap"), make<CleanAperture>},
    {fourCC("ccst"), make<CodingConstraintsBox>},
    {fourCC("vrvC"), make<VRVideoMetadataConfigBox>},
    {fourCC("esds"), make<ElementaryStreamDescriptorBox>},
    {fourCC("srat"), make<SamplingRateBox>},
    {fourCC("spaC"), make<SPACConfigBox>},
    {fourCC("uri "), make<UriBox>},
    {fourCC("uriI"), make<UriInitBox>},
    {fourCC("meta"), make<MetaBox>},
    {fourCC("pitm"), make<PrimaryItemBox>},
    {fourCC("iloc"), make<ItemLocationBox>},
    {fourCC("ipro"), make<ItemProtectionBox>},
    {fourCC("iinf"), make<ItemInfoBox>},
    {fourCC("infe"), make<ItemInfoEntry>},
    {fourCC("iref"), make<ItemReferenceBox>},
    {fourCC("idat"), make<ItemDataBox>},
    {fourCC("iprp"), make<ItemPropertiesBox>},
    {fourCC("ipco"), make<ItemPropertyContainer>},
    {fourCC("ipma"), make<ItemPropertyAssociation>},
    {fourCC("auxC"), make<AuxiliaryTypeProperty>},
    {fourCC("imir"), make<ImageMirror>},
    {fourCC("irot"), make<ImageRotation>},
    {fourCC("ispe"), make<ImageSpatialExtentsProperty>},
    {fourCC("rloc"), make<ImageRelativeLocationProperty>},
    {fourCC("grpl"), make<GroupsListBox>},
    {fourCC("altr"), make<EntityToGroupBox>},
};

// Looks the type up in the table first, then in the switch for classes that take constructor
// arguments or setup; an unknown type returns nullptr, which parseBoxes skips.
VMF::UniquePtr<Box> makeBox(FourCCInt type)
{
    for (const Factory& factory : kFactories) {
        if (factory.type == type) {
            return factory.create();
        }
    }
    const auto& defaults = fuzzDefaults();
    switch (type) {
    case fourCC("chnl"): {
        auto layout = VMF::makeUnique<ChannelLayoutBox>();
        // The channel layout box gets a channel number of 2 before it parses.
        layout->setChannelNumber(2);
        return layout;
    }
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

// Writes the box, rewinds that output, parses it into a fresh box of the same type and writes
// again; differing bytes hit __builtin_trap so the fuzzer records a crash, while an exception here
// leaves parseBoxes and is swallowed at the entry point, ending that input.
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

// The presentation times of a track as the reader computes them.
void presentTrack(TrackBox& track, uint32_t movieTimeScale)
{
    // Gives DecodePts the track's time-to-sample table, its composition offsets and, when an edit
    // list exists, that list with the movie and media time scales.
    SampleTableBox& table = track.getMediaBox().getMediaInformationBox().getSampleTableBox();
    DecodePts pts;
    pts.setTimeToSampleBox(&table.getTimeToSampleBox());
    pts.setCompositionOffsetBox(table.getCompositionOffsetBox().get());
    std::shared_ptr<const EditBox> edits = track.getEditBox();
    if (edits && edits->getEditListBox()) {
        pts.setEditListBox(edits->getEditListBox().get(), movieTimeScale,
            track.getMediaBox().getMediaHeaderBox().getTimeScale());
    }
    if (pts.unpack()) {
        // A media time scale of 0 is raised to 1 before it reaches getTime.
        pts.getTime(std::max<uint32_t>(1, track.getMediaBox().getMediaHeaderBox().getTimeScale()));
    }
    // Called only for the work of reading the sample sizes; the result is discarded.
    table.getSampleSizeBox().getEntrySize();
}

// What the reader does with a parsed box beyond keeping it.
void exercise(Box& box, FourCCInt type)
{
    // A movie presents each track with its own header's time scale, a lone track uses 1000, and a
    // track run is unpacked and then timed twice, the second time with 1 and -5.
    if (type == fourCC("moov")) {
        auto& movie = static_cast<MovieBox&>(box);
        for (TrackBox* track : movie.getTrackBoxes()) {
            presentTrack(*track, movie.getMovieHeaderBox().getTimeScale());
        }
    } else if (type == fourCC("trak")) {
        presentTrack(static_cast<TrackBox&>(box), 1000);
    } else if (type == fourCC("trun")) {
        DecodePts pts;
        pts.setTrackRunBox(static_cast<TrackRunBox*>(&box));
        pts.unpackTrackRun();
        DecodePts::PresentationTimes times;
        pts.getTimeTrackRun(90000, 1000, times);
        pts.getTimeTrackRun(1, -5, times);
    }
}

void parseBoxes(BitStream& stream)
{
    // readSubBoxBitStream moves the parent past each box before it is parsed, so unknown or
    // failing boxes are skipped without stalling, and a framing error throws out to the entry
    // point and ends the input.
    while (stream.getRemainingBytes() > 0) {
        FourCCInt type = 0;
        BitStream child = stream.readSubBoxBitStream(type);
        VMF::UniquePtr<Box> box = makeBox(type);
        if (!box) {
            continue;
        }
        // A box that fails to parse is dropped without a round trip.
        try {
            box->parseBox(child);
        } catch (const Exception&) {
            continue;
        } catch (const std::out_of_range&) {
            continue;
        }
        // Errors while exercising are ignored; the box still goes through the round trip.
        try {
            exercise(*box, type);
        } catch (const Exception&) {
        } catch (const std::out_of_range&) {
        }
        roundTrip(*box, type);
    }
}

// Treats the input as up to 256 operations: each byte picks a read by op % 10 and takes its length
// from op / 10 (0 to 25) or its bit count from op % 33; for example op 64 reads a 6-byte string
// and op 30 reads 30 bits.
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
        // The vector is never cleared, so appended bytes accumulate across a script.
        case 6: stream.read8BitsArray(bytes, op / 10); break;
        case 7: {
            FourCCInt type = 0;
            stream.readSubBoxBitStream(type);
            break;
        }
        case 8: {
            BitStream copy;
            // Copies the next op / 10 bytes from the current position into a discarded stream, so
            // copyRangeTo's bounds checks run against the remaining data.
            stream.copyRangeTo(stream.getPosition(), stream.getPosition() + op / 10, copy);
            break;
        }
        default: stream.readFloat32(); break;
        }
    }
}

} // namespace

// A leading 'B' sends the rest of the input to the script; anything else is parsed as boxes;
// library Exceptions and std::out_of_range end an input quietly, any other exception escapes to
// the fuzzer, and the return is always 0.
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
