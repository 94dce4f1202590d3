// Trace files: which traces open, file names, the WAV header, write-read round trips and
// hostile or mismatched files.
#include <dsp/trace_file.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Each test gets a fresh directory from mkdtemp. Files registered through created or writeFile are
// removed in TearDown before the directory. If an unregistered file is left behind, rmdir fails
// and its result is ignored.
class TraceFiles : public testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X characters in place, so the array must be writable; it then
        // becomes the directory name.
        char pattern[] = "/tmp/vexo_trace_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        // The trailing slash lets every helper build a path by joining the directory and a file
        // name.
        m_dir = std::string(pattern) + "/";
    }
    void TearDown() override
    {
        for (const std::string& f : m_created)
            std::remove((m_dir + f).c_str());
        rmdir(m_dir.c_str());
    }
    std::vector<unsigned char> bytes(const std::string& file)
    {
        std::ifstream in(m_dir + file, std::ios::binary);
        // Reads the whole file as raw bytes; a missing file gives an empty vector, which the size
        // checks then catch.
        return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
    }
    bool exists(const std::string& file) { return access((m_dir + file).c_str(), F_OK) == 0; }
    void created(const std::string& file) { m_created.push_back(file); }
    void writeFile(const std::string& file, const std::vector<unsigned char>& data)
    {
        // The temporary stream is flushed and closed at the end of this statement, so the file is
        // complete before it is registered.
        std::ofstream(m_dir + file, std::ios::binary)
            .write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
        created(file);
    }
    // Opens every item of the group the way a trace driver does.
    int openAll(FIO_GROUP* group)
    {
        for (size_t i = 0; i < group->objects.size(); ++i) {
            // item tells the callback which object to work on, and opened is cleared before each
            // call. The first nonzero result is returned at once, and later items stay unopened.
            group->item = int(i);
            group->opened = 0;
            if (int r = group->openCallback(group))
                return r;
        }
        return 0;
    }
    void prepare(FIO_GROUP* group, const char* pattern)
    {
        // The pattern is matched against each trace's one-letter tag; reads and writes both use
        // the test directory.
        group->typePattern = pattern;
        group->readDir = m_dir;
        group->writeDir = m_dir;
    }

    std::string m_dir;
    std::vector<std::string> m_created;
};

// Little-endian field at byte offset at, as WAV headers store them; the caller must make sure the
// bytes exist.
uint32_t le32(const std::vector<unsigned char>& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

uint32_t le16(const std::vector<unsigned char>& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8;
}

// values is one float channel of 32 samples, and ints is one int32 channel of 4.
struct Channel {
    float values[32];
    int32_t ints[4];
    int32_t guard; // must survive reads: nothing is stored past a channel's values
};

// Opens trace 'a' (the floats) and then trace 'b' (the ints) for the current item, with the mode
// taken from the group's value. The fifth argument, 94 times the sample count, ends up in the
// header's sample-rate field. A failure on 'a' returns before 'b' is tried.
int openFloatAndInt(FIO_GROUP* g)
{
    auto* ch = static_cast<Channel*>(g->objects[size_t(g->item)]);
    const int mode = g->value;
    if (int r = g->open('a', ".values.wav", ch->values, 32, 94 * 32, mode))
        return r;
    return g->open('b', ".ints.wav", ch->ints, 4, 94 * 4, mode);
}

TEST_F(TraceFiles, PatternSelectsWhichTracesOpen)
{
    struct Case {
        const char* pattern;
        bool values, ints;
    };
    // An empty pattern opens nothing and "*" opens every trace; otherwise only the traces whose
    // tags appear in the pattern open.
    const Case cases[]
        = { { "", false, false }, { "*", true, true }, { "b", false, true }, { "ab", true, true } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        Channel ch {};
        FIO_TRACE trace;
        FIO_GROUP* g = trace.add("sel", 'x', openFloatAndInt, { &ch }, FIO_MODE_WRITE);
        prepare(g, c.pattern);
        EXPECT_EQ(openAll(g), 0);
        // There is one file list per trace that opened.
        EXPECT_EQ(g->files.size(), size_t(c.values) + size_t(c.ints));
        // Clearing the groups closes their files. These files are removed by hand because they
        // were never registered with created.
        trace.groups.clear();
        EXPECT_EQ(exists("sel.values.wav"), c.values);
        EXPECT_EQ(exists("sel.ints.wav"), c.ints);
        std::remove((m_dir + "sel.values.wav").c_str());
        std::remove((m_dir + "sel.ints.wav").c_str());
    }
}

// Ten frames of 32 floats over two channels: 2560 data bytes, RIFF size 2596, one WAV for the group.
TEST_F(TraceFiles, WavHeaderAndSizesAfterClosing)
{
    Channel left {}, right {};
    FIO_TRACE trace;
    FIO_GROUP* g = trace.add("agc", 'x', openFloatAndInt, { &left, &right }, FIO_MODE_WRITE);
    prepare(g, "a");
    created("agc.values.wav");
    ASSERT_EQ(openAll(g), 0);
    ASSERT_EQ(g->files.size(), 1u);
    ASSERT_EQ(g->files[0].size(), 1u);
    // Each write takes one frame of both channels: 2 channels × 32 floats × 4 bytes = 256 bytes.
    std::vector<unsigned char> buffer(2 * 32 * 4);
    for (int frame = 0; frame < 10; ++frame) {
        for (int k = 0; k < 32; ++k) {
            left.values[k] = float(frame * 100 + k);
            right.values[k] = -float(frame * 100 + k);
        }
        std::string error;
        // write_trace packs the current contents of left.values and right.values into the buffer;
        // on a nonzero result, error holds the reason.
        ASSERT_EQ(g->files[0][0]->write_trace(0, nullptr, buffer.data(), buffer.size(), error), 0) << error;
    }
    // Destroying the groups closes the file, and only then do the RIFF and data sizes hold their
    // final values.
    trace.groups.clear();

    const auto b = bytes("agc.values.wav");
    // 44 header bytes plus 10 frames × 256 bytes = 2560 data bytes; the RIFF size is 2560 + 36 =
    // 2596.
    ASSERT_EQ(b.size(), 44u + 2560u);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
    EXPECT_EQ(le32(b, 4), 2596u);
    EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(le32(b, 16), 16u);
    // Format code 3 is IEEE float, matching the float trace, with one channel per group item.
    EXPECT_EQ(le16(b, 20), 3u);
    EXPECT_EQ(le16(b, 22), 2u);
    // The sample rate is the 94 × 32 = 3008 passed to open. The byte rate is 3008 × 2 channels × 4
    // bytes = 24064, the block align is 2 × 4 = 8, and there are 32 bits per sample.
    EXPECT_EQ(le32(b, 24), 94u * 32u);
    EXPECT_EQ(le32(b, 28), 4u * 94u * 32u * 2u);
    EXPECT_EQ(le16(b, 32), 8u);
    EXPECT_EQ(le16(b, 34), 32u);
    EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), "data");
    EXPECT_EQ(le32(b, 40), 2560u);
    // Interleaved: value 0 of each channel, then value 1 of each channel.
    float first[3];
    std::memcpy(first, b.data() + 44, sizeof first);
    // Frame 0 sets left[0] = 0, right[0] = -0 and left[1] = 1, so the first three floats are left
    // 0, right 0 and left 1.
    EXPECT_EQ(first[0], 0.0f);
    EXPECT_EQ(first[1], -0.0f);
    EXPECT_EQ(first[2], 1.0f);
}

// A frame refused for a small buffer is not counted in the header.
TEST_F(TraceFiles, RefusedFrameIsNotCounted)
{
    Channel ch {};
    FIO_TRACE trace;
    FIO_GROUP* g = trace.add("small", 'x', openFloatAndInt, { &ch }, FIO_MODE_WRITE);
    prepare(g, "b");
    created("small.ints.wav");
    ASSERT_EQ(openAll(g), 0);
    // The ints trace needs 4 × 4 = 16 bytes per frame, so a capacity of 15 is refused with result
    // 1.
    std::vector<unsigned char> buffer(16);
    std::string error;
    EXPECT_EQ(g->files[0][0]->write_trace(0, nullptr, buffer.data(), 15, error), 1);
    EXPECT_EQ(error, "Trace buffer error");
    EXPECT_EQ(g->files[0][0]->write_trace(0, nullptr, buffer.data(), 16, error), 0);
    // Index -1 returns 0 but adds no frame, so the file ends with exactly the one 16-byte frame
    // written above.
    EXPECT_EQ(g->files[0][0]->write_trace(-1, nullptr, buffer.data(), 16, error), 0);
    trace.groups.clear();
    const auto b = bytes("small.ints.wav");
    EXPECT_EQ(b.size(), 44u + 16u);
    EXPECT_EQ(le32(b, 40), 16u);
}

// Opens only trace 'b', at rate 376 = 94 × 4, the same rate openFloatAndInt gives the ints.
int openIntsOnly(FIO_GROUP* g)
{
    auto* ch = static_cast<Channel*>(g->objects[size_t(g->item)]);
    return g->open('b', ".ints.wav", ch->ints, 4, 376, g->value);
}

// Integer traces read back exactly, frame by frame, and the slot after each channel is untouched.
TEST_F(TraceFiles, IntegerTraceRoundTrip)
{
    Channel a {}, b {};
    {
        // This trace is destroyed at the end of the inner scope, so the file is closed with its
        // final header before it is opened for reading.
        FIO_TRACE trace;
        FIO_GROUP* g = trace.add("rt", 'x', openIntsOnly, { &a, &b }, FIO_MODE_WRITE);
        prepare(g, "*");
        created("rt.ints.wav");
        ASSERT_EQ(openAll(g), 0);
        std::vector<unsigned char> buffer(32);
        for (int frame = 0; frame < 3; ++frame) {
            for (int k = 0; k < 4; ++k) {
                a.ints[k] = frame * 10 + k;
                // Multiplying by 65536 puts the values in the high 16 bits, so any narrowing to
                // 16-bit samples would fail the comparison.
                b.ints[k] = -(frame * 10 + k) * 65536;
            }
            std::string error;
            ASSERT_EQ(g->files[0][0]->write_trace(0, nullptr, buffer.data(), buffer.size(), error), 0);
        }
    }
    Channel ra {}, rb {};
    // A changed guard would show that a read wrote past the four ints.
    ra.guard = rb.guard = 12345;
    FIO_TRACE trace;
    FIO_GROUP* g = trace.add("rt", 'x', openIntsOnly, { &ra, &rb }, FIO_MODE_READ);
    prepare(g, "*");
    ASSERT_EQ(openAll(g), 0) << g->error;
    std::string error;
    for (int frame = 0; frame < 3; ++frame) {
        // Each read fills ra.ints and rb.ints from one interleaved frame.
        ASSERT_EQ(g->files[0][0]->read_trace(0, nullptr, error), 0) << error;
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(ra.ints[k], frame * 10 + k);
            EXPECT_EQ(rb.ints[k], -(frame * 10 + k) * 65536);
        }
        EXPECT_EQ(ra.guard, 12345);
        EXPECT_EQ(rb.guard, 12345);
    }
    // After the three written frames, one more read returns 2 and the message names the file.
    EXPECT_EQ(g->files[0][0]->read_trace(0, nullptr, error), 2);
    EXPECT_EQ(error, "End of file " + m_dir + "rt.ints.wav");
}

TEST_F(TraceFiles, RecordFilesPerItemWhenRateIsZero)
{
    // Writes "index:value\n" and returns snprintf's count, which is the full length needed even
    // when the capacity cut the text short; an overflow shows as a count above the capacity.
    static auto record = [](int index, void* object, void* buffer, size_t capacity) -> int {
        const int n = std::snprintf(
            static_cast<char*>(buffer), capacity, "%d:%d\n", index, *static_cast<int*>(object));
        return n;
    };
    static auto open = [](FIO_GROUP* g) -> int {
        // The entry is tag 'r', suffix ".txt", fopen mode "wb", and record as the formatter.
        const FIO_LIST list[] = { { 'r', ".txt", "wb", record } };
        return g->open(list, 1, FIO_FILE::INT32, nullptr, 1, 0);
    };
    int o1 = 1, o2 = 2, o3 = 3;
    FIO_TRACE trace;
    // With value 0 and rate 0, each item gets its own file: the group name, ".ch", the item number
    // counted from 1, and the suffix.
    FIO_GROUP* g = trace.add("rec", 'x', open, { &o1, &o2, &o3 }, 0);
    prepare(g, "r");
    for (int i = 1; i <= 3; ++i)
        created("rec.ch" + std::to_string(i) + ".txt");
    ASSERT_EQ(openAll(g), 0) << g->error;
    ASSERT_EQ(g->files.size(), 1u);
    ASSERT_EQ(g->files[0].size(), 3u);
    char buffer[8];
    std::string error;
    // "0:2\n" is 4 characters and fits the 8-byte buffer.
    EXPECT_EQ(g->files[0][1]->write_trace(0, &o2, buffer, sizeof buffer, error), 0);
    int big = 123456;
    // "0:123456\n" needs 9 characters, one more than the buffer, so the write fails with an
    // overflow message.
    EXPECT_EQ(g->files[0][2]->write_trace(0, &big, buffer, sizeof buffer, error), 1);
    EXPECT_EQ(error.rfind("Trace buffer overflow", 0), 0u);
    trace.groups.clear();
    const auto b = bytes("rec.ch2.txt");
    EXPECT_EQ(std::string(b.begin(), b.end()), "0:2\n");
    // Items 1 and 3 were never written, yet their files were created when the group opened.
    EXPECT_TRUE(exists("rec.ch1.txt"));
    EXPECT_TRUE(exists("rec.ch3.txt"));
}

TEST_F(TraceFiles, ListOnlyPrintsEntries)
{
    static auto open = [](FIO_GROUP* g) -> int {
        const FIO_LIST list[]
            = { { 'g', ".fast.gain.wav", "wb", nullptr }, { 'p', ".pw.wav", "rb", nullptr } };
        return g->open(list, 2, FIO_FILE::FLOAT32, nullptr, 1, 94);
    };
    FIO_TRACE trace;
    // The single item has no object; in list-only mode the callback never reaches it.
    FIO_GROUP* g = trace.add("list", 'x', open, { nullptr }, 0);
    prepare(g, "*");
    // listOnly makes open print each entry as three spaces, the tag, a tab, the mode, a tab and
    // the suffix, and create no file.
    g->listOnly = true;
    testing::internal::CaptureStdout();
    EXPECT_EQ(openAll(g), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "   g\twb\t.fast.gain.wav\n   p\trb\t.pw.wav\n");
    EXPECT_TRUE(g->files.empty());
}

TEST_F(TraceFiles, BadModesAndMismatchedFilesFail)
{
    FIO_FILE file;
    std::string error;
    // "r+" is not one of the six accepted modes, so open fails and no file is created.
    EXPECT_EQ(file.open(m_dir, m_dir, "x.txt", "r+", 'a', nullptr, error), 1);
    EXPECT_EQ(error, "Use modes rb, rt, wb, wt, ab, or at. Cannot open file x.txt");
    EXPECT_FALSE(exists("x.txt"));

    // A 16-bit file read into 32-bit variables.
    std::vector<unsigned char> wav16 = { 'R', 'I', 'F', 'F', 40, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't',
        ' ', 16, 0, 0, 0, 1, 0, 1, 0, 0x80, 0xbb, 0, 0, 0, 0x77, 1, 0, 2, 0, 16, 0, 'd', 'a', 't', 'a', 8, 0,
        0, 0, 1, 0, 2, 0, 3, 0, 4, 0 };
    writeFile("s16.ints.wav", wav16);
    Channel ch {};
    FIO_TRACE trace;
    FIO_GROUP* g = trace.add("s16", 'x', openIntsOnly, { &ch }, FIO_MODE_READ);
    prepare(g, "*");
    // Opening a mismatched file succeeds; the mismatch is reported by the first read.
    ASSERT_EQ(openAll(g), 0) << g->error;
    EXPECT_EQ(g->files[0][0]->read_trace(0, nullptr, error), 1);
    EXPECT_EQ(
        error, "Sample types do not match between wav file and trace variable: " + m_dir + "s16.ints.wav");

    // The same file claiming three channels for a group of one.
    wav16[22] = 3;
    writeFile("c3.ints.wav", wav16);
    FIO_GROUP* g3 = trace.add("c3", 'x', openIntsOnly, { &ch }, FIO_MODE_READ);
    prepare(g3, "*");
    ASSERT_EQ(openAll(g3), 0) << g3->error;
    EXPECT_EQ(g3->files[0][0]->read_trace(0, nullptr, error), 1);
    // Only the start of this message is checked.
    EXPECT_EQ(error.rfind("Channel count does not match", 0), 0u);
}

// Broken headers are refused with the header error, never read past.
TEST_F(TraceFiles, HostileHeadersAreRefused)
{
    // A 44-byte file that is only a header. Each case below changes one byte of it.
    const std::vector<unsigned char> good
        = { 'R', 'I', 'F', 'F', 40, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 1, 0,
              0x80, 0xbb, 0, 0, 0, 0xee, 2, 0, 4, 0, 32, 0, 'd', 'a', 't', 'a', 0, 0, 0, 0 };
    struct Case {
        const char* name;
        size_t at;
        unsigned char value;
        size_t truncate;
    };
    const Case cases[] = {
        { "not riff", 0, 'X', 0 },
        { "not wave", 8, 'X', 0 },
        { "fmt size 18", 16, 18, 0 },
        { "float format", 20, 3, 0 },
        { "zero channels", 22, 0, 0 },
        { "24 bits", 34, 24, 0 },
        { "no data chunk", 36, 'x', 0 },
        { "huge chunk size", 39, 'b', 0 },
        { "truncated", 0, 'R', 30 },
        { "empty", 0, 'R', 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<unsigned char> wav = good;
        wav[c.at] = c.value;
        // The chunk at offset 36 gets an unknown tag and an all-0xff size field, so skipping it
        // would run far past the end of the file.
        if (c.name == std::string("huge chunk size"))
            wav[36] = 'x', wav[40] = wav[41] = wav[42] = wav[43] = 0xff;
        // truncate is the length plus one: 30 keeps 29 bytes, and 1 keeps none, giving the empty
        // file.
        if (c.truncate)
            wav.resize(c.truncate - 1);
        writeFile("bad.wav", wav);
        FIO_WFILE file(FIO_FILE::INT32, 1);
        std::string error;
        // Every case must fail at open with the same header message, whatever the fault.
        EXPECT_EQ(file.open(m_dir, m_dir, "bad.wav", "rb", 'a', nullptr, error), 1);
        EXPECT_EQ(error, "Cannot read wav file " + m_dir + "bad.wav");
    }
}

} // namespace
