// File streams and the stream reader's flags, over real temporary files and a scripted stream.
#include "vmf/reader/FileStream.h"
#include "vmf/reader/StreamReader.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

class TempFile {
public:
    explicit TempFile(const std::string& content)
    {
        char name[] = "/tmp/vmf_stream_XXXXXX";
        int fd = mkstemp(name);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(write(fd, content.data(), content.size()), ssize_t(content.size()));
        close(fd);
        mPath = name;
    }
    ~TempFile() { unlink(mPath.c_str()); }
    const char* path() const { return mPath.c_str(); }

private:
    std::string mPath;
};

// A stream whose seeks can be made to fail.
class ScriptedStream : public VMF::StreamInterface {
public:
    int64_t read(char*, int64_t) override { return 0; }
    bool absoluteSeek(int64_t) override { return seekWorks; }
    int64_t tell() override { return 0; }
    int64_t size() override { return -1; }
    bool seekWorks = true;
};

TEST(FileStreamTest, MissingFileIsAnEmptyStream)
{
    VMF::FileStream stream("/nonexistent/vmf/file.mp4");
    char byte = 0;
    EXPECT_EQ(stream.size(), -1);
    EXPECT_EQ(stream.tell(), 0);
    EXPECT_EQ(stream.read(&byte, 1), 0);
    EXPECT_FALSE(stream.absoluteSeek(0));

    VMF::StreamReader reader(&stream);
    EXPECT_FALSE(reader.good());
    EXPECT_FALSE(reader.eof());
}

TEST(FileStreamTest, ReadsSeeksAndReportsItsSize)
{
    TempFile file("abcdef");
    VMF::FileStream stream(file.path());
    EXPECT_EQ(stream.size(), 6);
    char buffer[8] = {};
    EXPECT_EQ(stream.read(buffer, 4), 4);
    EXPECT_EQ(std::string(buffer, 4), "abcd");
    EXPECT_EQ(stream.tell(), 4);
    EXPECT_TRUE(stream.absoluteSeek(100)); // past the end, as the C library allows
    EXPECT_EQ(stream.read(buffer, 1), 0);
    EXPECT_TRUE(stream.absoluteSeek(5));
    EXPECT_EQ(stream.read(buffer, 8), 1);
    EXPECT_EQ(buffer[0], 'f');
}

TEST(StreamReaderTest, FlagsAndEndProbe)
{
    TempFile file("xyz");
    VMF::FileStream stream(file.path());
    VMF::StreamReader reader(&stream);
    ASSERT_TRUE(reader.good());
    EXPECT_EQ(reader.size(), 3);

    reader.seek(2);
    EXPECT_FALSE(reader.atEnd());
    EXPECT_EQ(reader.tell(), 2);
    EXPECT_EQ(reader.readByte(), 'z');
    EXPECT_TRUE(reader.atEnd());
    EXPECT_TRUE(reader.good());

    EXPECT_EQ(reader.readByte(), 0);
    EXPECT_TRUE(reader.eof());
    EXPECT_TRUE(reader.good()); // a missing byte alone does not fail the reader
    reader.clearFlags();

    reader.seek(1);
    char buffer[4] = {};
    reader.read(buffer, 4); // asks for more than remains
    EXPECT_EQ(std::string(buffer, 2), "yz");
    EXPECT_FALSE(reader.good());
    EXPECT_TRUE(reader.eof());
    reader.clearFlags();
    EXPECT_TRUE(reader.good());
    EXPECT_FALSE(reader.eof());
}

TEST(StreamReaderTest, UnusableStreams)
{
    VMF::StreamReader none(nullptr);
    EXPECT_FALSE(none.good());
    EXPECT_FALSE(none.eof());

    ScriptedStream stream;
    stream.seekWorks = false;
    VMF::StreamReader cannotRewind(&stream);
    EXPECT_FALSE(cannotRewind.good());
    EXPECT_FALSE(cannotRewind.eof());

    stream.seekWorks = true;
    VMF::StreamReader reader(&stream);
    EXPECT_TRUE(reader.good());
    stream.seekWorks = false;
    reader.seek(10);
    EXPECT_FALSE(reader.good());
    EXPECT_TRUE(reader.eof());
}

} // namespace
