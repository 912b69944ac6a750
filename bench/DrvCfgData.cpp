// Driver configuration data of real PPDs: a printer's type-3 block built
// from the default DEVMODE and printer data of each of 20 of Debian's real
// PPDs, and walked tag by tag, against a memcpy of the block's size, the same
// number of times in the same run. Best of several rounds. The setting
// groups fill as their tags are built, so the ratio grows with them.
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
#include "platform/registry/RegImport.h"
#include "platform/spooler/WinSpool.h"
#include "platform/win32/Machine.h"
#include "platform/win32/Memory.h"
#include "platform/win32/SystemVersion.h"
#include "platform/win32/Utf16.h"
#include "ui/BinaryPpd.h"
#include "ui/DrvCfgData.h"
#include "ui/PsDevMode.h"

namespace {

// With all 20 PPDs usable, each of the five rounds builds 20 * 2000 = 40,000 blocks.
const int kPpds = 20;
const int kRounds = 5;
const int kPerPpd = 2000;
// The key's last part must match pDriverName in main, since AddPrinterA names the driver by it.
const char kDriver[] = R"(Windows Registry Editor Version 5.00

[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\Print\Environments\Windows NT x86\Drivers\Version-3\Hallvik PS]
"Driver"="KQDRVUI.DLL"
"Configuration File"="KQDRVUI.DLL"
"Data File"="KQ.PPD"
)";

// One PPD's input to the builds. Copying a record copies only the printerData pointer, so main
// frees each block once, after the last round.
struct TRecords
{
    PSDEVMODE devMode;
    PRINTERDATA* printerData;
};

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Counts the tags of the open tag's tree.
size_t Walk(TAGPARSECNTRL* parse)
{
    size_t tags = 0;
    TAGINFO info;
    // Closing a tag returns to its parent, so the next open finds the following sibling. If the
    // open tag holds A and B, and A holds C, the result is (1 + 1) + (1 + 0) = 3; the open tag
    // itself is left to the caller.
    while (TagParse_Open(parse, &info)) {
        tags += 1 + Walk(parse);
        TagParse_Close(parse);
    }
    return tags;
}

// Builds and walks each printer's block; the bytes built, through *bytes.
double BuildAndWalk(HANDLE printer, std::vector<TRecords>& records, size_t* bytes, size_t* tags)
{
    *bytes = 0;
    *tags = 0;
    const auto start = std::chrono::steady_clock::now();
    // The totals restart at zero on each call, so main prints averages of the last round rather
    // than a sum over the rounds.
    for (TRecords& record : records) {
        for (int i = 0; i < kPerPpd; ++i) {
            CFGDATACREATECNTRL* config = InitCreateCfgDataCntrl(printer, &record.devMode, record.printerData);
            if (config && GenerateDrvCfgDataBlockByType(config, DRVCFG_DEFAULT_TYPE)) {
                *bytes += config->blockSize;
                // The parser is handed a pointer to config's block, so it is freed before config.
                TAGPARSECNTRL* parse = TagParse_InitCntrl(config->block, config->blockSize);
                TAGINFO root;
                // The root is opened here because Walk counts only what lies below the open tag,
                // hence the added 1.
                if (parse && TagParse_Open(parse, &root))
                    *tags += 1 + Walk(parse);
                TagParse_FreeCntrlAll(parse);
            }
            FreeCreateCfgDataCntrl(config);
        }
    }
    return Seconds(start);
}

double Copies(size_t bytes, size_t count)
{
    // Each copy has the mean block size, so count must not be zero. The extra byte keeps the
    // vectors from being empty, and filling them before the clock starts keeps that cost out of
    // the time.
    std::vector<BYTE> from(bytes / count + 1, 1), to(from.size());
    const auto start = std::chrono::steady_clock::now();
    for (size_t n = 0; n < count; ++n) {
        std::memcpy(to.data(), from.data(), bytes / count);
        // Keeps each copy: the next reads what the last wrote.
        asm volatile("" : : "r"(to.data()) : "memory");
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
    const std::string dir = OwnX86Machine("qvbench-drvcfg");
    if (dir.empty())
        return 1;
    std::string error;
    PRINTER_INFO_2A info = {};
    info.pPrinterName = const_cast<char*>("Hallvik P");
    info.pPortName = const_cast<char*>("LPT1:");
    info.pDriverName = const_cast<char*>("Hallvik PS");
    // The driver must be registered before a printer can name it. Either step can fail, so the
    // message below gives both the import's error text and the last error.
    HANDLE printer = QvRegImport(kDriver, &error) ? AddPrinterA(nullptr, 2, reinterpret_cast<LPBYTE>(&info)) : nullptr;
    if (!printer) {
        std::fprintf(stderr, "no printer: %s %lu\n", error.c_str(), (unsigned long)GetLastError());
        return 1;
    }

    std::vector<TRecords> records;
    for (const std::string& name : names) {
        const std::string windowsPath = "C:\\Drivers\\W32X86\\3\\" + name;
        // The copy needs the host's path, while PpdCreate takes the Windows path of the same file.
        const std::string host = QvHostPath(windowsPath.c_str());
        std::filesystem::create_directories(std::filesystem::path(host).parent_path());
        std::filesystem::copy_file(std::string(QV_PPD_SAMPLE_DIR) + "/" + name, host);
        PPDOBJ* ppd = PpdCreate(QvUtf16(windowsPath.c_str()).c_str());
        if (!ppd)
            continue;
        TRecords record = {};
        // Both defaults are made from the open PPD, so it is deleted only after them.
        SetDefaultDevMode(&record.devMode, u"Hallvik P", ppd, FALSE);
        record.printerData = DefaultPrinterProperties(printer, ppd);
        PpdDelete(ppd);
        if (record.printerData)
            records.push_back(record);
    }
    double built = 1e9, copies = 1e9;
    size_t bytes = 0, tags = 0;
    // Zero when no PPD gave a record; the rounds are then skipped, and the size check returns
    // before anything is divided by it.
    const size_t calls = records.size() * kPerPpd;
    for (int round = 0; !records.empty() && round < kRounds; ++round) {
        built = std::min(built, BuildAndWalk(printer, records, &bytes, &tags));
        // Must follow BuildAndWalk, which sets the bytes that give the copy its size.
        copies = std::min(copies, Copies(bytes, calls));
    }
    for (TRecords& record : records)
        HeapFree(GetProcessHeap(), 0, record.printerData);
    ClosePrinter(printer);
    std::filesystem::remove_all(dir);
    // Checked after the clean-up, so this failure leaves no folder behind.
    if (records.size() != names.size()) {
        std::fprintf(stderr, "%zu of %zu PPDs gave no records\n", names.size() - records.size(), names.size());
        return 1;
    }
    std::printf("type-3 configuration data of %zu sampled PPDs' defaults, %d each, best of %d rounds\n",
                records.size(), kPerPpd, kRounds);
    // Both timings cover the same number of blocks, so their totals divide directly into the
    // ratio. A best of 2 s over 40,000 blocks prints as 50 us/block.
    std::printf("  build and walk (%zu bytes, %zu tags a block)  %10.3f us/block   ratio to memcpy: %.1f\n",
                bytes / calls, tags / calls, built * 1e6 / calls, built / copies);
    std::printf("  memcpy of the block's size                   %10.3f us/block\n", copies * 1e6 / calls);
    return 0;
}
