// The printers map file of a large site, 10,000 printers named and driven
// after real PPD files, read into the map as SvcCreatePrinters reads it,
// against an awk program that makes the same one pass (both sections, each
// entry cut at its bars and trimmed), started from here as a script would
// start it: best wall time of several rounds each, and their ratio.
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/DateTime.h"
#include "platform/win32/Machine.h"
#include "util/PrintersMap.h"

namespace {

using Clock = std::chrono::steady_clock;

const int kPrinters = 10000;
const int kRounds = 7;

// The awk program counts what it read, so that both readers are seen to
// have read the same entries.
const char kAwkProgram[] =
    "{ sub(/\\r$/, \"\") }"
    "tolower($0) == \"[drivermap]\" { if (!d) { d = 1; s = 1 } else s = 0; next }"
    "tolower($0) == \"[printers]\" { if (!p) { p = 1; s = 2 } else s = 0; next }"
    "/^\\[/ { s = 0; next }"
    "/^;/ { next }"
    "s && (at = index($0, \"=\")) {"
    "  key = tolower(substr($0, 1, at - 1)); n = split(substr($0, at + 1), field, \"|\");"
    "  for (i = 1; i <= n; ++i) gsub(/^[ \\t]+|[ \\t]+$/, \"\", field[i]);"
    "  if (s == 2 && key == \"printer\" && n >= 4) ++printers"
    "}"
    "END { print printers + 0 }";

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::vector<std::string> NickNames()
{
    std::vector<std::string> names;
    FILE* reader = popen("/usr/bin/python3 " QV_PPD_NICKNAMES_SCRIPT " 250", "r");
    if (!reader)
        return names;
    char line[512];
    while (std::fgets(line, sizeof line, reader)) {
        std::string name(line);
        while (!name.empty() && (name.back() == '\n' || name.back() == '\r'))
            name.pop_back();
        if (!name.empty())
            names.push_back(name);
    }
    pclose(reader);
    return names;
}

// The generator's file for the printers, with driver maps the administrator
// added for the drivers this server lacks.
bool WriteMapFile(const std::string& hostPath, const std::vector<std::string>& names)
{
    CStringArray drivers, lines, skipped;
    TPrinterArray printers;
    for (size_t i = 0; i < names.size(); ++i)
        if (i % 2 == 0)
            drivers.Add(names[i].c_str());
    for (int i = 0; i < kPrinters; ++i) {
        TPrinter printer;
        const std::string& driver = names[(size_t)i % names.size()];
        char name[64];
        std::snprintf(name, sizeof name, "PRN-%05d ", i);
        printer.PrinterName = (name + driver).c_str();
        printer.DriverName = driver.c_str();
        printers.Add(printer);
    }
    CPrintersMap::BuildMapFileLines(CDateTime(-1), "QVS-BENCH", drivers, printers, lines, skipped);
    std::ofstream file(hostPath, std::ios::binary);
    for (INT_PTR i = 0; i < lines.GetSize(); ++i) {
        file << (LPCTSTR)lines[i] << "\r\n";
        if (std::string(lines[i]) == "[DriverMap]")
            for (size_t n = 1; n < names.size(); n += 2)
                file << "DriverMap=" << names[n] << " | " << names[0] << "\r\n";
    }
    return skipped.GetSize() == 0 && file.good();
}

// Printers read by one run of awk, -1 when it failed.
int RunAwk(const std::string& hostPath)
{
    const std::string command = "awk '" + std::string(kAwkProgram) + "' '" + hostPath + "'";
    FILE* awk = popen(command.c_str(), "r");
    if (!awk)
        return -1;
    int printers = -1;
    if (std::fscanf(awk, "%d", &printers) != 1)
        printers = -1;
    return pclose(awk) == 0 ? printers : -1;
}

} // namespace

int main()
{
    char folder[] = "/tmp/qvbench-printersmap-XXXXXX";
    if (!::mkdtemp(folder))
        return 1;
    const std::string dir = folder;
    ::setenv("QUORVANE_MACHINE_DIR", (dir + "/machine").c_str(), 1);
    QvInitWindowsEnvironment(true);

    const std::vector<std::string> names = NickNames();
    if (names.size() < 20) {
        std::fprintf(stderr, "bench_PrintersMap: too few PPD names (is openprinting-ppds installed?)\n");
        return 1;
    }
    const std::string hostPath = dir + "/printers.ini";
    if (!WriteMapFile(hostPath, names)) {
        std::fprintf(stderr, "bench_PrintersMap: the map file cannot be written\n");
        return 1;
    }
    const std::string path = QvWindowsPath(hostPath);

    double ours = 1e30, awk = 1e30;
    int ourPrinters = 0, awkPrinters = 0;
    for (int round = 0; round < kRounds; ++round) {
        Clock::time_point start = Clock::now();
        CPrintersMap map;
        CString error;
        if (!map.ReadDriverMapFile(path.c_str(), error)) {
            std::fprintf(stderr, "bench_PrintersMap: %s\n", (LPCTSTR)error);
            return 1;
        }
        ours = std::min(ours, SecondsSince(start));
        ourPrinters = (int)map.GetPrinterMaps().GetSize();

        start = Clock::now();
        awkPrinters = RunAwk(hostPath);
        awk = std::min(awk, SecondsSince(start));
    }
    if (ourPrinters != kPrinters || awkPrinters != kPrinters) {
        std::fprintf(stderr, "bench_PrintersMap: read %d printers, awk %d, of %d\n", ourPrinters, awkPrinters,
                     kPrinters);
        return 1;
    }
    std::printf("printers map of %d printers (%zu driver names from PPD files, %ju bytes)\n", kPrinters, names.size(),
                (uintmax_t)std::filesystem::file_size(hostPath));
    std::printf("  ReadDriverMapFile      %8.2f ms\n", ours * 1e3);
    std::printf("  awk, one pass          %8.2f ms (process start included)\n", awk * 1e3);
    std::printf("  ratio ours / awk       %8.2f\n", ours / awk);
    std::filesystem::remove_all(dir);
    return 0;
}
