// File streams and the stream reader's flags and read-ahead, over real temporary files, bytes in
// memory and a scripted stream.
#include "reader_support.h"

#include "vmf/reader/FileStream.h"
#include "vmf/reader/StreamReader.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>

namespace {

// Creates a uniquely named file under /tmp holding the given bytes and deletes it when destroyed.
// mkstemp rewrites the X's of name in place, so mPath gets the real path only after that call.
class TempFile {
public:
    explicit TempFile(const std::string& content)
    {
        char name[] = "/tmp/vmf_stream_XXXXXX";
        int fd = mkstemp(name);
        // EXPECT rather than ASSERT: a failed create or short write is recorded, the object is
        // still built, and later checks on the file then fail.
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
    // Reads nothing, reports position 0 and size -1. Only absoluteSeek's result can be changed,
    // through seekWorks.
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
    // A file that cannot be opened reports size -1, stays at position 0, reads nothing and refuses
    // seeks.
    EXPECT_EQ(stream.size(), -1);
    EXPECT_EQ(stream.tell(), 0);
    EXPECT_EQ(stream.read(&byte, 1), 0);
    EXPECT_FALSE(stream.absoluteSeek(0));

    VMF::StreamReader reader(&stream);
    // The reader built on it is not good but does not report end of file: an unusable stream
    // counts as a failure, not as an end.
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
    // After a seek to offset 5 of 6 bytes, a read of 8 returns the single byte left.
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
    // atEnd only probes. At offset 2 of 3 one byte remains; after it is read, atEnd turns true
    // while good stays set.
    EXPECT_FALSE(reader.atEnd());
    EXPECT_EQ(reader.tell(), 2);
    EXPECT_EQ(reader.readByte(), 'z');
    EXPECT_TRUE(reader.atEnd());
    EXPECT_TRUE(reader.good());

    // Reading a byte past the end yields 0 and sets eof only.
    EXPECT_EQ(reader.readByte(), 0);
    EXPECT_TRUE(reader.eof());
    EXPECT_TRUE(reader.good()); // a missing byte alone does not fail the reader
    reader.clearFlags();

    reader.seek(1);
    char buffer[4] = {};
    reader.read(buffer, 4); // asks for more than remains
    EXPECT_EQ(std::string(buffer, 2), "yz");
    // A short read (two of the four bytes asked for) sets both flags, and clearFlags resets both.
    EXPECT_FALSE(reader.good());
    EXPECT_TRUE(reader.eof());
    reader.clearFlags();
    EXPECT_TRUE(reader.good());
    EXPECT_FALSE(reader.eof());
}

TEST(StreamReaderTest, UnusableStreams)
{
    // A null stream fails the reader without setting eof.
    VMF::StreamReader none(nullptr);
    EXPECT_FALSE(none.good());
    EXPECT_FALSE(none.eof());

    ScriptedStream stream;
    stream.seekWorks = false;
    // With seeks failing while the reader is built, the reader starts not good, so building it
    // depends on a working seek.
    VMF::StreamReader cannotRewind(&stream);
    EXPECT_FALSE(cannotRewind.good());
    EXPECT_FALSE(cannotRewind.eof());

    stream.seekWorks = true;
    VMF::StreamReader reader(&stream);
    EXPECT_TRUE(reader.good());
    stream.seekWorks = false;
    // A seek that fails after construction sets both flags.
    reader.seek(10);
    EXPECT_FALSE(reader.good());
    EXPECT_TRUE(reader.eof());
}

// Bytes varied enough that data from a wrong offset shows. i*7 alone repeats every 256 bytes, and
// the i/251 term breaks that: byte 0 is 0 but byte 256 is 1792+1, truncated to 1.
std::vector<uint8_t> patternBytes(size_t count)
{
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; ++i) {
        bytes[i] = uint8_t(i * 7 + i / 251);
    }
    return bytes;
}

// Random reads, byte reads, end probes and seeks (short ones back as after a peek, short and
// long ones ahead, past the end, before the start) across the window's edges, each checked
// against a model of a plain stream: the bytes, the flags and the position.
TEST(StreamReaderTest, ReadsAheadAsAPlainStreamReads)
{
    // Long enough for reads of every size class below to cross several fills and the end.
    constexpr int64_t kSize = 5 * VMF::StreamReader::kMaxFill + 123;
    const std::vector<uint8_t> bytes = patternBytes(kSize);
    for (uint32_t seed = 1; seed <= 8; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        auto below = [&](int64_t n) { return int64_t(random() % uint64_t(n)); };
        MemoryStream stream(bytes);
        VMF::StreamReader reader(&stream);
        // The model tracks what a plain stream would report: the position, failure (not good) and
        // end of file.
        int64_t position = 0;
        bool failed = false;
        bool endOfFile = false;
        std::vector<char> buffer(2 * VMF::StreamReader::kMaxFill);
        for (int step = 0; step < 3000; ++step) {
            // Read lengths fall into four classes: tiny, 1 to kMinFill, just around kMaxFill, and
            // beyond kMaxFill.
            const int64_t sizes[] = { 1 + below(16), 1 + below(VMF::StreamReader::kMinFill),
                VMF::StreamReader::kMaxFill - 8 + below(16), VMF::StreamReader::kMaxFill + below(1000) };
            switch (below(6)) {
            case 0: {
                const int64_t count = sizes[below(4)];
                reader.read(buffer.data(), count);
                // The bytes actually available from position, which is 0 once a seek went past the
                // end. Any shortfall sets both flags, and the position moves only by what was
                // read.
                const int64_t got = std::max<int64_t>(0, std::min(count, kSize - position));
                ASSERT_EQ(
                    std::memcmp(buffer.data(), bytes.data() + std::min(position, kSize), size_t(got)), 0);
                position += got;
                failed = endOfFile = failed || got < count;
                break;
            }
            case 1:
                // Past the end, readByte yields 0 and sets only eof, leaving the position
                // unchanged.
                for (int64_t n = 1 + below(16); n > 0; --n) {
                    const uint8_t byte = reader.readByte();
                    ASSERT_EQ(byte, position < kSize ? bytes[size_t(position)] : 0);
                    endOfFile = endOfFile || position >= kSize;
                    position += position < kSize ? 1 : 0;
                }
                break;
            case 2:
                ASSERT_EQ(reader.atEnd(), position >= kSize);
                break;
            // Three of the six choices seek, so half of the steps are seeks.
            default: {
                const int64_t targets[] = { position - below(17), position + below(64),
                    position + sizes[below(4)], below(kSize + 100), -1 - below(10) };
                // Negative targets come one time in twenty, or from a short seek back near the
                // start. They fail the reader, set eof and keep the position. Targets past the end
                // are accepted and set no flag.
                const int64_t target = targets[below(20) == 0 ? 4 : below(4)];
                reader.seek(target);
                failed = endOfFile = failed || target < 0;
                position = target < 0 ? position : target;
                break;
            }
            }
            ASSERT_EQ(reader.tell(), position) << "step " << step;
            ASSERT_EQ(reader.good(), !failed) << "step " << step;
            ASSERT_EQ(reader.eof(), endOfFile) << "step " << step;
            // Flags are cleared after each check, so every step starts from a good reader.
            if (failed || endOfFile) {
                reader.clearFlags();
                failed = endOfFile = false;
            }
        }
        // After endReadAhead, the underlying stream must stand at the reader's position, not at
        // the end of what was read ahead.
        reader.endReadAhead();
        EXPECT_EQ(stream.tell(), position);
        EXPECT_EQ(reader.tell(), position);
    }
}

// A box header read across the end of the window (sizes up to the 64-bit one) and the seek back
// to its start, as a peek does: served by the window alone.
TEST(StreamReaderTest, ASeekBackAfterAHeaderAcrossTheWindowsEndStaysInTheWindow)
{
    const std::vector<uint8_t> bytes = patternBytes(4 * VMF::StreamReader::kMinFill);
    for (int64_t before = 1; before <= VMF::StreamReader::kKeep; ++before) {
        SCOPED_TRACE(before);
        MemoryStream stream(bytes);
        VMF::StreamReader reader(&stream);
        // start lies before bytes ahead of offset kMinFill. With before = 1, only the header's
        // first byte lies ahead of that offset; with before = kKeep, the header ends exactly at
        // it.
        const int64_t start = VMF::StreamReader::kMinFill - before;
        std::vector<char> skipped(static_cast<size_t>(start));
        reader.read(skipped.data(), start);
        // Seeks on the memory stream are counted from here: the header read, the seek back and the
        // second read must add none.
        const int seeks = stream.seeks;
        uint8_t header[VMF::StreamReader::kKeep];
        for (uint8_t& byte : header) {
            byte = reader.readByte();
        }
        reader.seek(start);
        char again[VMF::StreamReader::kKeep];
        reader.read(again, sizeof(again));
        ASSERT_TRUE(reader.good());
        EXPECT_EQ(std::memcmp(header, bytes.data() + start, sizeof(header)), 0);
        EXPECT_EQ(std::memcmp(again, header, sizeof(header)), 0);
        EXPECT_EQ(stream.seeks, seeks);
    }
}

} // namespace
