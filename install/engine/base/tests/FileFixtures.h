#pragma once
// Small files of the stand-in machine for the file layer's cases: contents
// written and read by Windows path, a version block beside a file, and the
// debug log of the case.
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>

#include "base/DebugLog.h"
#include "platform/win32/File.h"
#include "platform/win32/Machine.h"

namespace fixtures {

inline std::string Slurp(const std::string& windowsPath)
{
    std::ifstream in(QvHostPath(windowsPath.c_str()), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline bool Exists(const std::string& windowsPath)
{
    return GetFileAttributesA(windowsPath.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The folders of the path are made as needed.
inline void Put(const std::string& windowsPath, const std::string& bytes)
{
    const std::string host = QvHostPath(windowsPath.c_str());
    for (size_t at = host.find('/', 1); at != std::string::npos; at = host.find('/', at + 1))
        ::mkdir(host.substr(0, at).c_str(), 0777);
    std::ofstream(host, std::ios::binary) << bytes;
}

// A FileVersion text for the file, in the resource text read beside it.
inline void PutVersion(const std::string& windowsPath, const std::string& version)
{
    std::string text = windowsPath.substr(0, windowsPath.rfind('.')) + ".rc.txt";
    Put(text, "VERSIONINFO 1\nFILEVERSION 1,0,0,0\nBLOCK \"040904B0\"\nVALUE \"FileVersion\" \"" + version
                  + "\"\nTRANSLATION 0x409 1200\nEND\n");
}

inline void SetLastWrite(const std::string& windowsPath, ULONGLONG ticks)
{
    HANDLE file = CreateFileA(windowsPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    FILETIME time = {(DWORD)ticks, (DWORD)(ticks >> 32)};
    SetFileTime(file, NULL, NULL, &time);
    CloseHandle(file);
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
