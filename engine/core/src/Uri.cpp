// Splitting engine URIs at their first "://".
#include <kvr/Uri.h>

#include <kvr/StringFunctions.h>

namespace KVR {

// Prefixes include the separator, matching what getUriScheme returns.
const char* const SCHEME_PREFIX_ASSET = "asset://";
const char* const SCHEME_PREFIX_FILE = "file://";

namespace {

const char kSeparator[] = "://";
constexpr size_t kSeparatorBytes = sizeof(kSeparator) - 1;

bool fits(const char* uri)
{
    // Null or longer than MaxUriBytes makes both functions return empty text.
    return uri && StringByteLength(uri) <= MaxUriBytes;
}

} // namespace

UriText getUriScheme(const char* uri)
{
    UriText scheme("");
    if (!fits(uri))
        return scheme;
    const size_t position = StringFindFirst(uri, kSeparator, 0);
    if (position != InvalidPosition)
        scheme.append(uri, position + kSeparatorBytes);
    return scheme;
}

UriText stripUriScheme(const char* uri)
{
    UriText path("");
    if (!fits(uri))
        return path;
    const size_t position = StringFindFirst(uri, kSeparator, 0);
    // Without a separator the whole uri is returned.
    path.append(position == InvalidPosition ? uri : uri + position + kSeparatorBytes);
    return path;
}

} // namespace KVR
