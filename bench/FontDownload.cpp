// The font download dialog's start-up with 500 installed Type 1 fonts: its
// creation from the language module's template, whose WM_INITDIALOG lists
// every value of the font installer's key, sizes each font's outline file
// and maps its metrics file, against listing the values of that key alone
// (RegEnumValueW with each value's data) in the same run. The fonts' metrics
// are made from Debian's URW base 35 fonts by the tests' script; their
// outlines are Debian's files. Best of the rounds; the ratio is the
// dialog's time over the listing's.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/registry/WinReg.h"
#include "platform/spooler/WinSpool.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Resource.h"
#include "platform/win32/LastError.h"
#include "testing/DriverPackage.h"
#include "testing/HostTempDir.h"
#include "testing/MachineFolder.h"
#include "testing/Type1Fonts.h"
#include "ui/FontDownload.h"
#include "ui/ModuleInit.h"
#include "ui/UiData.h"

namespace {

const int kFonts = 500;
const int kRounds = 5;
const char kPrinter[] = "Hallvik Bench";
const char kPpd[] = "*PPD-Adobe: \"4.3\"\n*NickName: \"Hallvik Bench\"\n*LanguageLevel: \"3\"\n"
                    "*DefaultPageSize: A4\n*PageSize A4/A4: \"<</PageSize [595 842]>>setpagedevice\"\n";
const int kDownloadTemplate = 180;
const int kInstalledFonts = 183;

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The dialog made and destroyed; the fonts it listed, or -1.
double DialogStartUp(UiData* uiData, LRESULT* listed)
{
    const auto start = std::chrono::steady_clock::now();
    HWND dialog = CreateDialogParamW(GetLangResModule(), MAKEINTRESOURCEW(kDownloadTemplate), nullptr,
                                     DownloadFontsDlg, reinterpret_cast<LPARAM>(uiData));
    if (!dialog)
        return -1;
    const double seconds = Seconds(start);
    *listed = SendDlgItemMessageW(dialog, kInstalledFonts, LB_GETCOUNT, 0, 0);
    DestroyWindow(dialog);
    return seconds;
}

// The key's values with their data; the values listed, or -1.
double Listing(long* listed)
{
    const auto start = std::chrono::steady_clock::now();
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, Type1Fonts::kKeyPath, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return -1;
    *listed = 0;
    for (DWORD index = 0;; ++index) {
        char16_t name[129];
        BYTE data[522];
        DWORD nameLength = 129, dataSize = sizeof(data);
        if (RegEnumValueW(key, index, name, &nameLength, nullptr, nullptr, data, &dataSize) != ERROR_SUCCESS)
            break;
        ++*listed;
    }
    RegCloseKey(key);
    return Seconds(start);
}

} // namespace

int main()
{
    MachineFolder machine;
    HostTempDir folder;
    const std::string fonts = folder.Path() + "/fonts";
    const std::string command = std::string("/usr/bin/python3 ") + Type1Fonts::Script() + " '" + fonts + "' " +
                                std::to_string(kFonts);
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "the fonts' metrics could not be made: %s\n", command.c_str());
        return 1;
    }
    DriverPackage package("KQDRVP1.PPD", kPpd);
    HMODULE driver = package.Installed() ? package.Load() : nullptr;
    if (!driver || !DrvProcessAttach(driver)) {
        std::fprintf(stderr, "the driver could not be loaded: %s %lu\n", package.Error().c_str(),
                     (unsigned long)GetLastError());
        return 1;
    }
    PRINTER_INFO_2A info = {};
    info.pPrinterName = const_cast<char*>(kPrinter);
    info.pPortName = const_cast<char*>("LPT1:");
    info.pDriverName = const_cast<char*>(DriverPackage::kDriverName);
    info.pPrintProcessor = const_cast<char*>("winprint");
    HANDLE printer = AddPrinterA(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    UiData* uiData = printer ? FillUiData(printer, nullptr) : nullptr;
    int status = 0;
    {
        Type1Fonts registered(fonts);
        if (!uiData || !registered.Registered()) {
            std::fprintf(stderr, "no printer or no fonts: %s %lu\n", registered.Error().c_str(),
                         (unsigned long)GetLastError());
            status = 1;
        }
        double dialogBest = 1e30, listingBest = 1e30;
        for (int round = 0; status == 0 && round < kRounds; ++round) {
            LRESULT shown = 0;
            long listed = 0;
            const double dialog = DialogStartUp(uiData, &shown), listing = Listing(&listed);
            if (dialog < 0 || listing < 0 || shown != kFonts || listed != kFonts) {
                std::fprintf(stderr, "a round failed: the dialog listed %ld fonts, the key %ld values\n",
                             long(shown), listed);
                status = 1;
                break;
            }
            dialogBest = std::min(dialogBest, dialog);
            listingBest = std::min(listingBest, listing);
        }
        if (status == 0) {
            std::printf("%d registered Type 1 fonts, best of %d rounds\n", kFonts, kRounds);
            std::printf("%-44s %10s %8s\n", "", "ms", "ratio");
            std::printf("%-44s %10.2f %8.2f\n", "download dialog start-up", dialogBest * 1000,
                        dialogBest / listingBest);
            std::printf("%-44s %10.2f %8s\n", "the key's values listed (RegEnumValueW)", listingBest * 1000, "");
        }
    }
    if (uiData)
        FreeUiData(uiData);
    if (printer)
        ClosePrinter(printer);
    DrvProcessDetach();
    package.Unload(driver);
    return status;
}
