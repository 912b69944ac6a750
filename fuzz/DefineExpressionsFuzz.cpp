// The defines of a component script, whatever their names and expressions
// (one "NAME=expression" a line) and a component name (the first line):
// building the table and every lookup end, and no value that a lookup
// gives holds a control character or grows past the line bound. Inputs
// that name the file readers ReadIni and ReadFileVer are passed over: their
// file argument could name a host device that never ends.
#include <algorithm>
#include <cctype>
#include <string>

#include "FuzzSupport.h"
#include "Main/CifDefine.h"
#include "base/TextLimits.h"
#include "logging/LogLevel.h"

namespace {

constexpr size_t kLineBound = 2000;
constexpr size_t kMostDefines = 64;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QvFuzzStart(LogLevelInfo);
    SetTextLimits({.maxLineLength = kLineBound});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text((const char*)data, size);
    std::string folded = text;
    std::transform(folded.begin(), folded.end(), folded.begin(), [](unsigned char c) { return (char)std::tolower(c); });
    if (folded.find("readini") != std::string::npos || folded.find("readfilever") != std::string::npos)
        return 0;
    CStdStr context;
    CifDefine::DefineMap defines;
    size_t start = 0;
    bool first = true;
    while (start < text.size() && defines.size() < kMostDefines) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        if (first) {
            context = line;
            first = false;
            continue;
        }
        const size_t equals = line.find('=');
        if (equals != std::string::npos && equals > 0)
            defines[line.substr(0, equals)] = line.substr(equals + 1);
    }
    const CifDefine table(defines, nullptr);
    for (const auto& [name, expression] : defines) {
        CStdStr value;
        if (!table.Lookup(context, "$" + name + "$", value))
            continue;
        QvFuzzExpect(value.size() <= kLineBound, "a value stays within the line bound");
        QvFuzzExpect(std::none_of(value.begin(), value.end(), [](char c) { return (unsigned char)c < 0x20; }),
                     "a value holds no control character");
    }
    return 0;
}
