// The peer the reader benchmarks compare with: libavformat opening a file and probing its streams.
#pragma once

extern "C" {
#include <libavformat/avformat.h>
}

#include <string>

// avformat_open_input + avformat_find_stream_info, then closed again; false when either fails.
inline bool openWithLibavformat(const std::string& path)
{
    AVFormatContext* context = nullptr;
    if (avformat_open_input(&context, path.c_str(), nullptr, nullptr) != 0) {
        return false;
    }
    const bool found = avformat_find_stream_info(context, nullptr) >= 0;
    avformat_close_input(&context);
    return found;
}
