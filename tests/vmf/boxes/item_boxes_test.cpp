// Meta box and item boxes from small hand-made byte streams: primary item, locations, item
// information, references, data, properties with their associations, and entity groups.
#include "box_bytes.h"

#include "vmf/boxes/ItemProperties.h"
#include "vmf/boxes/MetaBox.h"
#include "vmf/boxes/UniqueId.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Writes one infe entry. Version 3 stores a 32-bit item id, while other versions store 16 bits, so
// ids above 0xFFFF are cut short there. The strings follow in the order given: the name, then the
// content type and encoding, or the URI type.
void addInfe(BoxBytes& b, uint8_t version, uint32_t id, const char (&type)[5], const std::vector<std::string>& texts)
{
    b.openFull("infe", version, 0);
    if (version == 3) {
        b.u32(id);
    } else {
        b.u16(uint16_t(id));
    }
    // Zero, then the item type as a four-character code.
    b.u16(0).u32(fourCC(type));
    for (const std::string& text : texts) {
        b.text(text);
    }
    b.close();
}

// Each call returns one more than the previous id plus its argument. For example, first + 1 + 1000
// + 1 gives first + 1002. The check stays relative to the first id because the counter is shared,
// and constructing an EntityToGroupBox also takes the next id from it.
TEST(ItemBoxesTest, UniqueIdsNeverRepeat)
{
    const uint32_t first = generateUniqueId(0);
    EXPECT_EQ(generateUniqueId(0), first + 1);
    EXPECT_EQ(generateUniqueId(1000), first + 1002);
    EXPECT_EQ(generateUniqueId(0), first + 1003);
    EntityToGroupBox group; // draws one id
    EXPECT_EQ(group.getGroupId(), first + 1004);
    EXPECT_EQ(generateUniqueId(0), first + 1005);
}

TEST(ItemBoxesTest, PrimaryItemAndLocations)
{
    BoxBytes pitm0;
    pitm0.openFull("pitm", 0, 0).u16(0x1234).close();
    EXPECT_EQ(parsedAs<PrimaryItemBox>(pitm0).getItemId(), 0x1234u);
    BoxBytes pitm1;
    pitm1.openFull("pitm", 1, 0).u32(0x12345678).close();
    EXPECT_EQ(parsedAs<PrimaryItemBox>(pitm1).getItemId(), 0x12345678u);

    BoxBytes version0;
    // 0x44 selects four-byte offsets and four-byte lengths. The 0x00 byte gives a base offset size
    // of 0, so each base offset reads as 0. A version 0 box has a 16-bit item count, here 2.
    version0.openFull("iloc", 0, 0).u8(0x44).u8(0x00).u16(2);
    // Item 1: data reference 0, one extent at offset 100 with length 50. Version 0 has no
    // construction method field.
    version0.u16(1).u16(0).u16(1).u32(100).u32(50);
    // Item 2 has two extents, (200, 10) and (300, 20). The test checks the second length, 20.
    version0.u16(2).u16(0).u16(2).u32(200).u32(10).u32(300).u32(20).close();
    ItemLocationBox iloc = parsedAs<ItemLocationBox>(version0);
    ASSERT_EQ(iloc.getItemLocations().size(), 2u);
    EXPECT_EQ(iloc.getItemLocations()[0].baseOffset, 0u);
    EXPECT_EQ(iloc.getItemLocations()[0].extents[0].extentOffset, 100u);
    EXPECT_EQ(iloc.getItemLocations()[1].extents[1].extentLength, 20u);

    BoxBytes version3;
    // In an unknown version the size nibbles are still decoded: 0x48 gives offset 4 and length 8,
    // and 0x40 gives base offset 4. No items are read, and the parse does not fail.
    version3.openFull("iloc", 3, 0).u8(0x48).u8(0x40).close();
    ItemLocationBox unknownVersion = parsedAs<ItemLocationBox>(version3);
    EXPECT_EQ(unknownVersion.getOffsetSize(), 4);
    EXPECT_EQ(unknownVersion.getLengthSize(), 8);
    EXPECT_EQ(unknownVersion.getBaseOffsetSize(), 4);
    EXPECT_TRUE(unknownVersion.getItemLocations().empty());

    // Eight-byte fields are kept whole.
    BoxBytes wide;
    // 0x88 and 0x80 select eight-byte offset, length and base offset. Item 5 has construction
    // method 1 and data reference 0. Each 64-bit value has bits above 32 set, so any truncation to
    // 32 bits would show.
    wide.openFull("iloc", 1, 0).u8(0x88).u8(0x80).u16(1).u16(5).u16(1).u16(0).u64(0x100000000ull).u16(1);
    wide.u64(0x0000000100000010ull).u64(0x200000000ull).close();
    ItemLocationBox wideFields = parsedAs<ItemLocationBox>(wide);
    const ItemLocation& item = wideFields.getItemLocations().at(0);
    EXPECT_EQ(item.constructionMethod, 1u);
    EXPECT_EQ(item.baseOffset, 0x100000000ull);
    EXPECT_EQ(item.extents[0].extentOffset, 0x0000000100000010ull);
    EXPECT_EQ(item.extents[0].extentLength, 0x200000000ull);
    EXPECT_EQ(wideFields.getVersion(), 1);

    // A version-2 box keeps its version and 32-bit ids after an item with a construction method.
    BoxBytes version2;
    // Version 2 uses 32-bit counts and ids. 0x40 gives four-byte offsets and no lengths. The first
    // item reads construction method 1, and the second item's id must still be read as 32 bits
    // afterwards.
    version2.openFull("iloc", 2, 0).u8(0x40).u8(0x00).u32(2);
    version2.u32(0x10001).u16(1).u16(0).u16(1).u32(7);
    version2.u32(0x10002).u16(0).u16(0).u16(1).u32(8).close();
    ItemLocationBox idsAfterMethod = parsedAs<ItemLocationBox>(version2);
    EXPECT_EQ(idsAfterMethod.getVersion(), 2);
    ASSERT_EQ(idsAfterMethod.getItemLocations().size(), 2u);
    EXPECT_EQ(idsAfterMethod.getItemLocations()[1].itemId, 0x10002u);
    EXPECT_EQ(idsAfterMethod.getItemLocations()[1].extents[0].extentOffset, 8u);

    BoxBytes tooWide;
    // 0x94 asks for nine-byte offsets. Any size above 8 is refused.
    tooWide.openFull("iloc", 0, 0).u8(0x94).u8(0x00).u16(0).close();
    EXPECT_EQ(failureText([&] { parsedAs<ItemLocationBox>(tooWide); }), "ItemLocationBox field wider than 8 bytes");
}

TEST(ItemBoxesTest, ItemInformationEntries)
{
    BoxBytes b;
    // A version 0 iinf box has a 16-bit entry count.
    b.openFull("iinf", 0, 0).u16(4);
    addInfe(b, 2, 1, "hvc1", {"image"});
    addInfe(b, 2, 2, "mime", {"xmp", "application/rdf+xml", "gzip"});
    addInfe(b, 2, 3, "mime", {"", "text/plain"}); // no content encoding in the entry
    // The id 0x10004 needs version 3 to survive.
    addInfe(b, 3, 0x10004, "uri ", {"", "urn:x"});
    b.close();
    ItemInfoBox iinf = parsedAs<ItemInfoBox>(b);
    const auto& entries = iinf.getItemInfoEntries();
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].getItemType(), fourCC("hvc1"));
    EXPECT_EQ(entries[0].getItemName(), VMF::String("image"));
    EXPECT_EQ(entries[1].getContentType(), VMF::String("application/rdf+xml"));
    EXPECT_EQ(entries[1].getContentEncoding(), VMF::String("gzip"));
    EXPECT_EQ(entries[2].getContentType(), VMF::String("text/plain"));
    EXPECT_EQ(entries[2].getContentEncoding(), VMF::String(""));
    EXPECT_EQ(entries[3].getItemID(), 0x10004u);
    EXPECT_EQ(entries[3].getItemUriType(), VMF::String("urn:x"));

    // Version 1 always carries the file-delivery extension.
    BoxBytes version1;
    // Version 1 places the extension type "fdel" as four bytes without a terminator, after the
    // name, content type and encoding.
    version1.openFull("infe", 1, 0).u16(9).u16(0).text("n").text("t").text("e").text("fdel", false);
    // After the location and MD5 strings come the content length (0, 100 read as one 64-bit value,
    // so 100) and the transfer length (1, 0, so 0x100000000). Then come a count of 2 group ids, 11
    // and 12. getGroupId(1) is zero-based, so it gives 12.
    version1.text("loc").text("md5").u32(0).u32(100).u32(1).u32(0).u8(2).u32(11).u32(12).close();
    ItemInfoEntry delivery = parsedAs<ItemInfoEntry>(version1);
    auto extension = std::dynamic_pointer_cast<const FDItemInfoExtension>(delivery.getItemInfoExtension());
    ASSERT_NE(extension, nullptr);
    EXPECT_EQ(extension->getContentLength(), 100u);
    EXPECT_EQ(extension->getTransferLength(), 0x100000000ull);
    EXPECT_EQ(extension->getGroupId(1), 12u);
}

TEST(ItemBoxesTest, ReferencesAndData)
{
    for (uint8_t version : {0, 1}) {
        SCOPED_TRACE(int(version));
        // Writes an item id sized to the box version: 16 bits for version 0, 32 bits for version
        // 1.
        auto id = [&](BoxBytes& b, uint32_t value) -> BoxBytes& { return version ? b.u32(value) : b.u16(uint16_t(value)); };
        BoxBytes b;
        b.openFull("iref", version, 0);
        b.open("thmb");
        // In the thmb box, item 2 refers to one item, item 1.
        id(b, 2).u16(1);
        id(b, 1).u32(0xDEADBEEF).close(); // bytes after the ids stay inside this box
        b.open("dimg");
        id(b, 3).u16(2);
        // In the dimg box, item 3 refers to items 1 and 2. Because the extra word in thmb is
        // skipped by box size, dimg is found at its own header.
        id(id(b, 1), 2).close();
        b.close();
        ItemReferenceBox iref = parsedAs<ItemReferenceBox>(b);
        ASSERT_EQ(iref.getReferences().size(), 2u);
        EXPECT_EQ(iref.getReferences()[0].getType(), fourCC("thmb"));
        EXPECT_EQ(iref.getReferences()[0].getFromItemID(), 2u);
        EXPECT_EQ(iref.getReferences()[1].getToItemIds(), (VMF::Vector<uint32_t> {1, 2}));
    }

    BoxBytes empty;
    empty.open("idat").close();
    ItemDataBox idat = parsedAs<ItemDataBox>(empty);
    EXPECT_TRUE(idat.getData().empty());
    BitStream written;
    idat.writeBox(written);
    // An idat with no data writes nothing at all, not even a box header.
    EXPECT_EQ(written.getSize(), 0u);
}

TEST(ItemBoxesTest, PropertiesAndAssociations)
{
    BoxBytes b;
    b.open("iprp").open("ipco");
    // Properties are numbered from 1 in the order written: ispe 1, free 2 (kept as an unknown
    // property), irot 3, imir 4, auxC 5.
    b.openFull("ispe", 0, 0).u32(256).u32(128).close();
    b.open("free").u32(1).close();
    // The rotation byte counts quarter turns, so 3 gives 270 degrees.
    b.open("irot").u8(3).close();
    b.open("imir").u8(0).close();
    b.openFull("auxC", 0, 0).text("urn:alpha").raw({1, 2}).close();
    b.close();
    // In a version 0 ipma with flags 0, each entry holds a 16-bit item id, an 8-bit association
    // count, and one byte per association. The top bit of that byte marks essential, and the low 7
    // bits give the property index.
    b.openFull("ipma", 0, 0).u32(3);
    // 0x81 is essential index 1, and 0x03 is non-essential index 3.
    b.u16(1).u8(2).u8(0x81).u8(0x03);
    b.u16(2).u8(1).u8(0x83);
    // Item 1 keeps its first two associations.
    b.u16(1).u8(1).u8(0x02); // a second entry for item 1 is dropped
    b.close();
    b.openFull("ipma", 0, 1).u32(0).close(); // only the first association box is read
    b.close();
    ItemPropertiesBox iprp = parsedAs<ItemPropertiesBox>(b);
    const ItemPropertyContainer& properties = iprp.getItemPropertyContainer();
    ASSERT_EQ(properties.getProperties().size(), 5u);
    EXPECT_NE(dynamic_cast<const UnknownProperty*>(properties.getProperty(2)), nullptr);
    const auto* rotation = dynamic_cast<const ImageRotation*>(properties.getProperty(3));
    ASSERT_NE(rotation, nullptr);
    EXPECT_EQ(rotation->getAngle(), 270u);
    EXPECT_FALSE(dynamic_cast<const ImageMirror&>(*properties.getProperty(4)).getAxis());
    EXPECT_EQ(dynamic_cast<const AuxiliaryTypeProperty&>(*properties.getProperty(5)).getAuxType(),
        VMF::String("urn:alpha"));
    const auto& associations = iprp.getItemPropertyAssociation().getAssociations();
    ASSERT_EQ(associations.size(), 2u);
    ASSERT_EQ(associations.at(1).size(), 2u);
    EXPECT_TRUE(associations.at(1)[0].essential);
    EXPECT_EQ(associations.at(1)[0].propertyIndex, 1);
    EXPECT_FALSE(associations.at(1)[1].essential);
    EXPECT_EQ(associations.at(2)[0].propertyIndex, 3);

    BoxBytes wideIndexes;
    // Version 1 widens item ids to 32 bits. Flag 1 widens each association to 16 bits: the top bit
    // is essential and the low 15 bits are the index, so 0x8000 | 300 gives index 300.
    wideIndexes.openFull("ipma", 1, 1).u32(1).u32(0x10000).u8(1).u16(0x8000 | 300).close();
    ItemPropertyAssociation wide = parsedAs<ItemPropertyAssociation>(wideIndexes);
    EXPECT_EQ(wide.getAssociations().at(0x10000)[0].propertyIndex, 300);

    BoxBytes notAssociations;
    // Anything after ipco that is not an ipma box is refused.
    notAssociations.open("iprp").open("ipco").close().open("free").close().close();
    EXPECT_EQ(failureText([&] { parsedAs<ItemPropertiesBox>(notAssociations); }),
        "ItemPropertiesBox includes a box which is not ipma");
}

TEST(ItemBoxesTest, GroupsListKeepsAlternatives)
{
    BoxBytes b;
    b.open("grpl");
    // The altr box holds group id 77, entity count 2, and entities 1 and 2.
    b.openFull("altr", 0, 0).u32(77).u32(2).u32(1).u32(2).close();
    // Only the altr group appears in the result; the ster group is not kept.
    b.openFull("ster", 0, 0).u32(78).u32(2).u32(1).u32(2).close();
    b.close();
    GroupsListBox grpl = parsedAs<GroupsListBox>(b);
    ASSERT_EQ(grpl.getEntityToGroupBoxes().size(), 1u);
    EXPECT_EQ(grpl.getEntityToGroupBoxes()[0].getGroupId(), 77u);
    EXPECT_EQ(grpl.getEntityToGroupBoxes()[0].getEntityIds(), (VMF::Vector<uint32_t> {1, 2}));
}

} // namespace
