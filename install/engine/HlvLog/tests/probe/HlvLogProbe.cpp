// A second process at the install log: "hold <ready> <release>" takes the
// log's mutex, makes the file <ready> and keeps the mutex until the file
// <release> appears (at most 30 s); "write <component> <count> <prefix>"
// records <count> files named <prefix><n> and exits with the number of
// them it could not write.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "HlvLog/HlvLog.h"
#include "base/Mutex.h"
#include "platform/win32/File.h"

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "hold") == 0) {
        Mutex mutex("8FD1B0BE-2E6D-4286-8B48-81FE97526E8D-HlvLog");
        if (!mutex.Wait(5000))
            return 2;
        if (FILE* ready = std::fopen(argv[2], "w"))
            std::fclose(ready);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (GetFileAttributesA(argv[3]) == INVALID_FILE_ATTRIBUTES && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        mutex.Release();
        return 0;
    }
    if (argc == 5 && std::strcmp(argv[1], "write") == 0) {
        // A write that answered 0 wrote nothing and is made again, as a
        // caller would; one that never gets through counts as failed.
        int failed = 0, again = 0;
        const int count = std::atoi(argv[3]);
        for (int n = 0; n < count; ++n) {
            const std::string path = std::string(argv[4]) + std::to_string(n);
            int tries = 0;
            while (AddFile(argv[2], path.c_str()) != 1 && ++tries < 20)
                ++again;
            if (tries == 20)
                ++failed;
        }
        std::printf("written again: %d\n", again);
        return failed > 100 ? 100 : failed;
    }
    std::fprintf(stderr, "usage: hold <ready> <release> | write <component> <count> <prefix>\n");
    return 2;
}
