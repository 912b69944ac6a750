// A second process on the test's machine folder. It reads commands from
// stdin, one a line, and answers each with one line:
//   get        -> "<session port base> <user mapped drive>"
//   set <n>    -> "ok" or "failed" after writing the machine port base
//   quit       -> ends
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "settings/QuorvaneSettings.h"

int main()
{
    char line[256];
    while (std::fgets(line, sizeof(line), stdin)) {
        if (std::strncmp(line, "get", 3) == 0) {
            std::printf("%u %s\n", CQuorvaneCommon::SessionValueQuorvanePortMonUsrBase(),
                        (LPCTSTR)CQuorvaneCommon::RegGetHKCUQuorvaneUSRMappedDrive());
        } else if (std::strncmp(line, "set ", 4) == 0) {
            const DWORD base = (DWORD)std::strtoul(line + 4, nullptr, 10);
            std::printf("%s\n", CQuorvaneCommon::RegSetHKLMQuorvanePortMonUsrBase(base) ? "ok" : "failed");
        } else if (std::strncmp(line, "quit", 4) == 0) {
            break;
        } else {
            std::printf("unknown\n");
        }
        std::fflush(stdout);
    }
    return 0;
}
