// Out-of-line destructor so the interface's virtual table lives in one place.
#include <kvr/CoreProvider.h>

namespace KVR {

CoreProvider::~CoreProvider() = default;

} // namespace KVR
