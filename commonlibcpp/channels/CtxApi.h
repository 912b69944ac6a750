#pragma once
// The binding of the Citrix session and virtual-channel library
// "WFAPI64.DLL", loaded at run time.
#include "SessionApi.h"

class CCtxApi : public CServerSessionApi
{
public:
    // Starts the library; what counts afterwards is IsLoaded.
    CCtxApi();
    ~CCtxApi() override;

    static BOOL Startup();
    static void Cleanup();
    static BOOL IsLoaded();
    static BOOL GetCurrentSessionId(DWORD& sessionId);

    BOOL GetClientIpAddress(DWORD& address, DWORD sessionId) { return QueryClientIpAddress(sessionId, address); }
    BOOL GetClientAddress(CString& address, DWORD sessionId) { return QueryClientAddress(sessionId, address); }
    BOOL GetClientBuildNumber(DWORD& number, DWORD sessionId) { return QueryDword(sessionId, WTSClientBuildNumber, number); }
    BOOL GetClientDirectory(CString& directory, DWORD sessionId) { return QueryText(sessionId, WTSClientDirectory, directory); }
    BOOL GetClientName(CString& name, DWORD sessionId) { return QueryText(sessionId, WTSClientName, name); }
    BOOL GetClientProductId(WORD& id, DWORD sessionId) { return QueryWord(sessionId, WTSClientProductId, id); }
    BOOL GetClientHardwareId(WORD& id, DWORD sessionId) { return QueryWord(sessionId, WTSClientHardwareId, id); }
    // "%u x %u (%s colors)".
    BOOL GetClientDisplay(CString& display, DWORD sessionId);
    // One query of the client information record.
    BOOL GetClientInfos(CString& name, CString& directory, DWORD& buildNumber, WORD& productId, WORD& hardwareId,
                        DWORD sessionId);
    BOOL GetConnectState(DWORD& state, DWORD sessionId) { return QueryDword(sessionId, WTSConnectState, state); }
    CString GetConnectStateText(DWORD sessionId) { return QueryConnectStateText(sessionId); }
    BOOL GetUserName(CString& name, DWORD sessionId) { return QueryText(sessionId, WTSUserName, name); }
    BOOL GetWinStationName(CString& name, DWORD sessionId) { return QueryText(sessionId, WTSWinStationName, name); }
    // The 8-bit build has no text for the server version.
    BOOL GetServerVersion(CString& version, DWORD sessionId);
    // Servers of the domain, not of a server.
    BOOL EnumerateServers(LPCTSTR domain, PWTS_SERVER_INFOA& servers, DWORD& count);
    BOOL EnumerateProcesses(PWTS_PROCESS_INFOA& processes, DWORD& count);
    BOOL ShadowSession(DWORD sessionId, BYTE hotKeyVk, WORD hotKeyModifiers);
    using CSessionApi::FreeMemory;
    using CSessionApi::QuerySessionInformation;
};
