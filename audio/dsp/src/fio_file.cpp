// Trace files: plain record files and little-endian multichannel WAV traces.
#include <dsp/trace_file.h>

#include <cstring>
#include <sys/types.h>

namespace {

// A canonical header is a 12-byte RIFF part, a fmt chunk with 16 bytes of fields, and an 8-byte
// data chunk header. write_hdr lays it out, and set_chunk_size patches offsets 4 and 40.
constexpr size_t kWavHeaderBytes = 44;

// INT16 takes 2 bytes and every other type takes 4. Every frame size is therefore even, which read
// and write rely on because they count in 2-byte units.
size_t bytesPerSample(FIO_FILE::DATA type)
{
    return type == FIO_FILE::INT16 ? 2 : 4;
}

// Little-endian, as WAV stores its integers; put32 writes the low half first.
void put16(unsigned char* p, uint32_t v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

void put32(unsigned char* p, uint32_t v)
{
    put16(p, v);
    put16(p + 2, v >> 16);
}

uint32_t get16(const unsigned char* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}

uint32_t get32(const unsigned char* p)
{
    return get16(p) | get16(p + 2) << 16;
}

bool isReadMode(const char* mode)
{
    return !std::strcmp(mode, "rb") || !std::strcmp(mode, "rt");
}

bool isWriteMode(const char* mode)
{
    return !std::strcmp(mode, "wb") || !std::strcmp(mode, "wt") || !std::strcmp(mode, "ab")
        || !std::strcmp(mode, "at");
}

} // namespace

FIO_FILE::~FIO_FILE()
{
    if (m_file)
        std::fclose(m_file);
}

int FIO_FILE::open(const std::string& readDir, const std::string& writeDir, const std::string& name,
    const char* mode, char type, FIO_RECORD_CALLBACK record, std::string& error)
{
    // A null mode fails both tests and gets the mode error.
    const bool reading = mode && isReadMode(mode);
    if (!reading && !(mode && isWriteMode(mode))) {
        error = "Use modes rb, rt, wb, wt, ab, or at. Cannot open file " + name;
        return 1;
    }
    // The path is a plain concatenation of directory and name, with nothing added between them.
    m_path = (reading ? readDir : writeDir) + name;
    // POSIX makes no text/binary difference; keep the r/w/a part.
    const char fopenMode[] = { mode[0], 'b', '\0' };
    m_file = std::fopen(m_path.c_str(), fopenMode);
    if (!m_file) {
        error = "Cannot open file " + m_path;
        return 1;
    }
    // The state is set only after fopen succeeds, so a failed open changes nothing but m_path.
    m_direction = reading ? 0 : 1;
    m_record = record;
    m_type = type;
    return 0;
}

int FIO_FILE::read(void* buffer, size_t count, std::string& error)
{
    // count is in 2-byte units, so count 6 reads 12 bytes. A short read fails with code 2.
    if (!m_file || std::fread(buffer, 2, count, m_file) != count) {
        error = "Cannot read " + m_path;
        return 2;
    }
    return 0;
}

int FIO_FILE::write(const void* data, size_t count, std::string& error)
{
    // count is in 2-byte units, as in read. A short write fails with code 1.
    if (!m_file || std::fwrite(data, 2, count, m_file) != count) {
        error = "Cannot write " + m_path;
        return 1;
    }
    return 0;
}

int FIO_FILE::read_trace(int traceIndex, void* object, std::string& error)
{
    // Reading on a writer does nothing and succeeds, as write_trace does on a reader.
    if (isWriting())
        return 0;
    if (!m_record || !m_file) {
        error = "Internal FIO_FILE::read_trace error: " + m_path;
        return 1;
    }
    // The callback reads straight from the file and is given 0 as the size. It returns 1 for a
    // read error and 2 at end of file; any other value counts as success.
    const int result = m_record(traceIndex, object, m_file, 0);
    if (result == 1) {
        error = "Cannot read " + m_path;
        return 1;
    }
    if (result == 2) {
        error = "End of file " + m_path;
        return 2;
    }
    return 0;
}

int FIO_FILE::write_trace(int traceIndex, void* object, void* buffer, size_t bufferSize, std::string& error)
{
    if (!isWriting())
        return 0;
    if (!buffer || !m_record || !m_file) {
        error = "Internal trace_write error " + m_path;
        return 1;
    }
    // The callback is given the capacity so that it never writes past the buffer.
    const int length = m_record(traceIndex, object, buffer, bufferSize);
    // A negative length, or one beyond the capacity, is refused before anything reaches the file.
    if (length < 0 || size_t(length) > bufferSize) {
        error = "Trace buffer overflow " + m_path;
        return 1;
    }
    if (std::fwrite(buffer, 1, size_t(length), m_file) != size_t(length)) {
        error = "Cannot write " + m_path;
        return 1;
    }
    return 0;
}

int FIO_FILE::seek_chunk(const char* id, uint32_t* size)
{
    // Rewinds first, so each search starts at the RIFF header and finds the first chunk with the
    // given id.
    unsigned char head[12];
    if (!m_file || std::fseek(m_file, 0, SEEK_SET) != 0 || std::fread(head, 1, 12, m_file) != 12
        || std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0)
        return 1;
    // Every pass consumes at least a chunk header, so the walk ends at the end of the file.
    for (;;) {
        unsigned char chunk[8];
        if (std::fread(chunk, 1, 8, m_file) != 8)
            return 1;
        const uint32_t chunkSize = get32(chunk + 4);
        if (std::memcmp(chunk, id, 4) == 0) {
            *size = chunkSize;
            return 0;
        }
        // Chunk payloads are padded to an even length, so size 3 skips 4 bytes. The 64-bit sum
        // keeps the largest 32-bit size from wrapping to 0.
        const off_t skip = static_cast<off_t>((uint64_t(chunkSize) + 1) & ~uint64_t(1));
        if (fseeko(m_file, skip, SEEK_CUR) != 0)
            return 1;
    }
}

int FIO_FILE::read_hdr(uint16_t* channels, uint32_t* rate, DATA* type, uint32_t* dataSize, std::string& error)
{
    uint32_t fmtSize = 0, size = 0;
    unsigned char fmt[16];
    // The fmt chunk must hold exactly 16 bytes: the format tag at 0, the channel count at 2, the
    // rate at 4 and the bits per sample at 14.
    bool ok = seek_chunk("fmt ", &fmtSize) == 0 && fmtSize == 16 && std::fread(fmt, 1, 16, m_file) == 16;
    uint32_t bits = 0, count = 0;
    if (ok) {
        count = get16(fmt + 2);
        bits = get16(fmt + 14);
        // Only format tag 1 (integer PCM) with 16 or 32 bits and at least one channel is accepted.
        // 32 bits maps to INT32.
        ok = get16(fmt) == 1 && (bits == 16 || bits == 32) && count != 0;
    }
    // Searched after fmt, this leaves the file at the data payload, where frame reads begin.
    ok = ok && seek_chunk("data", &size) == 0;
    if (!ok) {
        error = "Cannot read wav file " + m_path;
        return 1;
    }
    *channels = static_cast<uint16_t>(count);
    *rate = get32(fmt + 4);
    *type = bits == 16 ? INT16 : INT32;
    *dataSize = size;
    return 0;
}

int FIO_FILE::set_chunk_size(uint32_t dataSize)
{
    if (!m_file || std::fseek(m_file, 0, SEEK_END) != 0)
        return 1;
    // Measured at the end of the file. The RIFF size at offset 4 is the length less 8, so a
    // 44-byte header plus 400 data bytes gives 436.
    const off_t length = ftello(m_file);
    unsigned char value[4];
    put32(value, static_cast<uint32_t>(length - 8));
    // A file shorter than the header is refused before offset 4 is written.
    if (length < off_t(kWavHeaderBytes) || std::fseek(m_file, 4, SEEK_SET) != 0
        || std::fwrite(value, 1, 4, m_file) != 4)
        return 1;
    put32(value, dataSize);
    if (std::fseek(m_file, 40, SEEK_SET) != 0 || std::fwrite(value, 1, 4, m_file) != 4)
        return 1;
    // Returns to the end so that later writes append after the data.
    return std::fseek(m_file, 0, SEEK_END) == 0 ? 0 : 1;
}

FIO_WFILE::FIO_WFILE(DATA variableType, uint64_t valuesPerFrame)
    : m_variableType(variableType)
    , m_valuesPerFrame(valuesPerFrame)
{
}

FIO_WFILE::~FIO_WFILE()
{
    // This runs before the base destructor closes the file, so the sizes are patched while it is
    // still open. Only writers patch.
    if (m_file && isWriting())
        set_chunk_size(m_dataSize);
}

size_t FIO_WFILE::frameBytes() const
{
    // The bytes in one interleaved frame: 2 channels of 3 INT16 values give 12.
    return size_t(m_channels) * size_t(m_valuesPerFrame) * bytesPerSample(m_variableType);
}

int FIO_WFILE::open(const std::string& readDir, const std::string& writeDir, const std::string& name,
    const char* mode, char type, FIO_RECORD_CALLBACK record, std::string& error)
{
    const int result = FIO_FILE::open(readDir, writeDir, name, mode, type, record, error);
    // Only readers parse the header; a writer's header comes from write_hdr.
    if (result != 0 || isWriting())
        return result;
    return read_hdr(&m_channels, &m_rate, &m_fileType, &m_dataSize, error) == 0 ? 0 : 1;
}

int FIO_WFILE::write_hdr(
    DATA type, uint64_t valuesPerFrame, uint16_t channels, uint32_t rate, std::string& error)
{
    m_variableType = type;
    m_valuesPerFrame = valuesPerFrame;
    m_channels = channels;
    m_rate = rate;
    m_dataSize = 0;
    const uint32_t bytes = static_cast<uint32_t>(bytesPerSample(type));
    // Zeroed, so the RIFF size at 4 and the data size at 40 stay 0 until set_chunk_size patches
    // them.
    unsigned char h[kWavHeaderBytes] = {};
    std::memcpy(h, "RIFF", 4);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    put32(h + 16, 16);
    // The format tag is 3 for FLOAT32 and 1 for integer PCM.
    put16(h + 20, type == FLOAT32 ? 3 : 1);
    put16(h + 22, channels);
    put32(h + 24, rate);
    // Byte rate and block align follow from bytes per sample. Two INT16 channels at 48000 Hz give
    // 192000 and 4.
    put32(h + 28, bytes * rate * channels);
    put16(h + 32, bytes * channels);
    put16(h + 34, bytes * 8);
    std::memcpy(h + 36, "data", 4);
    // 22 two-byte units, which is all 44 header bytes.
    return write(h, kWavHeaderBytes / 2, error);
}

int FIO_WFILE::write_trace(int traceIndex, void* object, void* buffer, size_t bufferSize, std::string& error)
{
    // A negative trace index, a closed file or a reader returns 0 with nothing written.
    if (traceIndex < 0 || !m_file || !isWriting())
        return 0;
    const size_t bytes = frameBytes();
    // Only a frame that is written counts towards the data size patched into the header.
    if (!buffer || bufferSize < bytes) {
        error = "Trace buffer error";
        return 1;
    }
    const size_t b = bytesPerSample(m_variableType);
    auto* out = static_cast<unsigned char*>(buffer);
    // Interleaves value by value: with 2 channels the frame holds c0v0 c1v0 c0v1 c1v1 and so on. A
    // channel with no source, either past m_sources or null, gets zeros.
    for (uint64_t v = 0; v < m_valuesPerFrame; ++v) {
        for (size_t c = 0; c < m_channels; ++c, out += b) {
            const void* source = c < m_sources.size() ? m_sources[c] : nullptr;
            if (source)
                std::memcpy(out, static_cast<const unsigned char*>(source) + v * b, b);
            else
                std::memset(out, 0, b);
        }
    }
    const int result = write(buffer, bytes / 2, error);
    if (result == 0)
        m_dataSize += static_cast<uint32_t>(bytes);
    return result;
}

int FIO_WFILE::read_trace(int traceIndex, void* object, std::string& error)
{
    if (!m_file || isWriting())
        return 0;
    // Every channel needs a non-null target, unlike writing, which fills gaps with zeros.
    bool sourcesComplete = m_sources.size() == m_channels;
    for (void* source : m_sources)
        sourcesComplete = sourcesComplete && source;
    if (!sourcesComplete) {
        error = "Channel count does not match between wav file and trace variable: " + m_path;
        return 1;
    }
    if (m_fileType != m_variableType) {
        error = "Sample types do not match between wav file and trace variable: " + m_path;
        return 1;
    }
    const size_t bytes = frameBytes();
    // m_dataSize counts the data bytes not yet read. Less than a whole frame means end of file,
    // code 2.
    if (m_dataSize < bytes) {
        error = "End of file " + m_path;
        return 2;
    }
    if (m_fileType == FLOAT32) {
        error = "Sample type FLOAT32 trace read not supported: " + m_path;
        return 1;
    }
    m_frame.resize(bytes);
    if (read(m_frame.data(), bytes / 2, error) != 0) {
        error = "Cannot read " + m_path;
        return 1;
    }
    // Counted off only once the frame is in; each channel gets exactly valuesPerFrame values.
    m_dataSize -= static_cast<uint32_t>(bytes);
    const size_t b = bytesPerSample(m_variableType);
    const unsigned char* in = m_frame.data();
    // De-interleaves: value v of channel c goes to offset v·b in that channel's target.
    for (uint64_t v = 0; v < m_valuesPerFrame; ++v)
        for (size_t c = 0; c < m_channels; ++c, in += b)
            std::memcpy(static_cast<unsigned char*>(m_sources[c]) + v * b, in, b);
    return 0;
}
