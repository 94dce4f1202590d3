// Groups list box "grpl" with its entity groups; the alternatives group "altr" is the one known.
#pragma once

#include "vmf/boxes/Box.h"

class EntityToGroupBox : public FullBox {
public:
    // Draws a group id from generateUniqueId; a parse replaces it with the id read.
    EntityToGroupBox();
    uint32_t getGroupId() const { return mGroupId; }
    const VMF::Vector<uint32_t>& getEntityIds() const { return mEntityIds; }
    void writeBox(BitStream& stream) override;
    // RuntimeError for an entity count the box cannot hold.
    void parseBox(BitStream& stream) override;

private:
    uint32_t mGroupId;
    VMF::Vector<uint32_t> mEntityIds;
};

class GroupsListBox : public Box {
public:
    GroupsListBox();
    const VMF::Vector<EntityToGroupBox>& getEntityToGroupBoxes() const { return mGroups; }
    // Writes nothing when the list holds no group.
    void writeBox(BitStream& stream) override;
    // Groups of types other than "altr" are dropped with a warning.
    void parseBox(BitStream& stream) override;

private:
    VMF::Vector<EntityToGroupBox> mGroups;
};
