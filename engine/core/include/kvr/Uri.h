// Engine file URIs: "asset://" names an application resource, "file://" a file below the
// storage path. URIs are limited to MaxUriBytes bytes.
#pragma once

#include <kvr/FixedString.h>

namespace KVR {

extern const char* const SCHEME_PREFIX_ASSET;
extern const char* const SCHEME_PREFIX_FILE;

constexpr size_t MaxUriBytes = 1023;
using UriText = FixedString<1024>;

// The characters of uri up to and including the first "://"; the empty text when uri is null,
// has no "://" or is longer than MaxUriBytes.
UriText getUriScheme(const char* uri);
// The characters after the first "://", or the whole uri when it has none; the empty text when
// uri is null, nothing follows the separator or uri is longer than MaxUriBytes.
UriText stripUriScheme(const char* uri);

} // namespace KVR
