/*
 * Joins the server operations of CServerSessionApi with typed getters that each name one
 * information class and leave the work to a CSessionApi query. The static functions need no object
 * and share one library state with all objects. Getters and server operations are called on an
 * object, whose server is closed before its hold on the library ends.
 */
#pragma once
// The binding of the Microsoft session and virtual-channel library
// "WTSAPI32.DLL", loaded at run time.
#include "SessionApi.h"

class CWtsApi : public CServerSessionApi
{
public:
    // Starts the library; what counts afterwards is IsLoaded.
    CWtsApi();
    ~CWtsApi() override;

    // A direct call needs its own Cleanup, just as construction is matched by destruction.
    static BOOL Startup();
    static void Cleanup();
    static BOOL IsLoaded();
    static BOOL GetCurrentSessionId(DWORD& sessionId);
    static BOOL EnumerateProcesses(PWTS_PROCESS_INFOA& processes, DWORD& count);
    // Static, unlike the inherited function it hides, so that the array from EnumerateProcesses
    // can be released without an object.
    static void FreeMemory(PVOID memory);

    // Result first, session second, the reverse of the inherited queries; two DWORD variables in
    // the wrong order would compile.
    BOOL GetClientProtocolType(WORD& type, DWORD sessionId) { return QueryWord(sessionId, WTSClientProtocolType, type); }
    BOOL GetClientIpAddress(DWORD& address, DWORD sessionId) { return QueryClientIpAddress(sessionId, address); }
    BOOL GetClientAddress(CString& address, DWORD sessionId) { return QueryClientAddress(sessionId, address); }
    BOOL GetClientBuildNumber(DWORD& number, DWORD sessionId) { return QueryDword(sessionId, WTSClientBuildNumber, number); }
    BOOL GetClientDirectory(CString& directory, DWORD sessionId) { return QueryText(sessionId, WTSClientDirectory, directory); }
    BOOL GetClientName(CString& name, DWORD sessionId) { return QueryText(sessionId, WTSClientName, name); }
    BOOL GetClientProductId(WORD& id, DWORD sessionId) { return QueryWord(sessionId, WTSClientProductId, id); }
    BOOL GetClientHardwareId(WORD& id, DWORD sessionId) { return QueryWord(sessionId, WTSClientHardwareId, id); }
    BOOL GetClientOemId(WORD& id, DWORD sessionId) { return QueryWord(sessionId, WTSOEMId, id); }
    // FALSE at the first failing query, with the values got so far set.
    BOOL GetClientInfos(CString& name, CString& directory, DWORD& buildNumber, WORD& productId, WORD& hardwareId,
                        DWORD sessionId);
    // Gives the numeric state and reports failure; GetConnectStateText returns only a text.
    BOOL GetConnectState(DWORD& state, DWORD sessionId) { return QueryDword(sessionId, WTSConnectState, state); }
    CString GetConnectStateText(DWORD sessionId) { return QueryConnectStateText(sessionId); }
    BOOL GetUserName(CString& name, DWORD sessionId) { return QueryText(sessionId, WTSUserName, name); }
    BOOL GetWinStationName(CString& name, DWORD sessionId) { return QueryText(sessionId, WTSWinStationName, name); }
    BOOL GetDomainName(CString& name, DWORD sessionId) { return QueryText(sessionId, WTSDomainName, name); }
    using CSessionApi::QuerySessionInformation;
};
