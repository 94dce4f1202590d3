// Exception classes of the reader library. Box parsing and table building throw them; the
// reader's entry points catch them and turn them into result codes, so they never reach the engine.
#pragma once

#include "vmf/reader/base/LibraryTypes.h"

// Abstract base of every exception the library raises.
class Exception {
public:
    Exception() = default;
    Exception(const Exception&) = default;
    Exception& operator=(const Exception&) = default;
    virtual const char* what() const noexcept = 0;
    virtual ~Exception() = default;
};

// Malformed input; carries a fixed text.
class RuntimeError : public Exception {
public:
    explicit RuntimeError(const char* text) : mText(text) {}
    const char* what() const noexcept override { return mText.c_str(); }

private:
    VMF::String mText;
};

// Misuse of a library object (missing key, index out of range).
class LogicError : public Exception {
public:
    explicit LogicError(const char* text) : mText(text) {}
    const char* what() const noexcept override { return mText.c_str(); }

private:
    VMF::String mText;
};

namespace VMF {

// The library allocator could not make a block. Its text is static, so raising it allocates nothing.
class AllocationError : public Exception {
public:
    const char* what() const noexcept override { return "VMF allocator: out of memory"; }
};

} // namespace VMF
