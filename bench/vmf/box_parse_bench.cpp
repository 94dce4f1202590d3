// Box parsing and BitStream field reads over a large fragmented movie, each beside a plain
// memcpy of the same bytes in the same run; prints MB/s and the ratio to memcpy.
//   vmf_box_parse_bench [FILE]   default: $VEXO_TEST_MEDIA/frag_100mb.mp4
// Make the file with: tools/make_test_media.sh --bench build/media
#include "bench_support.h"

#include "vmf/boxes/BitStream.h"
#include "vmf/boxes/MovieExtendsBox.h"
#include "vmf/boxes/MovieFragmentBox.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Best of several runs, in seconds.
volatile uint64_t gSink = 0;

// The target is allocated once, outside the timed work, so only the copy is timed. Adding its
// middle byte to the volatile gSink keeps the copy from being dropped as unused.
double memcpySeconds(const std::vector<uint8_t>& bytes, int runs)
{
    std::vector<uint8_t> target(bytes.size());
    return bestSeconds(runs, [&] {
        std::memcpy(target.data(), bytes.data(), bytes.size());
        gSink = gSink + target[target.size() / 2];
    });
}

// The ratio is memcpy time over this time, so 1.0 means memcpy speed and lower is slower. For
// example, 100 MB in 0.5 s prints 200 MB/s, and a 0.01 s memcpy gives ratio 0.02.
void report(const char* what, uint64_t bytes, double seconds, double memcpySecondsForSameBytes)
{
    const double mb = double(bytes) / 1e6;
    std::printf("%-34s %9.1f MB/s   memcpy %9.1f MB/s   ratio %.4f\n", what, mb / seconds,
        mb / memcpySecondsForSameBytes, memcpySecondsForSameBytes / seconds);
}

} // namespace

int main(int argc, char** argv)
{
    const std::string path = inputPath(argc, argv, "frag_100mb.mp4");
    std::ifstream file(path, std::ios::binary);
    std::vector<uint8_t> whole((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // An unreadable file yields an empty vector, so it fails this check along with any file that
    // is too short.
    if (whole.size() < 1000) {
        std::fprintf(
            stderr, "cannot read %s (make it with tools/make_test_media.sh --bench)\n", path.c_str());
        return 1;
    }

    // The movie's track defaults and the movie fragment boxes, in file order (media data skipped,
    // as the reader skips it).
    VMF::Vector<SampleDefaults> defaults;
    std::vector<uint8_t> fragments;
    BitStream root(whole.data(), whole.size());
    while (root.getRemainingBytes() >= 8) {
        const uint64_t start = root.getPosition();
        uint64_t size = root.read32Bits();
        const uint32_t type = root.read32Bits();
        // A size of 1 means a 64-bit size follows the type.
        if (size == 1) {
            size = root.read64Bits();
        }
        // Writing the check as whole.size() - start avoids overflowing start + size. The
        // subtraction cannot wrap because at least 8 bytes remain past start.
        if (size < 8 || size > whole.size() - start) {
            break;
        }
        if (type == fourCC("moof")) {
            // The moof boxes are copied back to back, so the timed pass below reads them as one
            // run of boxes.
            fragments.insert(
                fragments.end(), whole.begin() + long(start), whole.begin() + long(start + size));
        } else if (type == fourCC("moov")) {
            BitStream movie(whole.data() + start, size);
            // This skips the moov header itself. Each trex adds one set of defaults in order.
            movie.skipBytes(8);
            while (movie.getRemainingBytes() > 0) {
                uint32_t childType = 0;
                BitStream child = movie.readSubBoxBitStream(childType);
                if (childType == fourCC("mvex")) {
                    MovieExtendsBox extends;
                    extends.parseBox(child);
                    for (const TrackExtendsBox* trex : extends.getTrackExtendsBoxes()) {
                        defaults.push_back(trex->getFragmentSampleDefaults());
                    }
                }
            }
        }
        // The walk jumps to the next box by its declared size, whatever the parse consumed.
        root.setPosition(start + size);
    }
    std::printf("%s: %.1f MB, %.2f MB of movie fragment boxes\n", path.c_str(), whole.size() / 1e6,
        fragments.size() / 1e6);

    const int runs = 5;
    uint64_t samples = 0;
    // The stream and the sample count are rebuilt on each run, so samples holds the count of a
    // single pass.
    const double parse = bestSeconds(runs, [&] {
        BitStream stream(fragments.data(), fragments.size());
        samples = 0;
        while (stream.getRemainingBytes() > 0) {
            uint32_t type = 0;
            BitStream box = stream.readSubBoxBitStream(type);
            // Each fragment is parsed with the movie's track defaults, as the reader does.
            MovieFragmentBox moof(defaults);
            moof.parseBox(box);
            for (const TrackFragmentBox* traf : moof.getTrackFragmentBoxes()) {
                samples += traf->getSampleCount();
            }
        }
    });
    std::printf("%llu samples in the fragments\n", static_cast<unsigned long long>(samples));
    report("box parsing (moof, traf, trun)", fragments.size(), parse, memcpySeconds(fragments, runs));

    // The stream is created once, and reset() rewinds it at the start of each run.
    BitStream fields(whole.data(), whole.size());
    const double words = bestSeconds(runs, [&] {
        fields.reset();
        uint64_t sum = 0;
        // Up to 3 trailing bytes stay unread. Adding the sum to gSink keeps the reads from being
        // dropped.
        while (fields.getRemainingBytes() >= 4) {
            sum += fields.read32Bits();
        }
        gSink = gSink + sum;
    });
    // Both field benchmarks cover the whole file, so they share one memcpy baseline.
    const double wholeCopy = memcpySeconds(whole, runs);
    report("BitStream read32Bits", whole.size(), words, wholeCopy);

    const double bits = bestSeconds(runs, [&] {
        fields.reset();
        uint64_t sum = 0;
        // Sample-flag shaped fields: 4, 2, 2, 2, 2, 3, 1, 16 bits per 32-bit word.
        while (fields.getRemainingBytes() >= 4) {
            // The widths add up to 32, so each pass of the outer loop consumes exactly the word
            // that the check of 4 remaining bytes guarantees.
            for (uint32_t width : { 4u, 2u, 2u, 2u, 2u, 3u, 1u, 16u }) {
                sum += fields.readBits(width);
            }
        }
        gSink = gSink + sum;
    });
    report("BitStream readBits (flag fields)", whole.size(), bits, wholeCopy);
    return 0;
}
