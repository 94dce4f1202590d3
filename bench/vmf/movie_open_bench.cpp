// Opening a long movie as the reader will: read the movie box, parse it, and build each track's
// presentation time table and per-sample lists. Timed beside libavformat's
// avformat_open_input + avformat_find_stream_info on the same file in the same run; prints both,
// the ratio (libavformat time / ours) and the peak memory our library allocator held.
//   vmf_movie_open_bench [FILE]   default: $VEXO_TEST_MEDIA/long_movie_2h.mp4
// Make the file with: tools/make_test_media.sh --bench build/media
#include "bench_support.h"
#include "libav_open.h"
#include "tests/vmf/boxes/track_samples.h"

#include "vmf/boxes/MovieBox.h"
#include "vmf/reader/base/CustomAllocator.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The C heap with a count of the bytes held and their peak.
class CountingAllocator : public VMF::CustomAllocator {
public:
    void* allocate(uint64_t count, uint64_t size) override
    {
        if (size != 0 && count > UINT64_MAX / size) {
            return nullptr;
        }
        const uint64_t bytes = count * size;
        auto* block = static_cast<uint64_t*>(std::malloc(bytes + 16));
        if (block == nullptr) {
            return nullptr;
        }
        block[0] = bytes;
        mHeld += bytes;
        mPeak = std::max(mPeak, mHeld);
        return block + 2;
    }
    void free(void* pointer) override
    {
        if (pointer == nullptr) {
            return;
        }
        auto* block = static_cast<uint64_t*>(pointer) - 2;
        mHeld -= block[0];
        std::free(block);
    }
    void resetPeak() { mPeak = mHeld; }
    uint64_t peak() const { return mPeak; }

private:
    uint64_t mHeld = 0;
    uint64_t mPeak = 0;
};

// The root box of the type read whole into memory, as the reader reads it; the media data is
// skipped by seeking.
BitStream readRootBox(const std::string& path, FourCCInt wanted)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return BitStream();
    }
    BitStream result;
    uint8_t header[16];
    while (std::fread(header, 1, 8, file) == 8) {
        uint64_t size = (uint64_t(header[0]) << 24) | (header[1] << 16) | (header[2] << 8) | header[3];
        const FourCCInt type = (uint32_t(header[4]) << 24) | (header[5] << 16) | (header[6] << 8) | header[7];
        uint64_t headerSize = 8;
        if (size == 1 && std::fread(header + 8, 1, 8, file) == 8) {
            size = 0;
            for (int i = 8; i < 16; ++i) {
                size = (size << 8) | header[i];
            }
            headerSize = 16;
        }
        if (size < headerSize) {
            break;
        }
        if (type == wanted) {
            VMF::Vector<uint8_t> bytes(size);
            std::memcpy(bytes.data(), header, headerSize);
            if (std::fread(bytes.data() + headerSize, 1, size - headerSize, file) == size - headerSize) {
                result = BitStream(std::move(bytes));
            }
            break;
        }
        std::fseek(file, long(size - headerSize), SEEK_CUR);
    }
    std::fclose(file);
    return result;
}

uint64_t openWithBoxes(const std::string& path)
{
    BitStream moov = readRootBox(path, fourCC("moov"));
    MovieBox movie;
    movie.parseBox(moov);
    uint64_t samples = 0;
    for (TrackBox* track : movie.getTrackBoxes()) {
        samples += trackSamples(*track, movie.getMovieHeaderBox().getTimeScale()).size();
    }
    return samples;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string path = inputPath(argc, argv, "long_movie_2h.mp4");
    av_log_set_level(AV_LOG_ERROR);
    if (!openWithLibavformat(path)) {
        std::fprintf(
            stderr, "cannot open %s (make it with tools/make_test_media.sh --bench)\n", path.c_str());
        return 1;
    }

    static CountingAllocator counting;
    VMF::setCustomAllocator(&counting);
    uint64_t samples = 0;
    try {
        samples = openWithBoxes(path);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "box parse failed: %s\n", error.what());
        return 1;
    } catch (const Exception& error) {
        std::fprintf(stderr, "box parse failed: %s\n", error.what());
        return 1;
    }
    counting.resetPeak();

    const int runs = 7;
    const double ours = bestSeconds(runs, [&] { samples = openWithBoxes(path); });
    const uint64_t peak = counting.peak();
    const double theirs = bestSeconds(runs, [&] { openWithLibavformat(path); });
    VMF::setCustomAllocator(nullptr);

    std::printf("%s: %llu samples\n", path.c_str(), static_cast<unsigned long long>(samples));
    std::printf("movie box open (read, parse, times, sample lists)  %8.2f ms\n", ours * 1e3);
    std::printf("avformat_open_input + find_stream_info             %8.2f ms\n", theirs * 1e3);
    std::printf("ratio %.2f, peak library memory %.1f MB\n", theirs / ours, peak / 1e6);
    return 0;
}
