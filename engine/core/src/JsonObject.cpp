// Flat JSON object text with RFC 8259 string escaping; kept closed with "}".
#include <kvr/JsonObject.h>

#include <kvr/MemorySystem.h>
#include <kvr/StringFunctions.h>

#include <cstdio>

namespace KVR {

namespace {

// Collects bytes in a small buffer and appends them to a String in pieces.
class TextWriter {
public:
    explicit TextWriter(String& out)
        : m_out(out)
    {
    }
    void put(char c)
    {
        if (m_used == sizeof(m_buffer) - 1)
            flush();
        m_buffer[m_used++] = c;
    }
    void put(const char* text)
    {
        while (*text)
            put(*text++);
    }
    // Appends a quoted JSON string: quote, backslash and control characters escaped, other
    // bytes (UTF-8 included) as they are.
    void putQuoted(const char* text)
    {
        put('"');
        for (const char* p = text; *p; ++p) {
            const unsigned char c = static_cast<unsigned char>(*p);
            switch (c) {
            case '"':
                put("\\\"");
                break;
            case '\\':
                put("\\\\");
                break;
            case '\b':
                put("\\b");
                break;
            case '\f':
                put("\\f");
                break;
            case '\n':
                put("\\n");
                break;
            case '\r':
                put("\\r");
                break;
            case '\t':
                put("\\t");
                break;
            default:
                if (c < 0x20) {
                    char escape[8];
                    std::snprintf(escape, sizeof(escape), "\\u%04x", c);
                    put(escape);
                } else {
                    put(*p);
                }
            }
        }
        put('"');
    }
    bool flush()
    {
        m_buffer[m_used] = '\0';
        m_ok = m_ok && m_out.append(m_buffer);
        m_used = 0;
        return m_ok;
    }

private:
    String& m_out;
    char m_buffer[128];
    size_t m_used = 0;
    bool m_ok = true;
};

} // namespace

JsonObject::JsonObject(size_t capacity)
    : m_text(MemorySystem::DefaultHeapAllocator(), capacity)
{
}

JsonObject::~JsonObject() = default;

bool JsonObject::append(const char* key, const char* value)
{
    if (StringLength(key) == 0)
        return false;
    const size_t original = m_text.getSize();
    TextWriter writer(m_text);
    if (original > 1) {
        // Reopen the object: its last character is the closing brace.
        m_text.resize(original - 1);
        writer.put(',');
    } else {
        writer.put('{');
    }
    writer.putQuoted(key);
    writer.put(':');
    writer.putQuoted(value ? value : "");
    writer.put('}');
    if (writer.flush())
        return true;

    // Out of memory: restore the text as it was.
    if (original > 1) {
        char* data = m_text.resize(original);
        data[original - 2] = '}';
    } else {
        m_text.clear();
    }
    return false;
}

void JsonObject::clear()
{
    m_text.clear();
}

size_t JsonObject::getLength()
{
    return m_text.isEmpty() ? 0 : m_text.getLength() + 1;
}

const char* JsonObject::getText() const
{
    const char* text = m_text.getData();
    return text ? text : "";
}

} // namespace KVR
