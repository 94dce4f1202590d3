// Counted arrays of the reader interface: storage layout, deep copies, FourCC terminators,
// result texts and track ids.
#include "vmf/reader/DynArray.h"
#include "vmf/reader/TrackId.h"
#include "vmf/reader/VMFErrorCodes.h"
#include "vmf/reader/VMFRecords.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(DynArrayTest, EmptyAndSizedArrays)
{
    // A default array has no storage, while DynArray(0) still allocates.
    VMF::DynArray<uint32_t> none;
    EXPECT_EQ(none.size, 0u);
    EXPECT_EQ(none.elements, nullptr);

    VMF::DynArray<uint32_t> zero(0);
    EXPECT_EQ(zero.size, 0u);
    EXPECT_NE(zero.elements, nullptr);

    VMF::DynArray<VMF::SegmentInformation> filled(3);
    uint64_t count = 0;
    // The element count is stored in the 8 bytes just before the elements.
    std::memcpy(&count, reinterpret_cast<const char*>(filled.elements) - 8, 8);
    EXPECT_EQ(count, 3u);
    // New elements are zero-initialized.
    EXPECT_EQ(filled[2].dataSize, 0u);
    EXPECT_EQ(filled[2].startDataOffset, 0u);

    // UINT64_MAX / 8 elements of 8 bytes need nearly 2^64 bytes and must throw AllocationError.
    EXPECT_THROW(VMF::DynArray<uint64_t>(UINT64_MAX / 8), VMF::AllocationError);
}

TEST(DynArrayTest, AssignmentCopiesInnerArraysDeeply)
{
    VMF::DynArray<uint32_t> ids(2);
    ids[0] = 7;
    // Self-assignment must keep both the size and the contents.
    ids = ids;
    EXPECT_EQ(ids.size, 2u);
    EXPECT_EQ(ids[0], 7u);

    VMF::DynArray<VMF::TrackInformation> copy;
    {
        VMF::DynArray<VMF::TrackInformation> tracks(1);
        // 65539 is init segment 1 with local track 3, as TrackIdTest splits it.
        tracks[0].trackId = 65539;
        tracks[0].alternateTrackIds = VMF::DynArray<uint32_t>(2);
        tracks[0].alternateTrackIds[1] = 4;
        tracks[0].referenceTrackIds = VMF::DynArray<VMF::TypeToTrackIDs>(1);
        tracks[0].referenceTrackIds[0].type = VMF::FourCC("cdsc");
        tracks[0].referenceTrackIds[0].trackIds = VMF::DynArray<uint32_t>(1);
        tracks[0].referenceTrackIds[0].trackIds[0] = 9;
        copy = VMF::DynArray<VMF::TrackInformation>(5); // released by the assignment below
        // tracks is destroyed at the end of this scope, so the checks after it read only copy's
        // own nested arrays.
        copy = tracks;
    }
    ASSERT_EQ(copy.size, 1u);
    EXPECT_EQ(copy[0].alternateTrackIds[1], 4u);
    EXPECT_STREQ(copy[0].referenceTrackIds[0].type.value, "cdsc");
    EXPECT_EQ(copy[0].referenceTrackIds[0].trackIds[0], 9u);

    VMF::SpatialAudioProperty property {};
    property.positionGroups = VMF::DynArray<VMF::DynArray<VMF::SpatialPosition>>(2);
    property.positionGroups[1] = VMF::DynArray<VMF::SpatialPosition>(1);
    property.positionGroups[1][0].z = 1.5f;
    VMF::SpatialAudioProperty other = property;
    EXPECT_FLOAT_EQ(other.positionGroups[1][0].z, 1.5f);
    // The nested arrays of the copy have their own storage, not the original's.
    EXPECT_NE(other.positionGroups[1].elements, property.positionGroups[1].elements);
}

TEST(DynArrayTest, CopiedFourCCsAreTerminated)
{
    VMF::DynArray<VMF::FourCC> brands(2);
    // Five bytes are written into the value, leaving a fifth character after the four; the copy
    // must end at four.
    std::memcpy(brands[0].value, "isomX", 5);
    std::memcpy(brands[1].value, "avc1Y", 5);
    VMF::DynArray<VMF::FourCC> copy;
    copy = brands;
    EXPECT_STREQ(copy[0].value, "isom");
    EXPECT_STREQ(copy[1].value, "avc1");
    // An integer FourCC takes its high byte first: 0x6d6f6f76 gives "moov".
    EXPECT_STREQ(VMF::FourCC(0x6d6f6f76u).value, "moov");
}

TEST(FileReaderExceptionTest, TextsByCode)
{
    struct Case {
        int32_t code;
        const char* message;
        const char* text;
    };
    // Codes 0 and 13 through 15 get the generic text, and a non-empty message replaces the code's
    // own text.
    const Case cases[] = {
        { 1, "", "Unable to open input file." },
        { 5, "", "Invalid API method parameter." },
        { 11, "", "The item is unaccessible because it is protected." },
        { 12, "", "Reader not initialized. Call initialize() first." },
        { 0, "", "Unspecified error." },
        { 13, "", "Unspecified error." },
        { 14, "", "Unspecified error." },
        { 15, "", "Unspecified error." },
        { 5, "own text", "own text" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_STREQ(VMF::FileReaderException(c.code, c.message).what(), c.text);
    }
}

TEST(TrackIdTest, SplitAndForm)
{
    // The public id is the init segment id times 65536 plus the local id: 1 × 65536 + 3 = 65539.
    EXPECT_EQ(VMF::initSegmentIdOf(65539), 1u);
    EXPECT_EQ(VMF::localTrackIdOf(65539), 3u);
    EXPECT_EQ(VMF::initSegmentIdOf(3), 0u);
    EXPECT_EQ(VMF::makePublicTrackId(1, 3), 65539u);
    try {
        // A local id of 65536 does not fit in the low 16 bits, so forming the id throws with error
        // code 2.
        VMF::makePublicTrackId(0, 65536);
        FAIL() << "no error";
    } catch (const VMF::FileReaderException& error) {
        EXPECT_EQ(error.getErrorCode(), 2);
    }
}

} // namespace
