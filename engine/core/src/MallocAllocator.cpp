// Heap blocks laid out as [pad][raw pointer][requested size][block], block aligned.
#include <kvr/MallocAllocator.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace KVR {

namespace {

// The header holds the raw malloc pointer in its first 8 bytes and the requested size in the next
// 8.
constexpr size_t kHeaderSize = 16;
constexpr size_t kMinAlignment = 8;

} // namespace

MallocAllocator::~MallocAllocator() = default;

void* MallocAllocator::Allocate(size_t size, size_t alignment)
{
    // Alignments below 8 are raised to 8, so the header in front of the block is 8-byte aligned as
    // well.
    const size_t a = alignment > kMinAlignment ? alignment : kMinAlignment;
    // Rejects sizes whose padded request would wrap around SIZE_MAX.
    if (size > SIZE_MAX - a - kHeaderSize)
        return nullptr;
    void* raw = std::malloc(size + a + kHeaderSize);
    if (!raw)
        return nullptr;
    const uintptr_t rawAddress = reinterpret_cast<uintptr_t>(raw);
    // The pad is between 1 and a bytes: raw = 0x1004 and a = 8 give (0x1014 % 8) = 4, pad 4,
    // header 0x1008 and block 0x1018, which is 8-aligned.
    const size_t pad = a - ((rawAddress + kHeaderSize) % a);
    unsigned char* header = static_cast<unsigned char*>(raw) + pad;
    std::memcpy(header, &raw, sizeof(raw));
    std::memcpy(header + 8, &size, sizeof(size));
    return header + kHeaderSize;
}

void MallocAllocator::Free(void* block)
{
    if (!block)
        return;
    void* raw = nullptr;
    // The raw pointer stored 16 bytes before the block is what malloc returned, so it is the one
    // given to free.
    std::memcpy(&raw, static_cast<unsigned char*>(block) - kHeaderSize, sizeof(raw));
    std::free(raw);
}

size_t MallocAllocator::AllocatedSize(void* block)
{
    if (!block)
        return 0;
    size_t size = 0;
    // The requested size, not the padded malloc size, is what is reported.
    std::memcpy(&size, static_cast<unsigned char*>(block) - 8, sizeof(size));
    return size;
}

size_t MallocAllocator::TotalAllocatedSize()
{
    return static_cast<size_t>(-1);
}

} // namespace KVR
