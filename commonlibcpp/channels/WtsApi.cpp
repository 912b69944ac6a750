/*
 * Resolves the Microsoft library's exports into two file-local tables, one for session and channel
 * functions and one for server functions. Library describes the load and is shared by all CWtsApi
 * objects, which start it on construction and clean up on destruction. The static functions use
 * these tables directly, and the inherited operations reach them through references handed to the
 * base class.
 */
#include "WtsApi.h"


namespace {

TSessionFunctions Session;
TServerFunctions Server;

// The names go to two different tables, and the untyped slots let a mismatch compile.
// WTSQueryUserConfigA is the one entry not marked as required. ShadowSession has no row, so this
// list gives it no address.
const TLibraryFunction Functions[] = {
    {"WTSFreeMemory", &Session.FreeMemory, TRUE},
    {"WTSCloseServer", &Server.CloseServer, TRUE},
    {"WTSTerminateProcess", &Server.TerminateProcess, TRUE},
    {"WTSDisconnectSession", &Server.DisconnectSession, TRUE},
    {"WTSLogoffSession", &Server.LogoffSession, TRUE},
    {"WTSShutdownSystem", &Server.ShutdownSystem, TRUE},
    {"WTSWaitSystemEvent", &Server.WaitSystemEvent, TRUE},
    {"WTSVirtualChannelOpen", &Session.VirtualChannelOpen, TRUE},
    {"WTSVirtualChannelClose", &Session.VirtualChannelClose, TRUE},
    {"WTSVirtualChannelRead", &Session.VirtualChannelRead, TRUE},
    {"WTSVirtualChannelWrite", &Session.VirtualChannelWrite, TRUE},
    {"WTSVirtualChannelPurgeInput", &Session.VirtualChannelPurgeInput, TRUE},
    {"WTSVirtualChannelPurgeOutput", &Session.VirtualChannelPurgeOutput, TRUE},
    {"WTSVirtualChannelQuery", &Session.VirtualChannelQuery, TRUE},
    {"WTSEnumerateServersA", &Server.EnumerateServers, TRUE},
    {"WTSOpenServerA", &Server.OpenServer, TRUE},
    {"WTSEnumerateSessionsA", &Server.EnumerateSessions, TRUE},
    {"WTSEnumerateProcessesA", &Server.EnumerateProcesses, TRUE},
    {"WTSQuerySessionInformationA", &Session.QuerySessionInformation, TRUE},
    {"WTSQueryUserConfigA", &Server.QueryUserConfig, FALSE},
    {"WTSSetUserConfigA", &Server.SetUserConfig, TRUE},
    {"WTSSendMessageA", &Server.SendMessage, TRUE},
};

// Initialized in member order; the count is derived from the array, 22 rows here.
TSessionLibrary Library = {ESessionProduct::Microsoft, "CWtsApi", "WTSAPI32.DLL", "qorlog.common.WtsApi", Functions,
                           int(sizeof(Functions) / sizeof(Functions[0])), Session};

} // namespace

CWtsApi::CWtsApi() : CServerSessionApi(Library, Server)
{
    Startup();
}

CWtsApi::~CWtsApi()
{
    // Must come before Cleanup: an open server is closed only while the library is loaded, so the
    // other order could leave its handle open.
    CloseOpenServer();
    Cleanup();
}

BOOL CWtsApi::Startup()
{
    return Library.Startup();
}

void CWtsApi::Cleanup()
{
    Library.Cleanup();
}

BOOL CWtsApi::IsLoaded()
{
    return Library.IsLoaded();
}

BOOL CWtsApi::GetCurrentSessionId(DWORD& sessionId)
{
    return Library.GetCurrentSessionId(sessionId);
}

BOOL CWtsApi::EnumerateProcesses(PWTS_PROCESS_INFOA& processes, DWORD& count)
{
    // Asks the local server, whichever server an object may have opened. The 0 and 1 are the
    // reserved argument and the structure version the API demands. On success the caller releases
    // the array with FreeMemory.
    return Library.IsLoaded() && Server.EnumerateProcesses(WTS_CURRENT_SERVER_HANDLE, 0, 1, &processes, &count);
}

void CWtsApi::FreeMemory(PVOID memory)
{
    // The pointer may be null without the library, so the call is then skipped and the memory left
    // alone.
    if (Library.IsLoaded())
        Session.FreeMemory(memory);
}

BOOL CWtsApi::GetClientInfos(CString& name, CString& directory, DWORD& buildNumber, WORD& productId,
                             WORD& hardwareId, DWORD sessionId)
{
    // The order decides what is set on failure: if the hardware query fails, only productId has
    // been obtained, and the build number, directory and name are not asked for.
    return GetClientProductId(productId, sessionId) && GetClientHardwareId(hardwareId, sessionId) &&
           GetClientBuildNumber(buildNumber, sessionId) && GetClientDirectory(directory, sessionId) &&
           GetClientName(name, sessionId);
}
