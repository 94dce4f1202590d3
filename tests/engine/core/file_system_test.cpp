// Files by URI scheme over temporary asset and storage folders: URI splitting, streams,
// existence, path refusal and normalisation, and the storage records.
#include "test_allocator.h"

#include <kvr/AssetFileManager.h>
#include <kvr/AssetFileStream.h>
#include <kvr/FileStream.h>
#include <kvr/FileSystem.h>
#include <kvr/SecureStorage.h>
#include <kvr/StorageFileManager.h>
#include <kvr/StorageFileStream.h>
#include <kvr/Uri.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

namespace {

TEST(Uri, SchemeAndPath)
{
    // The scheme keeps its "://" and the path is whatever follows the first "://"; text without
    // one has an empty scheme and is all path.
    struct Case {
        const char* uri;
        const char* scheme;
        const char* path;
    };
    const Case cases[] = {
        { "asset://a/b", "asset://", "a/b" },
        { "a/b", "", "a/b" },
        { "file://", "file://", "" },
        { "file:///abs/x", "file://", "/abs/x" },
        { "x://y://z", "x://", "y://z" },
        { "", "", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uri);
        EXPECT_STREQ(KVR::getUriScheme(c.uri).getData(), c.scheme);
        EXPECT_STREQ(KVR::stripUriScheme(c.uri).getData(), c.path);
    }
    EXPECT_STREQ(KVR::getUriScheme(nullptr).getData(), "");
    EXPECT_STREQ(KVR::stripUriScheme(nullptr).getData(), "");

    // Too long for the engine's URI texts: nothing is cut to a different path.
    const std::string tooLong = "file://" + std::string(1024 - 7, 'a');
    // A URI of 1024 bytes gives empty results for both calls, not a truncated one.
    EXPECT_STREQ(KVR::getUriScheme(tooLong.c_str()).getData(), "");
    EXPECT_STREQ(KVR::stripUriScheme(tooLong.c_str()).getData(), "");
}

class FileSystemTest : public testing::Test {
protected:
    void SetUp() override
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kvr-files-XXXXXX";
        // mkdtemp fills in the XXXXXX of the buffer in place, which is why the string's own data
        // is passed; it returns null on failure.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
        fs::create_directories(m_root / "assets" / "shaders");
        fs::create_directories(m_root / "storage" / "sub");
        writeFile(m_root / "assets" / "shaders" / "x.glsl", "0123456789");
        writeFile(m_root / "secret.txt", "secret");
        // The roots are set through static calls, so TearDown resets them before deleting the
        // folder.
        ASSERT_TRUE(KVR::AssetFileManager::setResourcePath((m_root / "assets").c_str()));
        ASSERT_TRUE(KVR::StorageFileManager::setStoragePath((m_root / "storage").c_str()));
    }
    void TearDown() override
    {
        KVR::AssetFileManager::setResourcePath(nullptr);
        KVR::StorageFileManager::setStoragePath("");
        fs::remove_all(m_root);
    }

    static void writeFile(const fs::path& path, const std::string& bytes)
    {
        // The temporary stream is flushed and closed at the end of the statement, before any test
        // reads the file.
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::string readFile(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    fs::path storage(const char* name) const { return m_root / "storage" / name; }

    // Built before SetUp and destroyed after TearDown, so it spans everything each test does.
    kvrtest::MemorySystemScope m_memory;
    fs::path m_root;
};

TEST_F(FileSystemTest, AssetStreamReadsSeeksAndTells)
{
    KVR::FileStream* stream = KVR::FileSystem::open("asset://shaders/x.glsl", KVR::FileSystem::Read);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->getType(), KVR::FileStream::Asset);
    EXPECT_EQ(stream->getSize(), 10);
    char bytes[16] = {};
    EXPECT_EQ(stream->read(bytes, 4), 4);
    EXPECT_EQ(std::string(bytes, 4), "0123");
    EXPECT_EQ(stream->tell(), 4);
    // Seek is relative to the current position. Going back 10 from 4 would land before the start
    // and is clamped to 0.
    EXPECT_TRUE(stream->seek(-10)); // clamped to 0
    EXPECT_EQ(stream->tell(), 0);
    EXPECT_TRUE(stream->seek(7 - stream->tell())); // absolute positioning
    // Only 3 of the 10 bytes remain after position 7.
    EXPECT_EQ(stream->read(bytes, 16), 3);
    EXPECT_EQ(std::string(bytes, 3), "789");
    EXPECT_EQ(stream->read(bytes, 16), 0);
    stream->close();
    EXPECT_FALSE(stream->isOpen());
    // Once closed, the stream reports nothing: no bytes read, -1 from tell, a size of 0, and no
    // seek.
    EXPECT_EQ(stream->read(bytes, 4), 0);
    EXPECT_EQ(stream->tell(), -1);
    EXPECT_EQ(stream->getSize(), 0);
    EXPECT_FALSE(stream->seek(1));
    // close on the stream does not release the object, so FileSystem::close is still needed; a
    // null pointer is accepted.
    KVR::FileSystem::close(stream);
    KVR::FileSystem::close(nullptr);
}

TEST_F(FileSystemTest, SchemesAndExistence)
{
    struct Case {
        const char* uri;
        bool exists;
    };
    const Case cases[] = {
        { "asset://shaders/x.glsl", true },
        { "asset://shaders", false }, // a directory
        { "asset://missing", false },
        { "ASSET://shaders/x.glsl", false }, // schemes are exact
        { "shaders/x.glsl", false }, // no scheme
        { "file://sub", false }, // a directory
        { "file://", false },
        { "http://shaders/x.glsl", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uri);
        EXPECT_EQ(KVR::FileSystem::fileExists(c.uri), c.exists);
        KVR::FileStream* stream = KVR::FileSystem::open(c.uri, KVR::FileSystem::Read);
        // Opening must succeed in exactly the cases where fileExists says yes.
        EXPECT_EQ(stream != nullptr, c.exists);
        KVR::FileSystem::close(stream);
    }
    // 4 is not a valid access mode, so open returns null.
    EXPECT_EQ(KVR::FileSystem::open("asset://shaders/x.glsl", static_cast<KVR::FileSystem::AccessMode>(4)),
        nullptr);
}

TEST_F(FileSystemTest, ReadingAMissingStorageFileDoesNotCreateIt)
{
    EXPECT_EQ(KVR::FileSystem::open("file://new.txt", KVR::FileSystem::Read), nullptr);
    EXPECT_FALSE(KVR::FileSystem::fileExists("file://new.txt"));
    EXPECT_FALSE(fs::exists(storage("new.txt")));
}

TEST_F(FileSystemTest, DotDotComponentsAreRefused)
{
    writeFile(storage("inside.txt"), "in");
    // Any ".." component is refused, without resolving where it leads.
    const char* refused[] = {
        "file://../secret.txt",
        "file://sub/../../secret.txt",
        "file://sub/../inside.txt", // even when it would stay inside
        "file://..",
        "asset://../secret.txt",
        "asset://shaders/../../secret.txt",
    };
    for (const char* uri : refused) {
        SCOPED_TRACE(uri);
        EXPECT_FALSE(KVR::FileSystem::fileExists(uri));
        EXPECT_EQ(KVR::FileSystem::open(uri, KVR::FileSystem::Read), nullptr);
    }
    // The manager's own calls refuse the same escape for writing and deleting. The secret file
    // must keep its content afterwards.
    EXPECT_EQ(
        KVR::StorageFileManager::Open("../secret.txt", KVR::FileSystem::Write, KVR::FileSystem::Replace),
        KVR::StorageFileManager::InvalidFileHandle);
    EXPECT_FALSE(KVR::StorageFileManager::Delete("../secret.txt"));
    EXPECT_EQ(readFile(m_root / "secret.txt"), "secret");
    // Names that only look like "..".
    writeFile(storage("..."), "dots");
    // A name made of three dots is an ordinary file name.
    EXPECT_TRUE(KVR::FileSystem::fileExists("file://..."));
}

TEST_F(FileSystemTest, StoragePathsAreNormalisedBelowTheRoot)
{
    writeFile(storage("sub/x.txt"), "x");
    // A leading slash, a doubled slash and "." components all reach the same file below the
    // storage root.
    const char* same[] = { "file://sub/x.txt", "file:///sub/x.txt", "file://sub//x.txt",
        "file://./sub/./x.txt", "file://sub/x.txt" };
    for (const char* uri : same) {
        SCOPED_TRACE(uri);
        EXPECT_TRUE(KVR::FileSystem::fileExists(uri));
    }

    // A storage path with a trailing slash, and the empty storage path (absolute names).
    ASSERT_TRUE(KVR::StorageFileManager::setStoragePath((m_root.string() + "/storage/").c_str()));
    EXPECT_TRUE(KVR::FileSystem::fileExists("file://sub/x.txt"));
    // With an empty root, the URI path is used as it stands, here an absolute path.
    ASSERT_TRUE(KVR::StorageFileManager::setStoragePath(""));
    const std::string absolute = "file://" + storage("sub/x.txt").string();
    EXPECT_TRUE(KVR::FileSystem::fileExists(absolute.c_str()));
    KVR::FileStream* stream = KVR::FileSystem::open(absolute.c_str(), KVR::FileSystem::Read);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->getType(), KVR::FileStream::Storage);
    KVR::FileSystem::close(stream);
}

TEST_F(FileSystemTest, UrisOf1024BytesOrMoreAreRefused)
{
    // A real file whose URI is exactly 1023 bytes, and one byte more.
    const std::string prefix = "file://";
    std::string relative;
    // Each pass adds a 200-byte directory name plus its slash, stopping once another would not
    // fit. The loop gives 1000 bytes, and with the 7-byte prefix 16 'f' characters make 1023,
    // keeping every component within usual name limits.
    while (prefix.size() + relative.size() + 201 < 1023)
        relative += std::string(199, 'd') + "/";
    fs::create_directories(storage(relative.c_str()));
    const std::string fits = relative + std::string(1023 - prefix.size() - relative.size(), 'f');
    const std::string over = fits + "g";
    writeFile(storage(fits.c_str()), "ok");
    // The longer file really exists, so its refusal can only come from the URI length.
    writeFile(storage(over.c_str()), "ok");
    ASSERT_EQ((prefix + fits).size(), 1023u);

    EXPECT_TRUE(KVR::FileSystem::fileExists((prefix + fits).c_str()));
    KVR::FileStream* stream = KVR::FileSystem::open((prefix + fits).c_str(), KVR::FileSystem::Read);
    EXPECT_NE(stream, nullptr);
    KVR::FileSystem::close(stream);

    EXPECT_FALSE(KVR::FileSystem::fileExists((prefix + over).c_str()));
    EXPECT_EQ(KVR::FileSystem::open((prefix + over).c_str(), KVR::FileSystem::Read), nullptr);
}

TEST_F(FileSystemTest, StorageWriteModes)
{
    using M = KVR::StorageFileManager;
    writeFile(storage("log.txt"), "abc");
    // Append opens at the end, so tell reports 3 for "abc".
    M::FileHandle file = M::Open("log.txt", KVR::FileSystem::Write, KVR::FileSystem::Append);
    ASSERT_NE(file, M::InvalidFileHandle);
    EXPECT_EQ(M::Tell(file), 3);
    EXPECT_EQ(M::Write(file, "de", 2), 2);
    M::Close(file);
    EXPECT_EQ(readFile(storage("log.txt")), "abcde");

    file = M::Open("log.txt", KVR::FileSystem::Update, KVR::FileSystem::Append);
    ASSERT_NE(file, M::InvalidFileHandle);
    char bytes[8] = {};
    EXPECT_EQ(M::Read(file, bytes, 2), 2);
    // With Update and Append, reading starts at the front and the write lands at the current
    // position. So 'c' becomes 'X' and the size stays 5.
    EXPECT_EQ(M::Write(file, "X", 1), 1);
    EXPECT_EQ(M::GetSize(file), 5);
    M::Close(file);
    EXPECT_EQ(readFile(storage("log.txt")), "abXde");

    // Write with Replace truncates the existing file to zero bytes.
    file = M::Open("log.txt", KVR::FileSystem::Write, KVR::FileSystem::Replace);
    ASSERT_NE(file, M::InvalidFileHandle);
    EXPECT_EQ(M::GetSize(file), 0);
    M::Close(file);

    // Update with Replace creates a file that did not exist.
    file = M::Open("created.txt", KVR::FileSystem::Update, KVR::FileSystem::Replace);
    EXPECT_NE(file, M::InvalidFileHandle);
    M::Close(file);
    EXPECT_TRUE(fs::exists(storage("created.txt")));

    // 0 is not an access mode.
    EXPECT_EQ(M::Open("log.txt", static_cast<KVR::FileSystem::AccessMode>(0), KVR::FileSystem::Replace),
        M::InvalidFileHandle);
    // Writing through the invalid handle reports 0 bytes.
    EXPECT_EQ(M::Write(M::InvalidFileHandle, "x", 1), 0);
    EXPECT_TRUE(M::Delete("log.txt"));
    // The file is already gone, so the second delete fails.
    EXPECT_FALSE(M::Delete("log.txt"));
    EXPECT_FALSE(M::Delete("sub")); // directories are not removed
}

TEST_F(FileSystemTest, StreamsDoNotWrite)
{
    // Small subclasses make the protected writeImpl reachable from the test.
    struct Writer : KVR::StorageFileStream {
        int64_t write(const char* text) { return writeImpl(text, 3); }
    } storageStream;
    struct AssetWriter : KVR::AssetFileStream {
        int64_t write(const char* text) { return writeImpl(text, 3); }
    } assetStream;
    writeFile(storage("keep.txt"), "keep");
    ASSERT_TRUE(storageStream.open("keep.txt", KVR::FileSystem::Update));
    ASSERT_TRUE(assetStream.open("shaders/x.glsl", KVR::FileSystem::Update));
    // Both streams report zero bytes written.
    EXPECT_EQ(storageStream.write("abc"), 0);
    EXPECT_EQ(assetStream.write("abc"), 0);
    storageStream.close();
    assetStream.close();
    // The storage stream opens with Replace: update empties the file, as it always has.
    EXPECT_EQ(readFile(storage("keep.txt")), "");
    EXPECT_EQ(readFile(m_root / "assets" / "shaders" / "x.glsl"), "0123456789");
}

TEST_F(FileSystemTest, AssetsNeedTheResourceFolder)
{
    // With no resource folder, asset URIs neither exist nor open.
    KVR::AssetFileManager::setResourcePath(nullptr);
    EXPECT_FALSE(KVR::FileSystem::fileExists("asset://shaders/x.glsl"));
    EXPECT_EQ(KVR::FileSystem::open("asset://shaders/x.glsl", KVR::FileSystem::Read), nullptr);
    // A 1024-byte resource path is refused, and the path stays empty.
    EXPECT_FALSE(KVR::AssetFileManager::setResourcePath(std::string(1024, 'r').c_str()));
    EXPECT_EQ(KVR::AssetFileManager::getResourcePath().getSize(), 0u);
}

TEST_F(FileSystemTest, SecureStorageRoundTrip)
{
    KVR::SecureStorage::Record record("id-\xC3\xA9-1234");
    EXPECT_FALSE(KVR::SecureStorage::RecordExists("user"));
    ASSERT_TRUE(KVR::SecureStorage::Write("user", record));
    EXPECT_TRUE(KVR::SecureStorage::RecordExists("user"));
    // The stored file is exactly as long as the record's size.
    EXPECT_EQ(fs::file_size(storage("user")), record.getSize()); // text and NUL

    KVR::SecureStorage::Record back("");
    ASSERT_TRUE(KVR::SecureStorage::Read("user", back));
    EXPECT_STREQ(back.getData(), record.getData());

    // A record that is gone cannot be removed twice.
    EXPECT_TRUE(KVR::SecureStorage::Remove("user"));
    EXPECT_FALSE(KVR::SecureStorage::Remove("user"));
    KVR::SecureStorage::Record missing("");
    EXPECT_FALSE(KVR::SecureStorage::Read("user", missing));
    EXPECT_FALSE(fs::exists(storage("user"))); // not created by the read
}

TEST_F(FileSystemTest, SecureStorageReadsAtMostTheRecordCapacity)
{
    // 5000 bytes is more than a record holds: capacity is 2048 including the NUL, so 2047 bytes
    // are read.
    writeFile(storage("big"), std::string(5000, 'z'));
    KVR::SecureStorage::Record record("");
    ASSERT_TRUE(KVR::SecureStorage::Read("big", record));
    EXPECT_EQ(record.getByteLength(), 2047u);
    EXPECT_EQ(record.getSize(), 2048u);

    // What the record already holds counts against its capacity.
    KVR::SecureStorage::Record partly("0123456789");
    // The read appends after the 10 bytes already held and fills only the 2037 left, ending at
    // 2047.
    ASSERT_TRUE(KVR::SecureStorage::Read("big", partly));
    EXPECT_EQ(partly.getByteLength(), 2047u);
    EXPECT_EQ(std::string(partly.getData(), 10), "0123456789");

    // The text ends at the first NUL.
    writeFile(storage("nul"), std::string("ab\0cd", 5));
    KVR::SecureStorage::Record text("");
    ASSERT_TRUE(KVR::SecureStorage::Read("nul", text));
    EXPECT_STREQ(text.getData(), "ab");
}

} // namespace
