#pragma once
// The one object through which the programs ask about the current user
// session and talk over a virtual channel to its client workstation, whatever
// remote-desktop product carries the session: at start-up it binds the
// Microsoft, Citrix or VMware interface by the session's client protocol and
// forwards every query and channel operation to that binding.
#include <memory>

#include "platform/mfc/Array.h"
#include "platform/mfc/String.h"
#include "platform/win32/Types.h"

class CWtsApi;
class CCtxApi;
class CVdpApi;
class CWtsVirtualChannel;
class CCtxVirtualChannel;
class CVdpVirtualChannel;
class CSessionVirtualChannel;

typedef WORD ClientProtocolType;
const ClientProtocolType ClientProtocolConsole = 0;
const ClientProtocolType ClientProtocolIca = 1;
const ClientProtocolType ClientProtocolRdp = 2;
const ClientProtocolType ClientProtocolPCoIP = 3;
const ClientProtocolType ClientProtocolPCoIP8 = 8;
const ClientProtocolType ClientProtocolPCoIP9 = 9;

typedef WORD ClientOsType;
const ClientOsType ClientOsWindows = 1;
const ClientOsType ClientOsLinux = 81;
const ClientOsType ClientOsMacOsX = 82;

// The session id that means the calling process's own session.
const DWORD CurrentSessionId = 0xFFFFFFFF;

class CIndWtsCtxApi
{
public:
    explicit CIndWtsCtxApi(int detection = 0);
    virtual ~CIndWtsCtxApi();
    CIndWtsCtxApi(const CIndWtsCtxApi&) = delete;
    CIndWtsCtxApi& operator=(const CIndWtsCtxApi&) = delete;

    // FALSE when already started, or when no binding serves the session.
    virtual BOOL Startup(int detection);
    // Closes the channels, then releases the bindings.
    virtual void Cleanup();

    BOOL IsStarted() const;
    ClientProtocolType GetProtocolType() const { return m_protocolType; }
    LPCTSTR GetClientProtocolName() const;
    static LPCTSTR GetClientProtocolName(ClientProtocolType type);
    static LPCTSTR GetClientOsName(ClientOsType type);
    BOOL IsIca() const { return m_protocolType == ClientProtocolIca; }
    BOOL IsRdp() const { return m_protocolType == ClientProtocolRdp; }
    BOOL IsPCoIP() const;
    BOOL IsXenDesktop() const { return m_xenDesktop != 0; }

    BOOL GetClientIpAddress(DWORD& address, DWORD sessionId);
    BOOL GetClientAddress(CString& address, DWORD sessionId);
    DWORD GetClientBuildNumber();
    CString GetClientDirectory();
    BOOL GetClientInfos(CString& name, CString& directory, DWORD& buildNumber, WORD& productId, WORD& hardwareId,
                        DWORD sessionId);
    BOOL GetClientName(CString& name, DWORD sessionId);
    DWORD GetCurrentSessionId();
    BOOL GetClientVersionInfo(BOOL& ica, DWORD& buildNumber, BOOL& oldClient);
    BOOL GetConnectState(DWORD& state, DWORD sessionId);
    CString GetConnectStateText(DWORD sessionId);
    BOOL DisconnectSession(BOOL wait);
    BOOL LogoffSession(BOOL wait);
    BOOL ShadowSession(DWORD sessionId, BYTE hotKeyVk, WORD hotKeyModifiers);
    BOOL GetClientFixedDrives(CByteArray& drives);

    BOOL OpenChannel(DWORD sessionId, LPCTSTR name);
    BOOL CloseChannel();
    BOOL ReadChannel(DWORD timeOutMs, BYTE* buffer, DWORD size, DWORD& bytesRead);
    // TRUE only when all size bytes were written.
    BOOL WriteChannel(const BYTE* data, DWORD size, DWORD& bytesWritten);

    static DWORD QueryCurrentSessionId();
    static BOOL QueryClientIpAddress(DWORD& address, DWORD sessionId);
    static BOOL QueryClientAddress(CString& address, DWORD sessionId);
    // The current session's client address, in network byte order.
    static BOOL QueryClientIPv4Address(DWORD& address) { return QueryClientIpAddress(address, CurrentSessionId); }
    static BOOL IsXenDesktopSession();

private:
    enum class EBinding { None, Microsoft, Citrix, VMware };
    EBinding BindingOf() const;
    LPCTSTR BindingName() const;
    // The open channel of the protocol type's binding, or none.
    CSessionVirtualChannel* Channel() const;

    std::unique_ptr<CCtxApi> m_ctxApi;
    std::unique_ptr<CWtsApi> m_wtsApi;
    std::unique_ptr<CVdpApi> m_vdpApi;
    std::unique_ptr<CCtxVirtualChannel> m_ctxChannel;
    std::unique_ptr<CWtsVirtualChannel> m_wtsChannel;
    std::unique_ptr<CVdpVirtualChannel> m_vdpChannel;
    ClientProtocolType m_protocolType = ClientProtocolConsole;
    int m_xenDesktop = 0;
};
