// Another process of the uninstall log tests, on the machine folder its
// environment names. "dump" loads the log as any installer does and prints
// its tree. "save <bytes>" loads it, adds 2,000 files to the component
// "Bulk" and saves it with files limited to that many bytes, printing
// "saved 1" or "saved 0".
#include <signal.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "../UninstallLogText.h"
#include "base/UninstallLog.h"

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "dump") == 0) {
        UninstallLog log(UninstallLog::MODE_LOAD);
        std::fputs(LogText(log).c_str(), stdout);
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "save") == 0) {
        UninstallLog log(UninstallLog::MODE_LOAD);
        for (int file = 0; file < 2000; ++file)
            log.AddItem(UninstallLog::ITEM_FILE, "Bulk", "C:\\Program Files\\Bulk\\file" + std::to_string(file));
        // A write past the bound fails instead of ending the process.
        ::signal(SIGXFSZ, SIG_IGN);
        const rlim_t bytes = std::strtoull(argv[2], nullptr, 10);
        const rlimit limit = {bytes, bytes};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::printf("saved %d\n", log.Save() ? 1 : 0);
        return 0;
    }
    return 2;
}
