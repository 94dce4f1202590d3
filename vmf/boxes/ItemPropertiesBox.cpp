// Item properties box, property container and property associations.
#include "vmf/boxes/ItemPropertiesBox.h"

#include "vmf/boxes/AvcConfigurationBox.h"
#include "vmf/boxes/HevcConfigurationBox.h"
#include "vmf/boxes/ItemProperties.h"
#include "vmf/boxes/LogStream.h"
#include "vmf/boxes/VisualSampleEntryBox.h"
#include "vmf/reader/base/Exceptions.h"

namespace {

// Builds a default T and returns it through the Box base, giving every table entry the same
// signature.
template <class T>
std::shared_ptr<Box> create()
{
    return VMF::makeShared<T>();
}

struct PropertyFactory {
    FourCCInt type;
    std::shared_ptr<Box> (*create)();
};

// Searched in order for each child type; any type not listed becomes an UnknownProperty.
const PropertyFactory kPropertyFactories[] = {
    {fourCC("auxC"), create<AuxiliaryTypeProperty>},
    {fourCC("avcC"), create<AvcConfigurationBox>},
    {fourCC("clap"), create<CleanAperture>},
    {fourCC("hvcC"), create<HevcConfigurationBox>},
    {fourCC("imir"), create<ImageMirror>},
    {fourCC("irot"), create<ImageRotation>},
    {fourCC("ispe"), create<ImageSpatialExtentsProperty>},
    {fourCC("rloc"), create<ImageRelativeLocationProperty>},
};

} // namespace

ItemPropertyContainer::ItemPropertyContainer() : Box(fourCC("ipco")) {}

const Box* ItemPropertyContainer::getProperty(uint32_t index) const
{
    // Indexes are 1-based: index 1 returns element 0, and index 0 means no property.
    return index == 0 || index > mProperties.size() ? nullptr : mProperties[index - 1].get();
}

void ItemPropertyContainer::parseBox(BitStream& stream)
{
    parseBoxHeader(stream);
    // A wrong type is only logged; the children are still read as properties.
    if (getType() != fourCC("ipco")) {
        logError() << "Reading ipco, found '" << fourCCToString(getType()) << "' instead." << std::endl;
    }
    // Reads children until the box is used up, each cut out as its own sub stream.
    while (stream.getRemainingBytes() > 0) {
        FourCCInt type = 0;
        BitStream child = stream.readSubBoxBitStream(type);
        std::shared_ptr<Box> property;
        for (const PropertyFactory& factory : kPropertyFactories) {
            if (factory.type == type) {
                property = factory.create();
                break;
            }
        }
        if (!property) {
            logWarning() << "Skipping an unknown box of type '" << fourCCToString(type) << "' in ItemPropertyContainer."
                         << std::endl;
            property = VMF::makeShared<UnknownProperty>(type);
        }
        property->parseBox(child);
        // Every child is kept in file order, unknown ones too, so the positions used by "ipma"
        // stay aligned.
        mProperties.push_back(property);
    }
}

void ItemPropertyContainer::writeBox(BitStream& stream)
{
    writeBoxHeader(stream);
    for (const auto& property : mProperties) {
        property->writeBox(stream);
    }
    updateSize(stream);
}

ItemPropertyAssociation::ItemPropertyAssociation() : FullBox(fourCC("ipma"), 0, 0) {}

// Version nonzero means 32-bit item ids; flag bit 0 means each association is 16 bits, one
// essential bit and a 15-bit index, instead of 8 bits with a 7-bit index.
void ItemPropertyAssociation::parseBox(BitStream& stream)
{
    parseFullBoxHeader(stream);
    const bool largeIds = getVersion() != 0;
    const bool wideIndexes = (getFlags() & 1u) != 0;
    const uint32_t entryCount = stream.read32Bits();
    // Smallest entry is the id plus the count byte: 2 + 1 = 3 bytes, or 4 + 1 = 5 bytes with large
    // ids.
    requireEntryBytes(stream, entryCount, largeIds ? 5 : 3, "ItemPropertyAssociation entry count exceeds the box");
    for (uint32_t i = 0; i < entryCount; ++i) {
        const uint32_t itemId = largeIds ? stream.read32Bits() : stream.read16Bits();
        const uint8_t count = stream.read8Bits();
        // Each association takes 1 byte, or 2 with wide indexes.
        requireEntryBytes(stream, count, wideIndexes ? 2 : 1, "ItemPropertyAssociation association count exceeds the box");
        AssociationList associations;
        associations.reserve(count);
        for (uint32_t a = 0; a < count; ++a) {
            Association association;
            association.essential = stream.readBits(1) != 0;
            association.propertyIndex = static_cast<uint16_t>(stream.readBits(wideIndexes ? 15 : 7));
            associations.push_back(association);
        }
        // emplace leaves an existing key untouched, and the map is not cleared, so entries from an
        // earlier parse also win.
        mAssociations.emplace(itemId, std::move(associations));
    }
}

// Scans all entries first: any id above 0xFFFF selects version 1 and any index above 127 sets flag
// 1; an index of 200 therefore writes every association in 16 bits.
void ItemPropertyAssociation::writeBox(BitStream& stream)
{
    bool largeIds = false;
    bool wideIndexes = false;
    for (const auto& [itemId, associations] : mAssociations) {
        largeIds = largeIds || itemId > 0xFFFF;
        for (const Association& association : associations) {
            wideIndexes = wideIndexes || association.propertyIndex > 127;
        }
    }
    setVersion(largeIds ? 1 : 0);
    setFlags(wideIndexes ? 1 : 0);
    // The header is written only after setVersion and setFlags, so it carries the widths chosen
    // above.
    writeFullBoxHeader(stream);
    // One entry per distinct item id, in ascending id order.
    stream.write32Bits(static_cast<uint32_t>(mAssociations.size()));
    for (const auto& [itemId, associations] : mAssociations) {
        if (largeIds) {
            stream.write32Bits(itemId);
        } else {
            stream.write16Bits(static_cast<uint16_t>(itemId));
        }
        stream.write8Bits(static_cast<uint8_t>(associations.size()));
        for (const Association& association : associations) {
            stream.writeBits(association.essential ? 1 : 0, 1);
            stream.writeBits(association.propertyIndex, wideIndexes ? 15 : 7);
        }
    }
    updateSize(stream);
}

ItemPropertiesBox::ItemPropertiesBox() : Box(fourCC("iprp")) {}

// The first child is parsed as the container whatever its type, which ItemPropertyContainer only
// logs.
void ItemPropertiesBox::parseBox(BitStream& stream)
{
    parseBoxHeader(stream);
    FourCCInt type = 0;
    BitStream container = stream.readSubBoxBitStream(type);
    mContainer.parseBox(container);
    // The type variable is overwritten here, so the check below sees only the second child's type.
    BitStream association = stream.readSubBoxBitStream(type);
    if (type != fourCC("ipma")) {
        throw RuntimeError("ItemPropertiesBox includes a box which is not ipma");
    }
    mAssociation.parseBox(association);
    // Extra children are left unread, with only a warning.
    if (stream.getRemainingBytes() > 0) {
        logWarning() << "ItemPropertiesBox::parseBox() supports currently only one ipma box, but there seems to  be more."
                     << std::endl;
    }
}

void ItemPropertiesBox::writeBox(BitStream& stream)
{
    // The container is written before the associations, the same order parseBox expects.
    writeBoxHeader(stream);
    mContainer.writeBox(stream);
    mAssociation.writeBox(stream);
    updateSize(stream);
}
