// An install medium's compressed file, as the installer expands it: its
// expanded name is read from the SZDD header, then the whole file is
// expanded into another; any bytes give a name of the source's length and
// an expansion or a negative LZERROR code.
#include <cstring>
#include <fstream>
#include <string>

#include "FuzzSupport.h"
#include "logging/LogLevel.h"
#include "platform/win32/File.h"
#include "platform/win32/LZExpand.h"
#include "platform/win32/Machine.h"

namespace {

char g_source[] = "C:\\Media\\DRIVER.DL_";
char g_target[] = "C:\\Media\\out.bin";
std::string g_hostSource;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QvFuzzStart(LogLevelInfo);
    CreateDirectoryA("C:\\Media", nullptr);
    g_hostSource = QvHostPath(g_source);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    {
        std::ofstream file(g_hostSource, std::ios::binary | std::ios::trunc);
        file.write((const char*)data, (std::streamsize)size);
    }
    char name[sizeof g_source + 1];
    std::memset(name, 'x', sizeof name);
    name[sizeof g_source] = '\0';
    const INT result = GetExpandedNameA(g_source, name);
    QvFuzzExpect(result == 1, "an existing file always has an expanded name");
    QvFuzzExpect(std::strlen(name) == std::strlen(g_source), "the expanded name keeps the source's length");
    OFSTRUCT sourceInfo;
    OFSTRUCT targetInfo;
    const INT from = LZOpenFileA(g_source, &sourceInfo, OF_READ);
    const INT to = LZOpenFileA(g_target, &targetInfo, OF_CREATE);
    QvFuzzExpect(from >= 0 && to >= 0, "the files open");
    const LONG copied = LZCopy(from, to);
    QvFuzzExpect(copied >= 0 || copied == LZERROR_READ || copied == LZERROR_WRITE || copied == LZERROR_GLOBALLOC,
                 "a failed expansion gives its LZERROR code");
    LZClose(from);
    LZClose(to);
    return 0;
}
