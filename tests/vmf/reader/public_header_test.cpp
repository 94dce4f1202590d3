// The public reader header compiles and works on its own: this file includes nothing else of ours.
#include "vmf/reader/VMFFileReaderInterface.h"

#include <gtest/gtest.h>

#include <type_traits>

namespace {

static_assert(std::is_abstract<VMF::VMFFileReaderInterface>::value, "interface only");
static_assert(sizeof(VMF::FourCC) == 5, "four characters and a zero");

TEST(PublicHeaderTest, RecordsResultCodesAndExceptionsAreUsable)
{
    VMF::DynArray<VMF::TrackInformation> tracks(2);
    tracks[0].trackId = (1u << 16) | 3u;
    tracks[0].trackURI = VMF::DynArray<char>(1);
    EXPECT_EQ(tracks[0].trackURI[0], '\0');
    EXPECT_EQ(VMF::FILE_READ_ERROR, 3);
    EXPECT_EQ(VMF::INVALID_SEGMENT, 15);
    try {
        throw VMF::FileReaderException(VMF::UNINITIALIZED);
    } catch (const Exception& error) {
        EXPECT_STREQ(error.what(), "Reader not initialized. Call initialize() first.");
    }
}

} // namespace
