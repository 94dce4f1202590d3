// Process-wide OpenAL output choice for the tests, and the wave driver's WAV files.
#include "openal_output.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace openaltest {

namespace {

// made is set by the first useOutput call; later calls only compare against output and rate.
struct Choice {
    bool made = false;
    Output output = Output::Null;
    int rate = 0;
    std::string wav;
    // The wave driver's folder, gone with the process (every test process made one).
    std::string folder;
    // Choice is a static, so this runs at process exit and removes the wave driver's temporary
    // folder and its files. Errors are ignored.
    ~Choice()
    {
        std::error_code ignored;
        if (!folder.empty())
            std::filesystem::remove_all(folder, ignored);
    }
};

// A function-local static, built on the first call and shared by every test in the process.
Choice& choice()
{
    static Choice c;
    return c;
}

// Little-endian reads: the bytes 10 00 00 00 give 16.
uint32_t le32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t le16(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}

} // namespace

bool useOutput(Output output, int rate, std::string* wavPath)
{
    Choice& c = choice();
    // Later calls leave the environment alone. They report true only for the output chosen first,
    // and for Wave only at the same rate: a process that chose Null gets false for Wave.
    if (c.made) {
        if (wavPath)
            *wavPath = c.wav;
        return c.output == output && (output != Output::Wave || c.rate == rate);
    }
    c.made = true;
    c.output = output;
    c.rate = rate;
    switch (output) {
    case Output::Null:
        // ALSOFT_DRIVERS limits OpenAL Soft to the named driver. A name that matches no driver
        // leaves the process with no device to open.
        setenv("ALSOFT_DRIVERS", "null", 1);
        break;
    case Output::Missing:
        setenv("ALSOFT_DRIVERS", "no-such-driver", 1);
        break;
    case Output::Wave: {
        // mkdtemp replaces the trailing XXXXXX in the buffer in place to make a new folder.
        std::string dir = (std::filesystem::temp_directory_path() / "vexo_wave_XXXXXX").string();
        if (!mkdtemp(dir.data()))
            return false;
        c.folder = dir;
        c.wav = dir + "/out.wav";
        const std::string conf = dir + "/alsoft.conf";
        std::ofstream out(conf);
        // The configuration selects the wave driver at the asked rate, turns off HRTF and the
        // output limiter, and names the WAV file to write.
        out << "[general]\ndrivers = wave\nfrequency = " << rate
            << "\nhrtf = false\noutput-limiter = false\n[wave]\nfile = " << c.wav << "\n";
        out.close();
        // ALSOFT_DRIVERS is cleared so that the driver comes from the configuration file alone.
        unsetenv("ALSOFT_DRIVERS");
        setenv("ALSOFT_CONF", conf.c_str(), 1);
        break;
    }
    }
    if (wavPath)
        *wavPath = c.wav;
    return true;
}

Wav readWav(const std::string& path)
{
    Wav w;
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file shorter than the 12-byte RIFF header, or without "RIFF" at offset 0 and "WAVE" at 8,
    // gives an empty Wav.
    if (d.size() < 12 || std::memcmp(d.data(), "RIFF", 4) != 0 || std::memcmp(d.data() + 8, "WAVE", 4) != 0)
        return w;
    bool isFloat = false;
    // Each chunk is an 8-byte header (id, then a little-endian size) followed by its body. A body
    // that runs past the end of the file stops the walk.
    for (size_t i = 12; i + 8 <= d.size();) {
        const uint32_t size = le32(&d[i + 4]);
        const size_t body = i + 8;
        if (body + size > d.size())
            break;
        if (std::memcmp(&d[i], "fmt ", 4) == 0 && size >= 16) {
            w.channels = le16(&d[body + 2]);
            w.rate = int(le32(&d[body + 4]));
            // In the fmt body, offset 2 holds the channel count, 4 the sample rate and 14 the bits
            // per sample. A value of 32 there is taken as float.
            isFloat = le16(&d[body + 14]) == 32;
        } else if (std::memcmp(&d[i], "data", 4) == 0 && isFloat) {
            w.samples.resize(size / 4);
            if (!w.samples.empty())
                std::memcpy(w.samples.data(), &d[body], w.samples.size() * 4);
        }
        // Chunk bodies are padded to an even length: a 7-byte body puts the next chunk 8 bytes
        // later.
        i = body + size + (size & 1);
    }
    return w;
}

std::vector<int16_t> channelAsInt16(const Wav& w, int c)
{
    // One output sample per frame. Channel c is taken from every channels-th value, starting at
    // index c.
    std::vector<int16_t> out(w.frames());
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = int16_t(std::lrint(std::fmax(
            -32768.0f, std::fmin(32767.0f, w.samples[i * size_t(w.channels) + size_t(c)] * 32768.0f))));
    return out;
}

std::vector<int16_t> asInt16(const Wav& w)
{
    std::vector<int16_t> out(w.samples.size());
    // The same conversion as channelAsInt16, applied to every interleaved sample.
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = int16_t(std::lrint(std::fmax(-32768.0f, std::fmin(32767.0f, w.samples[i] * 32768.0f))));
    return out;
}

} // namespace openaltest
