// A new printer's default DEVMODE (SetDefaultDevMode) on the loaded PPDs of
// 200 of Debian's real PPDs, against a memcpy of the 1804 bytes it fills,
// the same number of times in the same run. Best of several rounds.
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "DriverBench.h"
#include "platform/win32/Machine.h"
#include "platform/win32/SystemVersion.h"
#include "platform/win32/Utf16.h"
#include "ui/BinaryPpd.h"
#include "ui/PsDevMode.h"

namespace {

const int kPpds = 200;
const int kRounds = 5;
const int kPerPpd = 50;

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Defaults(const std::vector<PPDOBJ*>& ppds, PSDEVMODE* devMode)
{
    const auto start = std::chrono::steady_clock::now();
    for (PPDOBJ* ppd : ppds) {
        for (int i = 0; i < kPerPpd; ++i)
            SetDefaultDevMode(devMode, u"Hallvik P", ppd, i & 1);
    }
    return Seconds(start);
}

double Copies(size_t count, const PSDEVMODE* from, PSDEVMODE* to)
{
    const auto start = std::chrono::steady_clock::now();
    for (size_t n = 0; n < count * kPerPpd; ++n) {
        std::memcpy(to, from, sizeof(PSDEVMODE));
        // Keeps each copy: the next reads what the last wrote.
        asm volatile("" : : "r"(to) : "memory");
    }
    return Seconds(start);
}

} // namespace

int main()
{
    const std::vector<std::string> names = PpdSample(QV_PPD_SAMPLE_SCRIPT, kPpds, QV_PPD_SAMPLE_DIR);
    if (names.empty()) {
        std::fprintf(stderr, "no sample of Debian's PPDs (openprinting-ppds missing)\n");
        return 1;
    }
    const std::string dir = OwnX86Machine("qvbench-devmode");
    if (dir.empty())
        return 1;

    std::vector<PPDOBJ*> ppds;
    for (const std::string& name : names) {
        const std::string windowsPath = "C:\\Drivers\\W32X86\\3\\" + name;
        const std::string host = QvHostPath(windowsPath.c_str());
        std::filesystem::create_directories(std::filesystem::path(host).parent_path());
        std::filesystem::copy_file(std::string(QV_PPD_SAMPLE_DIR) + "/" + name, host);
        if (PPDOBJ* ppd = PpdCreate(QvUtf16(windowsPath.c_str()).c_str()))
            ppds.push_back(ppd);
    }
    static PSDEVMODE made, copied;
    double defaults = 1e9, copies = 1e9;
    for (int round = 0; !ppds.empty() && round < kRounds; ++round) {
        defaults = std::min(defaults, Defaults(ppds, &made));
        copies = std::min(copies, Copies(ppds.size(), &made, &copied));
    }
    for (PPDOBJ* ppd : ppds)
        PpdDelete(ppd);
    std::filesystem::remove_all(dir);
    if (ppds.size() != names.size()) {
        std::fprintf(stderr, "%zu of %zu PPDs did not load\n", names.size() - ppds.size(), names.size());
        return 1;
    }
    const double calls = (double)ppds.size() * kPerPpd;
    std::printf("default DEVMODEs of %zu sampled PPDs, %d each, best of %d rounds\n", ppds.size(), kPerPpd,
                kRounds);
    std::printf("  SetDefaultDevMode              %10.3f us/call   ratio to memcpy: %.1f\n", defaults * 1e6 / calls,
                defaults / copies);
    std::printf("  memcpy of the 1804 bytes       %10.3f us/call\n", copies * 1e6 / calls);
    return 0;
}
