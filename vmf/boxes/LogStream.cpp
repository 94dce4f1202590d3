// Log streams of the box library, created on first use.
#include "vmf/boxes/LogStream.h"

#include <iostream>

LogStream& logError()
{
    static LogStream stream(2, std::cerr);
    return stream;
}

LogStream& logWarning()
{
    static LogStream stream(1, std::cout);
    return stream;
}

LogStream& logInfo()
{
    static LogStream stream(0, std::cout);
    return stream;
}
