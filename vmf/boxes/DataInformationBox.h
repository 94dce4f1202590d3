// Data information "dinf" with its data reference "dref" and the entries "url " and "urn ".
#pragma once

#include "vmf/boxes/Box.h"

#include <memory>

class DataEntryBox : public FullBox {
public:
    const VMF::String& getLocation() const { return mLocation; }

protected:
    explicit DataEntryBox(FourCCInt boxType) : FullBox(boxType, 0, 0) {}
    VMF::String mLocation;
};

class DataEntryUrlBox : public DataEntryBox {
public:
    // Media data in the same file: no location follows.
    static constexpr uint32_t kSelfContained = 0x000001;

    DataEntryUrlBox();
    void writeBox(BitStream& stream) override;
    void parseBox(BitStream& stream) override;
};

class DataEntryUrnBox : public DataEntryBox {
public:
    DataEntryUrnBox();
    const VMF::String& getName() const { return mName; }
    void writeBox(BitStream& stream) override;
    void parseBox(BitStream& stream) override;

private:
    VMF::String mName;
};

class DataReferenceBox : public FullBox {
public:
    DataReferenceBox();
    const VMF::Vector<std::shared_ptr<DataEntryBox>>& getDataEntries() const { return mEntries; }
    void writeBox(BitStream& stream) override;
    // RuntimeError for an entry that is neither "url " nor "urn ", or a count the box cannot hold.
    void parseBox(BitStream& stream) override;

private:
    VMF::Vector<std::shared_ptr<DataEntryBox>> mEntries;
};

class DataInformationBox : public Box {
public:
    DataInformationBox();
    const DataReferenceBox& getDataReferenceBox() const { return mDataReferenceBox; }
    void writeBox(BitStream& stream) override;
    // The first child is read as the data reference whatever its type; others are ignored.
    void parseBox(BitStream& stream) override;

private:
    DataReferenceBox mDataReferenceBox;
};
