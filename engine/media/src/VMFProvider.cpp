// Where the front's providers come from. The movie provider that parses files is installed here
// once it exists; until then no maker is set and a source cannot be loaded.
#include "VMFProvider.h"

#include <atomic>

namespace KVR {

namespace {
std::atomic<VMFProviderMaker> s_maker { nullptr };
}

VMFProvider* createVMFProvider(MemoryAllocator* allocator)
{
    const VMFProviderMaker maker = s_maker.load();
    return maker && allocator ? maker(allocator) : nullptr;
}

void destroyVMFProvider(VMFProvider* provider, MemoryAllocator* allocator)
{
    if (!provider)
        return;
    provider->~VMFProvider();
    allocator->Free(provider);
}

VMFProviderMaker setVMFProviderMaker(VMFProviderMaker maker)
{
    return s_maker.exchange(maker);
}

} // namespace KVR
