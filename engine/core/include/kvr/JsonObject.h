// Builder of a flat JSON object of string members, e.g. {"a":"b","c":"d"}. Keys and values are
// escaped; the text is a complete object after each append (empty until the first one).
#pragma once

#include <kvr/String.h>

#include <cstddef>

namespace KVR {

class JsonObject {
public:
    // capacity: bytes reserved for the text; the text lives in the default heap allocator.
    explicit JsonObject(size_t capacity);
    virtual ~JsonObject();

    JsonObject(const JsonObject&) = delete;
    JsonObject& operator=(const JsonObject&) = delete;

    // Adds the member key: value. False, with no change, for a null or empty key or when memory
    // runs out; a null value is taken as empty.
    bool append(const char* key, const char* value);
    // Empties the text.
    virtual void clear();
    // 0 for an empty text, else the number of characters of the text plus one.
    virtual size_t getLength();
    // The text (empty before the first append).
    const char* getText() const;

private:
    String m_text;
};

} // namespace KVR
