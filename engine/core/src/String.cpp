// Heap text on Array<char>, always NUL-terminated once it holds text.
#include <kvr/String.h>

#include <kvr/StringFunctions.h>

namespace KVR {

String::String(MemoryAllocator* allocator, size_t capacity)
    : m_allocator(allocator)
    , m_data(allocator)
{
    // capacity counts text bytes; the extra byte holds the terminator. On a failed resize the
    // string holds no bytes at all.
    if (m_data.resize(capacity + 1)) {
        m_data.clear();
        const char nul = '\0';
        m_data.add(nul);
    }
}

String::String(MemoryAllocator* allocator, const char* text)
    : m_allocator(allocator)
    , m_data(allocator)
{
    if (text)
        m_data.add(text, StringByteLength(text) + 1, 0);
}

String::~String() = default;

size_t String::getLength() const
{
    return StringLength(getData());
}

void String::clear()
{
    m_data.clear();
    const char nul = '\0';
    m_data.add(nul);
}

// n counts bytes including the terminator, e.g. 4 leaves room for 3 text bytes; the last byte is
// always forced to NUL.
char* String::resize(size_t n)
{
    if (n == 0)
        return nullptr;
    if (n != m_data.getSize() && !m_data.resize(n))
        return nullptr;
    m_data[n - 1] = '\0';
    return m_data.getData();
}

bool String::append(const char* text)
{
    const size_t bytes = StringByteLength(text);
    if (bytes == 0)
        return true;
    if (m_data.getSize() == 0)
        return m_data.add(text, bytes + 1, 0);
    // Example: "ab" is stored as a, b, NUL (size 3); "c" goes in at index 2, before the
    // terminator, giving a, b, c, NUL.
    return m_data.add(text, bytes, m_data.getSize() - 1);
}

} // namespace KVR
