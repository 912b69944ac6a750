#pragma once
// Whether a text is JSON as a tool apart from the code's own library reads
// it: jq, fed through a pipe.
#include <cstdio>
#include <string>

#include <sys/wait.h>

namespace {

inline bool JqAccepts(const std::string& text)
{
    FILE* pipe = ::popen("jq . >/dev/null 2>&1", "w");
    if (!pipe)
        return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), pipe) == text.size();
    const int status = ::pclose(pipe);
    return !text.empty() && written && status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace
