/*
 * Binds the Citrix library at run time and answers session queries through it. The table pairs
 * exported names with slots in two function records that all CCtxApi objects share; the Library
 * object loads and releases them, and the base class works on the same records. Calls made
 * directly through a slot first check that the library is loaded. Query buffers belong to the
 * library and go back through FreeMemory once their values are copied.
 */
#include "CtxApi.h"

#include <cstring>

namespace {

TSessionFunctions Session;
TServerFunctions Server;

// The names must match the exports exactly; those ending in A take and return 8-bit texts. Each
// slot's function type has to fit the export beside it, as nothing checks that at run time.
const TLibraryFunction Functions[] = {
    {"WFFreeMemory", &Session.FreeMemory, TRUE},
    {"WFCloseServer", &Server.CloseServer, TRUE},
    {"WFTerminateProcess", &Server.TerminateProcess, TRUE},
    {"WFDisconnectSession", &Server.DisconnectSession, TRUE},
    {"WFLogoffSession", &Server.LogoffSession, TRUE},
    {"WFShutdownSystem", &Server.ShutdownSystem, TRUE},
    {"WFWaitSystemEvent", &Server.WaitSystemEvent, TRUE},
    {"WFVirtualChannelOpen", &Session.VirtualChannelOpen, TRUE},
    {"WFVirtualChannelClose", &Session.VirtualChannelClose, TRUE},
    {"WFVirtualChannelRead", &Session.VirtualChannelRead, TRUE},
    {"WFVirtualChannelWrite", &Session.VirtualChannelWrite, TRUE},
    {"WFVirtualChannelPurgeInput", &Session.VirtualChannelPurgeInput, TRUE},
    {"WFVirtualChannelPurgeOutput", &Session.VirtualChannelPurgeOutput, TRUE},
    {"WFVirtualChannelQuery", &Session.VirtualChannelQuery, TRUE},
    {"WFEnumerateServersA", &Server.EnumerateServers, TRUE},
    {"WFOpenServerA", &Server.OpenServer, TRUE},
    {"WFEnumerateSessionsA", &Server.EnumerateSessions, TRUE},
    {"WFEnumerateProcessesA", &Server.EnumerateProcesses, TRUE},
    {"WFQuerySessionInformationA", &Session.QuerySessionInformation, TRUE},
    {"WFQueryUserConfigA", &Server.QueryUserConfig, FALSE},
    {"WFSetUserConfigA", &Server.SetUserConfig, TRUE},
    {"WFSendMessageA", &Server.SendMessage, TRUE},
    {"WFShadowSessionA", &Server.ShadowSession, TRUE},
};

TSessionLibrary Library = {ESessionProduct::Citrix, "CCtxApi", "WFAPI64.DLL", "qorlog.common.CtxApi", Functions,
                           int(sizeof(Functions) / sizeof(Functions[0])), Session};

// The value is a code and not a number of bits: 4 stands for "64K" colors.
LPCTSTR ColorDepthText(DWORD depth)
{
    switch (depth) {
    case 1: return "16";
    case 2: return "256";
    case 4: return "64K";
    case 8: return "16M";
    default: return "[UnknownColorDepth]";
    }
}

} // namespace

CCtxApi::CCtxApi() : CServerSessionApi(Library, Server)
{
    Startup();
}

CCtxApi::~CCtxApi()
{
    // Closing a server handle takes a function of the library, so it has to happen before the
    // library is released.
    CloseOpenServer();
    Cleanup();
}

BOOL CCtxApi::Startup()
{
    return Library.Startup();
}

void CCtxApi::Cleanup()
{
    Library.Cleanup();
}

BOOL CCtxApi::IsLoaded()
{
    return Library.IsLoaded();
}

BOOL CCtxApi::GetCurrentSessionId(DWORD& sessionId)
{
    return Library.GetCurrentSessionId(sessionId);
}

BOOL CCtxApi::GetClientDisplay(CString& display, DWORD sessionId)
{
    LPSTR buffer = nullptr;
    DWORD size = 0;
    if (!QuerySessionInformation(sessionId, WTSClientDisplay, &buffer, &size))
        return FALSE;
    // Starting from zeros and copying no more than was returned keeps a short answer within its
    // buffer; fields it lacks read as 0.
    WTS_CLIENT_DISPLAY record = {};
    if (buffer)
        memcpy(&record, buffer, size < sizeof(record) ? size : sizeof(record));
    FreeMemory(buffer);
    display.Format("%u x %u (%s colors)", record.HorizontalResolution, record.VerticalResolution,
                   ColorDepthText(record.ColorDepth));
    return TRUE;
}

BOOL CCtxApi::GetClientInfos(CString& name, CString& directory, DWORD& buildNumber, WORD& productId,
                             WORD& hardwareId, DWORD sessionId)
{
    LPSTR buffer = nullptr;
    DWORD size = 0;
    if (!QuerySessionInformation(sessionId, WFClientInfo, &buffer, &size))
        return FALSE;
    // A record the library cut short has no texts to take.
    if (!buffer || size < sizeof(WF_CLIENT_INFOA)) {
        // Released on this path too, since the query succeeded and may have handed over a buffer.
        FreeMemory(buffer);
        SetLastError(ERROR_INVALID_DATA);
        return FALSE;
    }
    // The record holds pointers to its texts, so both are copied into the caller's strings before
    // the buffer is freed.
    const WF_CLIENT_INFOA* info = reinterpret_cast<const WF_CLIENT_INFOA*>(buffer);
    name = info->Name ? info->Name : "";
    directory = info->Directory ? info->Directory : "";
    buildNumber = info->BuildNumber;
    productId = WORD(info->ProductID);
    hardwareId = WORD(info->HardwareId);
    FreeMemory(buffer);
    return TRUE;
}

BOOL CCtxApi::GetServerVersion(CString& version, DWORD)
{
    // No query is made and the session id is ignored; the call succeeds with this fixed text.
    version = "[Not supported in MBCS]";
    return TRUE;
}

BOOL CCtxApi::EnumerateServers(LPCTSTR domain, PWTS_SERVER_INFOA& servers, DWORD& count)
{
    if (!IsLibraryLoaded())
        return FALSE;
    // The local copy supplies the writable text the function's parameter needs. An empty domain is
    // passed as null instead.
    CString name(domain);
    return Server.EnumerateServers(name.IsEmpty() ? nullptr : name.GetBuffer(), 0, 1, &servers, &count);
}

BOOL CCtxApi::EnumerateProcesses(PWTS_PROCESS_INFOA& processes, DWORD& count)
{
    // The loaded check comes first, so the slot is not called while the library is absent.
    return IsLibraryLoaded() && Server.EnumerateProcesses(m_server, 0, 1, &processes, &count);
}

BOOL CCtxApi::ShadowSession(DWORD sessionId, BYTE hotKeyVk, WORD hotKeyModifiers)
{
    return IsLibraryLoaded() && Server.ShadowSession(ServerName(), sessionId, hotKeyVk, hotKeyModifiers);
}
