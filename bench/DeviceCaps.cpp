// The papers and bins an application asks a printer of the driver for
// (DC_PAPERS and DC_BINS, each a count and then the list, as applications
// ask), answered by the driver on a real PPD for every query, against the
// same answers served from a cache of the first ones in the same run: the
// price of loading the PPD through the cache, building the printer's
// current settings and reading the forms database each time. Prints the
// best of several rounds and the ratio.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "DriverBench.h"
#include "platform/spooler/SpoolerEngine.h"
#include "platform/spooler/WinSpool.h"
#include "ui/DeviceCaps.h"
#include "ui/PpdCache.h"

namespace {

const int kQueries = 200;
const int kRounds = 3;

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The answers of one query: the papers and the bins.
struct TAnswers {
    std::vector<WORD> papers;
    std::vector<WORD> bins;
};

bool Ask(HANDLE printer, WORD capability, std::vector<WORD>* list)
{
    const DWORD count = PsDeviceCapabilities(printer, u"Hallvik P", capability, nullptr, nullptr);
    if (count == DWORD(-1))
        return false;
    list->assign(count, 0);
    return PsDeviceCapabilities(printer, u"Hallvik P", capability, list->data(), nullptr) == count;
}

bool Query(HANDLE printer, TAnswers* answers)
{
    return Ask(printer, DC_PAPERS, &answers->papers) && Ask(printer, DC_BINS, &answers->bins);
}

// Queries per second, each answered by the driver.
double DriverQueries(HANDLE printer, const TAnswers& expected)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kQueries; ++i) {
        TAnswers answers;
        if (!Query(printer, &answers) || answers.papers != expected.papers || answers.bins != expected.bins)
            return -1;
    }
    return kQueries / Seconds(start);
}

// Queries per second, each served from the cache: the two counts and copies.
double CachedQueries(const TAnswers& cache)
{
    size_t served = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kQueries; ++i) {
        TAnswers answers;
        answers.papers.assign(cache.papers.size(), 0);
        std::memcpy(answers.papers.data(), cache.papers.data(), cache.papers.size() * sizeof(WORD));
        answers.bins.assign(cache.bins.size(), 0);
        std::memcpy(answers.bins.data(), cache.bins.data(), cache.bins.size() * sizeof(WORD));
        served += answers.papers.size() + answers.bins.size();
    }
    const double perSecond = kQueries / Seconds(start);
    return served ? perSecond : -1;
}

} // namespace

int main()
{
    const std::string dir = OwnX86Machine("qvbench-caps");
    if (dir.empty())
        return 1;
    const std::vector<std::string> sample = PpdSample(QV_PPD_SAMPLE_SCRIPT, 20, QV_PPD_SAMPLE_DIR);
    std::string error = "no sample of real PPDs";
    HANDLE printer =
        sample.empty() ? nullptr : AddSamplePrinter(std::string(QV_PPD_SAMPLE_DIR) + "/" + sample.front(), &error);
    if (!printer) {
        std::fprintf(stderr, "no printer: %s\n", error.c_str());
        return 1;
    }
    InitPpdCache(nullptr);
    // The first query stores the printer's records and fills the cache.
    TAnswers cache;
    bool ok = Query(printer, &cache);
    double driver = 0, cached = 0;
    for (int round = 0; ok && round < kRounds; ++round) {
        const double d = DriverQueries(printer, cache);
        const double c = CachedQueries(cache);
        ok = d > 0 && c > 0;
        driver = std::max(driver, d);
        cached = std::max(cached, c);
    }
    FreePpdCache();
    ClosePrinter(printer);
    QvRestartSpooler();
    std::filesystem::remove_all(dir);
    if (!ok) {
        std::fprintf(stderr, "a query failed\n");
        return 1;
    }
    std::printf("DC_PAPERS and DC_BINS, count and list, on %s (%zu papers, %zu bins), best of %d rounds\n",
                sample.front().c_str(), cache.papers.size(), cache.bins.size(), kRounds);
    std::printf("  DrvDeviceCapabilities per query   %12.1f queries/s\n", driver);
    std::printf("  answers served from a cache       %12.1f queries/s   ratio driver/cache: %.6f\n", cached,
                driver / cached);
    return 0;
}
