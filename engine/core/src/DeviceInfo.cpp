// Device and application facts on Linux.
#include <kvr/DeviceInfo.h>

#include <kvr/Base64.h>
#include <kvr/Clock.h>
#include <kvr/MallocAllocator.h>
#include <kvr/MemorySystem.h>

#include <cstdio>
#include <cstdlib>

namespace KVR {

namespace {

const char kOSName[] = "Linux";
const char kDeviceModel[] = "PC";

DeviceInfo::Text s_appId;

} // namespace

DeviceInfo::Text DeviceInfo::getOSName()
{
    return Text(kOSName);
}

DeviceInfo::Text DeviceInfo::getDeviceModel()
{
    return Text(kDeviceModel);
}

DeviceInfo::Text DeviceInfo::getUniqueId()
{
    // Reseeding changes the sequence std::rand gives everywhere else in the process.
    std::srand(static_cast<unsigned>(Clock::getRandomSeed()));
    char seed[64];
    const int r0 = std::rand();
    const int r1 = std::rand();
    const int r2 = std::rand();
    const int r3 = std::rand();
    // snprintf cuts the seed at 63 bytes, so the encoded text is at most 84 characters.
    std::snprintf(seed, sizeof(seed), "%s%d%d%d%d", kDeviceModel, r0, r1, r2, r3);

    // Works before the memory system exists as well.
    MallocAllocator fallback("DeviceInfo");
    MemoryAllocator* allocator = MemorySystem::DefaultHeapAllocator();
    if (!allocator)
        allocator = &fallback;
    String input(allocator, seed);
    String output(allocator, static_cast<size_t>(0));
    Base64::encode(input, output);
    // When encoding could not allocate, output has no text and the result is the empty text.
    return Text(output.getData() ? output.getData() : "");
}

DeviceInfo::Text DeviceInfo::getAppId()
{
    return s_appId;
}

bool DeviceInfo::setAppId(const char* appId)
{
    // A failed assign clears the id instead of leaving an older value in place.
    if (!s_appId.assign(appId)) {
        s_appId.clear();
        return false;
    }
    return true;
}

} // namespace KVR
