// Writes float tables as C++ definitions, exact to the last bit.
#pragma once

#include <cstdio>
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
