// Inline UTF-8 text of at most N bytes including its NUL. Copies never write past the
// capacity: a text that does not fit is cut at a character boundary and the call says so.
#pragma once

#include <kvr/StringFunctions.h>

#include <cstddef>
#include <cstring>
#include <functional>

namespace KVR {

template <size_t N> class FixedString {
    static_assert(N >= 1, "a fixed string holds at least its NUL");

public:
    FixedString() { m_data[0] = '\0'; }
    // A null text gives length 0 (no text); a longer text is cut to fit.
    FixedString(const char* text) { assign(text); }
    template <size_t M> FixedString(const FixedString<M>& other) { assign(other.getData()); }
    FixedString& operator=(const char* text)
    {
        assign(text);
        return *this;
    }
    template <size_t M> FixedString& operator=(const FixedString<M>& other)
    {
        assign(other.getData());
        return *this;
    }

    // Replaces the text. False when it had to be cut to fit.
    bool assign(const char* text)
    {
        const std::less_equal<const char*> notAfter;
        if (text && notAfter(m_data, text) && notAfter(text, m_data + N - 1)) {
            // Part of its own text: move it to the front.
            const size_t bytes = StringByteLength(text);
            std::memmove(m_data, text, bytes + 1);
            m_length = bytes + 1;
            return true;
        }
        clear();
        return append(text);
    }

    // Appends the bytes of text before its NUL. False when they had to be cut to fit.
    bool append(const char* text) { return append(text, StringByteLength(text)); }
    // Appends byteCount bytes of text (fewer when a NUL comes first).
    bool append(const char* text, size_t byteCount)
    {
        if (!text)
            return true;
        size_t available = 0;
        while (available < byteCount && text[available])
            ++available;
        const size_t used = m_length ? m_length - 1 : 0;
        size_t n = available;
        if (n > N - 1 - used) {
            n = N - 1 - used;
            while (n > 0 && IsContinuationByte(text[n]))
                --n;
        }
        std::memmove(m_data + used, text, n);
        m_data[used + n] = '\0';
        m_length = used + n + 1;
        return n == available;
    }

    // Length 0: no text at all.
    void clear()
    {
        m_length = 0;
        m_data[0] = '\0';
    }

    // The text, or null when there is none (length 0).
    const char* getData() const { return m_length ? m_data : nullptr; }
    char* getData() { return m_length ? m_data : nullptr; }
    operator const char*() const { return getData(); }
    // Bytes in use including the NUL; 0 when there is no text.
    size_t getSize() const { return m_length; }
    // Bytes before the NUL.
    size_t getByteLength() const { return m_length ? m_length - 1 : 0; }
    static constexpr size_t getCapacity() { return N; }
    // True for no text and for the empty text.
    bool isEmpty() const { return m_length < 2; }

private:
    size_t m_length = 0;
    char m_data[N];
};

} // namespace KVR
