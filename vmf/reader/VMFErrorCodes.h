// Result codes of the reader interface and the exception that carries one inside the library.
#pragma once

#include "vmf/reader/base/Exceptions.h"

#include <cstdint>

namespace VMF {

// Signed 32-bit results of every reader query; 0 is success.
enum ReaderErrorCode : int32_t {
    OK = 0,
    FILE_OPEN_ERROR = 1,
    FILE_HEADER_ERROR = 2,
    FILE_READ_ERROR = 3,
    UNSUPPORTED_CODE_TYPE = 4,
    INVALID_FUNCTION_PARAMETER = 5,
    INVALID_CONTEXT_ID = 6,
    INVALID_ITEM_ID = 7,
    INVALID_PROPERTY_INDEX = 8,
    INVALID_SAMPLE_DESCRIPTION_INDEX = 9,
    PROTECTED_ITEM = 10,
    UNPROTECTED_ITEM = 11,
    UNINITIALIZED = 12,
    BUFFER_SIZE_TOO_SMALL = 14, // the needed size is written back
    INVALID_SEGMENT = 15,
};

// Raised by the table builders and lookups with a result code; the reader implementation
// exposes it as VMFFileReaderImpl::FileReaderException.
class FileReaderException : public Exception {
public:
    explicit FileReaderException(int32_t code, const char* text = "")
        : errorCode(code)
        , message(text)
    {
    }
    // The message when there is one, else the text of codes 1 to 12, else "Unspecified error.".
    const char* what() const noexcept override;
    int32_t getErrorCode() const { return errorCode; }

private:
    int32_t errorCode;
    String message;
};

} // namespace VMF
