// Movie and movie header boxes.
#include "vmf/boxes/MovieBox.h"

#include "vmf/boxes/SampleDescriptionBox.h"
#include "vmf/reader/base/Exceptions.h"

namespace {
constexpr uint32_t kMaxScannedUserDataSize = 199;
constexpr char kUserDataMarker[] = "KeltoPC";

// Moves past a box header: size, type, the large size and the uuid user type.
void skipBoxHeader(BitStream& box)
{
    const uint32_t size = box.read32Bits();
    const FourCCInt type = box.read32Bits();
    if (size == 1) {
        box.read64Bits();
    }
    if (type == fourCC("uuid")) {
        box.skipBytes(16);
    }
}

// What decides whether a track is kept, read without parsing its tables.
struct TrackKind {
    FourCCInt handler = 0;
    bool hasEntry = false;
    FourCCInt firstEntry = 0;
};

// The boxes on the paths trak/mdia/hdlr and trak/mdia/minf/stbl/stsd, as the track parse reads
// them: the last "hdlr" counts, and the entries of repeated "stsd" boxes follow each other.
void scanTrackKind(BitStream box, int depth, TrackKind& kind)
{
    static const FourCCInt kPath[] = {fourCC("mdia"), fourCC("minf"), fourCC("stbl")};
    skipBoxHeader(box);
    while (box.getRemainingBytes() > 0) {
        FourCCInt type = 0;
        BitStream child = box.readSubBoxBitStream(type);
        if (depth < 3 && type == kPath[depth]) {
            scanTrackKind(child, depth + 1, kind);
        } else if (depth == 1 && type == fourCC("hdlr")) {
            HandlerBox handler;
            handler.parseBox(child);
            kind.handler = handler.getHandlerType();
        } else if (depth == 3 && type == fourCC("stsd") && !kind.hasEntry) {
            skipBoxHeader(child);
            child.read32Bits();
            if (child.read32Bits() > 0) {
                child.readSubBoxBitStream(kind.firstEntry);
                kind.hasEntry = true;
            }
        }
    }
}

// Video, sound and timed-metadata tracks whose first sample entry is one the box model reads for
// that handler. A track without any entry is kept, for the reader to refuse as malformed.
bool keepsTrack(const BitStream& track)
{
    TrackKind kind;
    scanTrackKind(track, 0, kind);
    if (kind.handler != fourCC("vide") && kind.handler != fourCC("soun") && kind.handler != fourCC("meta")) {
        return false;
    }
    return !kind.hasEntry || SampleDescriptionBox::handlerOfEntryType(kind.firstEntry) == kind.handler;
}
} // namespace

MovieHeaderBox::MovieHeaderBox()
    : FullBox(fourCC("mvhd"), 0, 0), mMatrix(std::begin(kUnityMatrix), std::end(kUnityMatrix))
{
}

void MovieHeaderBox::parseBox(BitStream& stream)
{
    parseFullBoxHeader(stream);
    if (getVersion() > 1) {
        throw RuntimeError("MovieHeaderBox::parseBox() supports only 'mvhd' version 0 or 1");
    }
    mCreationTime = readVersionedTime(stream);
    mModificationTime = readVersionedTime(stream);
    mTimeScale = stream.read32Bits();
    mDuration = readVersionedTime(stream);
    stream.read32Bits();
    stream.read16Bits();
    stream.read16Bits();
    stream.read32Bits();
    stream.read32Bits();
    mMatrix.clear();
    for (int i = 0; i < 9; ++i) {
        mMatrix.push_back(stream.read32Bits());
    }
    for (int i = 0; i < 6; ++i) {
        stream.read32Bits();
    }
    mNextTrackId = stream.read32Bits();
}

void MovieHeaderBox::writeBox(BitStream& stream)
{
    writeFullBoxHeader(stream);
    writeVersionedTime(stream, mCreationTime);
    writeVersionedTime(stream, mModificationTime);
    stream.write32Bits(mTimeScale);
    writeVersionedTime(stream, mDuration);
    stream.write32Bits(0x00010000);
    stream.write16Bits(0x0100);
    stream.write16Bits(0);
    stream.write32Bits(0);
    stream.write32Bits(0);
    for (uint32_t value : mMatrix) {
        stream.write32Bits(value);
    }
    for (int i = 0; i < 6; ++i) {
        stream.write32Bits(0);
    }
    stream.write32Bits(mNextTrackId);
    updateSize(stream);
}

MovieBox::MovieBox() : Box(fourCC("moov")) {}

VMF::Vector<const TrackBox*> MovieBox::getTrackBoxes() const
{
    VMF::Vector<const TrackBox*> tracks;
    tracks.reserve(mTrackBoxes.size());
    for (const auto& track : mTrackBoxes) {
        tracks.push_back(track.get());
    }
    return tracks;
}

VMF::Vector<TrackBox*> MovieBox::getTrackBoxes()
{
    VMF::Vector<TrackBox*> tracks;
    tracks.reserve(mTrackBoxes.size());
    for (const auto& track : mTrackBoxes) {
        tracks.push_back(track.get());
    }
    return tracks;
}

void MovieBox::parseBox(BitStream& stream)
{
    parseBoxHeader(stream);
    while (stream.getRemainingBytes() > 0) {
        FourCCInt type = 0;
        BitStream child = stream.readSubBoxBitStream(type);
        if (type == fourCC("mvhd")) {
            mMovieHeaderBox.parseBox(child);
        } else if (type == fourCC("mvex")) {
            mMovieExtendsPresent = true;
            mMovieExtendsBox.parseBox(child);
        } else if (type == fourCC("trak")) {
            // A track left out is not parsed further: its tables, of any size, cannot refuse
            // the movie.
            if (keepsTrack(child)) {
                auto track = VMF::makeUnique<TrackBox>();
                track->parseBox(child);
                mTrackBoxes.push_back(std::move(track));
            }
        } else if (type == fourCC("udta")) {
            scanUserData(child);
        } else {
            logSkippedBox(type, "' inside movie box.");
        }
    }
}

void MovieBox::scanUserData(BitStream& userData)
{
    if (userData.read32Bits() > kMaxScannedUserDataSize) {
        return;
    }
    VMF::String text;
    userData.readString(text, userData.getRemainingBytes());
    if (text.find(kUserDataMarker) != VMF::String::npos) {
        mUserDataMarker = true;
    }
}

void MovieBox::writeBox(BitStream& stream)
{
    writeBoxHeader(stream);
    mMovieHeaderBox.writeBox(stream);
    if (mMovieExtendsPresent) {
        mMovieExtendsBox.writeBox(stream);
    }
    for (auto& track : mTrackBoxes) {
        track->writeBox(stream);
    }
    updateSize(stream);
}
