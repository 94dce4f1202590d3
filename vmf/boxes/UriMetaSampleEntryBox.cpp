// Timed-metadata sample entries and their URI boxes.
#include "vmf/boxes/UriMetaSampleEntryBox.h"

#include "vmf/reader/base/Exceptions.h"

namespace {

// Maps one exact URN string to a metadata kind and to the init-data type that its "uriI" child
// carries.
struct KnownUrn {
    const char* urn;
    uint32_t kind;
    uint32_t initDataType; // RawData: the running type stays as it is
};

// In the order they are tried.
const KnownUrn kKnownUrns[] = {
    {"urn:kelto:vr:metadata:audio:object:1:0", UriMetaSampleEntryBox::AudioObject, UriInitBox::RawData},
    {"urn:kelto:vr:metadata:orientation:1:0", UriMetaSampleEntryBox::Orientation, UriInitBox::RawData},
    {"urn:kelto:vr:metadata:spac:1:0", UriMetaSampleEntryBox::SpatialAudio, UriInitBox::SpacConfiguration},
    {"urn:kelto:vr:metadata:video:1:0", UriMetaSampleEntryBox::VRVideo, UriInitBox::VRVideoConfiguration},
};

// Exact, case-sensitive comparison, first match wins. Null means the URN is unknown, and callers
// then treat the kind as Other.
const KnownUrn* findUrn(const VMF::String& uri)
{
    for (const KnownUrn& known : kKnownUrns) {
        if (uri == known.urn) {
            return &known;
        }
    }
    return nullptr;
}

} // namespace

MetaDataSampleEntryBox::MetaDataSampleEntryBox(FourCCInt boxType) : SampleEntryBox(boxType) {}

UriBox::UriBox() : FullBox(fourCC("uri "), 0, 0) {}

void UriBox::parseBox(BitStream& stream)
{
    parseFullBoxHeader(stream);
    stream.readZeroTerminatedString(mUri);
}

void UriBox::writeBox(BitStream& stream)
{
    writeFullBoxHeader(stream);
    stream.writeZeroTerminatedString(mUri);
    updateSize(stream);
}

UriInitBox::UriInitBox() : FullBox(fourCC("uriI"), 0, 0) {}

// Fewer than 8 payload bytes cannot hold a child box header, so the box returns and keeps whatever
// it held before. Only the first child is read; bytes after it are ignored.
void UriInitBox::parseBox(BitStream& stream)
{
    parseFullBoxHeader(stream);
    const uint64_t payloadBytes = stream.getRemainingBytes();
    if (payloadBytes < 8) {
        return;
    }
    FourCCInt type = 0;
    BitStream child = stream.readSubBoxBitStream(type);
    // The child's own type chooses the member it is parsed into; mInitDataType is not changed
    // here.
    if (type == fourCC("spaC")) {
        mSpacConfig.parseBox(child);
    } else if (type == fourCC("vrvC")) {
        mVRVideoConfig.parseBox(child);
    } else {
        mRawInitData.clear();
        // The raw branch reads the byte count measured before the child was split off.
        child.read8BitsArray(mRawInitData, payloadBytes);
    }
}

// The payload is chosen by mInitDataType alone, not by which member parseBox filled.
void UriInitBox::writeBox(BitStream& stream)
{
    writeFullBoxHeader(stream);
    if (mInitDataType == SpacConfiguration) {
        mSpacConfig.writeBox(stream);
    } else if (mInitDataType == VRVideoConfiguration) {
        mVRVideoConfig.writeBox(stream);
    } else {
        stream.write8BitsArray(mRawInitData, mRawInitData.size());
    }
    updateSize(stream);
}

UriMetaSampleEntryBox::UriMetaSampleEntryBox() : MetaDataSampleEntryBox(fourCC("urim")) {}

void UriMetaSampleEntryBox::parseBox(BitStream& stream)
{
    MetaDataSampleEntryBox::parseBox(stream);
    bool uriSeen = false;
    // The type for "uriI" comes from the last known URN seen so far. A "uriI" that precedes the
    // "uri " box therefore gets RawData.
    uint32_t initDataType = UriInitBox::RawData;
    while (stream.getRemainingBytes() > 0) {
        FourCCInt type = 0;
        BitStream child = stream.readSubBoxBitStream(type);
        if (type == fourCC("uriI")) {
            mHasUriInitBox = true;
            mUriInitBox.setInitDataType(initDataType);
            mUriInitBox.parseBox(child);
        } else if (type == fourCC("uri ")) {
            mUriBox.parseBox(child);
            const KnownUrn* known = findUrn(mUriBox.getUri());
            // Each "uri " box sets the kind anew, so the last one wins.
            mVRMetadataType = known ? known->kind : Other;
            // A URN marked RawData leaves the running type unchanged. For example, an orientation
            // URN seen after a spatial-audio URN keeps SpacConfiguration.
            if (known && known->initDataType != UriInitBox::RawData) {
                initDataType = known->initDataType;
            }
            uriSeen = true;
        }
    }
    // A missing "uri " is only detected after every child has been read.
    if (!uriSeen) {
        throw RuntimeError("UriMetaSampleEntryBox couldn't found URI box");
    }
}

// The init-data type is recomputed from the URN at write time, replacing any type set earlier.
// Children are written as base entry, then "uri ", then "uriI".
void UriMetaSampleEntryBox::writeBox(BitStream& stream)
{
    MetaDataSampleEntryBox::writeBox(stream);
    mUriBox.writeBox(stream);
    const KnownUrn* known = findUrn(mUriBox.getUri());
    if (known && known->initDataType != UriInitBox::RawData) {
        // For video and spatial-audio URNs, "uriI" is written even when none was read. Afterwards
        // hasUriInitBox also reports true.
        mHasUriInitBox = true;
        mUriInitBox.setInitDataType(known->initDataType);
    } else {
        mUriInitBox.setInitDataType(UriInitBox::RawData);
    }
    if (mHasUriInitBox) {
        mUriInitBox.writeBox(stream);
    }
    updateSize(stream);
}
