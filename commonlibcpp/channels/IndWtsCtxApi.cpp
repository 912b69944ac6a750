/*
 * Chooses among the Microsoft, Citrix and VMware session libraries and gives callers one interface
 * over them. Startup asks the Microsoft library for the client protocol and loads another binding
 * where that protocol calls for it. From then on the protocol type decides, through BindingOf,
 * where queries and channel calls go. Each binding has its own channel object, which refers to the
 * binding and must therefore be closed and destroyed before it. The static Query functions build a
 * temporary object for a single question.
 */
#include "IndWtsCtxApi.h"

#include <cstddef>
#include <cstdio>

#include "CtxApi.h"
#include "VdpApi.h"
#include "VirtualChannel.h"
#include "WtsApi.h"
#include "foundation/ErrorText.h"
#include "logging/LogFactory.h"
#include "logging/LogIf.h"
#include "platform/win32/SystemVersion.h"

namespace {

CLogger& Log()
{
    static CLogger& logger = CLogFactory::Get().GetLogger("qorlog.common.IndWtsCtxApi");
    return logger;
}

} // namespace

// The result of Startup is dropped here, so a caller learns from IsStarted whether a library is
// held.
CIndWtsCtxApi::CIndWtsCtxApi(int detection)
{
    Startup(detection);
}

CIndWtsCtxApi::~CIndWtsCtxApi()
{
    Cleanup();
}

// The first binding held decides, in this order. During a VMware or XenDesktop session the
// Microsoft binding is still held and answers for the others, so TRUE does not promise that the
// binding of the protocol type is there.
BOOL CIndWtsCtxApi::IsStarted() const
{
    if (m_wtsApi)
        return m_wtsApi->IsLibraryLoaded();
    if (m_ctxApi)
        return m_ctxApi->IsLibraryLoaded();
    if (m_vdpApi)
        return m_vdpApi->IsLibraryLoaded();
    return FALSE;
}

LPCTSTR CIndWtsCtxApi::GetClientProtocolName(ClientProtocolType type)
{
    switch (type) {
    case ClientProtocolConsole: return "Console";
    case ClientProtocolIca: return "ICA";
    case ClientProtocolRdp: return "RDP";
    case ClientProtocolPCoIP: return "PCoIP";
    case ClientProtocolPCoIP8: return "PCoIP8";
    case ClientProtocolPCoIP9: return "PCoIP9";
    default: return "[UnknownClientProtocolType]";
    }
}

LPCTSTR CIndWtsCtxApi::GetClientProtocolName() const
{
    return GetClientProtocolName(m_protocolType);
}

LPCTSTR CIndWtsCtxApi::GetClientOsName(ClientOsType type)
{
    switch (type) {
    case ClientOsWindows: return "Windows";
    case ClientOsLinux: return "Linux";
    case ClientOsMacOsX: return "MACOSX";
    default: {
        static char unknown[100];
        // The text sits in a static buffer: the pointer outlives the call, but the next unknown
        // type overwrites what it shows.
        snprintf(unknown, sizeof(unknown), "UnknownClientType %u", unsigned(type));
        return unknown;
    }
    }
}

BOOL CIndWtsCtxApi::IsPCoIP() const
{
    return m_protocolType == ClientProtocolPCoIP || m_protocolType == ClientProtocolPCoIP8 ||
           m_protocolType == ClientProtocolPCoIP9;
}

// Depends on the protocol type alone and not on what is loaded, so users of the result still test
// the pointer of the binding.
CIndWtsCtxApi::EBinding CIndWtsCtxApi::BindingOf() const
{
    if (IsIca())
        return EBinding::Citrix;
    if (IsRdp())
        return EBinding::Microsoft;
    if (IsPCoIP())
        return EBinding::VMware;
    return EBinding::None;
}

LPCTSTR CIndWtsCtxApi::BindingName() const
{
    switch (BindingOf()) {
    case EBinding::Citrix: return "CtxApi";
    case EBinding::Microsoft: return "WtsApi";
    case EBinding::VMware: return "VdpApi";
    default: return "None";
    }
}

BOOL CIndWtsCtxApi::Startup(int detection)
{
    QV_LOG(Log(), LogLevelDebug, "CIndWtsCtxApi::Startup");
    // A second start without a Cleanup in between is refused; it would replace bindings that open
    // channels may still use.
    if (IsStarted()) {
        QV_LOG(Log(), LogLevelDebug, "!Error! IndWtsCtxApi already started");
        return FALSE;
    }
    QV_LOG(Log(), LogLevelDebug, "CIndWtsCtxApi Starting...");
    // The Microsoft library comes first in every case, because it is the one asked for the
    // protocol type.
    m_wtsApi = std::make_unique<CWtsApi>();
    if (!m_wtsApi->IsLibraryLoaded()) {
        Log().Error("Unable to start WtsApi");
        Cleanup();
        return FALSE;
    }
    m_protocolType = ClientProtocolConsole;
    if (!m_wtsApi->GetClientProtocolType(m_protocolType, CurrentSessionId)) {
        QV_LOG(Log(), LogLevelError, "Unable to determine client protocol type (%s)", GetLastErrorText());
        // Set again because the failed call may have changed it. Startup then goes on as for a
        // console session.
        m_protocolType = ClientProtocolConsole;
    }
    QV_LOG(Log(), LogLevelDebug, "Protocol type: %d (%s)", int(m_protocolType), GetClientProtocolName());

    switch (m_protocolType) {
    // A console answer may hide a VMware or a XenDesktop session, so both are tried before it is
    // accepted.
    case ClientProtocolConsole:
        QV_LOG(Log(), LogLevelInfo, "Protocol type is console.");
        QV_LOG(Log(), LogLevelInfo, "Trying VMWareView environment...");
        m_vdpApi = std::make_unique<CVdpApi>();
        // A detection value other than 0 skips the VMware question, so the XenDesktop test below
        // is reached even where the VMware library loads.
        if (m_vdpApi->IsLibraryLoaded() && detection == 0) {
            QV_LOG(Log(), LogLevelDebug, "Getting client protocol type...");
            if (!m_vdpApi->GetClientProtocolType(m_protocolType, CurrentSessionId)) {
                // Without a protocol answer the VMware binding is of no use; the start still
                // succeeds on the Microsoft binding.
                m_vdpApi.reset();
                return TRUE;
            }
            QV_LOG(Log(), LogLevelDebug, "Protocol type: %d (%s)", int(m_protocolType), GetClientProtocolName());
            return TRUE;
        }
        QV_LOG(Log(), LogLevelInfo, "Trying XenDesktop environment...");
        m_ctxApi = std::make_unique<CCtxApi>();
        if (!m_ctxApi->IsLibraryLoaded()) {
            m_ctxApi.reset();
            return FALSE;
        }
        {
            OSVERSIONINFOEXA version = {};
            version.dwOSVersionInfoSize = sizeof(version);
            // The Citrix library on a workstation edition of Windows is taken as XenDesktop. On a
            // server edition the protocol type stays console, though the Citrix binding is kept.
            if (GetVersionExA(reinterpret_cast<LPOSVERSIONINFOA>(&version)) &&
                version.wProductType == VER_NT_WORKSTATION) {
                QV_LOG(Log(), LogLevelDebug, "This is a XenDesktop environment.");
                m_protocolType = ClientProtocolIca;
                m_xenDesktop = 1;
            }
        }
        return TRUE;
    case ClientProtocolIca:
        // An ICA session is served by the Citrix binding alone. If that fails to load, no binding
        // is left and IsStarted gives FALSE.
        m_wtsApi.reset();
        QV_LOG(Log(), LogLevelDebug, "Loading CtxApi...");
        m_ctxApi = std::make_unique<CCtxApi>();
        if (m_ctxApi->IsLibraryLoaded())
            return TRUE;
        m_ctxApi.reset();
        return FALSE;
    case ClientProtocolPCoIP:
    case ClientProtocolPCoIP8:
    case ClientProtocolPCoIP9:
        m_vdpApi = std::make_unique<CVdpApi>();
        if (m_vdpApi->IsLibraryLoaded())
            return TRUE;
        // The start still counts as successful because the Microsoft binding is held, but
        // forwarded queries return FALSE as the VMware pointer is null.
        Log().Error("Unable to start VPD api");
        m_vdpApi.reset();
        return TRUE;
    // RDP and types without a case of their own need no further library.
    default:
        return TRUE;
    }
}

void CIndWtsCtxApi::Cleanup()
{
    // A channel closes through its library: the channels go before the bindings.
    if (m_vdpChannel)
        m_vdpChannel->Close();
    if (m_ctxChannel)
        m_ctxChannel->Close();
    if (m_wtsChannel)
        m_wtsChannel->Close();
    m_vdpChannel.reset();
    m_ctxChannel.reset();
    m_wtsChannel.reset();
    m_wtsApi.reset();
    m_ctxApi.reset();
    m_vdpApi.reset();
    m_protocolType = ClientProtocolConsole;
}

// Each query goes to the binding of the protocol type; FALSE when that
// binding is not held.
#define QV_FORWARD(call)                                                        \
    do {                                                                        \
        if (!IsStarted())                                                       \
            return FALSE;                                                       \
        switch (BindingOf()) {                                                  \
        case EBinding::Citrix: return m_ctxApi ? m_ctxApi->call : FALSE;        \
        case EBinding::Microsoft: return m_wtsApi ? m_wtsApi->call : FALSE;     \
        case EBinding::VMware: return m_vdpApi ? m_vdpApi->call : FALSE;        \
        default: return FALSE;                                                  \
        }                                                                       \
    } while (0)

BOOL CIndWtsCtxApi::GetClientIpAddress(DWORD& address, DWORD sessionId)
{
    // The macro returns from the enclosing function on every path, so nothing placed after it
    // would run.
    QV_FORWARD(GetClientIpAddress(address, sessionId));
}

BOOL CIndWtsCtxApi::GetClientAddress(CString& address, DWORD sessionId)
{
    QV_FORWARD(GetClientAddress(address, sessionId));
}

BOOL CIndWtsCtxApi::GetClientInfos(CString& name, CString& directory, DWORD& buildNumber, WORD& productId,
                                   WORD& hardwareId, DWORD sessionId)
{
    QV_FORWARD(GetClientInfos(name, directory, buildNumber, productId, hardwareId, sessionId));
}

BOOL CIndWtsCtxApi::GetClientName(CString& name, DWORD sessionId)
{
    QV_FORWARD(GetClientName(name, sessionId));
}

DWORD CIndWtsCtxApi::GetClientBuildNumber()
{
    DWORD number = 0;
    // The lambda gives the macro's return statements a BOOL function to leave, so that a failure
    // can be turned into 0 here.
    auto query = [&]() -> BOOL { QV_FORWARD(GetClientBuildNumber(number, CurrentSessionId)); };
    return query() ? number : 0;
}

CString CIndWtsCtxApi::GetClientDirectory()
{
    if (!IsStarted())
        return "[API not started]";
    CString directory;
    auto query = [&]() -> BOOL { QV_FORWARD(GetClientDirectory(directory, CurrentSessionId)); };
    // The result is dropped: a query that cannot be forwarded leaves the text empty, while an API
    // that was not started gives the bracketed text above.
    query();
    return directory;
}

DWORD CIndWtsCtxApi::GetCurrentSessionId()
{
    if (!IsStarted())
        return 0;
    DWORD sessionId = 0;
    // The static functions are called, so no binding object is needed here. A failed call returns
    // the 0 set above unless it wrote another value.
    switch (BindingOf()) {
    case EBinding::Citrix: CCtxApi::GetCurrentSessionId(sessionId); return sessionId;
    case EBinding::Microsoft: CWtsApi::GetCurrentSessionId(sessionId); return sessionId;
    case EBinding::VMware: CVdpApi::GetCurrentSessionId(sessionId); return sessionId;
    default: return 0;
    }
}

// TRUE means only that the API was started; a build number that could not be read is reported as
// 0.
BOOL CIndWtsCtxApi::GetClientVersionInfo(BOOL& ica, DWORD& buildNumber, BOOL& oldClient)
{
    ica = FALSE;
    buildNumber = 0;
    if (!IsStarted())
        return FALSE;
    ica = IsIca();
    buildNumber = GetClientBuildNumber();
    // Build 421 counts as old and 422 does not. For other protocols oldClient keeps the value the
    // caller gave it.
    if (ica)
        oldClient = buildNumber < 422;
    return TRUE;
}

// VMware sessions have no branch here, so PCoIP gives FALSE; the disconnect and logoff calls below
// follow the same pattern.
BOOL CIndWtsCtxApi::GetConnectState(DWORD& state, DWORD sessionId)
{
    if (!IsStarted())
        return FALSE;
    if (IsRdp() && m_wtsApi)
        return m_wtsApi->GetConnectState(state, sessionId);
    if (IsIca() && m_ctxApi)
        return m_ctxApi->GetConnectState(state, sessionId);
    return FALSE;
}

// Three outcomes differ: "[UnknownStatus]" when not started, the binding's own text for RDP and
// ICA, and an empty text for the rest.
CString CIndWtsCtxApi::GetConnectStateText(DWORD sessionId)
{
    if (!IsStarted())
        return "[UnknownStatus]";
    if (IsRdp() && m_wtsApi)
        return m_wtsApi->GetConnectStateText(sessionId);
    if (IsIca() && m_ctxApi)
        return m_ctxApi->GetConnectStateText(sessionId);
    return CString();
}

BOOL CIndWtsCtxApi::DisconnectSession(BOOL wait)
{
    if (!IsStarted())
        return FALSE;
    if (IsRdp() && m_wtsApi)
        return m_wtsApi->DisconnectSession(wait);
    if (IsIca() && m_ctxApi)
        return m_ctxApi->DisconnectSession(wait);
    return FALSE;
}

BOOL CIndWtsCtxApi::LogoffSession(BOOL wait)
{
    if (!IsStarted())
        return FALSE;
    if (IsRdp() && m_wtsApi)
        return m_wtsApi->LogoffSession(wait);
    if (IsIca() && m_ctxApi)
        return m_ctxApi->LogoffSession(wait);
    return FALSE;
}

BOOL CIndWtsCtxApi::ShadowSession(DWORD sessionId, BYTE hotKeyVk, WORD hotKeyModifiers)
{
    // Shadowing is offered for ICA alone, and the pointer is tested because the protocol type does
    // not prove that the binding is held.
    if (!IsStarted() || !IsIca() || !m_ctxApi)
        return FALSE;
    return m_ctxApi->ShadowSession(sessionId, hotKeyVk, hotKeyModifiers);
}

// FALSE means the question does not apply: not started, RDP or PCoIP. A missing Citrix binding or
// a failed query gives TRUE with nothing added, so TRUE with an empty list is no proof that the
// client has no fixed drives. Letters are appended to what the array already holds.
BOOL CIndWtsCtxApi::GetClientFixedDrives(CByteArray& drives)
{
    if (!IsStarted() || IsRdp() || IsPCoIP())
        return FALSE;
    if (!m_ctxApi)
        return TRUE;
    LPSTR buffer = nullptr;
    DWORD size = 0;
    if (!m_ctxApi->QuerySessionInformation(CurrentSessionId, WFClientDrives, &buffer, &size))
        return TRUE;
    // The answer must reach the start of the entries; a smaller size would make the unsigned
    // subtraction below wrap to a huge room.
    if (buffer && size >= offsetof(WF_CLIENT_DRIVES, Drives)) {
        const WF_CLIENT_DRIVES* record = reinterpret_cast<const WF_CLIENT_DRIVES*>(buffer);
        // The count never reaches past the entries the answer holds.
        const DWORD room = DWORD((size - offsetof(WF_CLIENT_DRIVES, Drives)) / sizeof(WF_DRIVES));
        // If the record counts 5 drives but only 3 entries fit in the answer, 3 are read.
        const DWORD count = record->Count < room ? record->Count : room;
        for (DWORD i = 0; i < count && i < 26; ++i) {
            if (record->Drives[i].Flags == WF_DRIVE_FIXED)
                drives.Add(BYTE(record->Drives[i].DriveLetter));
        }
    }
    m_ctxApi->FreeMemory(buffer);
    return TRUE;
}

// One channel per binding: a second open is refused until CloseChannel has run. The channel object
// keeps to the binding passed to it, so it may not outlive that binding.
BOOL CIndWtsCtxApi::OpenChannel(DWORD sessionId, LPCTSTR name)
{
    switch (BindingOf()) {
    case EBinding::Citrix:
        if (m_ctxChannel || !m_ctxApi)
            return FALSE;
        m_ctxChannel = std::make_unique<CCtxVirtualChannel>(*m_ctxApi);
        if (!m_ctxChannel->Open(sessionId, name)) {
            // Dropping the channel after a failed open lets a later call try again; a leftover
            // object would make it return FALSE at once.
            m_ctxChannel.reset();
            return FALSE;
        }
        return TRUE;
    case EBinding::Microsoft:
        if (m_wtsChannel || !m_wtsApi)
            return FALSE;
        m_wtsChannel = std::make_unique<CWtsVirtualChannel>(*m_wtsApi);
        if (!m_wtsChannel->Open(sessionId, name)) {
            m_wtsChannel.reset();
            return FALSE;
        }
        return TRUE;
    case EBinding::VMware:
        if (m_vdpChannel || !m_vdpApi)
            return FALSE;
        m_vdpChannel = std::make_unique<CVdpVirtualChannel>(*m_vdpApi);
        if (!m_vdpChannel->Open(sessionId, name)) {
            m_vdpChannel.reset();
            return FALSE;
        }
        return TRUE;
    default:
        return FALSE;
    }
}

namespace {

template <typename Channel>
BOOL CloseAndDelete(std::unique_ptr<Channel>& channel)
{
    if (!channel)
        return FALSE;
    // The result is kept before the object goes. The channel is destroyed even when closing fails,
    // so the next OpenChannel starts fresh.
    const BOOL result = channel->Close();
    channel.reset();
    return result;
}

} // namespace

BOOL CIndWtsCtxApi::CloseChannel()
{
    switch (BindingOf()) {
    case EBinding::Citrix: return CloseAndDelete(m_ctxChannel);
    case EBinding::Microsoft: return CloseAndDelete(m_wtsChannel);
    case EBinding::VMware: return CloseAndDelete(m_vdpChannel);
    // With no binding there is nothing to close and that counts as success, whereas a binding
    // without an open channel gives FALSE.
    default: return TRUE;
    }
}

// The object still owns the channel; the pointer is good until CloseChannel or Cleanup.
CSessionVirtualChannel* CIndWtsCtxApi::Channel() const
{
    switch (BindingOf()) {
    case EBinding::Citrix: return m_ctxChannel.get();
    case EBinding::Microsoft: return m_wtsChannel.get();
    case EBinding::VMware: return m_vdpChannel.get();
    default: return nullptr;
    }
}

BOOL CIndWtsCtxApi::ReadChannel(DWORD timeOutMs, BYTE* buffer, DWORD size, DWORD& bytesRead)
{
    bytesRead = 0;
    CSessionVirtualChannel* channel = Channel();
    if (!channel) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    const BOOL result = channel->Read(timeOutMs, buffer, size, bytesRead);
    // Logging may change the thread's last error, so the code is saved here and put back before
    // returning. A successful read leaves it at 0.
    const DWORD error = result ? 0 : GetLastError();
    if (!result)
        QV_LOG(Log(), LogLevelError, "Unable to read in Virtual channel (%s)", GetLastErrorText());
    QV_LOG(Log(), LogLevelDebug, "VirtualChannelRead %u bytes (buf=%d bytes), ret=%d (API used:%s)", bytesRead,
           int(size), int(result), BindingName());
    SetLastError(error);
    return result;
}

BOOL CIndWtsCtxApi::WriteChannel(const BYTE* data, DWORD size, DWORD& bytesWritten)
{
    bytesWritten = 0;
    CSessionVirtualChannel* channel = Channel();
    if (!channel) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // The requested size is logged before the write, so a call that blocks can still be seen in
    // the log.
    QV_LOG(Log(), LogLevelDebug, "VirtualChannelWrite %u bytes to write (API used:%s)", size, BindingName());
    const BOOL result = channel->Write(data, size, bytesWritten);
    const DWORD error = result ? 0 : GetLastError();
    if (!result) {
        QV_LOG(Log(), LogLevelError, "Unable to write %u bytes in Virtual channel (%s)", size, GetLastErrorText());
        SetLastError(error);
        return FALSE;
    }
    QV_LOG(Log(), LogLevelDebug, "VirtualChannelWrite %u bytes written (API used:%s)", bytesWritten, BindingName());
    // A partial write is a failure: 1000 of 2000 bytes gives FALSE with bytesWritten at 1000. The
    // last error is 0 in that case, which tells it from a write the library refused.
    if (bytesWritten != size) {
        QV_LOG(Log(), LogLevelError, "VirtualChannelWrite %u bytes written instead of %u bytes requested (API used:%s)",
               bytesWritten, size, BindingName());
        SetLastError(0);
        return FALSE;
    }
    SetLastError(0);
    return TRUE;
}

// Loads the libraries for this one question and releases them when the local object ends. The
// answer is 0 when nothing could be started or the protocol has no binding.
DWORD CIndWtsCtxApi::QueryCurrentSessionId()
{
    CIndWtsCtxApi api(0);
    return api.GetCurrentSessionId();
}

BOOL CIndWtsCtxApi::QueryClientIpAddress(DWORD& address, DWORD sessionId)
{
    CIndWtsCtxApi api(0);
    return api.GetClientIpAddress(address, sessionId);
}

BOOL CIndWtsCtxApi::QueryClientAddress(CString& address, DWORD sessionId)
{
    CIndWtsCtxApi api(0);
    return api.GetClientAddress(address, sessionId);
}

BOOL CIndWtsCtxApi::IsXenDesktopSession()
{
    // Detection 1 passes over the VMware protocol query, which could otherwise end Startup before
    // the XenDesktop test.
    CIndWtsCtxApi api(1);
    return api.IsXenDesktop();
}
