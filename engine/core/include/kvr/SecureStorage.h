// Small named text records kept as plain files under the storage path (nothing is enciphered).
#pragma once

#include <kvr/FixedString.h>

namespace KVR {

class SecureStorage {
public:
    using Record = FixedString<2048>;

    static bool RecordExists(const char* name);
    // Appends the record file's text (the bytes before its first NUL, at most what still fits
    // in record) to record. False when the file does not exist or cannot be opened; a missing
    // record is not created.
    static bool Read(const char* name, Record& record);
    // Replaces the record file with the record's text and its NUL; false when it cannot be opened
    // or not all bytes were written.
    static bool Write(const char* name, const Record& record);
    // Deletes the record file; false when it does not exist.
    static bool Remove(const char* name);

    SecureStorage() = delete;
};

} // namespace KVR
