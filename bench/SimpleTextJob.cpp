// The simple texts' cost on a job of the package's 32-bit driver: a GDI
// program prints 200 pages of text on a printer of the driver, through its
// rendering module and the spooler to a file port, with a stored simple text
// that the document asks for on every page and without simple texts, in the
// same run. The driver sets the text up at the first page's start and hands
// the rendering module the DEVMODE without the request, so the module stamps
// the form it has on the later pages; a program that gives the DC its
// DEVMODE again before each page (ResetDC) has the setup sent again at every
// page's start. Each way is set against the plain job printed the same way.
// Best of its rounds, wall time from the DC's creation to the job's file;
// the ratio is the stamped job's time over the plain one's. The program's
// own spooler calls, exported, count those the driver makes while a page
// starts.
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/gdi/WinGdi.h"
#include "platform/registry/WinReg.h"
#include "platform/spooler/WinDdiUi.h"
#include "platform/spooler/WinSpool.h"
#include "platform/ui/MessageBox.h"
#include "platform/win32/Machine.h"
#include "testing/DriverPackage.h"
#include "testing/MachineFolder.h"
#include "ui/PsDevMode.h"

namespace {

const int kPages = 200;
const char kPrinter[] = "Hallvik Bench";
const char kPort[] = "C:\\bench\\job.ps";
const char kPpd[] = "*PPD-Adobe: \"4.3\"\n*NickName: \"Hallvik Bench\"\n*LanguageLevel: \"3\"\n"
                    "*OpenUI *PageSize/Page Size: PickOne\n*DefaultPageSize: A4\n"
                    "*PageSize A4/A4: \"<</PageSize [595 842]>>setpagedevice\"\n*CloseUI: *PageSize\n"
                    "*DefaultImageableArea: A4\n*ImageableArea A4/A4: \"0 0 595 842\"\n"
                    "*DefaultPaperDimension: A4\n*PaperDimension A4/A4: \"595 842\"\n";
const char16_t kDefinition[] = u"CONFIDENTIAL,Arial,2,0,480,45,0,0,0,0,0,0,0,255,60,0,Bench stamp";

// The driver's spooler calls while the printing thread is in StartPage.
thread_local bool t_pageStarting = false;
long g_pageStartCalls = 0;

void CountCall(void* caller)
{
    Dl_info info;
    if (t_pageStarting && dladdr(caller, &info) && info.dli_fname && std::strstr(info.dli_fname, "KQDRVUI"))
        ++g_pageStartCalls;
}

template <typename TFunction>
TFunction* PlatformCall(const char* name)
{
    return reinterpret_cast<TFunction*>(dlsym(RTLD_NEXT, name));
}

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void SetName(WCHAR* field, const char16_t* name)
{
    std::memset(field, 0, 40 * sizeof(WCHAR));
    std::memcpy(field, name, std::char_traits<char16_t>::length(name) * sizeof(WCHAR));
}

bool InstallPrinter()
{
    PRINTER_DEFAULTSA defaults = {nullptr, nullptr, SERVER_ACCESS_ADMINISTER};
    HANDLE xcv = nullptr;
    if (!OpenPrinterA(const_cast<char*>(",XcvMonitor Local Port"), &xcv, &defaults))
        return false;
    std::u16string port(kPort, kPort + std::strlen(kPort));
    DWORD needed = 0, status = 0;
    const BOOL added = XcvDataW(xcv, u"AddPort", reinterpret_cast<PBYTE>(port.data()),
                                DWORD(port.size() + 1) * sizeof(char16_t), nullptr, 0, &needed, &status);
    ClosePrinter(xcv);
    if (!added || status != ERROR_SUCCESS)
        return false;
    std::filesystem::create_directories(QvHostPath("C:\\bench"));
    PRINTER_INFO_2A info = {};
    info.pPrinterName = const_cast<char*>(kPrinter);
    info.pPortName = const_cast<char*>(kPort);
    info.pDriverName = const_cast<char*>(DriverPackage::kDriverName);
    HANDLE printer = AddPrinterA(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    if (!printer)
        return false;
    ClosePrinter(printer);
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Hallvik\\Printers", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                        &key, nullptr) != ERROR_SUCCESS)
        return false;
    const DWORD count = 1;
    const bool stored =
        RegSetValueExW(key, u"Number of Watermark Strings", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&count),
                       sizeof(count)) == ERROR_SUCCESS &&
        RegSetValueExW(key, u"Watermark1", 0, REG_SZ, reinterpret_cast<const BYTE*>(kDefinition),
                       sizeof(kDefinition)) == ERROR_SUCCESS;
    RegCloseKey(key);
    return stored;
}

// The driver's default DEVMODE, with the stored text on every page or with
// no simple text at all.
std::vector<BYTE> DevMode(HANDLE printer, bool stamped)
{
    std::u16string name(kPrinter, kPrinter + std::strlen(kPrinter));
    std::vector<BYTE> bytes(sizeof(PSDEVMODE));
    if (DocumentPropertiesW(nullptr, printer, name.data(), nullptr, nullptr, 0) != LONG(sizeof(PSDEVMODE)) ||
        DocumentPropertiesW(nullptr, printer, name.data(), reinterpret_cast<DEVMODEW*>(bytes.data()), nullptr,
                            DM_OUT_BUFFER) != IDOK)
        return {};
    auto* devMode = reinterpret_cast<PSDEVMODE*>(bytes.data());
    devMode->optionFlags2 = stamped ? devMode->optionFlags2 | 0x200 : devMode->optionFlags2 & ~DWORD(0x200);
    SetName(devMode->watermarkFirst, stamped ? u"Bench stamp" : u"(None)");
    SetName(devMode->watermarkOthers, u"(None)");
    devMode->watermarkFirstShared = devMode->watermarkOthersShared = 0;
    return bytes;
}

bool QueueEmpty(HANDLE printer)
{
    DWORD needed = 0, count = 0;
    BYTE buffer[4096];
    return EnumJobsA(printer, 0, 16, 1, buffer, sizeof(buffer), &needed, &count) && count == 0;
}

struct TJob
{
    double seconds = -1;
    long pageStartCalls = 0;
    size_t stamps = 0;      // the pages' runs of the text's form
    size_t setups = 0;      // the setups written into the job
};

size_t Count(const std::string& text, const char* part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

TJob Job(HANDLE printer, const std::vector<BYTE>& devMode, bool resetEachPage)
{
    TJob job;
    std::u16string device(kPrinter, kPrinter + std::strlen(kPrinter));
    const auto* mode = reinterpret_cast<const DEVMODEW*>(devMode.data());
    const long before = g_pageStartCalls;
    const auto start = std::chrono::steady_clock::now();
    HDC dc = CreateDCW(u"WINSPOOL", device.c_str(), nullptr, mode);
    if (!dc)
        return job;
    DOCINFOW doc = {sizeof(DOCINFOW), u"Bench report", nullptr, nullptr, 0};
    bool ok = StartDocW(dc, &doc) > 0;
    for (int page = 1; ok && page <= kPages; ++page) {
        const std::string line = "Page " + std::to_string(page) + " of the report, a line of text as a page has";
        if (resetEachPage && page > 1)
            ok = ResetDCW(dc, mode) == dc;
        t_pageStarting = true;
        ok = ok && StartPage(dc) > 0;
        t_pageStarting = false;
        ok = ok && TextOutA(dc, 300, 300, line.c_str(), int(line.size())) && EndPage(dc) > 0;
    }
    ok = ok && EndDoc(dc) > 0;
    DeleteDC(dc);
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (ok && !QueueEmpty(printer) && std::chrono::steady_clock::now() < bound)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    if (!ok || !QueueEmpty(printer))
        return job;
    job.seconds = Seconds(start);
    job.pageStartCalls = g_pageStartCalls - before;
    std::ifstream in(QvHostPath(kPort), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    job.stamps = Count(text.str(), "HlvSimpleText1 execform");
    job.setups = Count(text.str(), "%KWBeginSimpleTextSetup");
    return job;
}

// The setup at every page's start costs far more than the job's own pages:
// one round of that way keeps the run to a few seconds.
struct TWay
{
    const char* name;
    bool resetEachPage;
    size_t setups;      // what the stamped job must hold
    int rounds;
};
const TWay kWays[] = {{"set up at the first page", false, 1, 3},
                      {"DEVMODE given again before each page", true, size_t(kPages), 1}};

} // namespace

// The spooler calls the driver's module imports, counted on their way to the
// platform's while a page starts.
#define QV_COUNTED_CALL(result, name, parameters, arguments)                                \
    extern "C" result WINAPI name parameters                                                \
    {                                                                                       \
        CountCall(__builtin_return_address(0));                                             \
        static auto* const platform = PlatformCall<decltype(name)>(#name);                  \
        return platform arguments;                                                          \
    }

QV_COUNTED_CALL(BOOL, OpenPrinterA, (LPCSTR n, LPHANDLE h, LPPRINTER_DEFAULTSA d), (n, h, d))
QV_COUNTED_CALL(BOOL, OpenPrinterW, (LPCWSTR n, LPHANDLE h, LPPRINTER_DEFAULTSW d), (n, h, d))
QV_COUNTED_CALL(BOOL, ClosePrinter, (HANDLE p), (p))
QV_COUNTED_CALL(BOOL, GetPrinterW, (HANDLE p, DWORD l, LPBYTE b, DWORD s, LPDWORD n), (p, l, b, s, n))
QV_COUNTED_CALL(BOOL, SetPrinterW, (HANDLE p, DWORD l, LPBYTE b, DWORD c), (p, l, b, c))
QV_COUNTED_CALL(DWORD, GetPrinterDataW, (HANDLE p, LPCWSTR v, LPDWORD t, LPBYTE d, DWORD s, LPDWORD n),
                (p, v, t, d, s, n))
QV_COUNTED_CALL(DWORD, SetPrinterDataA, (HANDLE p, LPCSTR v, DWORD t, LPBYTE d, DWORD s), (p, v, t, d, s))
QV_COUNTED_CALL(DWORD, SetPrinterDataW, (HANDLE p, LPCWSTR v, DWORD t, LPBYTE d, DWORD s), (p, v, t, d, s))
QV_COUNTED_CALL(DWORD, SetPrinterDataExW, (HANDLE p, LPCWSTR k, LPCWSTR v, DWORD t, LPBYTE d, DWORD s),
                (p, k, v, t, d, s))
QV_COUNTED_CALL(DWORD, DeletePrinterDataW, (HANDLE p, LPCWSTR v), (p, v))
QV_COUNTED_CALL(BOOL, GetPrinterDriverW, (HANDLE p, LPCWSTR e, DWORD l, LPBYTE b, DWORD s, LPDWORD n),
                (p, e, l, b, s, n))
QV_COUNTED_CALL(BOOL, GetPrinterDriverDirectoryA, (LPCSTR m, LPCSTR e, DWORD l, LPBYTE b, DWORD s, LPDWORD n),
                (m, e, l, b, s, n))
QV_COUNTED_CALL(BOOL, EnumPrinterDriversW,
                (LPCWSTR m, LPCWSTR e, DWORD l, LPBYTE b, DWORD s, LPDWORD n, LPDWORD r), (m, e, l, b, s, n, r))
QV_COUNTED_CALL(BOOL, EnumFormsW, (HANDLE p, DWORD l, LPBYTE b, DWORD s, LPDWORD n, LPDWORD r), (p, l, b, s, n, r))
QV_COUNTED_CALL(BOOL, AddFormW, (HANDLE p, DWORD l, LPBYTE f), (p, l, f))
QV_COUNTED_CALL(BOOL, GetJobW, (HANDLE p, DWORD j, DWORD l, LPBYTE b, DWORD s, LPDWORD n), (p, j, l, b, s, n))
QV_COUNTED_CALL(DWORD, StartDocPrinterW, (HANDLE p, DWORD l, LPBYTE d), (p, l, d))
QV_COUNTED_CALL(BOOL, StartPagePrinter, (HANDLE p), (p))
QV_COUNTED_CALL(BOOL, EndPagePrinter, (HANDLE p), (p))
QV_COUNTED_CALL(BOOL, EndDocPrinter, (HANDLE p), (p))

int main()
{
    MachineFolder machine;
    DriverPackage package("KQDRVP1.PPD", kPpd);
    HANDLE printer = nullptr;
    if (!package.Installed() || !InstallPrinter() || !OpenPrinterA(const_cast<char*>(kPrinter), &printer, nullptr)) {
        std::fprintf(stderr, "the bench printer could not be installed: %s %lu\n", package.Error().c_str(),
                     (unsigned long)GetLastError());
        return 1;
    }
    const std::vector<BYTE> stampedMode = DevMode(printer, true), plainMode = DevMode(printer, false);
    if (stampedMode.empty() || plainMode.empty()) {
        std::fprintf(stderr, "no DEVMODE of the driver\n");
        return 1;
    }
    std::printf("%d pages through the 32-bit driver to a file port, best of the rounds\n", kPages);
    std::printf("%-40s %10s %8s %12s %8s\n", "", "pages/s", "setups", "calls/page", "ratio");
    for (const TWay& way : kWays) {
        TJob best[2];
        best[0].seconds = best[1].seconds = 1e30;
        for (int round = 0; round < way.rounds; ++round) {
            const TJob jobs[2] = {Job(printer, stampedMode, way.resetEachPage),
                                  Job(printer, plainMode, way.resetEachPage)};
            if (jobs[0].seconds < 0 || jobs[1].seconds < 0 || jobs[0].stamps != size_t(kPages) ||
                jobs[0].setups != way.setups || jobs[1].stamps != 0 || jobs[1].setups != 0) {
                std::fprintf(stderr, "%s: a round failed: %.3f s with %zu stamps and %zu setups, %.3f s with %zu "
                             "and %zu\n", way.name, jobs[0].seconds, jobs[0].stamps, jobs[0].setups,
                             jobs[1].seconds, jobs[1].stamps, jobs[1].setups);
                return 1;
            }
            for (int i = 0; i < 2; ++i)
                if (jobs[i].seconds < best[i].seconds)
                    best[i] = jobs[i];
        }
        std::printf("%s (%d round%s)\n", way.name, way.rounds, way.rounds == 1 ? "" : "s");
        std::printf("  %-38s %10.1f %8zu %12.2f %8.2f\n", "a simple text on every page", kPages / best[0].seconds,
                    best[0].setups, double(best[0].pageStartCalls) / kPages, best[0].seconds / best[1].seconds);
        std::printf("  %-38s %10.1f %8zu %12.2f %8s\n", "no simple text", kPages / best[1].seconds, best[1].setups,
                    double(best[1].pageStartCalls) / kPages, "");
    }
    ClosePrinter(printer);
    std::printf("(calls/page: the driver's spooler calls while a page starts; ratio: the stamped job's time over "
                "the plain one's)\n");
    return 0;
}
