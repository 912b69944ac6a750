#pragma once
// The maker-style PPDs of the configuration-data cases: the hand-written one
// in the sources and those made from the real sample into the build tree.
// Each opens with the table of its numbered options, "*%| feature option:
// numbers" a line.
#include "PpdSample.h"

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

inline const char* const kMakerStylePpd = QV_PPD_DATA_DIR "/maker-style.ppd";

inline std::string ReadPpdText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// "feature option" -> "D0 D1 ...", from the table.
inline std::map<std::string, std::string> PpdTableRows(const std::string& text)
{
    std::map<std::string, std::string> rows;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("*%| ", 0) != 0)
            continue;
        const size_t colon = line.find(": ");
        rows[line.substr(4, colon - 4)] = line.substr(colon + 2);
    }
    return rows;
}

struct TFixturePpd
{
    std::string path;
    std::string source;
};

// The fixtures made from the sample, in their order; empty when the sample
// could not be drawn or has too few PPDs that fit.
inline const std::vector<TFixturePpd>& FixturePpds()
{
    static const std::vector<TFixturePpd> fixtures = [] {
        std::vector<TFixturePpd> made;
        if (SamplePpds().empty())
            return made;
        const std::string sample = SamplePpds().front().path.substr(0, SamplePpds().front().path.rfind('/'));
        const std::string command = "/usr/bin/python3 " QV_FIXTURE_PPD_SCRIPT " '" + sample + "' " QV_FIXTURE_PPD_DIR;
        if (std::system(command.c_str()) != 0)
            return made;
        std::ifstream manifest(QV_FIXTURE_PPD_DIR "/fixtures.txt");
        for (std::string line; std::getline(manifest, line);) {
            const size_t tab = line.find('\t');
            if (tab != std::string::npos)
                made.push_back(TFixturePpd{QV_FIXTURE_PPD_DIR "/" + line.substr(0, tab), line.substr(tab + 1)});
        }
        return made;
    }();
    return fixtures;
}
