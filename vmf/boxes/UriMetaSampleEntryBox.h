// Timed-metadata sample entries: the plain metadata entry and the URI meta entry "urim" with
// its "uri " and "uriI" boxes. The URN tells the VR metadata kind of the track.
#pragma once

#include "vmf/boxes/SPACConfigBox.h"
#include "vmf/boxes/SampleEntryBox.h"
#include "vmf/boxes/VRVideoMetadataConfigBox.h"

class MetaDataSampleEntryBox : public SampleEntryBox {
public:
    explicit MetaDataSampleEntryBox(FourCCInt boxType);
};

class UriBox : public FullBox {
public:
    UriBox();
    const VMF::String& getUri() const { return mUri; }
    void writeBox(BitStream& stream) override;
    void parseBox(BitStream& stream) override;

private:
    VMF::String mUri;
};

class UriInitBox : public FullBox {
public:
    enum InitDataType : uint32_t { RawData = 0, SpacConfiguration = 1, VRVideoConfiguration = 2 };

    UriInitBox();

    // Chooses what writeBox writes; the parse goes by the child's type instead.
    void setInitDataType(uint32_t type) { mInitDataType = type; }
    uint32_t getInitDataType() const { return mInitDataType; }
    const VRVideoMetadataConfigBox& getVRVideoMetadataConfigBox() const { return mVRVideoConfig; }
    const SPACConfigBox& getSPACConfigBox() const { return mSpacConfig; }
    // A whole child box of another type, header included.
    const VMF::Vector<uint8_t>& getRawInitData() const { return mRawInitData; }

    void writeBox(BitStream& stream) override;
    // Reads the first child only; a payload below 8 bytes keeps nothing.
    void parseBox(BitStream& stream) override;

private:
    uint32_t mInitDataType = RawData;
    VRVideoMetadataConfigBox mVRVideoConfig;
    SPACConfigBox mSpacConfig;
    VMF::Vector<uint8_t> mRawInitData;
};

class UriMetaSampleEntryBox : public MetaDataSampleEntryBox {
public:
    enum VRMetadataType : uint32_t {
        Other = 0,
        VRVideo = 1,
        AudioObject = 2,
        SpatialAudio = 3,
        Orientation = 4,
    };

    UriMetaSampleEntryBox();

    uint32_t getVRMetadataType() const { return mVRMetadataType; }
    const UriBox& getUriBox() const { return mUriBox; }
    bool hasUriInitBox() const { return mHasUriInitBox; }
    // Present also when the entry had no "uriI".
    const UriInitBox& getUriInitBox() const { return mUriInitBox; }

    // Writes "uriI" for the video and spatial-audio URNs, and otherwise when one was read.
    void writeBox(BitStream& stream) override;
    // RuntimeError when the entry has no "uri " child.
    void parseBox(BitStream& stream) override;

private:
    UriBox mUriBox;
    uint32_t mVRMetadataType = Other;
    bool mHasUriInitBox = false;
    UriInitBox mUriInitBox;
};
