// The fonts page's start-up with 2,000 TrueType families (small files made
// with python3-fonttools) in a fontconfig configuration of its own besides
// the host's: from WM_INITDIALOG, which lists each family once, the
// printer's fonts and every family's substitute, to the first paint, against
// `fc-list : family | sort -u` on the same configuration in the same run.
// Prints each way's best time of the rounds and their ratio.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "platform/spooler/WinSpool.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/PrSht.h"
#include "platform/ui/Resource.h"
#include "platform/ui/Window.h"
#include "testing/DriverPackage.h"
#include "testing/FontConfiguration.h"
#include "testing/MachineFolder.h"
#include "ui/FontsPage.h"
#include "ui/ModuleInit.h"
#include "ui/UiData.h"

namespace {

const int kFamilies = 2000;
const int kRounds = 5;
const char kPpd[] = "*PPD-Adobe: \"4.3\"\n*NickName: \"Hallvik Bench\"\n*LanguageLevel: \"2\"\n"
                    "*Font Courier: Standard \"(002.000)\" Standard ROM\n"
                    "*Font Helvetica: Standard \"(001.000)\" Standard ROM\n"
                    "*Font Times-Roman: Standard \"(001.000)\" Standard ROM\n";

double Since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Seconds from the page's making to its first paint; -1 when it was not made
// or lists fewer families than the configuration has.
double PageStart(HWND sheet, UiData* uiData)
{
    PROPSHEETPAGEW sheetPage = {};
    sheetPage.dwSize = sizeof(sheetPage);
    sheetPage.lParam = reinterpret_cast<LPARAM>(uiData);
    const auto start = std::chrono::steady_clock::now();
    HWND page = CreateDialogParamW(GetLangResModule(), MAKEINTRESOURCEW(IDD_FONTS), sheet, fnDocFontsDlg,
                                   reinterpret_cast<LPARAM>(&sheetPage));
    if (!page)
        return -1;
    ShowWindow(page, SW_SHOW);
    UpdateWindow(page);
    const double seconds = Since(start);
    const LRESULT listed = SendDlgItemMessageW(page, IDC_FONTS_TRUETYPE, LB_GETCOUNT, 0, 0);
    DestroyWindow(page);
    return listed >= kFamilies ? seconds : -1;
}

// Seconds of fontconfig's own listing of the families; -1 when it gives fewer.
double FontconfigList()
{
    const auto start = std::chrono::steady_clock::now();
    FILE* list = popen("fc-list : family | sort -u", "r");
    if (!list)
        return -1;
    int lines = 0;
    char line[512];
    while (std::fgets(line, sizeof line, list))
        ++lines;
    const int status = pclose(list);
    const double seconds = Since(start);
    return status == 0 && lines >= kFamilies ? seconds : -1;
}

} // namespace

int main()
{
    MachineFolder machine;
    FontConfiguration::Options options;
    options.count = kFamilies;
    // The page's own texts are drawn in the host's fonts, as on a real desktop.
    options.withHostFonts = true;
    FontConfiguration fonts({}, options);
    if (!fonts.Error().empty()) {
        std::fprintf(stderr, "no font configuration: %s\n", fonts.Error().c_str());
        return 1;
    }
    DriverPackage package("KQDRVPF.PPD", kPpd);
    HMODULE module = package.Installed() ? package.Load() : nullptr;
    if (!module || !DrvProcessAttach(module)) {
        std::fprintf(stderr, "no driver package: %s\n", package.Error().c_str());
        return 1;
    }
    PRINTER_INFO_2A info = {};
    info.pPrinterName = const_cast<char*>("Hallvik Fonts");
    info.pPortName = const_cast<char*>("LPT1:");
    info.pDriverName = const_cast<char*>(DriverPackage::kDriverName);
    info.pPrintProcessor = const_cast<char*>("winprint");
    HANDLE printer = AddPrinterA(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    UiData* uiData = printer ? FillUiData(printer, nullptr) : nullptr;
    HWND sheet = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 600, 600, nullptr, nullptr, nullptr, nullptr);
    bool ok = uiData && sheet;
    if (ok)
        uiData->mayChange = 1;
    // The first of each builds fontconfig's cache of the new files.
    ok = ok && FontconfigList() > 0 && PageStart(sheet, uiData) > 0;
    double page = 1e9, baseline = 1e9;
    for (int round = 0; ok && round < kRounds; ++round) {
        const double p = PageStart(sheet, uiData);
        const double b = FontconfigList();
        ok = p > 0 && b > 0;
        page = std::min(page, p);
        baseline = std::min(baseline, b);
    }
    if (sheet)
        DestroyWindow(sheet);
    if (uiData)
        FreeUiData(uiData);
    if (printer) {
        DeletePrinter(printer);
        ClosePrinter(printer);
    }
    DrvProcessDetach();
    package.Unload(module);
    if (!ok) {
        std::fprintf(stderr, "a round failed\n");
        return 1;
    }
    std::printf("The fonts page's start-up with %d TrueType families, best of %d rounds\n", kFamilies, kRounds);
    std::printf("  WM_INITDIALOG to the first paint       %10.1f ms\n", page * 1000);
    std::printf("  fc-list : family | sort -u             %10.1f ms   ratio page/fc-list: %.2f\n", baseline * 1000,
                page / baseline);
    return 0;
}
