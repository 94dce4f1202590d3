// Fuzz target: any bytes as a WAV trace file, opened and read frame by frame into two channels.
#include <dsp/trace_file.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The process id in the name keeps parallel fuzzing processes apart.
    static const std::string dir = "/tmp/";
    static const std::string name = "vexo_trace_fuzz_" + std::to_string(getpid()) + ".wav";
    FILE* f = std::fopen((dir + name).c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    int32_t left[4] = {}, right[4] = {};
    // The last byte's low bit picks the sample type, so both int16 and int32 reads run; an empty
    // input uses int16.
    const FIO_FILE::DATA type = size > 0 && (data[size - 1] & 1) ? FIO_FILE::INT32 : FIO_FILE::INT16;
    FIO_WFILE file(type, 4);
    std::string error;
    if (file.open(dir, dir, name, "rb", 'a', nullptr, error) == 0) {
        file.sources() = { left, right };
        // Reading stops after 64 frames or on any nonzero result.
        for (int frame = 0; frame < 64; ++frame)
            if (file.read_trace(0, nullptr, error) != 0)
                break;
    }
    std::remove((dir + name).c_str());
    return 0;
}
