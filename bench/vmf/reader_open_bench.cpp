// Opening a long file through the reader as the player engine does (create, initialize with a
// stream of its own that makes a system call for every read, seek and tell, the track
// informations and every track's timestamps), timed beside libavformat's
// avformat_open_input + avformat_find_stream_info on the same file in the same run; each side's
// extra resident memory is measured in a child process of its own. Then every sample read in
// order with getTrackSampleData, beside plain pread of the same bytes.
//   vmf_reader_open_bench [FILE...]   default: long_audio_2h.m4a, long_audio_2h_frag.m4a,
//                                     long_movie_2h_frag_1s.mp4 and long_movie_2h_frag_every.mp4
//   vmf_reader_open_bench --open-only FILE N   the reader's side alone N times, for profilers
//                                              (initialize alone with VEXO_BENCH_TABLES_ONLY set)
// Make the files with: tools/make_test_media.sh --bench build/media
#include "bench_support.h"
#include "libav_open.h"

#include "vmf/reader/VMFFileReaderImpl.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The reader's stream as the player engine's file streamer gives it: unbuffered, one system
// call for every read, seek and tell.
class DescriptorStream : public VMF::StreamInterface {
public:
    explicit DescriptorStream(const std::string& path)
        : mFd(open(path.c_str(), O_RDONLY))
    {
    }
    ~DescriptorStream() override
    {
        if (mFd >= 0) {
            close(mFd);
        }
    }
    int64_t read(char* buffer, int64_t size) override
    {
        const ssize_t got = mFd >= 0 && size > 0 ? ::read(mFd, buffer, size_t(size)) : 0;
        return got > 0 ? got : 0;
    }
    bool absoluteSeek(int64_t offset) override
    {
        return mFd >= 0 && offset >= 0 && lseek(mFd, off_t(offset), SEEK_SET) == off_t(offset);
    }
    int64_t tell() override { return mFd >= 0 ? int64_t(lseek(mFd, 0, SEEK_CUR)) : -1; }
    int64_t size() override
    {
        struct stat status { };
        return mFd >= 0 && fstat(mFd, &status) == 0 ? int64_t(status.st_size) : -1;
    }

private:
    int mFd;
};

struct Opened {
    uint64_t tracks = 0;
    uint64_t samples = 0;
    uint64_t timestamps = 0;
};

// With queries false only create and initialize: the reader's own tables. With byName the reader
// opens the file itself, through its own buffered file stream.
Opened openWithReader(const std::string& path, bool queries = true, bool byName = false)
{
    Opened opened;
    DescriptorStream stream(path);
    VMF::VMFFileReaderInterface* reader = VMF::VMFFileReaderInterface::create();
    const bool initialized = (byName ? reader->initialize(path.c_str()) : reader->initialize(&stream)) == 0;
    if (initialized && !queries) {
        opened.tracks = 1;
    } else if (initialized) {
        VMF::DynArray<VMF::TrackInformation> tracks;
        reader->getTrackInformations(tracks);
        for (const VMF::TrackInformation& track : tracks) {
            VMF::DynArray<VMF::TimestampIDPair> timestamps;
            reader->getTrackTimestamps(track.trackId, timestamps);
            ++opened.tracks;
            opened.samples += track.sampleProperties.size;
            opened.timestamps += timestamps.size;
        }
    }
    reader->close();
    VMF::VMFFileReaderInterface::destroy(reader);
    return opened;
}

// The peak resident size of this process image: unlike getrusage's, it starts anew at exec, so
// a child does not inherit the peak of the process that forked it.
long maxResidentKb()
{
    FILE* status = std::fopen("/proc/self/status", "r");
    char line[256];
    long kb = 0;
    while (status != nullptr && std::fgets(line, sizeof(line), status) != nullptr) {
        if (std::strncmp(line, "VmHWM:", 6) == 0) {
            kb = std::atol(line + 6);
        }
    }
    if (status != nullptr) {
        std::fclose(status);
    }
    return kb;
}

// The rise of the peak resident size while one side opens the file, in a fresh process of
// its own (this program again, with --memory-of SIDE PATH), in MB.
double extraResidentMb(const char* side, const std::string& path)
{
    int fds[2];
    if (pipe(fds) != 0) {
        return -1;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], STDOUT_FILENO);
        close(fds[0]);
        close(fds[1]);
        execl("/proc/self/exe", "vmf_reader_open_bench", "--memory-of", side, path.c_str(), nullptr);
        _exit(127);
    }
    close(fds[1]);
    char text[64] = {};
    (void)!read(fds[0], text, sizeof(text) - 1);
    close(fds[0]);
    waitpid(pid, nullptr, 0);
    return std::atof(text);
}

int measureMemory(const std::string& side, const std::string& path)
{
    const long before = maxResidentKb();
    if (side == "reader") {
        openWithReader(path);
    } else if (side == "tables") {
        openWithReader(path, false);
    } else {
        openWithLibavformat(path);
    }
    std::printf("%f\n", (maxResidentKb() - before) / 1024.0);
    return 0;
}

// Every sample of the first track read in order, in MB/s, and the same byte ranges by pread.
void readSpeeds(const std::string& path)
{
    VMF::VMFFileReaderInterface* reader = VMF::VMFFileReaderInterface::create();
    if (reader->initialize(path.c_str()) != 0) {
        VMF::VMFFileReaderInterface::destroy(reader);
        return;
    }
    VMF::DynArray<VMF::TrackInformation> tracks;
    reader->getTrackInformations(tracks);
    const VMF::TrackInformation& track = tracks[0];
    std::vector<char> buffer(track.maxSampleSize);
    uint64_t bytes = 0;
    const double ours = bestSeconds(3, [&] {
        bytes = 0;
        for (const VMF::SampleInformation& sample : track.sampleProperties) {
            uint32_t size = uint32_t(buffer.size());
            reader->getTrackSampleData(track.trackId, sample.sampleId, buffer.data(), size, false);
            bytes += size;
        }
    });
    // The same ranges, from the reader's own tables.
    std::vector<std::pair<uint64_t, uint32_t>> ranges;
    auto& impl = static_cast<VMF::VMFFileReaderImpl&>(*reader);
    for (const auto& [segmentId, segment] : impl.getSegments()) {
        auto table = segment.tracks.find(track.trackId & 0xFFFF);
        if (table != segment.tracks.end()) {
            for (uint32_t i = 0; i < table->second.size(); ++i) {
                ranges.emplace_back(table->second.dataOffset(i), table->second.dataSize(i));
            }
        }
    }
    const int fd = open(path.c_str(), O_RDONLY);
    const double plain = bestSeconds(3, [&] {
        for (const auto& [offset, size] : ranges) {
            (void)!pread(fd, buffer.data(), size, off_t(offset));
        }
    });
    close(fd);
    reader->close();
    VMF::VMFFileReaderInterface::destroy(reader);
    std::printf("  sequential getTrackSampleData  %8.1f MB/s (%llu samples)\n", bytes / ours / 1e6,
        static_cast<unsigned long long>(track.sampleProperties.size));
    std::printf(
        "  pread of the same bytes         %8.1f MB/s   ratio %.2f\n", bytes / plain / 1e6, plain / ours);
}

void benchmark(const std::string& path)
{
    const Opened opened = openWithReader(path);
    if (opened.tracks == 0 || !openWithLibavformat(path)) {
        std::fprintf(
            stderr, "cannot open %s (make it with tools/make_test_media.sh --bench)\n", path.c_str());
        return;
    }
    const int runs = 9;
    double ours = 1e30;
    double tables = 1e30;
    double byName = 1e30;
    double theirs = 1e30;
    // Alternating, so that both sides see the same machine load.
    for (int i = 0; i < runs; ++i) {
        ours = std::min(ours, bestSeconds(1, [&] { openWithReader(path); }));
        tables = std::min(tables, bestSeconds(1, [&] { openWithReader(path, false); }));
        byName = std::min(byName, bestSeconds(1, [&] { openWithReader(path, false, true); }));
        theirs = std::min(theirs, bestSeconds(1, [&] { openWithLibavformat(path); }));
    }
    const double ourMemory = extraResidentMb("reader", path);
    const double tableMemory = extraResidentMb("tables", path);
    const double theirMemory = extraResidentMb("libavformat", path);
    std::printf("%s: %llu tracks, %llu samples, %llu timestamps\n", path.c_str(),
        static_cast<unsigned long long>(opened.tracks), static_cast<unsigned long long>(opened.samples),
        static_cast<unsigned long long>(opened.timestamps));
    std::printf("  reader open + track informations + timestamps  %8.2f ms   %6.1f MB extra resident\n",
        ours * 1e3, ourMemory);
    std::printf("  reader create + initialize alone               %8.2f ms   %6.1f MB extra resident\n",
        tables * 1e3, tableMemory);
    std::printf("  the same, initialize with the file name        %8.2f ms\n", byName * 1e3);
    std::printf("  avformat_open_input + find_stream_info         %8.2f ms   %6.1f MB extra resident\n",
        theirs * 1e3, theirMemory);
    std::printf("  time ratio (ours / libavformat) %.3f with the queries, %.3f initialize alone\n",
        ours / theirs, tables / theirs);
    readSpeeds(path);
}

} // namespace

int main(int argc, char** argv)
{
    av_log_set_level(AV_LOG_ERROR);
    if (argc == 4 && std::string(argv[1]) == "--memory-of") {
        return measureMemory(argv[2], argv[3]);
    }
    // For profilers: the reader's side alone, many times.
    if (argc == 4 && std::string(argv[1]) == "--open-only") {
        for (int i = std::atoi(argv[3]); i > 0; --i) {
            openWithReader(argv[2], std::getenv("VEXO_BENCH_TABLES_ONLY") == nullptr);
        }
        return 0;
    }
    std::vector<std::string> paths;
    for (int i = 1; i < argc; ++i) {
        paths.push_back(argv[i]);
    }
    if (paths.empty()) {
        for (const char* name : { "long_audio_2h.m4a", "long_audio_2h_frag.m4a", "long_movie_2h_frag_1s.mp4",
                 "long_movie_2h_frag_every.mp4" }) {
            paths.push_back(inputPath(1, argv, name));
        }
    }
    for (const std::string& path : paths) {
        benchmark(path);
    }
    return 0;
}
