// Out-of-line anchor of the stream interface.
#include <kvr/FileStream.h>

namespace KVR {

FileStream::~FileStream() = default;

} // namespace KVR
