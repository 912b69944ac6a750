#pragma once
// The small fixtures in data/ beside this header, by a path compiled in, so
// that the tests find them from whatever folder they are run.
#include <string>

inline std::string NetworkTestData(const std::string& name)
{
    const std::string header = __FILE__;
    return header.substr(0, header.rfind('/')) + "/data/" + name;
}
