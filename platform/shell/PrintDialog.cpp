// Stands in for the print dialog (see CommDlg.h). The device context it gives
// is GDI's printer DC (platform/gdi/PrinterDC.h) of the chosen printer and the
// caller's DEVMODE.
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "platform/gdi/PrinterDC.h"
#include "platform/shell/CommDlg.h"
#include "platform/spooler/WinSpool.h"
#include "platform/win32/Memory.h"

namespace {

// Answers are used in the order queued, under the lock; an empty text stands for Cancel.
struct PrintDialogState {
    std::mutex lock;
    std::deque<std::string> answers;
};

PrintDialogState& State()
{
    // Never deleted, so it outlives the destruction of statics.
    static PrintDialogState* state = new PrintDialogState;
    return *state;
}

BOOL Fail(DWORD error)
{
    QvSetCommDlgExtendedError(error);
    return FALSE;
}

// Doubles as the check that the spooler knows the printer: false means it could not be opened or
// described.
bool PortOf(const std::string& printer, std::string& port)
{
    HANDLE handle = NULL;
    if (!OpenPrinterA(printer.c_str(), &handle, NULL))
        return false;
    DWORD needed = 0;
    // The first call has no buffer and is made for the size it reports; the second fills a buffer
    // of that size.
    GetPrinterA(handle, 2, NULL, 0, &needed);
    std::vector<BYTE> buffer(needed ? needed : 1);
    const bool ok = needed && GetPrinterA(handle, 2, buffer.data(), needed, &needed);
    ClosePrinter(handle);
    if (ok) {
        const auto* info = reinterpret_cast<const PRINTER_INFO_2A*>(buffer.data());
        // Copied into a string because the name lies in the buffer, which ends with this function.
        port = info->pPortName ? info->pPortName : "";
    }
    return ok;
}

HGLOBAL MakeDevNames(const std::string& printer, const std::string& port, bool isDefault)
{
    const std::string driver = "winspool";
    // The 3 is for the terminating zeros. With the 8-byte header and a printer called "PDF", the
    // driver is at 8, the printer at 17 and the port at 21.
    const size_t size = sizeof(DEVNAMES) + driver.size() + printer.size() + port.size() + 3;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    auto* names = static_cast<BYTE*>(GlobalLock(block));
    if (!names)
        return NULL;
    DEVNAMES header{};
    header.wDriverOffset = WORD(sizeof(DEVNAMES));
    header.wDeviceOffset = WORD(header.wDriverOffset + driver.size() + 1);
    header.wOutputOffset = WORD(header.wDeviceOffset + printer.size() + 1);
    header.wDefault = isDefault ? DN_DEFAULTPRN : 0;
    std::memcpy(names, &header, sizeof header);
    std::memcpy(names + header.wDriverOffset, driver.c_str(), driver.size() + 1);
    std::memcpy(names + header.wDeviceOffset, printer.c_str(), printer.size() + 1);
    std::memcpy(names + header.wOutputOffset, port.c_str(), port.size() + 1);
    GlobalUnlock(block);
    return block;
}

} // namespace

extern "C" BOOL WINAPI PrintDlgA(LPPRINTDLGA dialog)
{
    if (!dialog || dialog->lStructSize != sizeof(PRINTDLGA))
        return Fail(CDERR_STRUCTSIZE);
    // A request for the defaults must come with both handles NULL, as it brings no earlier choice.
    if ((dialog->Flags & PD_RETURNDEFAULT) && (dialog->hDevMode || dialog->hDevNames))
        return Fail(PDERR_RETDEFFAILURE);
    char defaultName[512];
    DWORD length = sizeof defaultName;
    const bool hasDefault = GetDefaultPrinterA(defaultName, &length) != FALSE;
    std::string printer = hasDefault ? defaultName : "";
    {
        PrintDialogState& state = State();
        std::lock_guard<std::mutex> guard(state.lock);
        // PD_RETURNDEFAULT asks nobody, so it leaves the scripted answers queued for a later
        // dialog.
        if (!(dialog->Flags & PD_RETURNDEFAULT) && !state.answers.empty()) {
            printer = state.answers.front();
            state.answers.pop_front();
            if (printer.empty())
                return Fail(0);
        }
    }
    if (printer.empty())
        return Fail(PDERR_NODEFAULTPRN);
    std::string port;
    if (!PortOf(printer, port))
        return Fail(PDERR_PRINTERNOTFOUND);
    // The old block is freed only after the printer has been verified, so the failures above leave
    // the caller's handle valid.
    if (dialog->hDevNames)
        GlobalFree(dialog->hDevNames);
    // The default mark compares names, so a script that picks the default printer by name also
    // gets DN_DEFAULTPRN.
    dialog->hDevNames = MakeDevNames(printer, port, hasDefault && printer == defaultName);
    if (dialog->Flags & (PD_RETURNDC | PD_RETURNIC)) {
        // Stays empty when the caller has no DEVMODE or it cannot be locked. The bytes are copied,
        // so the handle is unlocked before the device context is made.
        std::vector<BYTE> devMode;
        if (const BYTE* bytes = dialog->hDevMode ? static_cast<const BYTE*>(GlobalLock(dialog->hDevMode)) : nullptr) {
            devMode.assign(bytes, bytes + GlobalSize(dialog->hDevMode));
            GlobalUnlock(dialog->hDevMode);
        }
        dialog->hDC = QvCreatePrinterDC(printer, devMode);
    }
    QvSetCommDlgExtendedError(0);
    return TRUE;
}

void QvScriptPrintDialog(const std::string& printer)
{
    PrintDialogState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    state.answers.push_back(printer);
}

