/*
 * Loads a session library at run time, fills a table of function pointers from it and offers typed
 * queries and server requests on top. TSessionLibrary holds the module, its use counter and the
 * pointers, and is shared by the API objects that refer to it. Startup must succeed before any
 * other call does anything, and each successful Startup needs its own Cleanup. CSessionApi turns
 * the library's raw buffers into texts and numbers and frees them, while CServerSessionApi adds
 * the handle of the server that its requests go to.
 */
#include "SessionApi.h"

#include <cstring>

#include "foundation/ErrorText.h"
#include "logging/LogFactory.h"
#include "logging/LogIf.h"
#include "platform/win32/Module.h"
#include "platform/win32/SystemVersion.h"

CLogger& TSessionLibrary::Log() const
{
    return CLogFactory::Get().GetLogger(category);
}

// The first call loads the library and resolves its functions; later calls only raise the counter.
// After FALSE the library is not loaded, so the caller owes no Cleanup.
BOOL TSessionLibrary::Startup()
{
    CLogger& log = Log();
    if (module) {
        ++counter;
        QV_LOG(log, LogLevelDebug, "%s::Startup class already initialized", className);
        return TRUE;
    }
    if (product == ESessionProduct::Citrix) {
        QV_LOG(log, LogLevelDebug, "Loading library %s...", fileName);
    } else if (product == ESessionProduct::VMware) {
        QV_LOG(log, LogLevelDebug, "Initializing VDPApi...");
        QV_LOG(log, LogLevelDebug, "Loading library '%s'...", fileName);
    }
    module = LoadLibraryA(fileName);
    // The counter is still untouched here, so a later Startup tries the load afresh. Only for the
    // Microsoft library is this logged as an error; for the others it is information.
    if (!module) {
        if (product == ESessionProduct::Citrix)
            QV_LOG(log, LogLevelInfo, "library %s could not be loaded (%s)", fileName, GetLastErrorText());
        else if (product == ESessionProduct::Microsoft)
            QV_LOG(log, LogLevelError, "%s::Startup library could not be loaded", className);
        else
            QV_LOG(log, LogLevelInfo, "%s::Startup library could not be loaded", className);
        return FALSE;
    }
    if (product == ESessionProduct::Citrix) {
        QV_LOG(log, LogLevelDebug, "Library %s loaded", fileName);
        QV_LOG(log, LogLevelDebug, "Getting procs address...");
    } else {
        QV_LOG(log, LogLevelDebug, "%s::Startup library loaded", className);
    }
    // Set before the functions are resolved, so that the Cleanup after an incomplete table finds 1
    // and really unloads the library.
    counter = 1;

    BOOL complete = TRUE;
    // Goes on after a missing function, so one run logs every name that could not be found.
    for (int i = 0; i < functionCount; ++i) {
        const TLibraryFunction& function = functions[i];
        QV_LOG(log, LogLevelDebug, "Getting proc address for %s...", function.name);
        char name[512];
        strncpy(name, function.name, 499);
        // strncpy writes no zero byte when the name fills all 499 characters, so the end is set
        // here.
        name[499] = 0;
        FARPROC address = GetProcAddress(module, name);
        // The slots are pointers of differing function types, so the address is copied as bytes. A
        // function that is not found leaves null in its slot; for an optional one the caller has
        // to test that, as QueryUserConfig does.
        memcpy(function.slot, &address, sizeof(address));
        if (!address) {
            QV_LOG(log, LogLevelError, "unable to get proc address for %s.", name);
            if (function.required)
                complete = FALSE;
        }
    }
    if (complete) {
        if (product == ESessionProduct::VMware)
            QV_LOG(log, LogLevelDebug, "End of initialization for VDPApi.");
        return TRUE;
    }
    if (product == ESessionProduct::Microsoft)
        log.Error("CWtsApi::Startup: one or more functions haven't found in the WTSAPI library");
    else if (product == ESessionProduct::Citrix)
        log.Error("CCtxApi::Startup: one or more functions haven't found in the WFAPI library");
    else
        log.Error("CVdpApi::Startup: one or more functions haven't found in the VDP library");
    Cleanup();
    return FALSE;
}

// Gives back one Startup. Only the call that takes the counter from 1 to 0 unloads the library:
// after two Startups the first Cleanup leaves it loaded with a counter of 1.
void TSessionLibrary::Cleanup()
{
    const int before = counter--;
    if (before == 1) {
        if (module)
            FreeLibrary(module);
        module = nullptr;
        QV_LOG(Log(), LogLevelDebug, "%s::Cleanup library unloaded", className);
    } else {
        QV_LOG(Log(), LogLevelDebug, "%s::Cleanup library still used (%d)", className, counter);
    }
}

// The gate in front of the function pointers, which are filled only by Startup. A refusal is
// logged with the module's state and the counter.
BOOL TSessionLibrary::IsLoaded() const
{
    if (module && counter != 0)
        return TRUE;
    QV_LOG(Log(), LogLevelInfo, "%s: Library not loaded (hModule=%d LoadCounter=%d)", className, module ? 1 : 0,
           counter);
    return FALSE;
}

BOOL TSessionLibrary::GetCurrentSessionId(DWORD& sessionId)
{
    // Stays -1 if the query fails, and also if the reply is too short to hold a session number, in
    // which case the call still returns TRUE.
    sessionId = DWORD(-1);
    if (!IsLoaded())
        return FALSE;
    if (product == ESessionProduct::VMware)
        QV_LOG(Log(), LogLevelDebug, "Querying session information (hServer:%u,sessionId:%u,type:%u)...", 0u,
               WTS_CURRENT_SESSION, unsigned(WTSSessionId));
    LPSTR buffer = nullptr;
    DWORD size = 0;
    if (!session.QuerySessionInformation(WTS_CURRENT_SERVER_HANDLE, WTS_CURRENT_SESSION, WTSSessionId, &buffer,
                                         &size)) {
        QV_LOG(Log(), LogLevelError, "%s::GetCurrentSessionId() %s", className, GetLastErrorText());
        return FALSE;
    }
    if (buffer && size >= sizeof(DWORD))
        memcpy(&sessionId, buffer, sizeof(DWORD));
    session.FreeMemory(buffer);
    return TRUE;
}

void CSessionApi::LogQuery(DWORD, DWORD)
{
}

// On success the buffer belongs to the library's allocator, and the caller must return it through
// FreeMemory. The Query methods below do this themselves and hand out copies.
BOOL CSessionApi::QuerySessionInformation(DWORD sessionId, DWORD infoClass, LPSTR* buffer, DWORD* size)
{
    if (!m_library.IsLoaded())
        return FALSE;
    LogQuery(sessionId, infoClass);
    return m_library.session.QuerySessionInformation(m_server, sessionId, WTS_INFO_CLASS(infoClass), buffer, size);
}

// Does nothing once the library is unloaded, so buffers have to be freed before the last Cleanup.
void CSessionApi::FreeMemory(PVOID memory)
{
    if (m_library.IsLoaded())
        m_library.session.FreeMemory(memory);
}

BOOL CSessionApi::QueryText(DWORD sessionId, DWORD infoClass, CString& text)
{
    LPSTR buffer = nullptr;
    DWORD size = 0;
    if (!QuerySessionInformation(sessionId, infoClass, &buffer, &size))
        return FALSE;
    // The length stops at the first zero byte or at the reported size, so a text without a zero
    // byte is not read past its end. A successful but empty reply gives an empty text.
    text = buffer && size ? CString(buffer, int(strnlen(buffer, size))) : CString();
    FreeMemory(buffer);
    return TRUE;
}

BOOL CSessionApi::QueryDword(DWORD sessionId, DWORD infoClass, DWORD& value)
{
    LPSTR buffer = nullptr;
    DWORD size = 0;
    if (!QuerySessionInformation(sessionId, infoClass, &buffer, &size))
        return FALSE;
    value = 0;
    // Copies at most four bytes over a value already zeroed. A 2-byte reply of 5 therefore gives
    // 5, as Windows stores the low byte first.
    if (buffer)
        memcpy(&value, buffer, size < sizeof(value) ? size : sizeof(value));
    FreeMemory(buffer);
    return TRUE;
}

BOOL CSessionApi::QueryWord(DWORD sessionId, DWORD infoClass, WORD& value)
{
    LPSTR buffer = nullptr;
    DWORD size = 0;
    if (!QuerySessionInformation(sessionId, infoClass, &buffer, &size))
        return FALSE;
    // An unexpected size is only logged; the value is still taken from the first two bytes.
    if (infoClass == WTSOEMId && size != 2)
        m_library.Log().Error("Different sizes for QuerySessionInformation(WTSOEMId)");
    value = 0;
    if (buffer)
        memcpy(&value, buffer, size < sizeof(value) ? size : sizeof(value));
    FreeMemory(buffer);
    return TRUE;
}

BOOL CSessionApi::QueryClientIpAddress(DWORD sessionId, DWORD& address)
{
    LPSTR buffer = nullptr;
    DWORD size = 0;
    if (!QuerySessionInformation(sessionId, WTSClientAddress, &buffer, &size))
        return FALSE;
    // The address part follows the 4-byte family; an IPv4 address is its bytes 2 to 5.
    const BOOL complete = buffer && size >= 10;
    // The 4 bytes of family and 2 more put the address at offset 6; its 4 bytes end at 10, the
    // least size accepted above. On a shorter reply the caller's address is left as it was.
    if (complete)
        memcpy(&address, buffer + 6, 4);
    FreeMemory(buffer);
    // Set after the buffer is freed, so that the freeing call cannot replace the error code the
    // caller will read.
    if (!complete)
        SetLastError(ERROR_INVALID_DATA);
    return complete;
}

BOOL CSessionApi::QueryClientAddress(DWORD sessionId, CString& address)
{
    DWORD value = 0;
    if (!QueryClientIpAddress(sessionId, value))
        return FALSE;
    // The bytes are printed in the order they lie in memory, which is that of the dotted form, so
    // no byte swap is needed.
    const BYTE* bytes = reinterpret_cast<const BYTE*>(&value);
    address.Format("%d.%d.%d.%d", bytes[0], bytes[1], bytes[2], bytes[3]);
    return TRUE;
}

LPCTSTR CSessionApi::ConnectStateText(DWORD state)
{
    // Indexed by the WTS_CONNECTSTATE_CLASS value, so the order must not change: 0 is "Active" and
    // 4 is "Disconnected". A value of 10 or more is past the table and gives the unknown text.
    static const LPCTSTR texts[] = {"Active",       "Connected", "Query connection", "Shadowing", "Disconnected",
                                    "Inactive",     "Listening", "Reinitialized",    "Down",      "Initialized"};
    return state < sizeof(texts) / sizeof(texts[0]) ? texts[state] : "[UnknownStatus]";
}

CString CSessionApi::QueryConnectStateText(DWORD sessionId)
{
    DWORD state = 0;
    if (!QueryDword(sessionId, WTSConnectState, state))
        return "[UnknownStatus]";
    return ConnectStateText(state);
}

// With a name, opens that server and keeps its handle. With null or an empty name no server is
// opened: the handle stays null, which the WTS functions take as the local machine, and the
// computer's own name is kept.
BOOL CServerSessionApi::OpenServer(LPCTSTR name)
{
    if (!m_library.IsLoaded())
        return FALSE;
    if (name && *name) {
        m_serverName = name;
        m_server = m_functions.OpenServer(m_serverName.GetBuffer());
        return m_server != nullptr;
    }
    char computer[101] = {};
    // One byte less than the array, so the zeroed last byte always ends the name.
    DWORD size = sizeof(computer) - 1;
    GetComputerNameA(computer, &size);
    m_serverName = computer;
    m_server = nullptr;
    return TRUE;
}

BOOL CServerSessionApi::CloseServer()
{
    if (!m_library.IsLoaded())
        return FALSE;
    m_functions.CloseServer(m_server);
    // From here on, requests through this object go to the local machine until OpenServer is
    // called again.
    m_server = nullptr;
    return TRUE;
}

void CServerSessionApi::CloseOpenServer()
{
    // Tests the library directly and not through IsLoaded, which would log a line when it is
    // already unloaded. A null handle means the local machine, for which there is nothing to
    // close.
    if (m_server && m_library.module && m_library.counter != 0) {
        m_functions.CloseServer(m_server);
        m_server = nullptr;
    }
}

// Acts on a session of the opened server; the form without a session number below acts on the
// caller's own session. In these requests IsLoaded comes first, so no function pointer is used
// before Startup has filled it.
BOOL CServerSessionApi::DisconnectSession(DWORD sessionId, BOOL wait)
{
    return m_library.IsLoaded() && m_functions.DisconnectSession(m_server, sessionId, wait);
}

BOOL CServerSessionApi::LogoffSession(DWORD sessionId, BOOL wait)
{
    return m_library.IsLoaded() && m_functions.LogoffSession(m_server, sessionId, wait);
}

BOOL CServerSessionApi::DisconnectSession(BOOL wait)
{
    return m_library.IsLoaded() && m_functions.DisconnectSession(WTS_CURRENT_SERVER_HANDLE, WTS_CURRENT_SESSION, wait);
}

BOOL CServerSessionApi::LogoffSession(BOOL wait)
{
    return m_library.IsLoaded() && m_functions.LogoffSession(WTS_CURRENT_SERVER_HANDLE, WTS_CURRENT_SESSION, wait);
}

BOOL CServerSessionApi::ShutdownSystem(DWORD flag)
{
    return m_library.IsLoaded() && m_functions.ShutdownSystem(m_server, flag);
}

BOOL CServerSessionApi::TerminateProcess(DWORD processId, DWORD exitCode)
{
    return m_library.IsLoaded() && m_functions.TerminateProcess(m_server, processId, exitCode);
}

BOOL CServerSessionApi::WaitSystemEvent(DWORD mask, DWORD& flags)
{
    return m_library.IsLoaded() && m_functions.WaitSystemEvent(m_server, mask, &flags);
}

// The 0 is the reserved argument and the 1 the structure version the WTS function requires. The
// array is allocated by the library, so the caller returns it through FreeMemory.
BOOL CServerSessionApi::EnumerateSessions(PWTS_SESSION_INFOA& sessions, DWORD& count)
{
    return m_library.IsLoaded() && m_functions.EnumerateSessions(m_server, 0, 1, &sessions, &count);
}

BOOL CServerSessionApi::QueryUserConfig(LPCTSTR user, DWORD configClass, LPSTR* buffer, DWORD* size)
{
    // Tested on its own because the library can be loaded while this slot is null.
    if (!m_library.IsLoaded() || !m_functions.QueryUserConfig)
        return FALSE;
    CString name(user);
    return m_functions.QueryUserConfig(ServerName(), name.GetBuffer(), WTS_CONFIG_CLASS(configClass), buffer, size);
}

BOOL CServerSessionApi::SetUserConfig(LPCTSTR user, DWORD configClass, LPSTR buffer, DWORD size)
{
    if (!m_library.IsLoaded())
        return FALSE;
    // The function takes a writable text, so it gets the buffer of a local copy and not the
    // caller's constant one.
    CString name(user);
    return m_functions.SetUserConfig(ServerName(), name.GetBuffer(), WTS_CONFIG_CLASS(configClass), buffer, size);
}

// Uses the server handle passed in, not the one this object has opened.
BOOL CServerSessionApi::SendMessage(HANDLE server, DWORD sessionId, LPSTR title, DWORD titleLength, LPSTR message,
                                    DWORD messageLength, DWORD style, DWORD timeOut, DWORD* response, BOOL wait)
{
    return m_library.IsLoaded() && m_functions.SendMessage(server, sessionId, title, titleLength, message,
                                                           messageLength, style, timeOut, response, wait);
}
