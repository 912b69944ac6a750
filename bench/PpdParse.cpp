// The driver's PPD parser against Debian's libcups: 200 real PPDs sampled
// across the printer-driver packages, each parsed by PPDOBJ_Create (and
// packed by PackPpdData) and by ppdOpenFile in the same round (best wall
// time of several rounds each); then a PPD with one quoted value of 1 MB,
// and of 2 and 4 MB, against PPDs of the same sizes made of short entries,
// to show that a long value costs time in proportion to its length; then
// the conflict check of every option of the sampled PPD with the most
// constraints against its defaults, PpdFeatureConstrained against libcups'
// ppdMarkOption and ppdConflicts. Ratios printed.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/win32/Machine.h"
#include "platform/win32/Utf16.h"
#include "ui/BinaryPpd.h"
#include "ui/PpdObj.h"
#include "ui/PpdQuery.h"

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <cups/ppd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Passed to the sampling script as the number of PPDs wanted; main accepts as few as half of it.
const int kSample = 200;
const int kRounds = 5;

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Runs the sampling script, then reads the manifest it leaves in the bench folder. A script that
// exits with an error gives an empty list, which main reports in the same way as too small a
// sample.
std::vector<std::string> SamplePaths()
{
    std::vector<std::string> paths;
    const std::string dir = QV_PPD_BENCH_DIR;
    const std::string command = "/usr/bin/python3 " QV_PPD_SAMPLE_SCRIPT " " + std::to_string(kSample) + " " + dir;
    if (std::system(command.c_str()) != 0)
        return paths;
    std::ifstream manifest(dir + "/sample.txt");
    std::string line;
    while (std::getline(manifest, line)) {
        // The file name is what follows the first tab; a line without a tab is skipped. With
        // "abc\tx.ppd" the tab is at 3 and substr(4) gives "x.ppd".
        const size_t tab = line.find('\t');
        if (tab != std::string::npos)
            paths.push_back(dir + "/" + line.substr(tab + 1));
    }
    return paths;
}

// Best time of the driver's parse over the files, packed too when asked;
// false when one failed.
bool TimeDriver(const std::vector<std::u16string>& paths, bool pack, double& best)
{
    // One clock spans the whole list, so releasing each object is timed along with parsing it, as
    // ppdClose is in TimeCups.
    const Clock::time_point start = Clock::now();
    for (const auto& path : paths) {
        PPDOBJ* ppd = PPDOBJ_Create(path.c_str());
        if (!ppd)
            return false;
        if (pack) {
            BPDBLOCK block = PackPpdData(ppd);
            if (!block.bytes)
                return false;
            BpdFree(&block);
        } else {
            PPDOBJ_Delete(ppd);
        }
    }
    // Reached only when every file parsed, so a failed pass leaves best as it was. The caller
    // keeps best across rounds and must start it above any real time.
    best = std::min(best, SecondsSince(start));
    return true;
}

// Counterpart of TimeDriver with the same contract: one pass over all the files, best lowered only
// if the pass is complete.
bool TimeCups(const std::vector<std::string>& paths, double& best)
{
    const Clock::time_point start = Clock::now();
    for (const auto& path : paths) {
        ppd_file_t* ppd = ppdOpenFile(path.c_str());
        if (!ppd)
            return false;
        ppdClose(ppd);
    }
    best = std::min(best, SecondsSince(start));
    return true;
}

// A PPD of about size bytes: with one quoted value of that length, or made
// of short entries only.
std::string SyntheticPpd(size_t size, bool longValue)
{
    std::string text = "*PPD-Adobe: \"4.3\"\n*NickName: \"Synthetic\"\n";
    if (longValue) {
        // The quoted value alone is size bytes, so the file is longer than size by the header and
        // the keyword.
        text += "*JCLBegin: \"" + std::string(size, 'v') + "\"\n";
    } else {
        // Entries are added until the text reaches size, so it overshoots by less than one entry.
        // An entry takes 52 to 54 bytes, which makes nearly 20,000 of them in 1 MB; names start
        // again at i = 1000, so each keyword comes back about 19 times.
        for (int i = 0; text.size() < size; ++i)
            text += "*Entry" + std::to_string(i % 1000) + ": \"" + std::string(40, 'v') + "\"\n";
    }
    return text;
}

// Best of kRounds parses of a single file, or -1 as soon as one fails, which callers test with a
// value below 0.
double TimeOne(const std::u16string& path)
{
    double best = 1e30;
    for (int round = 0; round < kRounds; ++round) {
        const Clock::time_point start = Clock::now();
        PPDOBJ* ppd = PPDOBJ_Create(path.c_str());
        // Taken before PPDOBJ_Delete, so unlike TimeDriver this measures the parse alone.
        best = std::min(best, SecondsSince(start));
        if (!ppd)
            return -1;
        PPDOBJ_Delete(ppd);
    }
    return best;
}

// The sampled PPD with the most constraints.
std::string MostConstrained(const std::vector<std::u16string>& paths, const std::vector<std::string>& names,
                            DWORD* constraints)
{
    std::string found;
    *constraints = 0;
    for (size_t i = 0; i < paths.size(); ++i) {
        PPDOBJ* ppd = PPDOBJ_Create(paths[i].c_str());
        const DWORD count = ppd ? LISTOBJ_Count(ppd->constraints) : 0;
        // Strictly greater, so the first of several equal PPDs wins, and one without constraints
        // is never chosen. names must run parallel to paths, since the index found in one is used
        // in the other.
        if (count > *constraints) {
            *constraints = count;
            found = names[i];
        }
        PPDOBJ_Delete(ppd);
    }
    return found;
}

// Every option of every feature checked against the defaults; the checks
// made and the conflicts found.
double TimeDriverConflicts(const PPDOBJ* ppd, int* checks, int* conflicts)
{
    // The extra byte keeps data() a usable pointer when the PPD has no features of one kind.
    std::vector<BYTE> documents(ppd->documentFeatures + 1), printers(ppd->printerFeatures + 1);
    PpdDefaultDocumentStickyFeatures(ppd, documents.data());
    PpdDefaultPrinterStickyFeatures(ppd, printers.data());
    const UIGROUP* first = ppd->features;
    std::vector<DWORD> counts;
    // Options are counted before the clock starts, so walking the lists is not part of the
    // measured checks. The index in counts is the feature's position in the list.
    for (const UIGROUP* group = first; group; group = (const UIGROUP*)group->list.next)
        counts.push_back(UIGROUP_CountOptions(group));
    double best = 1e30;
    // Both counters are reset in each round, so the figures returned are those of one round and
    // not the sum of all five.
    for (int round = 0; round < kRounds; ++round) {
        *checks = *conflicts = 0;
        const Clock::time_point start = Clock::now();
        for (WORD f = 0; f < counts.size(); ++f) {
            // The feature list is taken as document features first, then printer features, and the
            // latter are numbered from 0 again. With 10 document features, f = 12 is checked as
            // printer feature 2, and no document settings are passed for it.
            const bool document = f < ppd->documentFeatures;
            // Stops short of PPD_NO_OPTION, so that marker is never passed as an option's index.
            for (DWORD o = 0; o < counts[f] && o < PPD_NO_OPTION; ++o) {
                const DWORD value = document
                    ? PpdFeatureConstrained(ppd, printers.data(), documents.data(), f, (WORD)o)
                    : PpdFeatureConstrained(ppd, printers.data(), nullptr, (WORD)(f - ppd->documentFeatures), (WORD)o);
                ++*checks;
                *conflicts += value != 0;
            }
        }
        best = std::min(best, SecondsSince(start));
    }
    return best;
}

double TimeCupsConflicts(ppd_file_t* ppd, int* checks, int* conflicts)
{
    double best = 1e30;
    for (int round = 0; round < kRounds; ++round) {
        *checks = *conflicts = 0;
        // Every round starts from the defaults, set before the clock starts.
        ppdMarkDefaults(ppd);
        const Clock::time_point start = Clock::now();
        for (int g = 0; g < ppd->num_groups; ++g) {
            for (int i = 0; i < ppd->groups[g].num_options; ++i) {
                ppd_option_t* option = &ppd->groups[g].options[i];
                for (int c = 0; c < option->num_choices; ++c) {
                    // libcups checks the choices marked in the PPD itself, so each choice has to
                    // be marked before ppdConflicts can judge it. Both calls together match one
                    // PpdFeatureConstrained.
                    ppdMarkOption(ppd, option->keyword, option->choices[c].choice);
                    ++*checks;
                    *conflicts += ppdConflicts(ppd) != 0;
                }
                // Puts the option back to its default; otherwise its last choice would stay marked
                // and the next options would be checked against that instead of the defaults.
                ppdMarkOption(ppd, option->keyword, option->defchoice);
            }
        }
        best = std::min(best, SecondsSince(start));
    }
    return best;
}

} // namespace

int main()
{
    // A writable array, because mkdtemp replaces the X characters in place.
    char folder[] = "/tmp/qvbench-ppdparse-XXXXXX";
    if (!::mkdtemp(folder))
        return 1;
    const std::string dir = folder;
    ::setenv("QUORVANE_MACHINE_DIR", (dir + "/machine").c_str(), 1);
    QvInitWindowsEnvironment(true);

    const std::vector<std::string> paths = SamplePaths();
    if (paths.size() < (size_t)kSample / 2) {
        std::fprintf(stderr, "bench_PpdParse: too few sampled PPDs (are the printer-driver packages installed?)\n");
        return 1;
    }
    std::vector<std::u16string> widePaths;
    uintmax_t bytes = 0;
    for (const auto& path : paths) {
        widePaths.push_back(QvUtf16(path));
        bytes += std::filesystem::file_size(path);
    }
    double driver = 1e30, packed = 1e30, cups = 1e30;
    for (int round = 0; round < kRounds; ++round) {
        // The three passes take turns within each round, so a change in the machine's load falls
        // on all of them and not on one side of the ratio.
        if (!TimeDriver(widePaths, false, driver) || !TimeDriver(widePaths, true, packed) || !TimeCups(paths, cups)) {
            std::fprintf(stderr, "bench_PpdParse: a sampled PPD did not parse\n");
            return 1;
        }
    }
    std::printf("parse of %zu sampled PPDs (%ju bytes)\n", paths.size(), bytes);
    std::printf("  PPDOBJ_Create          %8.2f ms\n", driver * 1e3);
    std::printf("  and PackPpdData        %8.2f ms\n", packed * 1e3);
    std::printf("  libcups ppdOpenFile    %8.2f ms\n", cups * 1e3);
    std::printf("  ratio parse / libcups  %8.2f\n", driver / cups);
    std::printf("  ratio parse and pack / libcups %.2f (goal at most 1.5)\n", packed / cups);

    std::printf("one long quoted value against short entries of the same size\n");
    double first = 0;
    for (size_t megabytes : {1, 2, 4}) {
        const size_t size = megabytes << 20;
        const std::string withValue = dir + "/value.ppd", without = dir + "/entries.ppd";
        // The temporary stream is destroyed at the end of the statement, which flushes and closes
        // the file before TimeOne opens it. Each size overwrites the files of the one before.
        std::ofstream(withValue, std::ios::binary) << SyntheticPpd(size, true);
        std::ofstream(without, std::ios::binary) << SyntheticPpd(size, false);
        const double value = TimeOne(QvUtf16(withValue)), entries = TimeOne(QvUtf16(without));
        if (value < 0 || entries < 0) {
            std::fprintf(stderr, "bench_PpdParse: a synthetic PPD did not parse\n");
            return 1;
        }
        // Keeps the 1 MB time as the base for the larger sizes. At 4 MB a linear parser comes near
        // 4 times that, a quadratic one near 16.
        if (!first)
            first = value;
        std::printf("  %zu MB value %8.2f ms, entries %8.2f ms, ratio %5.2f, against 1 MB %5.2f (linear: %zu)\n",
                    megabytes, value * 1e3, entries * 1e3, value / entries, value / first, megabytes);
    }
    DWORD constraints = 0;
    const std::string most = MostConstrained(widePaths, paths, &constraints);
    const std::string copy = dir + "/constrained.ppd";
    std::filesystem::copy_file(most, copy);
    // Loaded through PpdCreate, unlike the timed parses above, and therefore released with
    // PpdDelete.
    PPDOBJ* loaded = PpdCreate(QvUtf16(copy).c_str());
    ppd_file_t* cupsPpd = ppdOpenFile(copy.c_str());
    if (!loaded || !cupsPpd) {
        std::fprintf(stderr, "bench_PpdParse: %s did not load\n", most.c_str());
        return 1;
    }
    int ourChecks = 0, ourConflicts = 0, cupsChecks = 0, cupsConflicts = 0;
    const double ourTime = TimeDriverConflicts(loaded, &ourChecks, &ourConflicts);
    const double cupsTime = TimeCupsConflicts(cupsPpd, &cupsChecks, &cupsConflicts);
    std::printf("conflicts of every option against the defaults, %s (%u constraints)\n",
                std::filesystem::path(most).filename().c_str(), constraints);
    std::printf("  PpdFeatureConstrained  %8.3f ms (%d checks, %d in conflict)\n", ourTime * 1e3, ourChecks,
                ourConflicts);
    std::printf("  ppdMarkOption+Conflicts%8.3f ms (%d checks, %d in conflict)\n", cupsTime * 1e3, cupsChecks,
                cupsConflicts);
    // Compared per check because the two sides may count different numbers of options. For
    // instance, 2 ms for 1000 checks against 6 ms for 1500 is 2 us against 4 us, a ratio of 0.50.
    std::printf("  ratio ours / libcups   %8.2f per check\n", (ourTime / ourChecks) / (cupsTime / cupsChecks));
    PpdDelete(loaded);
    ppdClose(cupsPpd);
    std::filesystem::remove_all(dir);
    return 0;
}
