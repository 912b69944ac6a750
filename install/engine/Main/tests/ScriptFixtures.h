#pragma once
// Small files of the stand-in machine for the script readers' cases, and
// the debug log of the case.
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>

#include "base/DebugLog.h"
#include "platform/win32/Machine.h"

namespace fixtures {

inline std::string Slurp(const std::string& windowsPath)
{
    std::ifstream in(QvHostPath(windowsPath.c_str()), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The folders of the path are made as needed.
inline void Put(const std::string& windowsPath, const std::string& bytes)
{
    const std::string host = QvHostPath(windowsPath.c_str());
    for (size_t at = host.find('/', 1); at != std::string::npos; at = host.find('/', at + 1))
        ::mkdir(host.substr(0, at).c_str(), 0777);
    std::ofstream(host, std::ios::binary) << bytes;
}

// The case's debug log, from this call on.
class CaseLog
{
public:
    CaseLog()
    {
        ::mkdir(QvHostPath("C:\\logs").c_str(), 0777);
        GetDebugLog().SetFileName(kPath);
    }
    std::string Text() const
    {
        GetDebugLog().flush();
        return Slurp(kPath);
    }

private:
    static constexpr const char* kPath = "C:\\logs\\setup.log";
};

} // namespace fixtures
