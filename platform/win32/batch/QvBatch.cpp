// The platform's command interpreter program, which CreateProcess starts for
// a batch file: qvbatch <host path of the file>. Its exit code is the run's;
// a run that stops says why on the standard error and to the debugger.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/win32/BatchFile.h"
#include "platform/win32/DebugOutput.h"
#include "platform/win32/Machine.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: qvbatch <batch file>\n");
        return 1;
    }
    std::vector<std::string> log;
    const DWORD code = QvRunBatchFile(QvWindowsPath(argv[1]), log);
    for (const std::string& line : log) {
        std::fprintf(stderr, "qvbatch: %s\n", line.c_str());
        OutputDebugStringA(("qvbatch: " + line + "\n").c_str());
    }
    return (int)code;
}
