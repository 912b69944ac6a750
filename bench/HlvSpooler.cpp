// The driver's serialised printer-data read (HlvGetPrinterData: the named
// mutex opened, waited on, released and closed around each spooler call)
// against a bare GetPrinterDataW loop on the same printer of the in-process
// spooler; then the same while another process holds the mutex, where each
// call waits its 250 ms first. The holder is this program started again with
// "hold". Prints calls per second and the ratios, best of several rounds.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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
const char kMutex[] = "Global\\HlvGetPrinterDataMutex";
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

// Takes the mutex with the driver's descriptor, says so on its output and
// holds it until its input ends.
int Hold()
{
    SECURITY_ATTRIBUTES attributes;
    HANDLE mutex = CreateSA(&attributes) ? CreateMutexA(&attributes, FALSE, kMutex) : NULL;
    if (!mutex || WaitForSingleObject(mutex, INFINITE) != WAIT_OBJECT_0)
        return 1;
    if (::write(1, "h", 1) != 1)
        return 1;
    char byte;
    while (::read(0, &byte, 1) > 0) {
    }
    ReleaseMutex(mutex);
    CloseHandle(mutex);
    return 0;
}

// The holder, once it holds the mutex; its input is the pipe to end it by.
struct THolder {
    pid_t pid = -1;
    int input = -1;
};

THolder StartHolder()
{
    THolder holder;
    int toHolder[2], fromHolder[2];
    if (::pipe2(toHolder, O_CLOEXEC) != 0 || ::pipe2(fromHolder, O_CLOEXEC) != 0)
        return holder;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toHolder[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromHolder[1], 1);
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    char* argv[] = {self.data(), const_cast<char*>("hold"), nullptr};
    if (posix_spawn(&holder.pid, self.c_str(), &actions, nullptr, argv, environ) != 0)
        holder.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(toHolder[0]);
    ::close(fromHolder[1]);
    char held = 0;
    if (holder.pid <= 0 || ::read(fromHolder[0], &held, 1) != 1)
        holder.pid = -1;
    ::close(fromHolder[0]);
    holder.input = toHolder[1];
    return holder;
}

void EndHolder(const THolder& holder)
{
    ::close(holder.input);
    int status = 0;
    if (holder.pid > 0)
        ::waitpid(holder.pid, &status, 0);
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
        return Hold();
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
