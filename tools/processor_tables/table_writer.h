// Writes float tables as C++ definitions, exact to the last bit.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

class TableWriter {
public:
    explicit TableWriter(FILE* file);
    void table(const char* name, const std::vector<float>& values);
    bool ok() const { return m_ok; }

private:
    FILE* m_file;
    bool m_ok = true;
};

// Writes path through a temporary file renamed into place only when complete, so a failed run
// never leaves a half table: the preamble text, then what body writes. False, with a message
// naming the tool, on failure.
bool writeTableFile(const char* tool, const std::string& path, const std::string& preamble,
    const std::function<void(TableWriter&)>& body);
