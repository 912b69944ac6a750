// Configuration data of the maker-style PPD, whose every feature a tag looks
// up: a type-3 block built from the printer's settings and applied back,
// with the spooler calls each block costs. Every creator and restorer loads
// the printer's parsed PPD through the cache, and each load asks the spooler
// for the printer's driver (one serialised GetPrinterDriver, asked twice for
// its size) even while the parse stays cached and held. Holding the parse
// once for all tags needs a second road through the driver, which it does
// not have; so the baseline is what those loads cost on their own: as many
// cached loads and releases, the parse held, in the same run. The finished
// block's walk is set against a memcpy of its size. Best of several rounds.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "DriverBench.h"
#include "platform/win32/Memory.h"
#include "ui/DevModeServices.h"
#include "ui/DrvCfgData.h"
#include "ui/PpdCache.h"
#include "ui/PsDevMode.h"

namespace {

// A block costs tens of milliseconds: a few rounds of a few blocks.
const int kRounds = 3;
const int kBlocks = 20;

long g_driverCalls = 0;
long g_calls = 0;

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

size_t Walk(TAGPARSECNTRL* parse)
{
    size_t tags = 0;
    TAGINFO info;
    while (TagParse_Open(parse, &info)) {
        tags += 1 + Walk(parse);
        TagParse_Close(parse);
    }
    return tags;
}

struct TBlock
{
    std::vector<BYTE> bytes;
    long driverCalls = 0;
    long calls = 0;
};

struct TCalls
{
    long driverCalls = 0;
    long calls = 0;
};

TBlock Build(HANDLE printer, PSDEVMODE* devMode, PRINTERDATA* printerData)
{
    TBlock block;
    const long before = g_driverCalls, beforeAll = g_calls;
    CFGDATACREATECNTRL* config = InitCreateCfgDataCntrl(printer, devMode, printerData);
    if (config && GenerateDrvCfgDataBlockByType(config, DRVCFG_DEFAULT_TYPE))
        block.bytes.assign(config->block, config->block + config->blockSize);
    FreeCreateCfgDataCntrl(config);
    block.driverCalls = g_driverCalls - before;
    block.calls = g_calls - beforeAll;
    return block;
}

TCalls Apply(HANDLE printer, const std::vector<BYTE>& block, PSDEVMODE* devMode, PRINTERDATA* printerData)
{
    const TCalls before = {g_driverCalls, g_calls};
    CFGDATAPARSECNTRL* config =
        InitParseCfgDataCntrl(printer, devMode, printerData, block.data(), (DWORD)block.size());
    RestoreDrvCfgDataBlockToCurSet(config);
    FreeParseCfgDataCntrl(config);
    return TCalls{g_driverCalls - before.driverCalls, g_calls - before.calls};
}

} // namespace

// The driver's spooler calls, counted on their way to the client.
extern "C" {
DWORD WINAPI __real_GetPrinterDataW(HANDLE, LPCWSTR, LPDWORD, LPBYTE, DWORD, LPDWORD);
DWORD WINAPI __real_SetPrinterDataW(HANDLE, LPCWSTR, DWORD, LPBYTE, DWORD);
BOOL WINAPI __real_GetPrinterW(HANDLE, DWORD, LPBYTE, DWORD, LPDWORD);
BOOL WINAPI __real_GetPrinterDriverW(HANDLE, LPCWSTR, DWORD, LPBYTE, DWORD, LPDWORD);

DWORD WINAPI __wrap_GetPrinterDataW(HANDLE p, LPCWSTR n, LPDWORD t, LPBYTE d, DWORD s, LPDWORD needed)
{
    ++g_calls;
    return __real_GetPrinterDataW(p, n, t, d, s, needed);
}
DWORD WINAPI __wrap_SetPrinterDataW(HANDLE p, LPCWSTR n, DWORD t, LPBYTE d, DWORD s)
{
    ++g_calls;
    return __real_SetPrinterDataW(p, n, t, d, s);
}
BOOL WINAPI __wrap_GetPrinterW(HANDLE p, DWORD l, LPBYTE b, DWORD s, LPDWORD needed)
{
    ++g_calls;
    return __real_GetPrinterW(p, l, b, s, needed);
}
BOOL WINAPI __wrap_GetPrinterDriverW(HANDLE p, LPCWSTR e, DWORD l, LPBYTE b, DWORD s, LPDWORD needed)
{
    ++g_calls;
    ++g_driverCalls;
    return __real_GetPrinterDriverW(p, e, l, b, s, needed);
}
}

int main()
{
    const std::string dir = OwnX86Machine("qvbench-drvcfgblock");
    if (dir.empty())
        return 1;
    // The module's attach makes the cache.
    InitPpdCache(nullptr);
    std::string error;
    HANDLE printer = AddSamplePrinter(QV_MAKER_STYLE_PPD, &error);
    PPDOBJ* held = printer ? LoadPpdFile(printer, TRUE) : nullptr;
    PSDEVMODE devMode = {};
    PRINTERDATA* printerData = nullptr;
    if (!held || !MakeEnvironment(printer, u"Hallvik P", &devMode, &printerData, held)) {
        std::fprintf(stderr, "no printer of the maker-style PPD: %s %lu\n", error.c_str(),
                     (unsigned long)GetLastError());
        return 1;
    }

    double built = 1e9, applied = 1e9, loads = 1e9, walked = 1e9, copies = 1e9;
    TBlock block;
    TCalls applyCalls;
    size_t tags = 0;
    for (int round = 0; round < kRounds; ++round) {
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kBlocks; ++i)
            block = Build(printer, &devMode, printerData);
        built = std::min(built, Seconds(start));

        start = std::chrono::steady_clock::now();
        for (int i = 0; i < kBlocks; ++i) {
            PSDEVMODE target = devMode;
            PRINTERDATA targetData = *printerData;
            applyCalls = Apply(printer, block.bytes, &target, &targetData);
        }
        applied = std::min(applied, Seconds(start));

        // What the tags' loads cost alone: the parse is held, so each load
        // is the spooler's driver record and a step of the cache's count.
        const long perBlock = (block.driverCalls + applyCalls.driverCalls) / 2;
        start = std::chrono::steady_clock::now();
        for (long i = 0; i < perBlock * kBlocks; ++i)
            UnloadPpdFile(LoadPpdFile(printer, TRUE));
        loads = std::min(loads, Seconds(start));

        start = std::chrono::steady_clock::now();
        for (int i = 0; i < kBlocks * 50; ++i) {
            TAGPARSECNTRL* parse = TagParse_InitCntrl(block.bytes.data(), (DWORD)block.bytes.size());
            TAGINFO root;
            if (parse && TagParse_Open(parse, &root))
                tags = 1 + Walk(parse);
            TagParse_FreeCntrlAll(parse);
        }
        walked = std::min(walked, Seconds(start));

        std::vector<BYTE> to(block.bytes.size());
        start = std::chrono::steady_clock::now();
        for (int i = 0; i < kBlocks * 50; ++i) {
            std::memcpy(to.data(), block.bytes.data(), block.bytes.size());
            asm volatile("" : : "r"(to.data()) : "memory");
        }
        copies = std::min(copies, Seconds(start));
    }
    UnloadPpdFile(held);
    HeapFree(GetProcessHeap(), 0, printerData);
    ClosePrinter(printer);
    FreePpdCache();
    std::filesystem::remove_all(dir);

    const double perBlock = 1e6 / kBlocks, perWalk = 1e6 / (kBlocks * 50);
    std::printf("type-3 configuration data of the maker-style PPD (%zu bytes, %zu tags), best of %d rounds\n",
                block.bytes.size(), tags, kRounds);
    std::printf("  build  %10.1f us/block  %ld spooler calls, %ld of them for the driver record\n",
                built * perBlock, block.calls, block.driverCalls);
    std::printf("  apply  %10.1f us/block  %ld spooler calls, %ld of them for the driver record\n",
                applied * perBlock, applyCalls.calls, applyCalls.driverCalls);
    std::printf("  the same loads of the held parse alone  %10.1f us/block  share of build and apply: %.2f\n",
                loads * perBlock, loads / (built + applied));
    std::printf("  walk   %10.3f us/block   ratio to memcpy: %.1f\n", walked * perWalk, walked / copies);
    std::printf("  memcpy of the block's size  %10.3f us/block\n", copies * perWalk);
    return 0;
}
