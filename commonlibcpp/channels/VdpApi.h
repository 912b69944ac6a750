/*
 * Offers typed getters that each pair one information class with the matching text, DWORD or WORD
 * query of CSessionApi. The static functions act on the library state shared by all objects, while
 * the getters need an object. The using declarations make the raw query and FreeMemory public
 * together, so a caller who takes a raw buffer can also release it.
 */
#pragma once
// The binding of VMware's session and virtual-channel bridge
// "vdp_rdpvcbridge.dll", loaded at run time; it serves the local server only.
#include "SessionApi.h"

class CVdpApi : public CSessionApi
{
public:
    // Starts the library; what counts afterwards is IsLoaded.
    CVdpApi();
    ~CVdpApi() override;

    // Usable without an object; pair a direct call with Cleanup, as the constructor and destructor
    // do.
    static BOOL Startup();
    static void Cleanup();
    static BOOL IsLoaded();
    static BOOL GetCurrentSessionId(DWORD& sessionId);

    // The getters take the result first and the session second, the reverse of the inherited
    // queries. Where both are DWORD, swapped variables would still compile.
    BOOL GetClientProtocolType(WORD& type, DWORD sessionId);
    BOOL GetClientIpAddress(DWORD& address, DWORD sessionId) { return QueryClientIpAddress(sessionId, address); }
    BOOL GetClientAddress(CString& address, DWORD sessionId) { return QueryClientAddress(sessionId, address); }
    BOOL GetClientBuildNumber(DWORD& number, DWORD sessionId) { return QueryDword(sessionId, WTSClientBuildNumber, number); }
    BOOL GetClientDirectory(CString& directory, DWORD sessionId) { return QueryText(sessionId, WTSClientDirectory, directory); }
    BOOL GetClientName(CString& name, DWORD sessionId) { return QueryText(sessionId, WTSClientName, name); }
    BOOL GetClientProductId(WORD& id, DWORD sessionId) { return QueryWord(sessionId, WTSClientProductId, id); }
    BOOL GetClientHardwareId(WORD& id, DWORD sessionId) { return QueryWord(sessionId, WTSClientHardwareId, id); }
    BOOL GetClientOemId(WORD& id, DWORD sessionId) { return QueryWord(sessionId, WTSOEMId, id); }
    // Skips the queries that fail; TRUE.
    BOOL GetClientInfos(CString& name, CString& directory, DWORD& buildNumber, WORD& productId, WORD& hardwareId,
                        DWORD sessionId);
    BOOL GetConnectState(DWORD& state, DWORD sessionId) { return QueryDword(sessionId, WTSConnectState, state); }
    CString GetConnectStateText(DWORD sessionId) { return QueryConnectStateText(sessionId); }
    BOOL GetUserName(CString& name, DWORD sessionId) { return QueryText(sessionId, WTSUserName, name); }
    BOOL GetWinStationName(CString& name, DWORD sessionId) { return QueryText(sessionId, WTSWinStationName, name); }
    BOOL GetDomainName(CString& name, DWORD sessionId) { return QueryText(sessionId, WTSDomainName, name); }
    using CSessionApi::FreeMemory;
    using CSessionApi::QuerySessionInformation;

protected:
    // Overrides the hook of CSessionApi, so the logging needs no code in the getters.
    void LogQuery(DWORD sessionId, DWORD infoClass) override;
};
