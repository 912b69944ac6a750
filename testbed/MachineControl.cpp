// The stand-in machine's own command line, beside qvservice: restarts the
// machine of QUORVANE_MACHINE_DIR, carrying out the work Windows does at a
// restart (platform/service/MachineRestart.h).
//
// qvmachine restart
// Exits 0 once every step was done; else prints each refused or failed step
// and exits 1.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/service/MachineRestart.h"

int main(int argc, char** argv)
{
    if (argc != 2 || std::strcmp(argv[1], "restart") != 0) {
        std::fprintf(stderr, "usage: qvmachine restart\n");
        return 2;
    }
    std::vector<std::string> log;
    const BOOL ok = QvRestartMachine(log);
    for (const std::string& line : log)
        std::printf("%s\n", line.c_str());
    return ok ? 0 : 1;
}
