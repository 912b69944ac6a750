/*
 * Runs a script that draws a sample of PPDs into a directory, then reads the manifest found there
 * into a list of TSamplePpd entries. The list stays empty if the requested count is malformed or
 * the script fails, so callers must check its size.
 */
#include "PpdSample.h"

#include <cstdlib>
#include <fstream>

const std::vector<TSamplePpd>& SamplePpds()
{
    // The static initializer runs the script once per process, on the first call.
    static const std::vector<TSamplePpd> sample = [] {
        std::vector<TSamplePpd> ppds;
        // QV_PPD_SAMPLE=all (or a count) runs the real-data cases on more
        // PPDs, each size drawn into a folder of its own.
        const char* asked = std::getenv("QV_PPD_SAMPLE");
        const std::string count = asked && *asked ? asked : "50";
        if (count.find_first_not_of("0123456789") != std::string::npos && count != "all")
            return ppds;
        const std::string dir = std::string(QV_PPD_SAMPLE_DIR) + (count == "50" ? "" : "-" + count);
        const std::string command = "/usr/bin/python3 " QV_PPD_SAMPLE_SCRIPT " " + count + " " + dir;
        if (std::system(command.c_str()) != 0)
            return ppds;
        std::ifstream manifest(dir + "/sample.txt");
        std::string line;
        while (std::getline(manifest, line)) {
            // The file name after the tab is relative to the sample directory; lines without a tab
            // are skipped.
            const size_t tab = line.find('\t');
            if (tab != std::string::npos)
                ppds.push_back(TSamplePpd{line.substr(0, tab), dir + "/" + line.substr(tab + 1)});
        }
        return ppds;
    }();
    return sample;
}
