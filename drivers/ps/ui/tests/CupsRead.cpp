/*
 * Runs the external reader program at QV_CUPSREAD_PATH through popen and turns its tab-separated
 * output into the header's structures. CupsRead hands the paths over in batches, and ReadBatch
 * adds what comes back to one shared map. CupsConflicts writes its script to a file first, then
 * gathers lines into one check until an "end" line closes it. Both parsers depend on line order,
 * since a line belongs to whatever was opened before it. If popen fails, the result simply lacks
 * that run's entries.
 */
#include "CupsRead.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/win32/Machine.h"

namespace {

std::vector<std::string> Fields(const std::string& line)
{
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, '\t'))
        fields.push_back(field);
    // getline reports no field after a final tab, so "choice\tA4\t" would give two fields instead
    // of three. The empty last one is added here, because the parsers check the field count.
    if (!line.empty() && line.back() == '\t')
        fields.push_back("");
    return fields;
}

std::string Quoted(const std::string& text)
{
    std::string quoted = "'";
    // A single quote cannot be escaped inside single quotes, so it closes the string, adds an
    // escaped quote and reopens: it's becomes 'it'\''s'.
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Reads a batch of PPDs into the map.
void ReadBatch(const std::vector<std::string>& paths, size_t first, size_t last, std::map<std::string, TCupsPpd>& ppds)
{
    std::string command = QV_CUPSREAD_PATH;
    for (size_t i = first; i < last; ++i)
        command += " " + Quoted(paths[i]);
    FILE* reader = popen(command.c_str(), "r");
    if (!reader)
        return;
    TCupsPpd* ppd = nullptr;
    char buffer[4096];
    while (fgets(buffer, sizeof(buffer), reader)) {
        std::string line(buffer);
        if (!line.empty() && line.back() == '\n')
            line.pop_back();
        const auto f = Fields(line);
        if (f.empty())
            continue;
        if (f[0] == "ppd" || f[0] == "failed") {
            // A failed PPD gets an entry too, with read false. The pointer stays good while more
            // PPDs are added, since std::map does not move its elements.
            ppd = &ppds[f.at(1)];
            ppd->read = f[0] == "ppd";
        } else if (!ppd) {
            continue;
        } else if (f[0] == "group") {
            ppd->groups.emplace_back();
        } else if (f[0] == "option" && f.size() >= 5 && !ppd->groups.empty()) {
            ppd->groups.back().push_back(TCupsOption{f[1], std::stoi(f[2]), f[3], f[4] == "1", {}, {}});
        } else if (f[0] == "choice" && f.size() >= 2 && !ppd->groups.empty() && !ppd->groups.back().empty()) {
            ppd->groups.back().back().choices.push_back(f[1]);
            // Pushed even without a translation, so that texts and choices keep the same indexes.
            ppd->groups.back().back().texts.push_back(f.size() >= 3 ? f[2] : "");
        } else if (f[0] == "sizes" && f.size() >= 6) {
            ppd->variableSizes = std::stoi(f[1]);
            ppd->customMin[0] = std::stod(f[2]);
            ppd->customMin[1] = std::stod(f[3]);
            ppd->customMax[0] = std::stod(f[4]);
            ppd->customMax[1] = std::stod(f[5]);
        } else if (f[0] == "const" && f.size() >= 5) {
            // An empty choice leaves two spaces in a row, which Constraints() splits back into
            // four fields with an empty one between.
            ppd->constraints.push_back(f[1] + " " + f[2] + " " + f[3] + " " + f[4]);
        }
    }
    pclose(reader);
}

}

std::map<std::string, TCupsPpd> CupsRead(const std::vector<std::string>& paths)
{
    // Batches keep each command line well below the system's limit.
    const size_t kBatch = 200;
    std::map<std::string, TCupsPpd> ppds;
    // With 450 paths the ranges are 0 to 200, 200 to 400 and 400 to 450.
    for (size_t first = 0; first < paths.size(); first += kBatch)
        ReadBatch(paths, first, std::min(paths.size(), first + kBatch), ppds);
    return ppds;
}

std::vector<TCupsCheck> CupsConflicts(const std::string& script)
{
    const std::string path = QvMachineDir() + "/conflicts-script.txt";
    // The temporary stream is closed at the end of this statement, so the script is on disk before
    // the reader starts.
    std::ofstream(path) << script;
    std::vector<TCupsCheck> checks;
    FILE* reader = popen((std::string(QV_CUPSREAD_PATH) + " --conflicts " + Quoted(path)).c_str(), "r");
    if (!reader)
        return checks;
    TCupsCheck current;
    char buffer[4096];
    while (fgets(buffer, sizeof(buffer), reader)) {
        std::string line(buffer);
        if (!line.empty() && line.back() == '\n')
            line.pop_back();
        const std::vector<std::string> f = Fields(line);
        if (f.size() == 3 && f[0] == "marked")
            current.marked[f[1]] = f[2];
        else if (f.size() == 3 && f[0] == "conflicted")
            current.conflicted.insert(f[1] + "=" + f[2]);
        else if (f.size() == 3 && f[0] == "forbid")
            current.forbidden.insert(f[1] + "=" + f[2]);
        else if (f.size() == 5 && f[0] == "pair")
            current.pairs.insert(f[1] + "=" + f[2] + "|" + f[3] + "=" + f[4]);
        else if (!f.empty() && f[0] == "end") {
            checks.push_back(current);
            // Starts the next check empty; otherwise its sets would still hold the previous
            // check's selections.
            current = TCupsCheck();
        }
    }
    pclose(reader);
    return checks;
}
