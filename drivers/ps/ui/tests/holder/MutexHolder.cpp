// Another process of the machine that takes one of the serialised calls'
// mutexes with the driver's descriptor: "hold <name>" holds it until its
// input ends, "die <name>" ends holding it when its input ends. It prints
// "held" once it owns the mutex.
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/win32/File.h"
#include "platform/win32/Handle.h"
#include "platform/win32/Sync.h"
#include "ui/HlvSpooler.h"

int main(int argc, char** argv)
{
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
