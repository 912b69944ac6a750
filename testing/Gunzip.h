#pragma once
// Compressed streams checked against the system's own gzip rather than the
// code under test.
#include <cstdio>
#include <string>

#include "testing/HostTempDir.h"

namespace qvtest {

// What Debian's gzip restores from the stream; ok false when it refuses it.
inline std::string Gunzip(const std::string& stream, bool& ok)
{
    HostTempDir dir;
    const std::string packed = dir.Write("job.gz", stream);
    const std::string command = "gzip -d -c '" + packed + "' 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string plain;
    char buffer[65536];
    size_t n;
    while (pipe && (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        plain.append(buffer, n);
    ok = pipe && ::pclose(pipe) == 0;
    return plain;
}

} // namespace qvtest
