// A second process with the monitor module: it loads QuorvaneMon.dll, says
// so with the module's handle, and unloads it when a line comes on its input.
#include <cstdio>

#include "platform/win32/Module.h"

int main()
{
    HMODULE module = LoadLibraryA("QuorvaneMon.dll");
    if (!module) {
        std::printf("failed %u\n", (unsigned)GetLastError());
        return 1;
    }
    std::printf("loaded %08lX\n", (unsigned long)(DWORD)(UINT_PTR)module);
    std::fflush(stdout);
    char line[16];
    if (!std::fgets(line, sizeof(line), stdin))
        return 2;
    FreeLibrary(module);
    std::printf("unloaded\n");
    return 0;
}
