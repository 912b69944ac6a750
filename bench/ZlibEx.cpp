// The print-file encoder against zlib's deflate, both flushing partially after
// every piece of 2000 bytes as a compressed transfer sends them: throughput
// and output size, with ratios against zlib level 1 and level 6.
#include <glob.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "foundation/ZlibEx.h"

namespace {

using Bytes = std::vector<BYTE>;

const size_t kPiece = 2000;
const int kRounds = 7;

Bytes PostScriptText()
{
    Bytes text;
    glob_t found{};
    if (glob("/usr/share/ghostscript/*/Resource/Init/*.ps", 0, nullptr, &found) == 0) {
        for (size_t i = 0; i < found.gl_pathc; ++i) {
            std::ifstream file(found.gl_pathv[i], std::ios::binary);
            text.insert(text.end(), std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        }
    }
    globfree(&found);
    return text;
}

Bytes RandomBytes(size_t count)
{
    std::mt19937 random(1);
    Bytes bytes(count);
    for (BYTE& b : bytes)
        b = static_cast<BYTE>(random());
    return bytes;
}

// Processor time of this thread: the machine may be busy with other work.
double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec + now.tv_nsec / 1e9;
}

// Compressed size of one pass; the time of the best of several.
struct Result {
    size_t size = 0;
    double seconds = 0;
};

Result Measure(const std::function<size_t()>& pass)
{
    Result result;
    result.seconds = 1e30;
    for (int round = 0; round < kRounds; ++round) {
        const double start = ThreadSeconds();
        result.size = pass();
        result.seconds = std::min(result.seconds, ThreadSeconds() - start);
    }
    return result;
}

size_t EncodeWithZlibEx(const Bytes& data)
{
    CZlibEx encoder;
    encoder.ResetCompressor();
    size_t total = 0;
    for (size_t offset = 0; offset < data.size(); offset += kPiece) {
        BYTE* output = nullptr;
        DWORD length = 0;
        encoder.Compress(data.data() + offset, DWORD(std::min(kPiece, data.size() - offset)), &output, &length);
        total += length;
        std::free(output);
    }
    return total;
}

size_t EncodeWithZlib(const Bytes& data, int level)
{
    z_stream stream{};
    deflateInit(&stream, level);
    BYTE buffer[8192];
    size_t total = 0;
    for (size_t offset = 0; offset < data.size(); offset += kPiece) {
        stream.next_in = const_cast<Bytef*>(data.data() + offset);
        stream.avail_in = uInt(std::min(kPiece, data.size() - offset));
        do {
            stream.next_out = buffer;
            stream.avail_out = sizeof(buffer);
            deflate(&stream, Z_PARTIAL_FLUSH);
            total += sizeof(buffer) - stream.avail_out;
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    return total;
}

void Report(const char* name, const Bytes& data)
{
    if (data.empty()) {
        std::printf("%s: no data, skipped\n", name);
        return;
    }
    const Result ours = Measure([&] { return EncodeWithZlibEx(data); });
    const Result fast = Measure([&] { return EncodeWithZlib(data, 1); });
    const Result normal = Measure([&] { return EncodeWithZlib(data, 6); });
    const double megabytes = data.size() / 1e6;
    std::printf("%s: %zu bytes in pieces of %zu\n", name, data.size(), kPiece);
    std::printf("  %-12s %9s %12s %10s\n", "encoder", "MB/s", "bytes out", "of input");
    auto line = [&](const char* label, const Result& r) {
        std::printf("  %-12s %9.1f %12zu %9.1f%%\n", label, megabytes / r.seconds, r.size, 100.0 * r.size / data.size());
    };
    line("CZlibEx", ours);
    line("zlib -1", fast);
    line("zlib -6", normal);
    std::printf("  CZlibEx / zlib -1: throughput %.2f, size %.3f\n", fast.seconds / ours.seconds, double(ours.size) / fast.size);
    std::printf("  CZlibEx / zlib -6: throughput %.2f, size %.3f\n", normal.seconds / ours.seconds, double(ours.size) / normal.size);
}

} // namespace

int main()
{
    Report("PostScript (Ghostscript's Init files)", PostScriptText());
    Report("random bytes", RandomBytes(2000000));
    return 0;
}
