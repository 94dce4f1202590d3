// Groups list and entity group boxes.
#include "vmf/boxes/GroupsListBox.h"

#include "vmf/boxes/LogStream.h"
#include "vmf/boxes/UniqueId.h"

EntityToGroupBox::EntityToGroupBox() : FullBox(fourCC("altr"), 0, 0), mGroupId(generateUniqueId(0)) {}

void EntityToGroupBox::parseBox(BitStream& stream)
{
    parseFullBoxHeader(stream);
    mGroupId = stream.read32Bits();
    const uint32_t count = stream.read32Bits();
    // The count is checked against the bytes left, at 4 per id, before reserving, so an oversized
    // count fails instead of allocating. Ids are appended to any already held.
    requireEntryBytes(stream, count, 4, "EntityToGroupBox entity count exceeds the box");
    mEntityIds.reserve(mEntityIds.size() + count);
    for (uint32_t i = 0; i < count; ++i) {
        mEntityIds.push_back(stream.read32Bits());
    }
}

void EntityToGroupBox::writeBox(BitStream& stream)
{
    writeFullBoxHeader(stream);
    stream.write32Bits(mGroupId);
    stream.write32Bits(static_cast<uint32_t>(mEntityIds.size()));
    for (uint32_t id : mEntityIds) {
        stream.write32Bits(id);
    }
    updateSize(stream);
}

GroupsListBox::GroupsListBox() : Box(fourCC("grpl")) {}

void GroupsListBox::parseBox(BitStream& stream)
{
    parseBoxHeader(stream);
    // Each child is read as its own sub-stream, so skipping an unknown type still moves past its
    // bytes.
    while (stream.getRemainingBytes() > 0) {
        FourCCInt type = 0;
        BitStream child = stream.readSubBoxBitStream(type);
        if (type == fourCC("altr")) {
            EntityToGroupBox group;
            group.parseBox(child);
            mGroups.push_back(std::move(group));
        } else {
            logWarning() << "Discarding unknown box in GroupsListBox of type '" << fourCCToString(type) << "'"
                         << std::endl;
        }
    }
}

void GroupsListBox::writeBox(BitStream& stream)
{
    // Without groups not even the box header is written, so the parent gets no grpl box at all.
    if (mGroups.empty()) {
        return;
    }
    writeBoxHeader(stream);
    // Groups are written in the order held, each with its own header and size.
    for (EntityToGroupBox& group : mGroups) {
        group.writeBox(stream);
    }
    updateSize(stream);
}
