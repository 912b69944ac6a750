// Stands in for the driver package's post-install utility "ZAVOVAV.EXE": it
// appends one line per run to zavovav-journal.txt in the machine folder, the
// account it runs as and then each argument it was given (the program's own
// name left out), separated by tabs, and exits 0.
#include <fstream>
#include <string>

#include "platform/win32/Machine.h"

int main(int argc, char** argv)
{
    std::string line = QvAccountName();
    for (int i = 1; i < argc; ++i)
        line += std::string("\t") + argv[i];
    std::ofstream(QvMachineDir() + "/zavovav-journal.txt", std::ios::app) << line << '\n';
    return 0;
}
