#include "ErrorText.h"

#include <cstdio>
#include <cstring>

#include "platform/shell/CommDlg.h"
#include "platform/shell/ShellApi.h"
#include "platform/win32/LastError.h"
#include "platform/win32/Memory.h"
#include "platform/win32/Module.h"
#include "platform/win32/SystemMessage.h"

namespace {

TCHAR g_systemText[2048];
TCHAR g_commonDialogText[512];
TCHAR g_serviceText[200];
TCHAR g_shellExecuteText[200];

struct CodeText {
    DWORD code;
    LPCTSTR text;
};

const CodeText kCommonDialogTexts[] = {
    {CDERR_GENERALCODES, "General error codes for common dialog boxes. These errors are in the range 0x0000 through 0x0FFF."},
    {CDERR_STRUCTSIZE, "The lStructSize member of the initialization structure for the corresponding common dialog box is invalid."},
    {CDERR_INITIALIZATION, "The common dialog box function failed during initialization."},
    {CDERR_NOTEMPLATE, "The ENABLETEMPLATE flag was set in the Flags member of the initialization structure for the corresponding "
                       "common dialog box, but you failed to provide a corresponding template."},
    {CDERR_NOHINSTANCE, "The ENABLETEMPLATE flag was set in the Flags member of the initialization structure for the corresponding "
                        "common dialog box, but you failed to provide a corresponding instance handle."},
    {CDERR_LOADSTRFAILURE, "The common dialog box function failed to load a specified string."},
    {CDERR_FINDRESFAILURE, "The common dialog box function failed to find a specified resource."},
    {CDERR_LOADRESFAILURE, "The common dialog box function failed to load a specified resource."},
    {CDERR_LOCKRESFAILURE, "The common dialog box function failed to lock a specified resource."},
    {CDERR_MEMALLOCFAILURE, "The common dialog box function was unable to allocate memory for internal structures."},
    {CDERR_MEMLOCKFAILURE, "The common dialog box function was unable to lock the memory associated with a handle."},
    {CDERR_NOHOOK, "The ENABLEHOOK flag was set in the Flags member of the initialization structure for the corresponding "
                   "common dialog box, but you failed to provide a pointer to a corresponding hook procedure."},
    {CDERR_REGISTERMSGFAIL, "The RegisterWindowMessage function returned an error code when it was called by the common dialog box function."},
    {PDERR_PRINTERCODES, "Error codes for the Print common dialog box. These errors are in the range 0x1000 through 0x1FFF."},
    {PDERR_SETUPFAILURE, "The PrintDlg function failed to load the required resources."},
    {PDERR_PARSEFAILURE, "The PrintDlg function failed to parse the strings in the [devices] section of the WIN.INI file."},
    {PDERR_RETDEFFAILURE, "The PD_RETURNDEFAULT flag was specified in the Flags member of the PRINTDLG structure, "
                          "but the hDevMode or hDevNames member was not NULL."},
    {PDERR_LOADDRVFAILURE, "The PrintDlg function failed to load the device driver for the specified printer."},
    {PDERR_GETDEVMODEFAIL, "The printer driver failed to initialize a DEVMODE structure."},
    {PDERR_INITFAILURE, "The PrintDlg function failed during initialization, and there is no more specific extended error code "
                        "to describe the failure."},
    {PDERR_NODEVICES, "No printer drivers were found."},
    {PDERR_NODEFAULTPRN, "A default printer does not exist."},
    {PDERR_DNDMMISMATCH, "The data in the DEVMODE and DEVNAMES structures describes two different printers."},
    {PDERR_CREATEICFAILURE, "The PrintDlg function failed when it attempted to create an information context."},
    {PDERR_PRINTERNOTFOUND, "The [devices] section of the WIN.INI file did not contain an entry for the requested printer."},
    {PDERR_DEFAULTDIFFERENT, "You called the PrintDlg function with the DN_DEFAULTPRN flag specified in the wDefault member of the "
                             "DEVNAMES structure, but the printer described by the other structure members did not match the "
                             "current default printer."},
    {CFERR_CHOOSEFONTCODES, "Error codes for the Font common dialog box. These errors are in the range 0x2000 through 0x2FFF."},
    {CFERR_NOFONTS, "No fonts exist."},
    {CFERR_MAXLESSTHANMIN, "The size specified in the nSizeMax member of the CHOOSEFONT structure is less than the size specified "
                           "in the nSizeMin member."},
    {FNERR_FILENAMECODES, "Error codes for the Open and Save As common dialog boxes. These errors are in the range 0x3000 through 0x3FFF."},
    {FNERR_SUBCLASSFAILURE, "An attempt to subclass a list box failed because sufficient memory was not available."},
    {FNERR_INVALIDFILENAME, "A file name is invalid."},
    {FNERR_BUFFERTOOSMALL, "The buffer pointed to by the lpstrFile member of the OPENFILENAME structure is too small for the "
                           "file name specified by the user."},
    {FRERR_FINDREPLACECODES, "Error codes for the Find and Replace common dialog boxes. These errors are in the range 0x4000 through 0x4FFF."},
    {FRERR_BUFFERLENGTHZERO, "A member of the FINDREPLACE structure points to an invalid buffer."},
    {CDERR_DIALOGFAILURE, "The dialog box could not be created."},
};

const CodeText kServiceTexts[] = {
    {ERROR_PATH_NOT_FOUND, "The service binary file could not be found."},
    {ERROR_ACCESS_DENIED, "The handle does not have the required access right."},
    {ERROR_INVALID_HANDLE, "The specified handle was not obtained using CreateService or OpenService, or the handle is no longer valid."},
    {ERROR_INVALID_PARAMETER, "The requested control code is undefined."},
    {ERROR_INVALID_NAME, "The specified service name is invalid."},
    {ERROR_MORE_DATA, "There are more service entries than would fit into the lpServices buffer."},
    {ERROR_DEPENDENT_SERVICES_RUNNING, "The service cannot be stopped because other running services are dependent on it."},
    {ERROR_INVALID_SERVICE_CONTROL, "The requested control code is not valid, or it is unacceptable to the service."},
    {ERROR_SERVICE_REQUEST_TIMEOUT, "The process for the service was started, but it did not call StartServiceCtrlDispatcher, or the "
                                    "thread that called StartServiceCtrlDispatcher may be blocked in a control handler function."},
    {ERROR_SERVICE_NO_THREAD, "A thread could not be created for the service."},
    {ERROR_SERVICE_DATABASE_LOCKED, "The database is locked."},
    {ERROR_SERVICE_ALREADY_RUNNING, "An instance of the service is already running."},
    {ERROR_SERVICE_DISABLED, "The service has been disabled."},
    {ERROR_SERVICE_DOES_NOT_EXIST, "The specified service does not exist."},
    {ERROR_SERVICE_CANNOT_ACCEPT_CTRL, "The requested control code cannot be sent to the service because the state of the service is "
                                       "SERVICE_STOPPED, SERVICE_START_PENDING, or SERVICE_STOP_PENDING."},
    {ERROR_SERVICE_NOT_ACTIVE, "The service has not been started."},
    {ERROR_DATABASE_DOES_NOT_EXIST, "The specified database does not exist."},
    {ERROR_SERVICE_DEPENDENCY_FAIL, "The service depends on another service that has failed to start."},
    {ERROR_SERVICE_LOGON_FAILED, "The service did not start due to a logon failure."},
    {ERROR_SERVICE_MARKED_FOR_DELETE, "The service has been marked for deletion."},
    {ERROR_SERVICE_DEPENDENCY_DELETED, "The service depends on a service that does not exist or has been marked for deletion."},
};

const CodeText kShellExecuteTexts[] = {
    {0, "The operating system is out of memory or resources."},
    {SE_ERR_FNF, "The specified file was not found."},
    {SE_ERR_PNF, "The specified path was not found."},
    {SE_ERR_ACCESSDENIED, "The operating system denied access to the specified file."},
    {SE_ERR_OOM, "There was not enough memory to complete the operation."},
    {ERROR_BAD_FORMAT, "The .exe file is invalid (non-Win32 .exe or error in .exe image)."},
    {SE_ERR_SHARE, "A sharing violation occurred."},
    {SE_ERR_ASSOCINCOMPLETE, "The file name association is incomplete or invalid."},
    {SE_ERR_DDETIMEOUT, "The DDE transaction could not be completed because the request timed out."},
    {SE_ERR_DDEFAIL, "The DDE transaction failed."},
    {SE_ERR_DDEBUSY, "The DDE transaction could not be completed because other DDE transactions were being processed."},
    {SE_ERR_NOASSOC, "There is no application associated with the given file name extension."},
    {SE_ERR_DLLNOTFOUND, "The specified DLL was not found."},
};

template <size_t N>
LPCTSTR Find(const CodeText (&table)[N], DWORD code)
{
    for (const CodeText& entry : table)
        if (entry.code == code)
            return entry.text;
    return nullptr;
}

template <size_t N>
LPCTSTR Copy(TCHAR (&buffer)[N], LPCTSTR text)
{
    std::snprintf(buffer, N, "%s", text);
    return buffer;
}

// The text a message table holds for the code, allocated by the system and
// freed by the caller with LocalFree; null when the table has none.
LPSTR AskMessageTable(DWORD source, HMODULE module, DWORD code)
{
    LPSTR text = nullptr;
    DWORD length = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | source | FORMAT_MESSAGE_IGNORE_INSERTS, module, code,
                                  MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<LPSTR>(&text), 0, nullptr);
    return length ? text : nullptr;
}

} // namespace

LPCTSTR GetSystemErrorText(DWORD code)
{
    // Callers log the text and then still test the last error: the failed
    // look-ups below must not replace it.
    const DWORD lastError = GetLastError();
    LPSTR text = AskMessageTable(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, code);
    if (!text) {
        // Asked only when already loaded: loading WinINet just for its texts
        // would drag it into every process that logs an error.
        if (HMODULE wininet = GetModuleHandleA("wininet.dll"))
            text = AskMessageTable(FORMAT_MESSAGE_FROM_HMODULE, wininet, code);
    }
    if (text) {
        size_t length = std::strlen(text);
        if (length >= 2 && text[length - 2] == '\r' && text[length - 1] == '\n')
            text[length - 2] = '\0';
        std::snprintf(g_systemText, sizeof g_systemText, "%s (%d/%08lXh)", text, static_cast<int>(code),
                      static_cast<unsigned long>(code));
        LocalFree(text);
    } else {
        std::snprintf(g_systemText, sizeof g_systemText, "Error %d/%08lXh", static_cast<int>(code),
                      static_cast<unsigned long>(code));
    }
    SetLastError(lastError);
    return g_systemText;
}

LPCTSTR GetLastErrorText()
{
    return GetSystemErrorText(GetLastError());
}

LPCTSTR GetCommonDialogErrorText(DWORD code)
{
    if (LPCTSTR text = Find(kCommonDialogTexts, code))
        return Copy(g_commonDialogText, text);
    std::snprintf(g_commonDialogText, sizeof g_commonDialogText, "CommDlgError %d", static_cast<int>(code));
    return g_commonDialogText;
}

LPCTSTR GetLastCommonDialogErrorText()
{
    return GetCommonDialogErrorText(CommDlgExtendedError());
}

LPCTSTR GetServiceErrorText(DWORD code)
{
    if (LPCTSTR text = Find(kServiceTexts, code))
        return Copy(g_serviceText, text);
    return Copy(g_serviceText, GetSystemErrorText(code));
}

LPCTSTR GetLastServiceErrorText()
{
    return GetServiceErrorText(GetLastError());
}

LPCTSTR GetShellExecuteErrorText(INT_PTR code)
{
    if (code >= 0 && code <= 32) {
        if (LPCTSTR text = Find(kShellExecuteTexts, static_cast<DWORD>(code)))
            return Copy(g_shellExecuteText, text);
    }
    std::snprintf(g_shellExecuteText, sizeof g_shellExecuteText, "ShellExecute error %lld", static_cast<long long>(code));
    return g_shellExecuteText;
}
