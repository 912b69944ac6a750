// The other process of the named-object tests: it does one thing to a named
// object of the machine it shares with the test, says so on its output and,
// where the test needs it alive, waits until its input closes or it is killed.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/win32/Event.h"
#include "platform/win32/File.h"
#include "platform/win32/FileMapping.h"
#include "platform/win32/Sync.h"

namespace {

void Say(const char* text, unsigned long value = 0)
{
    std::printf("%s=%lu\n", text, value);
    std::fflush(stdout);
}

void Linger()
{
    char buffer[64];
    while (std::fgets(buffer, sizeof buffer, stdin)) {
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    const std::string command = argv[1];
    const char* name = argv[2];
    if (command == "hold") {
        HANDLE mutex = CreateMutexA(NULL, TRUE, name);
        Say("held", mutex ? 1 : 0);
        Linger();
        return 0;
    }
    if (command == "wait" && argc > 3) {
        HANDLE mutex = OpenMutexA(SYNCHRONIZE, FALSE, name);
        DWORD result = mutex ? WaitForSingleObject(mutex, (DWORD)std::stoul(argv[3])) : WAIT_FAILED;
        Say("wait", result);
        return 0;
    }
    if (command == "event") {
        HANDLE event = CreateEventA(NULL, TRUE, FALSE, name);
        Say("event", event ? 1 : 0);
        Linger();
        return 0;
    }
    if (command == "open") {
        HANDLE event = OpenEventA(SYNCHRONIZE, FALSE, name);
        Say("open", event ? 0 : GetLastError());
        return 0;
    }
    if (command == "write" && argc > 3) {
        HANDLE mapping = OpenFileMappingA(FILE_MAP_WRITE, FALSE, name);
        char* view = mapping ? static_cast<char*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0)) : nullptr;
        if (view)
            std::memcpy(view, argv[3], std::strlen(argv[3]) + 1);
        Say("written", view ? 1 : GetLastError());
        return 0;
    }
    return 2;
}
