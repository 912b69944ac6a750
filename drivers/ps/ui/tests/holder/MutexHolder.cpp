// Another process of the machine for the serialised calls' tests.
// "hold <name>" takes one of their mutexes with the driver's descriptor and
// holds it until its input ends; "die <name>" ends holding it when its input
// ends; both print "held" once they own it. "delete" makes the serialised
// printer-data deletion once, without a printer, and prints how long it
// took in milliseconds.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>

#include "platform/win32/File.h"
#include "platform/win32/Handle.h"
#include "platform/win32/Sync.h"
#include "ui/HlvSpooler.h"

namespace {

int Delete()
{
    const auto start = std::chrono::steady_clock::now();
    HlvDelPrinterDataW(nullptr, u"Value");
    const auto elapsed = std::chrono::steady_clock::now() - start;
    std::printf("took=%lld\n", (long long)std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "delete") == 0)
        return Delete();
    if (argc != 3)
        return 2;
    SECURITY_ATTRIBUTES attributes;
    if (!CreateSA(&attributes))
        return 3;
    HANDLE mutex = CreateMutexA(&attributes, FALSE, argv[2]);
    if (!mutex || WaitForSingleObject(mutex, INFINITE) != WAIT_OBJECT_0) {
        std::printf("error=%u\n", GetLastError());
        return 4;
    }
    std::printf("held\n");
    std::fflush(stdout);
    char rest;
    while (::read(STDIN_FILENO, &rest, 1) > 0) {
    }
    if (std::strcmp(argv[1], "die") == 0)
        ::_exit(0);
    ReleaseMutex(mutex);
    CloseHandle(mutex);
    return 0;
}
