// The driver's serialised printer-data read (HlvGetPrinterData: the named
// mutex opened, waited on, released and closed around each spooler call)
// against a bare GetPrinterDataW loop on the same printer of the in-process
// spooler; then the same while another process holds the mutex, where each
// call waits its 250 ms first. The holder is this program started again with
// "hold". Prints calls per second and the ratios, best of several rounds.
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "DriverBench.h"
#include "platform/registry/RegImport.h"
#include "platform/registry/WinReg.h"
#include "platform/spooler/SpoolerEngine.h"
#include "platform/spooler/WinSpool.h"
#include "platform/win32/File.h"
#include "platform/win32/Handle.h"
#include "platform/win32/Machine.h"
#include "platform/win32/Sync.h"
#include "platform/win32/SystemVersion.h"
#include "ui/HlvSpooler.h"

extern char** environ;

namespace {

const int kCalls = 20000;
const int kHeldCalls = 8;
const int kRounds = 3;
const char kDriver[] = R"(Windows Registry Editor Version 5.00

[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\Print\Environments\Windows NT x86\Drivers\Version-3\Hallvik PS]
"Driver"="KQDRVUI.DLL"
"Configuration File"="KQDRVUI.DLL"
"Data File"="KQ.PPD"
)";

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

template <class Read> double CallsPerSecond(HANDLE printer, int calls, Read read)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < calls; ++i) {
        DWORD value = 0, type = 0, needed = 0;
        if (read(printer, &type, (LPBYTE)&value, &needed) != ERROR_SUCCESS || value != 42)
            return -1;
    }
    return calls / Seconds(start);
}

DWORD Bare(HANDLE printer, LPDWORD type, LPBYTE data, LPDWORD needed)
{
    return GetPrinterDataW(printer, u"Value", type, data, 4, needed);
}

DWORD Serialised(HANDLE printer, LPDWORD type, LPBYTE data, LPDWORD needed)
{
    return HlvGetPrinterData(printer, u"Value", type, data, 4, needed);
}

} // namespace

int main(int argc, char** argv)
{
    // The holder runs on the machine folder it inherits.
    if (argc == 2 && std::strcmp(argv[1], "hold") == 0)
        return HoldGetPrinterDataMutex();
    const std::string dir = OwnX86Machine("qvbench-hlv");
    if (dir.empty())
        return 1;
    std::string error;
    PRINTER_INFO_2A info = {};
    info.pPrinterName = const_cast<char*>("Hallvik P");
    info.pPortName = const_cast<char*>("LPT1:");
    info.pDriverName = const_cast<char*>("Hallvik PS");
    HANDLE printer = QvRegImport(kDriver, &error) ? AddPrinterA(nullptr, 2, (LPBYTE)&info) : nullptr;
    DWORD value = 42;
    if (!printer || SetPrinterDataW(printer, u"Value", REG_DWORD, (LPBYTE)&value, 4) != ERROR_SUCCESS) {
        std::fprintf(stderr, "no printer: %s %u\n", error.c_str(), GetLastError());
        return 1;
    }
    double bare = 0, serialised = 0, held = 0;
    bool ok = true;
    for (int round = 0; ok && round < kRounds; ++round) {
        const double b = CallsPerSecond(printer, kCalls, Bare), s = CallsPerSecond(printer, kCalls, Serialised);
        const THolder holder = StartHolder();
        const double h = holder.pid > 0 ? CallsPerSecond(printer, kHeldCalls, Serialised) : -1;
        EndHolder(holder);
        ok = b > 0 && s > 0 && h > 0;
        bare = std::max(bare, b);
        serialised = std::max(serialised, s);
        held = std::max(held, h);
    }
    ClosePrinter(printer);
    QvRestartSpooler();
    std::filesystem::remove_all(dir);
    if (!ok) {
        std::fprintf(stderr, "a round failed\n");
        return 1;
    }
    std::printf("printer data reads, best of %d rounds\n", kRounds);
    std::printf("  HlvGetPrinterData                 %10.0f calls/s   ratio to bare: %.3f\n", serialised,
                serialised / bare);
    std::printf("  HlvGetPrinterData, mutex held     %10.1f calls/s   ratio to bare: %.5f\n", held, held / bare);
    std::printf("  GetPrinterDataW                   %10.0f calls/s\n", bare);
    return 0;
}
