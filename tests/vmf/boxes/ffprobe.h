// Test helpers for files made by tools/make_test_media.sh: reading them and running the
// reference tools (ffprobe, heif-info) without a shell.
#pragma once

#include "../../support/run_command.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

inline std::string mediaDir()
{
    const char* dir = std::getenv("VEXO_TEST_MEDIA");
    return dir == nullptr ? std::string() : std::string(dir);
}

inline std::vector<uint8_t> readFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Runs a program with a fixed argument list (no shell, time-bounded) and returns its standard output.
using vexotest::runProgram;

inline std::vector<std::string> splitCsv(const std::string& line)
{
    std::vector<std::string> fields;
    std::stringstream stream(line);
    std::string field;
    while (std::getline(stream, field, ',')) {
        fields.push_back(field);
    }
    return fields;
}
