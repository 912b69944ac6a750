#pragma once
// What the three bindings of the remote-desktop session libraries share: a
// library loaded by name once per binding class and kept while an object of
// the class lives, its functions resolved by name, and the typed session
// queries, each one library call whose answer is copied and freed.
#include "platform/mfc/String.h"
#include "platform/win32/Types.h"
#include "platform/wts/WtsApi.h"
#include "logging/Logger.h"

// The functions that all three libraries export under their own prefixes.
struct TSessionFunctions {
    PFN_WTSFreeMemory FreeMemory = nullptr;
    PFN_WTSVirtualChannelOpen VirtualChannelOpen = nullptr;
    PFN_WTSVirtualChannelClose VirtualChannelClose = nullptr;
    PFN_WTSVirtualChannelRead VirtualChannelRead = nullptr;
    PFN_WTSVirtualChannelWrite VirtualChannelWrite = nullptr;
    PFN_WTSVirtualChannelPurgeInput VirtualChannelPurgeInput = nullptr;
    PFN_WTSVirtualChannelPurgeOutput VirtualChannelPurgeOutput = nullptr;
    PFN_WTSVirtualChannelQuery VirtualChannelQuery = nullptr;
    PFN_WTSQuerySessionInformationA QuerySessionInformation = nullptr;
};

// The server functions of the Microsoft and Citrix libraries.
struct TServerFunctions {
    PFN_WTSCloseServer CloseServer = nullptr;
    PFN_WTSTerminateProcess TerminateProcess = nullptr;
    PFN_WTSDisconnectSession DisconnectSession = nullptr;
    PFN_WTSLogoffSession LogoffSession = nullptr;
    PFN_WTSShutdownSystem ShutdownSystem = nullptr;
    PFN_WTSWaitSystemEvent WaitSystemEvent = nullptr;
    PFN_WTSEnumerateServersA EnumerateServers = nullptr;
    PFN_WTSOpenServerA OpenServer = nullptr;
    PFN_WTSEnumerateSessionsA EnumerateSessions = nullptr;
    PFN_WTSEnumerateProcessesA EnumerateProcesses = nullptr;
    PFN_WTSQueryUserConfigA QueryUserConfig = nullptr;
    PFN_WTSSetUserConfigA SetUserConfig = nullptr;
    PFN_WTSSendMessageA SendMessage = nullptr;
    PFN_WFShadowSessionA ShadowSession = nullptr;
};

enum class ESessionProduct { Microsoft, Citrix, VMware };

// One function to resolve: its exported name and where its address goes.
struct TLibraryFunction {
    LPCTSTR name;
    void* slot;
    BOOL required;
};

// The process-wide state of one binding class.
struct TSessionLibrary {
    ESessionProduct product;
    LPCTSTR className;
    LPCTSTR fileName;
    LPCTSTR category;
    const TLibraryFunction* functions;
    int functionCount;
    TSessionFunctions& session;
    HMODULE module = nullptr;
    int counter = 0;

    CLogger& Log() const;
    BOOL Startup();
    void Cleanup();
    BOOL IsLoaded() const;
    // The calling process's session on the local server; -1 on failure.
    BOOL GetCurrentSessionId(DWORD& sessionId);
};

class CSessionApi
{
public:
    virtual ~CSessionApi() = default;
    CSessionApi(const CSessionApi&) = delete;
    CSessionApi& operator=(const CSessionApi&) = delete;

    HANDLE GetServerHandle() const { return m_server; }
    const TSessionFunctions& Functions() const { return m_library.session; }
    BOOL IsLibraryLoaded() const { return m_library.IsLoaded(); }

protected:
    explicit CSessionApi(TSessionLibrary& library) : m_library(library) {}

    // The library's answer unchanged; freed by the caller with FreeMemory.
    BOOL QuerySessionInformation(DWORD sessionId, DWORD infoClass, LPSTR* buffer, DWORD* size);
    void FreeMemory(PVOID memory);
    BOOL QueryText(DWORD sessionId, DWORD infoClass, CString& text);
    BOOL QueryDword(DWORD sessionId, DWORD infoClass, DWORD& value);
    BOOL QueryWord(DWORD sessionId, DWORD infoClass, WORD& value);
    BOOL QueryClientIpAddress(DWORD sessionId, DWORD& address);
    BOOL QueryClientAddress(DWORD sessionId, CString& address);
    CString QueryConnectStateText(DWORD sessionId);
    static LPCTSTR ConnectStateText(DWORD state);
    // The binding logs its query first (the VMware one does).
    virtual void LogQuery(DWORD sessionId, DWORD infoClass);

    TSessionLibrary& m_library;
    HANDLE m_server = nullptr;
    CString m_serverName;
};

// The server operations of the Microsoft and Citrix bindings, each one call
// of the library with the object's server.
class CServerSessionApi : public CSessionApi
{
public:
    // With a name, opens that server; without one, keeps the local
    // computer's name and the local server.
    BOOL OpenServer(LPCTSTR name);
    BOOL CloseServer();
    BOOL DisconnectSession(DWORD sessionId, BOOL wait);
    BOOL LogoffSession(DWORD sessionId, BOOL wait);
    // The current session of the local server.
    BOOL DisconnectSession(BOOL wait);
    BOOL LogoffSession(BOOL wait);
    BOOL ShutdownSystem(DWORD flag);
    BOOL TerminateProcess(DWORD processId, DWORD exitCode);
    BOOL WaitSystemEvent(DWORD mask, DWORD& flags);
    BOOL EnumerateSessions(PWTS_SESSION_INFOA& sessions, DWORD& count);
    BOOL QueryUserConfig(LPCTSTR user, DWORD configClass, LPSTR* buffer, DWORD* size);
    BOOL SetUserConfig(LPCTSTR user, DWORD configClass, LPSTR buffer, DWORD size);
    BOOL SendMessage(HANDLE server, DWORD sessionId, LPSTR title, DWORD titleLength, LPSTR message,
                     DWORD messageLength, DWORD style, DWORD timeOut, DWORD* response, BOOL wait);

protected:
    CServerSessionApi(TSessionLibrary& library, TServerFunctions& server) : CSessionApi(library), m_functions(server) {}
    // Closes a server that is still open while the library is loaded.
    void CloseOpenServer();
    LPSTR ServerName() { return m_serverName.IsEmpty() ? nullptr : m_serverName.GetBuffer(); }

    TServerFunctions& m_functions;
};
