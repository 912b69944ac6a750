// A driver user-interface module for the spooler's tests: it logs each entry
// the spooler and winspool call as one line to the host file named by
// QV_TEST_DRIVER_UI_LOG. Its DEVMODE is the public part and a private part
// "PIN=" with four secret characters, which its DrvConvertDevMode blanks, as
// a driver drops what must not outlive a job from a printer's default.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi/WinGdi.h"
#include "platform/spooler/WinDdiUi.h"
#include "platform/spooler/WinSpool.h"
#include "platform/win32/Machine.h"
#include "platform/win32/Utf16.h"

namespace {

const char kSecretTag[] = "PIN=";
const WORD kPrivateSize = 8;

void Log(const std::string& line)
{
    const char* path = std::getenv("QV_TEST_DRIVER_UI_LOG");
    if (FILE* file = path ? std::fopen(path, "a") : nullptr) {
        std::fprintf(file, "%s\n", line.c_str());
        std::fclose(file);
    }
}

void FillDefaults(DEVMODEW* out)
{
    std::memset(out, 0, sizeof(DEVMODEW) + kPrivateSize);
    out->dmSize = sizeof(DEVMODEW);
    out->dmDriverExtra = kPrivateSize;
    out->dmFields = DM_COPIES;
    out->dmCopies = 1;
    std::memcpy(reinterpret_cast<BYTE*>(out) + sizeof(DEVMODEW), "PIN=0000", kPrivateSize);
}

// A printer's default becomes the given DEVMODE, as a driver keeps it.
bool StoreDefault(HANDLE printer, DEVMODEW* devMode)
{
    DWORD needed = 0;
    GetPrinterW(printer, 2, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed);
    if (!needed || !GetPrinterW(printer, 2, buffer.data(), needed, &needed))
        return false;
    auto* info = reinterpret_cast<PRINTER_INFO_2W*>(buffer.data());
    info->pDevMode = devMode;
    info->pSecurityDescriptor = nullptr;
    return SetPrinterW(printer, 2, buffer.data(), 0);
}

}

extern "C" QVAPI BOOL DrvPrinterEvent(LPWSTR printerName, int event, DWORD flags, LPARAM)
{
    // The printer is there to be opened while its initialisation runs.
    HANDLE printer = NULL;
    const bool opened = OpenPrinterW(printerName, &printer, nullptr);
    if (opened)
        ClosePrinter(printer);
    Log("PrinterEvent " + QvUtf8(printerName) + " " + std::to_string(event) + " " + std::to_string(flags) +
        " open=" + std::to_string(opened) + " as=" + QvAccountName());
    return TRUE;
}

extern "C" QVAPI BOOL DrvDriverEvent(DWORD event, DWORD level, LPBYTE info, LPARAM)
{
    std::string line = "DriverEvent " + std::to_string(event) + " " + std::to_string(level);
    if (info && level == 3) {
        const auto* driver = reinterpret_cast<const DRIVER_INFO_3W*>(info);
        const std::string config = QvUtf8(driver->pConfigFile);
        line += " " + QvUtf8(driver->pName) + " " + config.substr(config.find_last_of('\\') + 1);
    }
    Log(line);
    return TRUE;
}

extern "C" QVAPI BOOL DrvUpgradePrinter(DWORD level, LPBYTE info)
{
    std::string line = "UpgradePrinter " + std::to_string(level);
    if (info && level == 1) {
        const auto* upgrade = reinterpret_cast<const DRIVER_UPGRADE_INFO_1*>(info);
        const std::string folder = QvUtf8(upgrade->pOldDriverDirectory);
        line += " " + QvUtf8(upgrade->pPrinterName) + " " + folder.substr(folder.find_last_of('\\') + 1);
    }
    Log(line);
    return TRUE;
}

extern "C" QVAPI LONG DrvDocumentPropertySheets(PPROPSHEETUI_INFO info, LPARAM lParam)
{
    if (info) {
        Log("DocumentPropertySheets sheet");
        return -1;
    }
    auto* header = reinterpret_cast<PDOCUMENTPROPERTYHEADER>(lParam);
    Log("DocumentPropertySheets fMode=" + std::to_string(header->fMode) + " in=" + std::to_string(!!header->pdmIn) +
        " out=" + std::to_string(!!header->pdmOut) + " cbOut=" + std::to_string(header->cbOut) +
        " printer=" + QvUtf8(header->pszPrinterName));
    if (!header->pdmOut && !(header->fMode & DM_UPDATE))
        return sizeof(DEVMODEW) + kPrivateSize;
    std::vector<BYTE> made(sizeof(DEVMODEW) + kPrivateSize);
    auto* result = reinterpret_cast<DEVMODEW*>(made.data());
    FillDefaults(result);
    if (header->pdmIn) {
        if (header->pdmIn->dmFields & DM_COPIES)
            result->dmCopies = header->pdmIn->dmCopies;
        if (header->pdmIn->dmDriverExtra == kPrivateSize)
            std::memcpy(made.data() + sizeof(DEVMODEW),
                        reinterpret_cast<const BYTE*>(header->pdmIn) + header->pdmIn->dmSize, kPrivateSize);
    }
    if (header->pdmOut) {
        if (header->cbOut < made.size())
            return -1;
        std::memcpy(header->pdmOut, made.data(), made.size());
    }
    if ((header->fMode & DM_UPDATE) && !StoreDefault(header->hPrinter, result))
        return -1;
    return 1;
}

extern "C" QVAPI BOOL DrvConvertDevMode(LPWSTR printerName, PDEVMODEW in, PDEVMODEW out, PLONG size, DWORD mode)
{
    Log("ConvertDevMode " + QvUtf8(printerName) + " " + std::to_string(mode));
    const LONG whole = in->dmSize + in->dmDriverExtra;
    if (*size < whole)
        return FALSE;
    std::memcpy(out, in, whole);
    BYTE* extra = reinterpret_cast<BYTE*>(out) + out->dmSize;
    if (out->dmDriverExtra == kPrivateSize && std::memcmp(extra, kSecretTag, 4) == 0)
        std::memset(extra + 4, 0, kPrivateSize - 4);
    *size = whole;
    return TRUE;
}

// Answers DC_BINS with two bins and DC_COPIES with the copies of the caller's
// DEVMODE (1 without one); -1 for everything else.
extern "C" QVAPI DWORD DrvDeviceCapabilities(HANDLE printer, PWSTR deviceName, WORD capability, PVOID output,
                                             PDEVMODEW devMode)
{
    HANDLE own = NULL;
    const bool opened = printer && OpenPrinterW(deviceName, &own, nullptr);
    if (opened)
        ClosePrinter(own);
    Log("DeviceCapabilities " + QvUtf8(deviceName) + " " + std::to_string(capability) +
        " out=" + std::to_string(!!output) + " dm=" + std::to_string(!!devMode) + " open=" + std::to_string(opened));
    if (capability == DC_BINS) {
        if (output) {
            static const WORD bins[] = {15, 256};
            std::memcpy(output, bins, sizeof(bins));
        }
        return 2;
    }
    if (capability == DC_COPIES)
        return devMode && (devMode->dmFields & DM_COPIES) ? DWORD(devMode->dmCopies) : 1;
    return DWORD(-1);
}

// The older entries of a module that shows its sheets itself: each is logged
// and answers what the case can tell from winspool's own answer.
extern "C" QVAPI LONG DrvDocumentProperties(HWND, HANDLE printer, PWSTR deviceName, PDEVMODEW output,
                                            PDEVMODEW input, DWORD mode)
{
    Log("DocumentProperties fMode=" + std::to_string(mode) + " in=" + std::to_string(!!input) +
        " out=" + std::to_string(!!output) + " printer=" + std::to_string(!!printer) +
        " name=" + (deviceName ? QvUtf8(deviceName) : std::string("(none)")));
    return 2;
}

extern "C" QVAPI LONG DrvAdvancedDocumentProperties(HWND, HANDLE printer, PWSTR, PDEVMODEW output, PDEVMODEW input)
{
    Log("AdvancedDocumentProperties in=" + std::to_string(!!input) + " out=" + std::to_string(!!output) +
        " printer=" + std::to_string(!!printer));
    return output ? 0 : 77;
}

extern "C" QVAPI BOOL PrinterProperties(HWND, HANDLE printer)
{
    Log("PrinterProperties printer=" + std::to_string(!!printer));
    return TRUE;
}

// A job of 13 copies cannot print, with its reason; any other one can.
extern "C" QVAPI BOOL DevQueryPrintEx(PDEVQUERYPRINT_INFO info)
{
    const bool devMode = info->pDevMode != nullptr;
    const short copies = devMode ? info->pDevMode->dmCopies : 0;
    // The printer is open for the driver to read its settings.
    DWORD needed = 0;
    GetPrinterW(info->hPrinter, 2, nullptr, 0, &needed);
    Log("DevQueryPrintEx copies=" + std::to_string(copies) + " printer=" + std::to_string(needed > 0));
    if (copies != 13)
        return TRUE;
    static const char16_t reason[] = u"The paper for 13 copies is missing";
    const DWORD length = DWORD(std::char_traits<char16_t>::length(reason));
    info->cchNeeded = length + 1;
    const DWORD written = info->cchErrorStr ? std::min(length, info->cchErrorStr - 1) : 0;
    std::memcpy(info->pszErrorStr, reason, written * sizeof(char16_t));
    if (info->cchErrorStr)
        info->pszErrorStr[written] = 0;
    return FALSE;
}
