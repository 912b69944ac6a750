// The shell link reader on one .lnk file, as a shortcut found on the machine
// gives it: loaded, then every property read as the shortcut updates read
// them.
#include <fstream>
#include <string>

#include "FuzzSupport.h"
#include "foundation/ShellLink.h"
#include "logging/LogLevel.h"
#include "platform/win32/Machine.h"

namespace {

const char kLinkPath[] = "C:\\Links\\fuzz.lnk";
std::string g_hostPath;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QvFuzzStart(LogLevelInfo);
    // The folder exists before the first file is written into it.
    CShellLink link;
    if (link.Create(kLinkPath))
        link.Save();
    g_hostPath = QvHostPath(kLinkPath);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    {
        std::ofstream file(g_hostPath, std::ios::binary | std::ios::trunc);
        file.write((const char*)data, (std::streamsize)size);
    }
    CShellLink link;
    if (!link.Create(kLinkPath) || !link.Load())
        return 0;
    CString target, directory, arguments, description, icon;
    int iconIndex = 0;
    int show = 0;
    link.GetProperties(&target, &directory, &arguments, &description, &icon, &iconIndex, &show);
    return 0;
}
