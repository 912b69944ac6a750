#pragma once
// Printer and driver names as they are in the field: the "*NickName:" values
// of real PPD files of Debian's openprinting-ppds package, read once per
// test process.
#include <sstream>
#include <string>
#include <vector>

#include "testing/ChildProcess.h"

namespace {

// Empty when the package is missing or gave no name.
inline const std::vector<std::string>& PpdNickNames()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> found;
        ChildProcess reader({"/usr/bin/python3", QV_UTIL_TEST_DATA "/ppd_nicknames.py"});
        reader.CloseInput();
        if (reader.WaitExit(120) != 0)
            return found;
        std::istringstream lines(reader.Output());
        for (std::string line; std::getline(lines, line);)
            if (!line.empty())
                found.push_back(line);
        return found;
    }();
    return names;
}

} // namespace
