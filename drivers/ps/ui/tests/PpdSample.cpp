#include "PpdSample.h"

#include <cstdlib>
#include <fstream>

const std::vector<TSamplePpd>& SamplePpds()
{
    static const std::vector<TSamplePpd> sample = [] {
        std::vector<TSamplePpd> ppds;
        const std::string dir = QV_PPD_SAMPLE_DIR;
        const std::string command = "/usr/bin/python3 " QV_PPD_SAMPLE_SCRIPT " 50 " + dir;
        if (std::system(command.c_str()) != 0)
            return ppds;
        std::ifstream manifest(dir + "/sample.txt");
        std::string line;
        while (std::getline(manifest, line)) {
            const size_t tab = line.find('\t');
            if (tab != std::string::npos)
                ppds.push_back(TSamplePpd{line.substr(0, tab), dir + "/" + line.substr(tab + 1)});
        }
        return ppds;
    }();
    return sample;
}
