// Heap UTF-8 text bound to an engine allocator. Its size counts the terminating NUL: an empty
// text has size 1, a string never given text has size 0.
#pragma once

#include <kvr/Array.h>

namespace KVR {

class String {
public:
    // Empty text with room for capacity bytes before the NUL.
    String(MemoryAllocator* allocator, size_t capacity);
    // Copy of text; a null text leaves the string without text (size 0).
    String(MemoryAllocator* allocator, const char* text);
    ~String();

    String(const String&) = delete;
    String& operator=(const String&) = delete;

    // Bytes including the NUL; 0 when there is no text.
    size_t getSize() const { return m_data.getSize(); }
    // The text, or null when there is none.
    const char* getData() const { return m_data.getSize() ? m_data.getData() : nullptr; }
    char* getData() { return m_data.getSize() ? m_data.getData() : nullptr; }
    operator const char*() const { return getData(); }
    // Number of characters.
    size_t getLength() const;
    // True for no text and for the empty text.
    bool isEmpty() const { return m_data.getSize() < 2; }
    MemoryAllocator* getAllocator() const { return m_allocator; }

    // Makes the text empty (size 1); the storage stays.
    void clear();
    // Sets the size to n bytes (n >= 1) and stores a NUL at byte n - 1; storage grows to exactly
    // n. Returns the data, or null when n is 0 or the allocator fails (the string is unchanged).
    char* resize(size_t n);
    // Appends the bytes of text before the terminating NUL; a string without text takes text as
    // it is. False when the allocator fails (the string is unchanged).
    bool append(const char* text);

private:
    MemoryAllocator* m_allocator;
    Array<char> m_data;
};

} // namespace KVR
