// Movie name tests: plain byte comparisons, ASCII letters folded.
#include <kvr/SourceName.h>

#include <kvr/StringFunctions.h>

#include <cstddef>
#include <cstring>

namespace KVR {

namespace {

// Folds only ASCII A to Z; every other byte compares unchanged.
char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// Only name is folded, so suffix must be lower case. Example: "CLIP.MP4" has length 8 and n 4, so
// bytes 4 to 7 are compared with ".mp4".
bool endsWithFolded(const char* name, size_t length, const char* suffix)
{
    const size_t n = std::strlen(suffix);
    if (length < n)
        return false;
    for (size_t i = 0; i < n; ++i) {
        if (lower(name[length - n + i]) != suffix[i])
            return false;
    }
    return true;
}

} // namespace

bool isStreamingSource(const char* name)
{
    // Case-sensitive substring tests that match anywhere in the name, not only at its end.
    return name && (std::strstr(name, ".mpd") || std::strstr(name, "http://"));
}

bool hasMovieSuffix(const char* name)
{
    if (!name)
        return false;
    const size_t length = StringByteLength(name);
    return endsWithFolded(name, length, ".mp4") || endsWithFolded(name, length, ".vexoprw");
}

} // namespace KVR
