// Where the front's providers come from: the movie provider, unless a test installs its own.
#include "VMFProvider.h"

#include "VMFProviderPrivate.h"

#include <atomic>
#include <new>

namespace KVR {

namespace {

VMFProvider* makeMovieProvider(MemoryAllocator* allocator)
{
    void* block = allocator->Allocate(sizeof(VMFProviderPrivate), 8);
    return block ? new (block) VMFProviderPrivate(allocator) : nullptr;
}

std::atomic<VMFProviderMaker> s_maker { &makeMovieProvider };

} // namespace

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
