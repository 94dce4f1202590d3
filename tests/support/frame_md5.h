// Decoded pictures against ffmpeg's own decode: the MD5 of each frame as ffmpeg's framemd5 muxer
// writes it (NV12, presentation order), and the same digest of planes held in memory.
#pragma once

#include "tests/vmf/boxes/ffprobe.h"

#include <openssl/evp.h>

#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace vexotest {

// One MD5 per decoded frame of the file's video stream `stream`, as
// `ffmpeg -i path -map 0:v:stream -fps_mode passthrough -pix_fmt nv12 -f framemd5 -`, after any
// filters given (e.g. {"-vf", "scale=..."}).
inline std::vector<std::string> ffmpegFrameMd5s(
    const std::string& path, int stream = 0, const std::vector<std::string>& filters = {})
{
    std::vector<std::string> args { "ffmpeg", "-nostdin", "-v", "error", "-i", path, "-map",
        "0:v:" + std::to_string(stream), "-fps_mode", "passthrough" };
    args.insert(args.end(), filters.begin(), filters.end());
    args.insert(args.end(), { "-pix_fmt", "nv12", "-f", "framemd5", "-" });
    std::vector<std::string> hashes;
    std::istringstream lines(runProgram(args));
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        const size_t comma = line.rfind(',');
        if (comma != std::string::npos)
            hashes.push_back(line.substr(line.find_first_not_of(' ', comma + 1)));
    }
    return hashes;
}

// The MD5 of width x height luma bytes followed by (height + 1) / 2 rows of (width + 1) / 2 Cb Cr
// pairs, each plane read row by row with its own stride.
inline std::string nv12Md5(
    const uint8_t* luma, int lumaStride, const uint8_t* chroma, int chromaStride, int width, int height)
{
    EVP_MD_CTX* md5 = EVP_MD_CTX_new();
    EVP_DigestInit_ex(md5, EVP_md5(), nullptr);
    for (int y = 0; y < height; ++y)
        EVP_DigestUpdate(md5, luma + ptrdiff_t(y) * lumaStride, size_t(width));
    for (int y = 0; y < (height + 1) / 2; ++y)
        EVP_DigestUpdate(md5, chroma + ptrdiff_t(y) * chromaStride, size_t(2 * ((width + 1) / 2)));
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(md5, digest, &length);
    EVP_MD_CTX_free(md5);
    std::string hex;
    char pair[3];
    for (unsigned int i = 0; i < length; ++i) {
        std::snprintf(pair, sizeof(pair), "%02x", digest[i]);
        hex += pair;
    }
    return hex;
}

} // namespace vexotest
