// The box library's three level-gated log streams. The threshold is fixed at 4, above every
// level, so nothing is ever printed; the texts are still formed.
#pragma once

#include <cstdint>
#include <ostream>

constexpr int32_t logThreshold = 4;

class LogStream {
public:
    LogStream(int32_t level, std::ostream& output) : mLevel(level), mOutput(output) {}

    template <class T>
    LogStream& operator<<(const T& value)
    {
        if (mLevel >= logThreshold) {
            mOutput << value;
        }
        return *this;
    }
    LogStream& operator<<(std::ostream& (*manipulator)(std::ostream&))
    {
        if (mLevel >= logThreshold) {
            mOutput << manipulator;
        }
        return *this;
    }

private:
    int32_t mLevel;
    std::ostream& mOutput;
};

LogStream& logError();   // level 2, standard error
LogStream& logWarning(); // level 1, standard output
LogStream& logInfo();    // level 0, standard output
