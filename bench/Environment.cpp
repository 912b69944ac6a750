// One build of a printer's current settings (ExtDeviceModeNT with a merge
// and a copy) on a real PPD whose stored records are current, as every entry
// point of the driver makes it: the spooler calls it makes, counted by
// wrapping the client calls at link time, and its time against a bare loop of
// as many GetPrinterDataW reads in the same run; then again while another
// process holds the printer-data mutex, where each serialised read waits its
// 250 ms first. The holder is this program started again with "hold". Prints
// the best of several rounds and the ratios.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "DriverBench.h"
#include "platform/spooler/SpoolerEngine.h"
#include "platform/spooler/WinSpool.h"
#include "platform/win32/File.h"
#include "platform/win32/Memory.h"
#include "platform/win32/Sync.h"
#include "ui/BinaryPpd.h"
#include "ui/DevModeServices.h"
#include "ui/HlvSpooler.h"
#include "ui/PrinterRecords.h"

extern char** environ;

namespace {

const int kBuilds = 200;
const int kRounds = 3;

long g_calls = 0;

} // namespace

// The driver's spooler calls, counted on their way to the client.
extern "C" {
DWORD WINAPI __real_GetPrinterDataW(HANDLE, LPCWSTR, LPDWORD, LPBYTE, DWORD, LPDWORD);
DWORD WINAPI __real_SetPrinterDataW(HANDLE, LPCWSTR, DWORD, LPBYTE, DWORD);
DWORD WINAPI __real_DeletePrinterDataW(HANDLE, LPCWSTR);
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
DWORD WINAPI __wrap_DeletePrinterDataW(HANDLE p, LPCWSTR n)
{
    ++g_calls;
    return __real_DeletePrinterDataW(p, n);
}
BOOL WINAPI __wrap_GetPrinterW(HANDLE p, DWORD l, LPBYTE b, DWORD s, LPDWORD needed)
{
    ++g_calls;
    return __real_GetPrinterW(p, l, b, s, needed);
}
BOOL WINAPI __wrap_GetPrinterDriverW(HANDLE p, LPCWSTR e, DWORD l, LPBYTE b, DWORD s, LPDWORD needed)
{
    ++g_calls;
    return __real_GetPrinterDriverW(p, e, l, b, s, needed);
}
}

namespace {

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct TPrinter {
    HANDLE printer = nullptr;
    PPDOBJ* ppd = nullptr;
    PSDEVMODE input = {};
};

// Builds per second, and the spooler calls of one build.
double BuildsPerSecond(TPrinter& p, int builds, double* callsPerBuild)
{
    const long before = g_calls;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < builds; ++i) {
        PSDEVMODE output;
        PRINTERDATA* data = nullptr;
        if (!ExtDeviceModeNT(p.printer, u"Hallvik P", &p.input.dm, &output, &data, p.ppd, DM_MODIFY | DM_COPY))
            return -1;
        HeapFree(GetProcessHeap(), 0, data);
    }
    const double perSecond = builds / Seconds(start);
    *callsPerBuild = double(g_calls - before) / builds;
    return perSecond;
}

// As many bare printer-data reads as a build makes spooler calls, per second
// of such groups.
double BareGroupsPerSecond(HANDLE printer, int groups, int reads)
{
    const auto start = std::chrono::steady_clock::now();
    for (int g = 0; g < groups; ++g) {
        for (int i = 0; i < reads; ++i) {
            BYTE value[PSDEVMODE_SIZE];
            DWORD type = 0, needed = 0;
            if (__real_GetPrinterDataW(printer, u"CurDefPSDEVMODE", &type, value, sizeof(value), &needed)
                != ERROR_SUCCESS)
                return -1;
        }
    }
    return groups / Seconds(start);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "hold") == 0)
        return HoldGetPrinterDataMutex();
    const std::string dir = OwnX86Machine("qvbench-env");
    if (dir.empty())
        return 1;
    const std::vector<std::string> sample = PpdSample(QV_PPD_SAMPLE_SCRIPT, 20, QV_PPD_SAMPLE_DIR);
    std::string error = "no sample of real PPDs";
    TPrinter p;
    p.printer =
        sample.empty() ? nullptr : AddSamplePrinter(std::string(QV_PPD_SAMPLE_DIR) + "/" + sample.front(), &error);
    if (!p.printer) {
        std::fprintf(stderr, "no printer: %s\n", error.c_str());
        return 1;
    }
    DRIVER_INFO_2W* driver = (DRIVER_INFO_2W*)MyGetPrinterDriver(p.printer, 2);
    p.ppd = driver ? PpdCreate(driver->pDataFile) : nullptr;
    FreeRecord(driver);
    double calls = 0;
    // The first build stores the records; the input is the stored default.
    if (!p.ppd || BuildsPerSecond(p, 1, &calls) <= 0) {
        std::fprintf(stderr, "no environment built\n");
        return 1;
    }
    PRINTERDATA* data = nullptr;
    ExtDeviceModeNT(p.printer, u"Hallvik P", nullptr, &p.input, &data, p.ppd, DM_COPY);
    HeapFree(GetProcessHeap(), 0, data);
    p.input.dm.dmCopies = 2;

    double builds = 0, bare = 0, held = 0, heldCalls = 0;
    bool ok = true;
    for (int round = 0; ok && round < kRounds; ++round) {
        const double b = BuildsPerSecond(p, kBuilds, &calls);
        const double r = BareGroupsPerSecond(p.printer, kBuilds, (int)(calls + 0.5));
        const THolder holder = StartHolder();
        const double h = holder.pid > 0 ? BuildsPerSecond(p, 1, &heldCalls) : -1;
        EndHolder(holder);
        ok = b > 0 && r > 0 && h > 0;
        builds = std::max(builds, b);
        bare = std::max(bare, r);
        held = std::max(held, h);
    }
    PpdDelete(p.ppd);
    ClosePrinter(p.printer);
    QvRestartSpooler();
    std::filesystem::remove_all(dir);
    if (!ok) {
        std::fprintf(stderr, "a round failed\n");
        return 1;
    }
    std::printf("environment builds (ExtDeviceModeNT, merge and copy) on %s, best of %d rounds\n",
                sample.front().c_str(), kRounds);
    std::printf("  spooler calls per build           %10.1f\n", calls);
    std::printf("  ExtDeviceModeNT                   %10.1f builds/s   ratio to bare reads: %.3f\n", builds,
                builds / bare);
    std::printf("  ExtDeviceModeNT, data mutex held  %10.3f builds/s   ratio to bare reads: %.6f\n", held,
                held / bare);
    std::printf("  %4.0f bare GetPrinterDataW         %10.1f groups/s\n", calls, bare);
    return 0;
}
