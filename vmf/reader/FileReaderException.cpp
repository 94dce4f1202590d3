// Texts of the reader's result codes.
#include "vmf/reader/VMFErrorCodes.h"

namespace VMF {

const char* FileReaderException::what() const noexcept
{
    // A message set on the exception takes precedence over the text for its code.
    if (!message.empty()) {
        return message.c_str();
    }
    switch (errorCode) {
    case FILE_OPEN_ERROR:
        return "Unable to open input file.";
    case FILE_HEADER_ERROR:
        return "Error while reading file header.";
    case FILE_READ_ERROR:
        return "Error while reading file.";
    case UNSUPPORTED_CODE_TYPE:
        return "Unsupported code type.";
    case INVALID_FUNCTION_PARAMETER:
        return "Invalid API method parameter.";
    case INVALID_CONTEXT_ID:
        return "Invalid context ID parameter.";
    case INVALID_ITEM_ID:
        return "Invalid item ID parameter.";
    case INVALID_PROPERTY_INDEX:
        return "Invalid item property index.";
    case INVALID_SAMPLE_DESCRIPTION_INDEX:
        return "Invalid sample description index.";
    case PROTECTED_ITEM:
    // Both protection codes give the same text.
    case UNPROTECTED_ITEM:
        return "The item is unaccessible because it is protected.";
    case UNINITIALIZED:
        return "Reader not initialized. Call initialize() first.";
    // Any code not listed here gets the generic text.
    default:
        return "Unspecified error.";
    }
}

} // namespace VMF
