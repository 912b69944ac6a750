#pragma once
// What the PostScript driver's benchmarks share: a machine folder of their
// own standing for the 32-bit terminal server, and the sample of Debian's
// real PPDs, drawn into the build tree as the driver's tests draw theirs.
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/win32/Machine.h"
#include "platform/win32/SystemVersion.h"

// A new machine folder below /tmp whose name begins with the prefix, set up
// as the x86 machine; the folder, or empty when it cannot be made.
inline std::string OwnX86Machine(const std::string& prefix)
{
    std::string folder = "/tmp/" + prefix + "-XXXXXX";
    if (!::mkdtemp(folder.data()))
        return std::string();
    ::setenv("QUORVANE_MACHINE_DIR", (folder + "/machine").c_str(), 1);
    ::mkdir((folder + "/machine").c_str(), 0700);
    QvInitWindowsEnvironment(true);
    QvSetMachineEnvironment("Windows NT x86");
    return folder;
}

// The file names of a sample of the given size drawn by the sampling script
// into the folder, empty when the printer-driver packages are missing.
inline std::vector<std::string> PpdSample(const char* script, int count, const std::string& folder)
{
    const std::string command = std::string("/usr/bin/python3 ") + script + " " + std::to_string(count) + " " + folder;
    std::vector<std::string> names;
    if (std::system(command.c_str()) != 0)
        return names;
    std::ifstream manifest(folder + "/sample.txt");
    for (std::string line; std::getline(manifest, line);)
        if (const size_t tab = line.find('\t'); tab != std::string::npos)
            names.push_back(line.substr(tab + 1));
    return names;
}
