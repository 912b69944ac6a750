/*
 * Adds and deletes ports on behalf of the spooler's user interface without touching the port store
 * directly. Each operation builds an Xcv name, opens it as a printer handle with administrative
 * access, sends commands by name through XcvDataW and closes the handle. Two results must be kept
 * apart throughout: whether the call got through, and the status the monitor answered. Both end up
 * in one code, which becomes the last error and decides the return value.
 */
#include "MonitorUI.h"

#include <cstring>
#include <string>

#include "MonitorCommon.h"
#include "MonitorLog.h"
#include "MonitorWideText.h"
#include "foundation/ErrorText.h"
#include "printconfig/MonitorUtilities.h"
#include "platform/spooler/WinSpool.h"
#include "platform/win32/Memory.h"

namespace {

const int XcvNameBuffer = 64;
// Bounds the search for a free name, as each try is a separate call to the monitor.
const DWORD MaxTriedPorts = 500;

CLogger& Log()
{
    return MonitorLog::MonitorUI();
}

CString SystemErrorText(DWORD code)
{
    // The shared buffer is copied at once: other threads use it too.
    return CString(GetSystemErrorText(code));
}

// One Xcv call with a name as input and no output. The status is the
// monitor's; a call that failed to reach it leaves FALSE and its last error.
BOOL CallXcv(HANDLE xcv, LPCTSTR command, const CString& name, DWORD& status)
{
    const std::u16string wideCommand = MonitorText::ToWide(command), wideName = MonitorText::ToWide(name);
    DWORD needed = 0;
    status = ERROR_SUCCESS;
    // The input size is in bytes and includes the ending zero: a name of 4 characters is sent as
    // 10 bytes.
    if (XcvDataW(xcv, wideCommand.c_str(), (PBYTE)wideName.c_str(), (DWORD)((wideName.size() + 1) * sizeof(WCHAR)),
                 NULL, 0, &needed, &status))
        return TRUE;
    // Read right after the failed call, before anything else can change it. Callers thus find the
    // reason in status in both cases, and the return value tells whose code it is.
    status = GetLastError();
    return FALSE;
}

BOOL OpenXcv(const CString& xcvName, HANDLE& xcv)
{
    // Adding and deleting ports needs administrative access to the server, so a user without it
    // already fails at the open.
    PRINTER_DEFAULTS defaults = {NULL, NULL, SERVER_ACCESS_ADMINISTER};
    xcv = NULL;
    return OpenPrinterEx(xcvName, &xcv, &defaults);
}

// The name in global memory that the caller frees; NULL when it cannot be had.
PWSTR GlobalName(const CString& name)
{
    const std::u16string wide = MonitorText::ToWide(name);
    const SIZE_T bytes = (wide.size() + 1) * sizeof(WCHAR);
    PWSTR copy = (PWSTR)GlobalAlloc(GPTR, bytes);
    if (copy)
        std::memcpy(copy, wide.c_str(), bytes);
    return copy;
}

} // namespace

// Gives "\\SRV\,XcvMonitor Name" for the server "\\SRV", and ",XcvMonitor Name" without a server.
// Null arguments count as empty text, and xcvName is left as it was when the result would be too
// long.
BOOL MakeXcvName(LPCTSTR server, LPCTSTR kind, LPCTSTR name, CString& xcvName)
{
    const CString serverText(server ? server : ""), kindText(kind ? kind : ""), nameText(name ? name : "");
    const std::u16string wideServer = MonitorText::ToWide(serverText), wideKind = MonitorText::ToWide(kindText),
                         wideName = MonitorText::ToWide(nameText);
    // Lengths are compared in wide characters. The 6 covers the backslash, the comma, the space
    // and the ending zero, with two to spare. A server of 5 and the kind "XcvMonitor" of 10 leave
    // 43 for the name: 5 + 10 + 43 + 6 = 64 still passes.
    if (wideServer.size() + wideKind.size() + wideName.size() + 6 > (size_t)XcvNameBuffer)
        return FALSE;
    xcvName.Empty();
    if (!serverText.IsEmpty())
        xcvName = serverText + "\\";
    xcvName += "," + kindText + " " + nameText;
    return TRUE;
}

// Picks the port name itself and shows no dialog, so the window is unused. The name returned is
// set to NULL at the start and filled only after a successful AddPort, so no failing path leaves
// an old pointer behind.
BOOL WINAPI CMonitorUI::muiAddPortUI(PCWSTR pszServer, HWND, PCWSTR pszMonitorNameIn, PWSTR* ppszPortNameOut)
{
    EnterTrace("CMonitorUI::muiAddPortUI");
    const CString server = MonitorText::OrNotGiven(pszServer), monitor = MonitorText::OrNotGiven(pszMonitorNameIn);
    QV_LOG(Log(), LogLevelInfo, "AddPortUI Server:%s PortName:%s", (LPCTSTR)server, (LPCTSTR)monitor);
    if (ppszPortNameOut)
        *ppszPortNameOut = NULL;
    CString xcvName;
    if (!MakeXcvName(MonitorText::FromWide(pszServer), "XcvMonitor", MonitorText::FromWide(pszMonitorNameIn),
                     xcvName)) {
        Log().Error("AddPortUI/MakeXcvName");
        LeaveTrace("CMonitorUI::muiAddPortUI");
        return FALSE;
    }
    QV_LOG(Log(), LogLevelDebug, "XcvName made-result:%s", (LPCTSTR)xcvName);
    QV_LOG(Log(), LogLevelDebug, "Calling openPrinter with '%s'", (LPCTSTR)xcvName);
    HANDLE xcv = NULL;
    if (!OpenXcv(xcvName, xcv)) {
        // Saved before the log and trace calls, which could replace it, and set again just before
        // returning.
        const DWORD error = GetLastError();
        QV_LOG(Log(), LogLevelError, "AddPortUI/OpenPrinter '%s' (%s)", (LPCTSTR)xcvName,
               (LPCTSTR)GetErrorCodeText(error));
        LeaveTrace("CMonitorUI::muiAddPortUI");
        SetLastError(error);
        return FALSE;
    }

    // Stays in place only when every name tried is taken. A failed channel or the AddPort call
    // overwrites it.
    DWORD status = ERROR_NO_MORE_DEVICES;   // "Max ports allocation reached."
    CString portName;
    DWORD index = 1;
    bool nameFree = false;
    for (; index <= MaxTriedPorts; ++index) {
        // The number has at least two digits, so the names end in "01:", "02:" and so on up to
        // "99:", then "100:" to "500:".
        portName.Format("%s%02u:", QuorvanePortPrefix, (unsigned)index);
        QV_LOG(Log(), LogLevelDebug, "Calling XvcData(PortExists) with '%s'", (LPCTSTR)portName);
        DWORD exists = ERROR_SUCCESS;
        const BOOL reached = CallXcv(xcv, "PortExists", portName, exists);
        if (!reached)
            QV_LOG(Log(), LogLevelError, "AddPortUI/XcvData/PortExists '%s' (%s)", (LPCTSTR)portName,
                   (LPCTSTR)GetErrorCodeText(exists));
        QV_LOG(Log(), LogLevelDebug, " PortExists returns %s", (LPCTSTR)SystemErrorText(exists));
        // A channel that fails once fails for every name: trying on would
        // only hide its error behind "no free name".
        if (!reached) {
            status = exists;
            break;
        }
        // ERROR_SUCCESS is taken to mean that the name is free; any other answer moves on to the
        // next number.
        if (exists == ERROR_SUCCESS) {
            nameFree = true;
            break;
        }
    }
    if (nameFree) {
        QV_LOG(Log(), LogLevelDebug, "XcvData returns ERROR_SUCCESS for index %d", (int)index);
        QV_LOG(Log(), LogLevelInfo, "Adding port [XvcData(AddPort)] with '%s'...", (LPCTSTR)portName);
        // From here status is AddPort's: the last error if the call failed, otherwise the
        // monitor's answer. A refusal by the monitor is neither logged as an error here nor
        // followed by another name; it is returned to the caller.
        if (!CallXcv(xcv, "AddPort", portName, status))
            QV_LOG(Log(), LogLevelError, "rcAddPortUI/XcvData/AddPort '%s' (%s)", (LPCTSTR)portName,
                   (LPCTSTR)GetErrorCodeText(status));
        else if (status == ERROR_SUCCESS) {
            QV_LOG(Log(), LogLevelInfo, "AddPortUI port '%s' successfully added.", (LPCTSTR)portName);
            if (ppszPortNameOut)
                *ppszPortNameOut = GlobalName(portName);
        }
    } else if (index > MaxTriedPorts) {
        Log().Error("Max ports allocation reached.");
    }
    ClosePrinter(xcv);
    LeaveTrace("CMonitorUI::muiAddPortUI");
    QV_LOG(Log(), LogLevelInfo, "AddPortUI Server:%s PortName:%s returns %s", (LPCTSTR)server, (LPCTSTR)monitor,
           (LPCTSTR)SystemErrorText(status));
    // Comes last because closing the handle and logging may change the last error.
    SetLastError(status);
    return status == ERROR_SUCCESS;
}

// Opens the channel of the port itself, "XcvPort", where adding opens the monitor's. The port name
// is therefore used twice: in the Xcv name and as the input of DeletePort.
BOOL WINAPI CMonitorUI::muiDeletePortUI(PCWSTR pszServer, HWND, PCWSTR pszPortName)
{
    const CString server = MonitorText::OrNotGiven(pszServer), port = MonitorText::OrNotGiven(pszPortName);
    QV_LOG(Log(), LogLevelInfo, "DeletePortUI Server=%s PortName=%s", (LPCTSTR)server, (LPCTSTR)port);
    CString xcvName;
    if (!MakeXcvName(MonitorText::FromWide(pszServer), "XcvPort", MonitorText::FromWide(pszPortName), xcvName)) {
        Log().Error("DeletePortUI/MakeXcvName");
        return FALSE;
    }
    HANDLE xcv = NULL;
    if (!OpenXcv(xcvName, xcv)) {
        const DWORD error = GetLastError();
        QV_LOG(Log(), LogLevelError, "DeletePortUI/OpenPrint '%s' (%s)", (LPCTSTR)xcvName,
               (LPCTSTR)GetErrorCodeText(error));
        SetLastError(error);
        return FALSE;
    }
    const CString portName = MonitorText::FromWide(pszPortName);
    DWORD status = ERROR_SUCCESS;
    if (!CallXcv(xcv, "DeletePort", portName, status))
        QV_LOG(Log(), LogLevelError, "DeletePortUI/XcvData/DeletePort '%s' (%s)", (LPCTSTR)portName,
               (LPCTSTR)GetErrorCodeText(status));
    else if (status == ERROR_SUCCESS)
        QV_LOG(Log(), LogLevelInfo, "DeletePortUI port '%s' successfully deleted.", (LPCTSTR)portName);
    ClosePrinter(xcv);
    QV_LOG(Log(), LogLevelInfo, "DeletePortUI Server=%s PortName=%s returns %s", (LPCTSTR)server, (LPCTSTR)port,
           (LPCTSTR)SystemErrorText(status));
    // Set after ClosePrinter and the log line, so the caller sees the outcome of the deletion and
    // not of the clean-up.
    SetLastError(status);
    return status == ERROR_SUCCESS;
}

BOOL WINAPI CMonitorUI::muiConfigurePortUI(PCWSTR pName, HWND, PCWSTR pPortName)
{
    const CString server = pName ? MonitorText::FromWide(pName) : CString("[None]");
    const CString port = pPortName ? MonitorText::FromWide(pPortName) : CString("[None]");
    QV_LOG(Log(), LogLevelWarn, "ConfigurePortUI Server=%s PortName=%s %s", (LPCTSTR)server, (LPCTSTR)port,
           "##### NOT IMPLEMENTED ##### ");
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}
