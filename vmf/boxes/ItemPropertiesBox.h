// Item properties box "iprp": the property container "ipco" and the association box "ipma"
// that gives each item its properties by 1-based position in the container.
#pragma once

#include "vmf/boxes/Box.h"

#include <memory>

class ItemPropertyContainer : public Box {
public:
    ItemPropertyContainer();
    // In file order; an item's property index n names element n - 1.
    const VMF::Vector<std::shared_ptr<Box>>& getProperties() const { return mProperties; }
    // Null for index 0 or past the end.
    const Box* getProperty(uint32_t index) const;
    void writeBox(BitStream& stream) override;
    // Parses whatever the box's type; properties of unknown types are kept as placeholders.
    void parseBox(BitStream& stream) override;

private:
    VMF::Vector<std::shared_ptr<Box>> mProperties;
};

class ItemPropertyAssociation : public FullBox {
public:
    struct Association {
        bool essential = false;
        uint16_t propertyIndex = 0;
    };
    using AssociationList = VMF::Vector<Association>;

    ItemPropertyAssociation();
    // Item id to its associations, in ascending id order.
    const VMF::Map<uint32_t, AssociationList>& getAssociations() const { return mAssociations; }
    // Chooses the narrowest version and flags the content allows before writing.
    void writeBox(BitStream& stream) override;
    // The first entry of an item id stays. RuntimeError for counts the box cannot hold.
    void parseBox(BitStream& stream) override;

private:
    VMF::Map<uint32_t, AssociationList> mAssociations;
};

class ItemPropertiesBox : public Box {
public:
    ItemPropertiesBox();
    const ItemPropertyContainer& getItemPropertyContainer() const { return mContainer; }
    const ItemPropertyAssociation& getItemPropertyAssociation() const { return mAssociation; }
    void writeBox(BitStream& stream) override;
    // The first child is read as the container, the second must be "ipma" (RuntimeError
    // otherwise); further children are not read.
    void parseBox(BitStream& stream) override;

private:
    ItemPropertyContainer mContainer;
    ItemPropertyAssociation mAssociation;
};
