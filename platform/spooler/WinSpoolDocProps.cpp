// DocumentPropertiesW, AdvancedDocumentPropertiesW, PrinterProperties and
// DeviceCapabilitiesW: the printer's driver user-interface module answers in
// the calling process, its sheet shown through compstui, by winspool or by
// the module's own older entries where it has them.
#include <cstring>
#include <string>

#include "platform/spooler/WinDdiUi.h"
#include "platform/spooler/WinSpool.h"
#include "platform/spooler/internal/ClientCalls.h"
#include "platform/spooler/internal/DriverUi.h"
#include "platform/win32/Module.h"
#include "platform/win32/WinError.h"

using namespace QvClient;

namespace {

// What compstui's sheet of a driver's page callback answers.
typedef LONG (*PFN_CommonPropertySheetUIW)(HWND owner, PFN_DrvDocumentPropertySheets callback, LPARAM lParam,
                                           LPDWORD result);
// kSheetOk is compared with the result that the sheet stores. kIdOk and kIdCancel are the numbers
// of IDOK and IDCANCEL, which callers of DocumentPropertiesW expect back.
const DWORD kSheetOk = 1;
const LONG kIdOk = 1, kIdCancel = 2;

LONG Failed(DWORD error)
{
    SetLastError(error);
    return -1;
}

// The sheet of the driver's callback; IDOK or IDCANCEL, -1 when compstui or
// its function is missing or the sheet could not be shown.
LONG Prompt(HWND owner, PFN_DrvDocumentPropertySheets callback, DOCUMENTPROPERTYHEADER& header)
{
    HMODULE compstui = LoadLibraryA("compstui.dll");
    if (!compstui)
        return -1;
    auto sheet = reinterpret_cast<PFN_CommonPropertySheetUIW>(
        reinterpret_cast<void*>(GetProcAddress(compstui, "CommonPropertySheetUIW")));
    DWORD result = 0;
    const LONG shown = sheet ? sheet(owner, callback, reinterpret_cast<LPARAM>(&header), &result) : -1;
    // FreeLibrary may change the last error, so the sheet's own error is kept across it and put
    // back for the caller.
    const DWORD error = GetLastError();
    FreeLibrary(compstui);
    SetLastError(error);
    // A missing export also arrives here as -1, without the sheet having run.
    if (shown < 0)
        return -1;
    // Any result other than 1 counts as a cancel, including the 0 set above if the sheet leaves it
    // untouched.
    return result == kSheetOk ? kIdOk : kIdCancel;
}

// The user-interface module of the printer's driver; false with the last error.
bool LoadPrintersUi(HANDLE printer, QvDriverUi& ui)
{
    QvDriverState driver;
    std::string directory;
    // The driver's record comes first, because its environment is what the directory lookup below
    // asks with.
    if (DWORD rc = QvSpooler().GetDriverInfo(Id(printer), "", &driver); rc != ERROR_SUCCESS) {
        SetLastError(rc);
        return false;
    }
    if (DWORD rc = QvSpooler().GetDriverDirectory(QvAccountName(), driver.environment, &directory);
        rc != ERROR_SUCCESS) {
        SetLastError(rc);
        return false;
    }
    return ui.Load(directory, driver);
}

}

LONG WINAPI DocumentPropertiesW(HWND hWnd, HANDLE hPrinter, LPWSTR pDeviceName, PDEVMODEW pDevModeOutput,
                                PDEVMODEW pDevModeInput, DWORD fMode)
{
    // Stays null when the caller brought a handle, so only a printer opened here is closed here.
    HANDLE own = NULL;
    if (!hPrinter) {
        // A missing name and a failed open both end as ERROR_INVALID_HANDLE, which replaces the
        // error OpenPrinterW left.
        if (!pDeviceName || !OpenPrinterW(pDeviceName, &own, nullptr))
            return Failed(ERROR_INVALID_HANDLE);
        hPrinter = own;
    }
    // Closes the printer on every return below. It is declared before ui and so destroyed after
    // it: the module's holder goes away while the printer handle is still open.
    struct TClose {
        HANDLE handle;
        ~TClose()
        {
            if (handle)
                ClosePrinter(handle);
        }
    } closer{own};
    QvDriverUi ui;
    if (!LoadPrintersUi(hPrinter, ui))
        return -1;
    // Required even when the module has DrvDocumentProperties, as the size query below goes
    // through this callback.
    auto sheets = ui.Get<PFN_DrvDocumentPropertySheets>("DrvDocumentPropertySheets");
    if (!sheets)
        return Failed(ERROR_PROC_NOT_FOUND);
    // The header points into this string, so it has to live until the last call that is given the
    // header.
    std::u16string name;
    if (pDeviceName) {
        name = reinterpret_cast<const char16_t*>(pDeviceName);
    } else {
        QvPrinterState printer;
        if (DWORD rc = QvSpooler().GetPrinterInfo(Id(hPrinter), 4, &printer); rc != ERROR_SUCCESS)
            return Failed(rc);
        name = Wide(printer.printerName);
    }

    // Zeroed, so the first call carries no flags and no DEVMODE pointers and only asks for the
    // size.
    DOCUMENTPROPERTYHEADER header{};
    header.cbSize = sizeof(header);
    header.hPrinter = hPrinter;
    header.pszPrinterName = reinterpret_cast<LPWSTR>(name.data());
    // The size of the driver's DEVMODE first: the caller's buffer is of it.
    const LONG size = sheets(nullptr, reinterpret_cast<LPARAM>(&header));
    // A negative answer keeps the last error as the driver left it; a size of 0 gets
    // ERROR_INVALID_DATA.
    if (size <= 0)
        return size < 0 ? -1 : Failed(ERROR_INVALID_DATA);
    // With no bits beyond these two there is nothing to do but report the size; fMode 0 is the
    // usual query. A request for output without a buffer is answered the same way. The size has to
    // be known before this point.
    if ((fMode & ~(DM_NOPERMISSION | DM_ADVANCED)) == 0 || ((fMode & DM_OUT_BUFFER) && !pDevModeOutput))
        return size;
    // A pointer counts only with its flag: pDevModeInput without DM_IN_BUFFER is not passed on.
    header.pdmIn = (fMode & DM_IN_BUFFER) ? pDevModeInput : nullptr;
    header.pdmOut = (fMode & DM_OUT_BUFFER) ? pDevModeOutput : nullptr;
    // This is the size the driver reported, not a measured one. If it reported 1500, the caller's
    // buffer must hold at least 1500 bytes.
    header.cbOut = header.pdmOut ? DWORD(size) : 0;
    header.fMode = fMode;
    if (fMode & DM_IN_PROMPT) {
        // The module's older entry has precedence over compstui, and its answer is returned
        // unchanged. This own is a function and hides the handle of the same name.
        if (auto own = ui.Get<PFN_DrvDocumentProperties>("DrvDocumentProperties"))
            return own(hWnd, hPrinter, header.pszPrinterName, header.pdmOut, header.pdmIn, fMode);
        return Prompt(hWnd, sheets, header);
    }
    // No prompt: the callback is called directly, with no sheet behind it. A positive answer
    // becomes IDOK; 0 and negative ones become -1.
    const LONG answer = sheets(nullptr, reinterpret_cast<LPARAM>(&header));
    return answer > 0 ? kIdOk : -1;
}

LONG WINAPI AdvancedDocumentPropertiesW(HWND hWnd, HANDLE hPrinter, LPWSTR pDeviceName, PDEVMODEW pDevModeOutput,
                                        PDEVMODEW pDevModeInput)
{
    // Without a handle the module's own entry is not tried; DocumentPropertiesW then opens the
    // printer by name. With one, ui ends with this block, before the fallback loads the module
    // again.
    if (hPrinter) {
        QvDriverUi ui;
        if (!LoadPrintersUi(hPrinter, ui))
            return -1;
        if (auto own = ui.Get<PFN_DrvAdvancedDocumentProperties>("DrvAdvancedDocumentProperties"))
            return own(hWnd, hPrinter, pDeviceName, pDevModeOutput, pDevModeInput);
    }
    // A mode of 0 makes DocumentPropertiesW return the DEVMODE size instead of showing anything.
    if (!pDevModeOutput)
        return DocumentPropertiesW(hWnd, hPrinter, pDeviceName, nullptr, nullptr, 0);
    return DocumentPropertiesW(hWnd, hPrinter, pDeviceName, pDevModeOutput, pDevModeInput,
                               DM_IN_PROMPT | DM_IN_BUFFER | DM_OUT_BUFFER | DM_ADVANCED);
}

BOOL WINAPI PrinterProperties(HWND hWnd, HANDLE hPrinter)
{
    QvDriverUi ui;
    if (!LoadPrintersUi(hPrinter, ui))
        return FALSE;
    // There is no compstui fallback here: a module without this entry fails the call.
    auto properties = ui.Get<PFN_PrinterProperties>("PrinterProperties");
    if (!properties) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return FALSE;
    }
    return properties(hWnd, hPrinter);
}

// The unnamed second parameter is ignored; the printer is found by pDevice alone.
int WINAPI DeviceCapabilitiesW(LPCWSTR pDevice, LPCWSTR, WORD fwCapability, LPWSTR pOutput, const DEVMODEW* pDevMode)
{
    HANDLE printer = NULL;
    if (!pDevice || !OpenPrinterW(pDevice, &printer, nullptr))
        return Failed(ERROR_INVALID_PRINTER_NAME);
    // Remains the answer if the module does not load or lacks the entry.
    int answer = -1;
    {
        // The block ends the life of ui before ClosePrinter, so the module is let go while its
        // printer is still open.
        QvDriverUi ui;
        const bool loaded = LoadPrintersUi(printer, ui);
        auto capabilities = loaded ? ui.Get<PFN_DrvDeviceCapabilities>("DrvDeviceCapabilities") : nullptr;
        if (capabilities) {
            // The entry takes its strings and DEVMODE as writable, though it
            // only reads them.
            std::u16string device = reinterpret_cast<const char16_t*>(pDevice);
            answer = int(capabilities(printer, reinterpret_cast<PWSTR>(device.data()), fwCapability, pOutput,
                                      const_cast<PDEVMODEW>(pDevMode)));
        } else if (loaded) {
            // Set only if the module loaded; otherwise the error from LoadPrintersUi stands.
            SetLastError(ERROR_PROC_NOT_FOUND);
        }
    }
    // ClosePrinter may overwrite the last error, so it is carried across the call.
    const DWORD error = GetLastError();
    ClosePrinter(printer);
    SetLastError(error);
    return answer;
}
