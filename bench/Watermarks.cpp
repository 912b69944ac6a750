// The watermarks' cost on a job: a GDI program prints 500 pages of text on a
// printer of the package's driver (the core with KQRENDER and KQUIPLUG) to a
// file port, once with a dynamic watermark ("%Heure% %DateLongue%", expanded
// for every page from the job's start time) drawn below each page, and once
// without watermarks, in the same run. Best of three rounds, wall time from
// the DC's creation to the job's file; the ratio is the watermarked job's
// time over the plain one's (the goal: under 1.5). A second row draws the
// same text as a static watermark, which parts the drawing's cost from the
// expansion's. The program's own GetJobW counts the spooler reads the
// plug-in makes per page.
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/gdi/WinGdi.h"
#include "platform/registry/RegImport.h"
#include "platform/spooler/WinSpool.h"
#include "platform/win32/Machine.h"
#include "platform/win32/Utf16.h"
#include "render/PlugInDevMode.h"
#include "testing/MachineFolder.h"

namespace {

const int kPages = 500;
const int kRounds = 3;
constexpr DWORD kCoreSignature = 0x51565053;
std::atomic<long> g_getJobCalls{0};

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

bool InstallPrinter()
{
    char directory[MAX_PATH] = {};
    DWORD needed = 0;
    if (!GetPrinterDriverDirectoryA(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(directory), sizeof(directory),
                                    &needed))
        return false;
    const std::string host = QvHostPath((std::string(directory) + "\\3").c_str());
    std::filesystem::create_directories(host);
    const std::string plugIn = QV_KQUIPLUG_PATH;
    std::filesystem::copy_file(QV_KQRENDER_PATH, host + "/KQRENDER.so");
    std::filesystem::copy_file(QV_PSCORE_PATH, host + "/pscore.so");
    std::filesystem::copy_file(plugIn, host + "/KQUIPLUG.so");
    std::filesystem::copy_file(plugIn.substr(0, plugIn.rfind('.')) + ".rc.txt", host + "/KQUIPLUG.rc.txt");
    std::ofstream(host + "/BENCH.PPD") << "*PPD-Adobe: \"4.3\"\n*ModelName: \"Bench\"\n*LanguageLevel: \"3\"\n";
    std::ofstream(host + "/KQRENDER.INI")
        << "[PlugIn]\nModule=KQRENDER.dll\nClassId={6D6ABF26-9F38-11D1-882A-00C04FB961EC}\nRole=Render\n";
    std::ofstream(host + "/KQUIPLUG.INI")
        << "[PlugIn]\nModule=KQUIPLUG.dll\nClassId={ABCE80D7-9F46-11D1-882A-00C04FB961EC}\nRole=UI\n";
    const char fixture[] =
        "Windows Registry Editor Version 5.00\n\n"
        "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\Windows x64\\Drivers\\"
        "Version-3\\Bench PostScript]\n"
        "\"Driver\"=\"pscore.dll\"\n\"Data File\"=\"BENCH.PPD\"\n\"Configuration File\"=\"pscore.dll\"\n"
        "\"Dependent Files\"=multi:\"KQRENDER.dll\",\"KQRENDER.INI\",\"KQUIPLUG.dll\",\"KQUIPLUG.INI\"\n";
    if (!QvRegImport(fixture))
        return false;
    PRINTER_INFO_2A info = {};
    info.pPrinterName = const_cast<char*>("Bench");
    info.pPortName = const_cast<char*>("FILE:");
    info.pDriverName = const_cast<char*>("Bench PostScript");
    HANDLE printer = AddPrinterA(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    if (printer)
        ClosePrinter(printer);
    return printer != nullptr;
}

bool QueueEmpty()
{
    HANDLE printer = nullptr;
    DWORD needed = 0, count = 1;
    BYTE buffer[4096];
    if (OpenPrinterA(const_cast<char*>("Bench"), &printer, nullptr)) {
        if (!EnumJobsA(printer, 0, 16, 1, buffer, sizeof(buffer), &needed, &count))
            count = 1;
        ClosePrinter(printer);
    }
    return count == 0;
}

enum TWatermark { NoWatermark, StaticWatermark, DynamicWatermark };

std::vector<BYTE> DevMode(TWatermark watermark)
{
    struct {
        DEVMODEW dm;
        OEM_DMEXTRAHEADER coreHeader;
        DWORD pagesPerSheet;
        DWORD booklet;
        PlugInDevMode part;
    } settings = {};
    settings.dm.dmSize = sizeof(DEVMODEW);
    settings.dm.dmDriverExtra = sizeof(settings) - sizeof(DEVMODEW);
    settings.coreHeader = {20, kCoreSignature, 1};
    settings.pagesPerSheet = 1;
    SetPlugInDevModeDefaults(&settings.part);
    if (watermark != NoWatermark) {
        settings.part.watermarksOn = 1;
        settings.part.watermarkPageMode = 1;
        // The static text is what the dynamic one expands to in English.
        const std::u16string text =
            watermark == DynamicWatermark ? u"%Heure% %DateLongue%" : u"2:07:09 PM Thursday, March 5 2026";
        std::memcpy(settings.part.watermark1.text, text.c_str(), (text.size() + 1) * sizeof(WCHAR));
        settings.part.watermark1.dynamicText = watermark == DynamicWatermark ? 1 : 0;
    }
    const BYTE* bytes = reinterpret_cast<const BYTE*>(&settings);
    return std::vector<BYTE>(bytes, bytes + sizeof(settings));
}

// Seconds until the job is in its file, -1 when it failed; the drawn
// watermarks are counted from the DC's display list.
double Job(TWatermark watermark, int* watermarks)
{
    const std::vector<BYTE> devMode = DevMode(watermark);
    const auto start = std::chrono::steady_clock::now();
    HDC dc = CreateDCW(u"WINSPOOL", u"Bench", nullptr, reinterpret_cast<const DEVMODEW*>(devMode.data()));
    if (!dc)
        return -1;
    const std::u16string target = QvUtf16("C:\\bench\\job.ps");
    DOCINFOW doc = {sizeof(DOCINFOW), u"bench", target.c_str(), nullptr, 0};
    bool ok = StartDocW(dc, &doc) > 0;
    for (int page = 1; ok && page <= kPages; ++page) {
        const std::string line = "Page " + std::to_string(page) + " of the report, a line of text as a page has";
        ok = StartPage(dc) > 0 && TextOutA(dc, 300, 300, line.c_str(), int(line.size())) && EndPage(dc) > 0;
    }
    const std::string list = QvGdiDisplayList(dc);
    ok = ok && EndDoc(dc) > 0;
    DeleteDC(dc);
    while (ok && !QueueEmpty())
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    *watermarks = 0;
    for (size_t at = list.find("ExtTextOut "); at != std::string::npos; at = list.find("ExtTextOut ", at + 1))
        ++*watermarks;
    return ok ? Seconds(start) : -1;
}

} // namespace

// The plug-in's reads of the job, counted on their way to the platform's.
extern "C" BOOL WINAPI GetJobW(HANDLE printer, DWORD jobId, DWORD level, LPBYTE job, DWORD size, LPDWORD needed)
{
    using TGetJobW = BOOL(WINAPI*)(HANDLE, DWORD, DWORD, LPBYTE, DWORD, LPDWORD);
    static const auto platform = reinterpret_cast<TGetJobW>(dlsym(RTLD_NEXT, "GetJobW"));
    ++g_getJobCalls;
    return platform ? platform(printer, jobId, level, job, size, needed) : FALSE;
}

int main()
{
    MachineFolder machine;
    std::filesystem::create_directories(machine.Host("C:\\bench"));
    if (!InstallPrinter()) {
        std::fprintf(stderr, "the bench printer could not be installed\n");
        return 1;
    }
    double plain = 1e30, dynamic = 1e30, fixed = 1e30;
    long getJobCalls = 0;
    for (int round = 0; round < kRounds; ++round) {
        int drawnPlain = 0, drawn = 0, drawnFixed = 0;
        const double without = Job(NoWatermark, &drawnPlain);
        const long before = g_getJobCalls;
        const double with = Job(DynamicWatermark, &drawn);
        getJobCalls = g_getJobCalls - before;
        const double withFixed = Job(StaticWatermark, &drawnFixed);
        if (without < 0 || with < 0 || withFixed < 0 || drawnPlain != 0 || drawn != kPages || drawnFixed != kPages) {
            std::fprintf(stderr, "a round failed: plain %.3f s, dynamic %.3f s, static %.3f s, %d, %d and %d "
                         "watermarks drawn\n", without, with, withFixed, drawnPlain, drawn, drawnFixed);
            return 1;
        }
        plain = std::min(plain, without);
        dynamic = std::min(dynamic, with);
        fixed = std::min(fixed, withFixed);
    }
    std::printf("%-40s %10s %10s %8s %14s\n", "500 pages", "ours s", "plain s", "ratio", "GetJob/page");
    std::printf("%-40s %10.3f %10.3f %8.2f %14.2f\n", "dynamic watermark below every page", dynamic, plain,
                dynamic / plain, double(getJobCalls) / kPages);
    std::printf("%-40s %10.3f %10.3f %8.2f %14s\n", "the same text as a static watermark", fixed, plain,
                fixed / plain, "");
    return 0;
}
