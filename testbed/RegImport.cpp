// The registry editor's import for the stand-in machine: loads a file of
// registry text (the syntax of the .reg export files) into the registry of
// the machine folder that QUORVANE_MACHINE_DIR names, as a site configures a
// server with "reg import". The demo sets the print daemon's values with it.
//
// qvregimport <file>
// Exits 0 once the whole file is imported; else prints "failed <reason>" and
// exits 1 (what came before the bad line stays).
#include <cstdio>
#include <string>

#include "platform/registry/RegImport.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: qvregimport <file>\n");
        return 2;
    }
    std::string error;
    if (!QvRegImportFile(argv[1], &error)) {
        std::printf("failed %s\n", error.c_str());
        return 1;
    }
    return 0;
}
