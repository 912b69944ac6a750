// The registry stand-in's import of .reg text, as a fixture or a machine
// description file gives it. Each input starts from an empty registry: what an
// import made is deleted through the registry API after it, and should that
// leave anything, the database itself goes and the next call makes it afresh.
#include <unistd.h>

#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "logging/LogLevel.h"
#include "platform/registry/RegImport.h"
#include "platform/registry/WinReg.h"
#include "platform/win32/LastError.h"
#include "platform/win32/Machine.h"

namespace {

std::vector<std::string> SubkeyNames(HKEY key)
{
    std::vector<std::string> names;
    char name[1024];
    for (DWORD index = 0;; ++index) {
        DWORD length = sizeof name;
        if (RegEnumKeyExA(key, index, name, &length, NULL, NULL, NULL, NULL) != ERROR_SUCCESS)
            break;
        names.emplace_back(name, length);
    }
    return names;
}

void DeleteContents(HKEY key)
{
    for (const std::string& name : SubkeyNames(key)) {
        HKEY child = NULL;
        if (RegOpenKeyExA(key, name.c_str(), 0, KEY_ALL_ACCESS, &child) == ERROR_SUCCESS) {
            DeleteContents(child);
            RegCloseKey(child);
        }
        RegDeleteKeyA(key, name.c_str());
    }
    char name[1024];
    for (;;) {
        DWORD length = sizeof name;
        if (RegEnumValueA(key, 0, name, &length, NULL, NULL, NULL, NULL) != ERROR_SUCCESS ||
            RegDeleteValueA(key, name) != ERROR_SUCCESS)
            break;
    }
}

bool IsEmpty(HKEY key)
{
    DWORD subkeys = 0, values = 0;
    return RegQueryInfoKeyA(key, NULL, NULL, NULL, &subkeys, NULL, NULL, &values, NULL, NULL, NULL, NULL) ==
               ERROR_SUCCESS &&
           subkeys == 0 && values == 0;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QvFuzzStart(LogLevelInfo);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text((const char*)data, size);
    std::string error;
    SetLastError(ERROR_SUCCESS);
    if (!QvRegImport(text.c_str(), &error))
        QvFuzzExpect(!error.empty() && GetLastError() != ERROR_SUCCESS, "a failed import says why");
    bool empty = true;
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_USERS}) {
        DeleteContents(root);
        empty = empty && IsEmpty(root);
    }
    if (!empty) {
        const std::string database = QvMachineDir() + "/registry.db";
        for (const char* suffix : {"", "-wal", "-shm"})
            ::unlink((database + suffix).c_str());
    }
    return 0;
}
