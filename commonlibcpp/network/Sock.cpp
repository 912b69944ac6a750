/*
 * Opens one socket per object as a listener, a datagram socket or a client, moves bytes through it
 * in the clear or over TLS, and closes it. A client connect runs in a fixed order: create,
 * connect, proxy negotiation if a proxy is set, then the TLS handshake if m_tlsMode is on. Timed
 * and line reads wait in WaitReadable first, which with TLS waits for application data and not
 * merely for bytes on the socket. Winsock's error is copied to m_lastError right after a call,
 * whether it succeeded or not, so it is worth reading only after a failure. StartupWinsock has to
 * succeed before the first socket is created.
 */
#include "network/Sock.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstring>

#include "logging/LogFactory.h"
#include "logging/LogIf.h"
#include "network/SockLog.h"
#include "platform/win32/Handle.h"
#include "platform/win32/Process.h"

namespace {

// Null until the first CSock is constructed. GetSockLogger hands out that null to the functions
// that need no object, such as StartupWinsock, when they run earlier.
std::atomic<CLogger*> g_logger{nullptr};

// Connections the system may keep waiting between two calls of Accept.
const int kListenBacklog = 5;
const int kLineBlock = 1024;
// The longest line ReadLineUntil collects, in characters. It is independent of kLineBlock, which
// is only the size of one receive.
const int kMaxLine = 1023;
// Error texts of StartupWinsock and CleanupWinsock are cut to this many characters.
const int kMaxStartupText = 200;

bool IsIPv4(const CSockAddress& entry)
{
    return entry.sa.sa_family == AF_INET;
}

// The port in host byte order, or 0 for an entry that is not IPv4, so a 0 in a log line can mean
// either no port or another family.
WORD PortOf(const CSockAddress& entry)
{
    return IsIPv4(entry) ? ntohs(entry.ipv4.sin_port) : 0;
}

// IPv4 entries go as their 16-byte form, any other as no address.
const sockaddr* AddressOf(const CSockAddress& entry)
{
    return IsIPv4(entry) ? &entry.sa : nullptr;
}

// Goes together with AddressOf: an entry of another family gives a null address of length 0, so
// bind, connect or sendto fails instead of reading it as IPv4.
int AddressLength(const CSockAddress& entry)
{
    return IsIPv4(entry) ? (int)sizeof(SOCKADDR_IN) : 0;
}

// Works on a copy, so an address list can be used again with another port. An entry that is not
// IPv4 comes back unchanged and the port is ignored.
CSockAddress WithPort(const CSockAddress& entry, const CSockPort& port)
{
    CSockAddress copy = entry;
    if (IsIPv4(copy))
        copy.ipv4.sin_port = port.ToNetwork();
    return copy;
}

} // namespace

CLogger* GetSockLogger()
{
    // The acquire pairs with the exchange in the constructor: a thread that sees the pointer also
    // sees the logger behind it fully set up.
    return g_logger.load(std::memory_order_acquire);
}

CSock::CSock(LPCTSTR name)
{
    if (!g_logger.load(std::memory_order_acquire)) {
        CLogger* logger = &CLogFactory::Get().GetLogger("qorlog.common.socket.Sock");
        CLogger* none = nullptr;
        // Two threads may construct their first sockets at once and both look the logger up. The
        // exchange stores a pointer only while g_logger is still null, so the first one stays and
        // the later one is dropped.
        g_logger.compare_exchange_strong(none, logger, std::memory_order_acq_rel);
    }
    QV_LOG(GetSockLogger(), LogLevelTrace, "Creating new CSock '%s'", name ? name : "");
    SetName(name);
}

// Takes ownership of the descriptor: the destructor closes it, so the caller must not close it as
// well.
CSock::CSock(SOCKET socket, LPCTSTR name) : CSock(name)
{
    m_socket = socket;
}

CSock::~CSock()
{
    QV_LOG(GetSockLogger(), LogLevelTrace, "Destroying socket '%s'", m_name);
    Close();
    // A context set up but never used for a connect has no socket to close.
    FreeTls();
}

// Gives this object a descriptor of its own for the same underlying socket. Both objects then
// share one connection and its options, but each closes its own descriptor. The duplicate is made
// in two steps: WSADuplicateSocketA describes the socket for the current process, and WSASocketA
// opens a new descriptor from that description.
CSock& CSock::operator=(const CSock& other)
{
    QV_LOG(GetSockLogger(), LogLevelTrace, "CSock::operator=");
    // Without this test a self-assignment would close the very socket it is about to duplicate.
    if (this == &other)
        return *this;
    // Sharing the descriptor would close it twice, the second time perhaps
    // under another socket that received the same number.
    if (HasSocket())
        Close();
    // Copied only after Close, which writes its own result to m_lastError.
    m_lastError = other.m_lastError;
    SetName(other.m_name);
    m_listening = other.m_listening;
    if (other.HasSocket()) {
        WSAPROTOCOL_INFOA description{};
        SOCKET copy = INVALID_SOCKET;
        if (WSADuplicateSocketA(other.m_socket, GetCurrentProcessId(), &description) == 0)
            copy = WSASocketA(FROM_PROTOCOL_INFO, FROM_PROTOCOL_INFO, FROM_PROTOCOL_INFO, &description, 0, 0);
        // The object ends up without a socket, so the listening flag copied above is taken back,
        // and m_lastError tells why the duplicate failed instead of repeating the other object's
        // error.
        if (copy == INVALID_SOCKET) {
            m_lastError = WSAGetLastError();
            m_listening = FALSE;
            QV_LOG(GetSockLogger(), LogLevelError,
                   "%s operator= duplicate (SocketID:%d) error %s", m_name, (int)other.m_socket,
                   (LPCTSTR)GetLastErrorText());
        } else {
            m_socket = copy;
        }
    }
    return *this;
}

// Takes over a descriptor made elsewhere and refuses while one is held, which would otherwise be
// lost unclosed. A socket that is not listening counts as connected. A null or empty name keeps
// the present one.
BOOL CSock::Attach(SOCKET socket, BOOL listening, LPCTSTR name)
{
    if (HasSocket()) {
        m_lastError = SockErrorInUse;
        return FALSE;
    }
    // The flag must be true to the socket's real state: ConnectDirect refuses an object that is
    // marked as listening.
    m_listening = listening ? TRUE : FALSE;
    m_connected = listening ? FALSE : TRUE;
    if (name && *name)
        SetName(name);
    m_socket = socket;
    return TRUE;
}

// The reverse of Attach: the caller becomes the owner and must close the descriptor. On failure
// the output is left as it was.
BOOL CSock::Detach(SOCKET& socket)
{
    if (!HasSocket()) {
        m_lastError = WSAENOTSOCK;
        return FALSE;
    }
    // A TLS connection left behind would write to whatever socket comes next.
    FreeTlsConnection();
    m_name[0] = '\0';
    m_listening = FALSE;
    m_connected = FALSE;
    socket = m_socket;
    // Without this the destructor would close the descriptor that now belongs to the caller.
    m_socket = INVALID_SOCKET;
    return TRUE;
}

// Cuts a longer name at MaxNameLength and treats null as empty. m_name needs room for
// MaxNameLength characters and the terminating zero.
void CSock::SetName(LPCTSTR name)
{
    const size_t length = std::min(std::strlen(name ? name : ""), (size_t)MaxNameLength);
    std::memcpy(m_name, name ? name : "", length);
    m_name[length] = '\0';
}

// Asks for a Winsock version and reports what the system offers. Each successful call needs its
// own CleanupWinsock. Both data and errorText may be null, and data is written only on success.
BOOL CSock::StartupWinsock(LPWSADATA data, BYTE first, BYTE second, CString* errorText)
{
    WSADATA result{};
    // WSAStartup reads the major version from the low byte, which is the first argument of
    // MAKEWORD. So second is the major and first the minor number: version 2.0 is asked for with
    // first = 0 and second = 2.
    const int error = WSAStartup(MAKEWORD(second, first), &result);
    if (error != 0) {
        // The code comes from the return value, since WSAGetLastError cannot be relied on when
        // Winsock did not start.
        const CString text = GetSockErrorText(error);
        QV_LOG(GetSockLogger(), LogLevelError, "WSAStartup error %s", (LPCTSTR)text);
        if (errorText) {
            errorText->Format("WSAStartup unable to iniitialize Winsock (%s)", (LPCTSTR)text);
            *errorText = errorText->Left(kMaxStartupText);
        }
        return FALSE;
    }
    QV_LOG(GetSockLogger(), LogLevelTrace,
           "WSAData.wHighVersion=%d.%d", LOBYTE(result.wHighVersion), HIBYTE(result.wHighVersion));
    QV_LOG(GetSockLogger(), LogLevelTrace, "WSAData.szDescription  = %s", result.szDescription);
    QV_LOG(GetSockLogger(), LogLevelTrace, "WSAData.szSystemStatus = %s", result.szSystemStatus);
    QV_LOG(GetSockLogger(), LogLevelTrace, "WSAData.iMaxSockets    = %d", (int)result.iMaxSockets);
    QV_LOG(GetSockLogger(), LogLevelTrace, "WSAData.iMaxUdpDg      = %d", (int)result.iMaxUdpDg);
    if (data)
        *data = result;
    return TRUE;
}

BOOL CSock::CleanupWinsock(CString* errorText)
{
    if (WSACleanup() == 0)
        return TRUE;
    // Unlike WSAStartup, WSACleanup reports its reason through the thread's last error, so the
    // text is taken from there, before the log call can change it.
    const CString text = GetLastSockErrorText();
    QV_LOG(GetSockLogger(), LogLevelError, "WSACleanup error %s", (LPCTSTR)text);
    if (errorText) {
        errorText->Format("WSACleanup unable to close Winsock (%s)", (LPCTSTR)text);
        *errorText = errorText->Left(kMaxStartupText);
    }
    return FALSE;
}

// Opens the descriptor that the other steps work on. A failure can mean two things, which callers
// tell apart by HasSocket: a socket was already held and is untouched, or the system gave none.
BOOL CSock::Create(int type, int family)
{
    QV_LOG(GetSockLogger(), LogLevelTrace,
           "%s Create type:%s", m_name, type == SOCK_STREAM ? "SOCK_STREAM" : "SOCK_DGRAM");
    if (HasSocket()) {
        // A second socket would leak the one held.
        m_lastError = SockErrorInUse;
        QV_LOG(GetSockLogger(), LogLevelError, "%s Create socket error %s", m_name, (LPCTSTR)GetLastErrorText());
        return FALSE;
    }
    m_socket = socket(family, type, 0);
    // Read before any logging, which might change the thread's error. After a success it is just
    // whatever an earlier call left there.
    m_lastError = WSAGetLastError();
    if (m_socket == INVALID_SOCKET) {
        QV_LOG(GetSockLogger(), LogLevelError, "%s Create socket error %s", m_name, (LPCTSTR)GetLastErrorText());
        return FALSE;
    }
    QV_LOG(GetSockLogger(), LogLevelTrace, "%s Create ok (SocketID:%d)!!!", m_name, (int)m_socket);
    return TRUE;
}

// Logs the address and port, then binds. The port inside the entry is used as it stands;
// BindAddress is the form that puts another one in.
BOOL CSock::Bind(const CSockAddress& entry)
{
    QV_LOG(GetSockLogger(), LogLevelTrace,
           "%s Bind Port:%s.%d", m_name, (LPCTSTR)FormatSockAddress(entry), (int)PortOf(entry));
    const int result = bind(m_socket, AddressOf(entry), AddressLength(entry));
    m_lastError = WSAGetLastError();
    if (result != 0) {
        QV_LOG(GetSockLogger(), LogLevelError, "%s Bind bind error %s", m_name, (LPCTSTR)GetLastErrorText());
        return FALSE;
    }
    QV_LOG(GetSockLogger(), LogLevelTrace, "%s Bind ok!!", m_name);
    return TRUE;
}

BOOL CSock::BindAddress(const CSockAddress& entry, const CSockPort& port)
{
    return Bind(WithPort(entry, port));
}

// The socket must be bound first. From here on m_listening makes ConnectDirect refuse this object.
BOOL CSock::Listen()
{
    QV_LOG(GetSockLogger(), LogLevelTrace, "%s Listen", m_name);
    const int result = listen(m_socket, kListenBacklog);
    m_lastError = WSAGetLastError();
    if (result != 0) {
        QV_LOG(GetSockLogger(), LogLevelError, "%s Listen listen error %s", m_name, (LPCTSTR)GetLastErrorText());
        return FALSE;
    }
    m_listening = TRUE;
    QV_LOG(GetSockLogger(), LogLevelTrace, "%s Listen ok !!!!", m_name);
    return TRUE;
}

// Undoes a half-finished open or connect. Close overwrites m_lastError with its own result, so the
// error that caused the failure is saved and put back. It returns FALSE so that callers can return
// its result directly.
BOOL CSock::FailStep()
{
    const int error = m_lastError;
    Close();
    m_lastError = error;
    return FALSE;
}

// Creates, binds and listens; if a step fails, the socket this call made is closed again.
BOOL CSock::OpenListener(const CSockAddress& entry)
{
    // If a socket is still there after a failed Create, it was held before this call and must stay
    // open, so only FALSE is returned. FailStep would close a socket that is in use.
    if (!Create(SOCK_STREAM, entry.sa.sa_family))
        return HasSocket() ? FALSE : FailStep();
    if (!Bind(entry) || !Listen())
        return FailStep();
    return TRUE;
}

BOOL CSock::OpenListener(const CSockAddress& entry, const CSockPort& port)
{
    return OpenListener(WithPort(entry, port));
}

// Uses the first address of the list only; the others are not tried.
BOOL CSock::OpenListener(const CSockAddressList& list, const CSockPort& port)
{
    return OpenListener(list.GetAt(0), port);
}

BOOL CSock::OpenReusableListener(const CSockAddressList& list, const CSockPort& port)
{
    const CSockAddress& entry = list.GetAt(0);
    if (!Create(SOCK_STREAM, entry.sa.sa_family))
        return HasSocket() ? FALSE : FailStep();
    const int reuse = 1;
    // SO_REUSEADDR affects only a later bind, so it has to be set before BindAddress. The || keeps
    // this order and stops at the first step that fails.
    if (!SetSockOpt(SO_REUSEADDR, &reuse, sizeof reuse, SOL_SOCKET) || !BindAddress(entry, port) || !Listen())
        return FailStep();
    return TRUE;
}

BOOL CSock::OpenDatagram(const CSockAddressList& list, const CSockPort& port)
{
    const CSockAddress& entry = list.GetAt(0);
    if (!Create(SOCK_DGRAM, entry.sa.sa_family))
        return FALSE;
    // Any address with port 0 asks for nothing in particular, so the bind is left out and the
    // system picks a port when the first datagram is sent. A fixed address or port is bound now,
    // so that others can send to it.
    if (list.GetAt(AF_INET, 0).ipv4.sin_addr.s_addr == INADDR_ANY && port.GetPort() == 0)
        return TRUE;
    return BindAddress(entry, port);
}

// Takes the next waiting connection into an object that must not hold a socket yet. Errors are
// recorded in this listening object, not in the target.
BOOL CSock::Accept(CSock& target, LPCTSTR name)
{
    QV_LOG(GetSockLogger(), LogLevelTrace, "%s Accept (CSock& SockAccept)", m_name);
    // Checked before accept: afterwards the new connection would already be taken from the queue,
    // with no place to put it.
    if (target.HasSocket()) {
        m_lastError = SockErrorInUse;
        QV_LOG(GetSockLogger(), LogLevelError, "%s Accept error %s", m_name, (LPCTSTR)GetLastErrorText());
        return FALSE;
    }
    const SOCKET accepted = accept(m_socket, nullptr, nullptr);
    m_lastError = WSAGetLastError();
    if (accepted == INVALID_SOCKET) {
        QV_LOG(GetSockLogger(), LogLevelError, "%s Accept error %s", m_name, (LPCTSTR)GetLastErrorText());
        return FALSE;
    }
    QV_LOG(GetSockLogger(), LogLevelTrace, "%s Accept ok !!!", m_name);
    target.m_socket = accepted;
    target.SetName(name);
    return TRUE;
}

// Gives out the bare descriptor, which the caller owns and must close or hand to a CSock. On
// failure the output holds INVALID_SOCKET.
BOOL CSock::Accept(SOCKET& accepted)
{
    QV_LOG(GetSockLogger(), LogLevelTrace, "%s Accept(CSock ** ppSockAccept)", m_name);
    accepted = accept(m_socket, nullptr, nullptr);
    m_lastError = WSAGetLastError();
    if (accepted == INVALID_SOCKET) {
        QV_LOG(GetSockLogger(), LogLevelError, "%s Accept error %s", m_name, (LPCTSTR)GetLastErrorText());
        return FALSE;
    }
    QV_LOG(GetSockLogger(), LogLevelTrace, "%s Accept ok !!!", m_name);
    return TRUE;
}

// The caller owns the new object and must delete it, which also closes the connection. On failure
// the pointer is left as it was.
BOOL CSock::Accept(CSock*& accepted, LPCTSTR name)
{
    QV_LOG(GetSockLogger(), LogLevelTrace, "%s Accept(CSock ** ppSockAccept)", m_name);
    const SOCKET socket = accept(m_socket, nullptr, nullptr);
    m_lastError = WSAGetLastError();
    if (socket == INVALID_SOCKET) {
        QV_LOG(GetSockLogger(), LogLevelError, "%s Accept error %s", m_name, (LPCTSTR)GetLastErrorText());
        return FALSE;
    }
    QV_LOG(GetSockLogger(), LogLevelTrace, "%s Accept ok !!!", m_name);
    accepted = new CSock(socket, name);
    return TRUE;
}

// Connects the socket already created to exactly this address, without proxy or TLS; ConnectTo
// adds both around it.
BOOL CSock::ConnectDirect(const CSockAddress& entry)
{
    const CString address = FormatSockAddress(entry);
    QV_LOG(GetSockLogger(), LogLevelTrace, "%s Connect Port:%s-%d", m_name, (LPCTSTR)address, (int)PortOf(entry));
    if (entry.ipv4.sin_addr.s_addr == INADDR_NONE) {
        QV_LOG(GetSockLogger(), LogLevelError,
               "%s Unable to connect. Bad address %s (SocketID:%d)", m_name, (LPCTSTR)address, (int)m_socket);
        return FALSE;
    }
    if (m_listening) {
        QV_LOG(GetSockLogger(), LogLevelError,
               "%s Connect to %s:%u (SocketID:%d) error socket is listening", m_name, (LPCTSTR)address,
               (unsigned)PortOf(entry), (int)m_socket);
        return FALSE;
    }
    const int result = connect(m_socket, AddressOf(entry), AddressLength(entry));
    m_lastError = WSAGetLastError();
    if (result != 0) {
        QV_LOG(GetSockLogger(), LogLevelError,
               "%s Connect to %s:%u (SocketID:%d) error '%s'", m_name, (LPCTSTR)address, (unsigned)PortOf(entry),
               (int)m_socket, (LPCTSTR)GetLastErrorText());
        return FALSE;
    }
    m_connected = TRUE;
    QV_LOG(GetSockLogger(), LogLevelTrace, "%s Connect ok!!", m_name);
    return TRUE;
}

BOOL CSock::ConnectDirect(const CSockAddress& entry, const CSockPort& port)
{
    return ConnectDirect(WithPort(entry, port));
}

BOOL CSock::ConnectThroughProxy(const CSockAddress& target, const CProxyParameters* proxy)
{
    // No host name is known on this path, so the TLS step gets the address text in its place.
    return ConnectTo(target, proxy, FormatSockAddress(target));
}

BOOL CSock::ConnectThroughProxy(const CSockAddress& target, const CSockPort& port, const CProxyParameters* proxy)
{
    return ConnectThroughProxy(WithPort(target, port), proxy);
}

BOOL CSock::Connect(const CSockAddressList& list, const CSockPort& port, const CProxyParameters* proxy)
{
    // Only the first address is tried. The host text goes along because the TLS step needs the
    // name that was asked for, which the address no longer shows.
    return ConnectTo(WithPort(list.GetAt(0), port), proxy, list.GetHostText());
}

// The common path of the client connects. With a proxy the socket goes to the proxy's address,
// while target stays the destination the proxy is asked for. A failure in create, connect or
// negotiation closes the socket again, unless one was already held at the start.
BOOL CSock::ConnectTo(const CSockAddress& target, const CProxyParameters* proxy, const CString& tlsHost)
{
    const BOOL throughProxy = proxy && proxy->IsSet();
    CSockAddress connectTarget = target;
    if (throughProxy) {
        const CSockAddressList proxyList(proxy->ProxyHost.Left(1024), proxy->Port);
        // Replaces only the copy. It also decides the address family of the socket created below,
        // which must fit the proxy and not the target.
        connectTarget = proxyList.GetAt(proxy->AddressFamily, 0);
        QV_LOG(GetSockLogger(), LogLevelInfo, "Proxy parameters: %s", (LPCTSTR)proxy->GetDescription());
    }
    if (!Create(SOCK_STREAM, connectTarget.sa.sa_family))
        return HasSocket() ? FALSE : FailStep();
    if (!ConnectDirect(connectTarget))
        return FailStep();
    if (throughProxy) {
        QV_LOG(GetSockLogger(), LogLevelInfo,
               "Connected to proxy '%s:%u' (%s)", (LPCTSTR)FormatSockAddress(connectTarget),
               (unsigned)PortOf(connectTarget), (LPCTSTR)proxy->GetTypeText(TRUE));
        CString destinationPort;
        destinationPort.Format("%u", (unsigned)PortOf(target));
        BOOL negotiated = FALSE;
        // The proxy is told the final target, not its own address, and the port as decimal text,
        // such as "443".
        if (!m_proxy.Start(m_socket, FormatSockAddress(target), destinationPort.Left(10), *proxy)) {
            m_lastError = SockErrorProxyRequest;
        } else {
            QV_LOG(GetSockLogger(), LogLevelInfo, "Proxy connect request sent.");
            // A negotiation may take several replies. Each one read without an error moves m_proxy
            // on, and the loop ends when its state is connected or a reply fails.
            for (;;) {
                CString replyError;
                if (!m_proxy.ReadReply(m_socket, replyError)) {
                    m_lastError = SockErrorProxyReply;
                    QV_LOG(GetSockLogger(), LogLevelError,
                           "Proxy error: %s - %s", (LPCTSTR)GetLastErrorText(), (LPCTSTR)replyError);
                    break;
                }
                if (m_proxy.State == ProxyStatusConnected) {
                    QV_LOG(GetSockLogger(), LogLevelInfo, "Proxy negociation successful.");
                    negotiated = TRUE;
                    break;
                }
            }
        }
        // The socket is connected, but only to the proxy, so it is closed and not left looking
        // like a connection to the target.
        if (!negotiated) {
            QV_LOG(GetSockLogger(), LogLevelError, "Unable to negociate with proxy");
            return FailStep();
        }
    }
    // The handshake comes last, since its records have to travel through the connection the proxy
    // has opened. tlsHost still names the target, even though connectTarget may now be the proxy.
    if (!m_tlsMode)
        return TRUE;
    return TlsHandshake(connectTarget, tlsHost);
}

// Makes one send, in the clear or through TLS, and may take fewer bytes than asked. The count is
// in sent, which is written only on success; SendData is the call that sends everything.
BOOL CSock::Send(const void* data, int length, int& sent)
{
    QV_LOG(GetSockLogger(), LogLevelTrace, "%s Send", m_name);
    int count;
    if (m_tlsMode) {
        count = SendTls(data, length);
    } else {
        count = send(m_socket, static_cast<const char*>(data), length, 0);
        m_lastError = WSAGetLastError();
    }
    if (count == SOCKET_ERROR) {
        QV_LOG(GetSockLogger(), LogLevelError,
               "%s Send send (SocketID:%d) error %s", m_name, (int)m_socket, (LPCTSTR)GetLastErrorText());
        return FALSE;
    }
    QV_LOG(GetSockLogger(), LogLevelTrace, "%s Send sends %d byte(s)", m_name, count);
    sent = count;
    return TRUE;
}

// Repeats Send from the first byte not yet taken: of 10 bytes, a send of 6 is followed by one for
// the last 4. A length of 0 succeeds without sending. After a failure some of the data may already
// have gone out.
BOOL CSock::SendData(const void* data, int length)
{
    const char* bytes = static_cast<const char*>(data);
    // A short send is not a success: the rest follows until all is gone.
    for (int done = 0; done < length;) {
        int sent = 0;
        if (!Send(bytes + done, length - done, sent))
            return FALSE;
        // A send that takes nothing would make this loop run forever, so it is treated as a broken
        // connection.
        if (sent <= 0) {
            m_lastError = WSAECONNABORTED;
            QV_LOG(GetSockLogger(), LogLevelError,
                   "%s Send send (SocketID:%d) error %s", m_name, (int)m_socket, (LPCTSTR)GetLastErrorText());
            return FALSE;
        }
        done += sent;
    }
    return TRUE;
}

BOOL CSock::Recv(void* buffer, int length, int& received)
{
    return Receive(buffer, length, received, TRUE);
}

// One receive, in the clear or through TLS. It returns TRUE with a count of 0 when the peer has
// ended the connection, so callers must test the count too. The whole flag matters only with TLS;
// in the clear a receive may always bring fewer bytes than asked.
BOOL CSock::Receive(void* buffer, int length, int& received, BOOL whole)
{
    QV_LOG(GetSockLogger(), LogLevelTrace, "%s Recv (LenBuffer:%d)", m_name, length);
    int count;
    if (m_tlsMode) {
        count = ReceiveTls(buffer, length, whole);
        if (count < 0)
            return FALSE;
        m_lastError = WSAGetLastError();
    } else {
        count = recv(m_socket, static_cast<char*>(buffer), length, 0);
        m_lastError = WSAGetLastError();
        if (count == SOCKET_ERROR) {
            QV_LOG(GetSockLogger(), LogLevelError,
                   "%s Recv recv (SocketID:%d) error %s", m_name, (int)m_socket, (LPCTSTR)GetLastErrorText());
            return FALSE;
        }
    }
    QV_LOG(GetSockLogger(), LogLevelTrace, "%s Recv (SocketID:%d) receives %d byte(s)", m_name, (int)m_socket, count);
    received = count;
    return TRUE;
}

// Sends one datagram to the first address of the list, with the port given here in place of the
// entry's own.
BOOL CSock::SendTo(const void* data, int length, int& sent, const CSockAddressList& list, const CSockPort& port)
{
    QV_LOG(GetSockLogger(), LogLevelTrace, "%s SendTo", m_name);
    const CSockAddress destination = WithPort(list.GetAt(0), port);
    const int count = sendto(m_socket, static_cast<const char*>(data), length, 0, AddressOf(destination),
                             AddressLength(destination));
    m_lastError = WSAGetLastError();
    if (count == SOCKET_ERROR) {
        QV_LOG(GetSockLogger(), LogLevelError, "%s Sendto sendto error %s", m_name, (LPCTSTR)GetLastErrorText());
        return FALSE;
    }
    QV_LOG(GetSockLogger(), LogLevelTrace,
           "%s SendTo sends %d byte(s) (%s:%u)", m_name, count, (LPCTSTR)list.FormatAddress(FALSE, 0, 0),
           (unsigned)port.GetPort());
    sent = count;
    return TRUE;
}

// Receives one datagram and tells who sent it, with the port in host byte order. The outputs are
// written only on success.
BOOL CSock::RecvFrom(void* buffer, int size, int& received, CSockAddressList& from, WORD& port)
{
    QV_LOG(GetSockLogger(), LogLevelTrace, "%s RecvFrom", m_name);
    SOCKADDR_IN sender{};
    int senderLength = sizeof sender;
    const int count = recvfrom(m_socket, static_cast<char*>(buffer), size, 0, (sockaddr*)&sender, &senderLength);
    m_lastError = WSAGetLastError();
    if (count == SOCKET_ERROR) {
        QV_LOG(GetSockLogger(), LogLevelError, "%s RecvFrom recvfrom error %s", m_name, (LPCTSTR)GetLastErrorText());
        return FALSE;
    }
    from.SetAddress(sender.sin_addr.s_addr, 0);
    // The list may come from an earlier use, and its old host name would not belong to this
    // sender.
    from.SetHostText("");
    port = ntohs(sender.sin_port);
    QV_LOG(GetSockLogger(), LogLevelTrace,
           "%s RecvFrom receives %d byte(s) (%s:%u)", m_name, count, (LPCTSTR)FormatIPv4Address(sender.sin_addr.s_addr),
           (unsigned)port);
    received = count;
    return TRUE;
}

// Returns 1 when a receive would not block, 0 when the time is up and SOCKET_ERROR on failure. A
// negative timeout waits without limit.
int CSock::WaitSocketReadable(SOCKET socket, long long timeoutMicroseconds)
{
    // Polling passes over a negative descriptor without reporting an error, so a value that is
    // none would look like a silent peer. It is reported as WSAENOTSOCK instead.
    if (socket == INVALID_SOCKET || socket > (SOCKET)INT_MAX) {
        WSASetLastError(WSAENOTSOCK);
        return SOCKET_ERROR;
    }
    using Clock = std::chrono::steady_clock;
    const bool limited = timeoutMicroseconds >= 0;
    const Clock::time_point deadline = Clock::now() + std::chrono::microseconds(limited ? timeoutMicroseconds : 0);
    for (;;) {
        // Whole milliseconds, rounded up: a wait of 100 us rounded down would
        // turn a polling loop into a busy one.
        INT timeout = -1;
        if (limited) {
            const long long left =
                std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now()).count();
            // With 1001 us left this gives (1001 + 999) / 1000 = 2 ms, and past the deadline 999 /
            // 1000 = 0, a look without waiting. Waits beyond INT_MAX milliseconds, about 24 days,
            // are cut and continued by the next round.
            timeout = (INT)std::min<long long>(INT_MAX, (std::max(0LL, left) + 999) / 1000);
        }
        WSAPOLLFD entry{socket, POLLRDNORM, 0};
        const int ready = WSAPoll(&entry, 1, timeout);
        if (ready == SOCKET_ERROR) {
            // The one entry asks for a valid event: the socket is no socket.
            if (WSAGetLastError() == WSAEINVAL)
                WSASetLastError(WSAENOTSOCK);
            return SOCKET_ERROR;
        }
        // An ended or failed connection is readable: the next receive reports it.
        if (entry.revents & (POLLRDNORM | POLLHUP | POLLERR))
            return 1;
        // A poll can end before the deadline, when the wait was cut to INT_MAX or the clocks
        // differ slightly, so the time left is worked out again.
        if (!limited || Clock::now() >= deadline)
            return 0;
    }
}

// TRUE when a receive has something to report: data, an end or a failure. FALSE covers a timeout,
// a failed poll and a missing socket alike. A negative timeout waits without limit.
BOOL CSock::WaitReadable(long long timeoutMicroseconds)
{
    if (!HasSocket())
        return FALSE;
    using Clock = std::chrono::steady_clock;
    const bool limited = timeoutMicroseconds >= 0;
    const Clock::time_point deadline = Clock::now() + std::chrono::microseconds(limited ? timeoutMicroseconds : 0);
    // The flag waited guarantees one look at the socket even with a timeout of 0. In the first
    // round the deadline may have passed already, and left is raised to 0 for a single poll; in a
    // later round a passed deadline ends the wait.
    for (bool waited = false;; waited = true) {
        // A readable socket may carry TLS records without application data
        // (session tickets) or part of a record: they are taken in without
        // waiting, and the wait goes on for the time that is left.
        if (m_tls && TakeInTlsRecords())
            return TRUE;
        long long left = -1;
        if (limited) {
            left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now()).count();
            if (left < 0) {
                if (waited)
                    return FALSE;
                left = 0;
            }
        }
        if (WaitSocketReadable(m_socket, left) <= 0)
            return FALSE;
        // In the clear a readable socket is the answer. With TLS the bytes may hold no application
        // data, so the next round takes them in and decides.
        if (!m_tls)
            return TRUE;
    }
}

BOOL CSock::IsReadable(long seconds, long microseconds)
{
    // Negative parts count as 0, so unlike WaitReadable this call can never wait without limit.
    // The widening comes before the product, as a 32-bit long would overflow from 2148 seconds on.
    // 1 s and 500000 us give 1500000 us.
    return WaitReadable((long long)std::max(0L, seconds) * 1000000LL + std::max(0L, microseconds));
}

BOOL CSock::IsPeerClosed()
{
    if (m_tls) {
        // In TLS mode the socket holds TLS records: readable without
        // application data means that the connection has ended.
        return IsReadable(0, 0) && !HasPendingTls();
    }
    if (!HasSocket())
        return FALSE;
    // One look that never waits, as senders ask before every piece: an end or
    // a failure shows at once, waiting bytes or none mean the peer is there.
    const int before = WSAGetLastError();
    char byte;
    // MSG_PEEK leaves the byte in place for the next real receive. A count of 0 is the peer's
    // orderly end, a count of 1 means that data is waiting.
    const int count = recv(m_socket, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    if (count >= 0)
        return count == 0;
    const int error = WSAGetLastError();
    // WSAEWOULDBLOCK just means a silent peer, and WSAENOTSOCK says nothing about one. Other
    // errors mean that the connection has failed, which counts as closed.
    if (error != WSAEWOULDBLOCK && error != WSAENOTSOCK)
        return TRUE;
    // Nothing to tell: the thread keeps the error it had.
    WSASetLastError(before);
    return FALSE;
}

// Common loop of RecvWait, which is content with the first bytes, and RecvExact, which goes on
// until length bytes are there. The timeout covers the whole call and not each piece: if RecvExact
// has 5000 ms for 10 bytes and 4 arrive after 3 s, the other 6 have 2 s left. The count is written
// only on success.
BOOL CSock::TimedReceive(void* buffer, int length, int& received, DWORD timeoutMs, BOOL exact)
{
    using Clock = std::chrono::steady_clock;
    // A monotonic clock: a 32-bit tick count would wrap after 49 days and end
    // the wait at once or never.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    char* bytes = static_cast<char*>(buffer);
    int total = 0;
    // Nothing is asked for, so the call succeeds at once. A receive of 0 bytes would return 0 and
    // be mistaken below for a closed connection.
    if (exact && length <= 0) {
        received = 0;
        return TRUE;
    }
    for (Clock::time_point now = Clock::now(); now <= deadline; now = Clock::now()) {
        // A receive that finds the socket empty first and then waits costs
        // more calls than the wait alone, as a reader that keeps up with its
        // sender mostly does.
        if (!WaitReadable(std::chrono::duration_cast<std::chrono::microseconds>(deadline - now).count()))
            continue;
        int count = 0;
        // Appends behind what is already there and asks only for the rest, so the buffer cannot
        // overflow. The last argument is FALSE because this loop gathers the pieces itself, under
        // its own deadline.
        if (!Receive(bytes + total, length - total, count, FALSE))
            return FALSE;
        // A readable socket that gives no bytes has been closed by the peer. For an exact read
        // this is a failure even if part of the data has arrived.
        if (count == 0) {
            m_lastError = SockErrorClosed;
            return FALSE;
        }
        total += count;
        if (!exact || total == length) {
            received = total;
            return TRUE;
        }
    }
    m_lastError = SockErrorTimeout;
    return FALSE;
}

BOOL CSock::RecvWait(void* buffer, int length, int& received, DWORD timeoutMs)
{
    return TimedReceive(buffer, length, received, timeoutMs, FALSE);
}

BOOL CSock::RecvExact(void* buffer, int length, int& received, DWORD timeoutMs)
{
    return TimedReceive(buffer, length, received, timeoutMs, TRUE);
}

BOOL CSock::ReadLine(CString& line, BOOL mask)
{
    return ReadLineUntil(line, mask, TRUE);
}

BOOL CSock::ReadLineCR(CString& line, BOOL mask)
{
    return ReadLineUntil(line, mask, FALSE);
}

// Reads what a user types at a remote terminal and plays the terminal's part: it echoes
// characters, or "*" for each when masked, and carries out backspaces. It waits without limit. The
// output is set only when a line end arrives; a closed connection returns FALSE and drops what was
// collected.
BOOL CSock::ReadLineUntil(CString& line, BOOL mask, BOOL lineFeedEnds)
{
    char block[kLineBlock];
    CString collected;
    for (;;) {
        if (!WaitReadable(-1))
            return FALSE;
        int count = 0;
        if (!Receive(block, kLineBlock, count, FALSE) || count == 0)
            return FALSE;
        for (int i = 0; i < count; ++i) {
            const unsigned char c = (unsigned char)block[i];
            // For ReadLineCR a line feed does not end the line: it falls through to the tests
            // below and is dropped as a control character.
            if (c == '\r' || (c == '\n' && lineFeedEnds)) {
                line = collected;
                return TRUE;
            }
            // The echo steps back, writes a blank over the character and steps back again. "ab",
            // backspace, "c" gives "ac". On an empty line nothing is echoed, so the user cannot
            // wipe out the prompt.
            if (c == '\b') {
                if (!collected.IsEmpty()) {
                    collected = collected.Left(collected.GetLength() - 1);
                    SendData("\b \b", 3);
                }
            } else if (c >= 32 && c <= 127 && collected.GetLength() < kMaxLine) {
                // Beyond the line's room characters are dropped unechoed, so
                // the terminal shows what the line holds.
                collected += (TCHAR)c;
                const char echo = mask ? '*' : (char)c;
                SendData(&echo, 1);
            }
        }
    }
}

// Waits for an event that the caller has tied to this socket with WSAEventSelect. Returns 0 for a
// timeout, 1 for data, 2 for a close, 3 for a waiting connection, 4 for room to send, and -1 for a
// failure or another event.
int CSock::WaitEvent(WSAEVENT event, DWORD timeoutMs) const
{
    const DWORD waited = WaitForSingleObject(event, timeoutMs);
    if (waited == WAIT_TIMEOUT)
        return 0;
    if (waited != WAIT_OBJECT_0)
        return -1;
    WSANETWORKEVENTS events{};
    // This call also clears the recorded events and resets the event object. Only one code is
    // returned when several are set, with close first, so a result of 2 can hide data that still
    // waits to be read.
    if (WSAEnumNetworkEvents(m_socket, event, &events) != 0)
        return -1;
    if (events.lNetworkEvents & FD_CLOSE)
        return 2;
    if (events.lNetworkEvents & FD_READ)
        return 1;
    if (events.lNetworkEvents & FD_ACCEPT)
        return 3;
    if (events.lNetworkEvents & FD_WRITE)
        return 4;
    return -1;
}

// Ends one or both directions of the connection but keeps the descriptor, so Close is still needed
// to release it.
BOOL CSock::Shutdown(int how)
{
    QV_LOG(GetSockLogger(), LogLevelTrace, "%s Shutdown How:%d", m_name, how);
    const int result = shutdown(m_socket, how);
    m_lastError = WSAGetLastError();
    if (result != 0) {
        QV_LOG(GetSockLogger(), LogLevelError, "%s Shutdown shutdown error %s", m_name, (LPCTSTR)GetLastErrorText());
        return FALSE;
    }
    QV_LOG(GetSockLogger(), LogLevelTrace, "%s Shutdown ok!!", m_name);
    return TRUE;
}

// May be called again at any time: without a socket it succeeds and leaves m_lastError alone. The
// name stays, so the object can be opened anew.
BOOL CSock::Close()
{
    QV_LOG(GetSockLogger(), LogLevelTrace, "%s Close", m_name);
    if (!HasSocket())
        return TRUE;
    // Done first, while the connection's descriptor is still open.
    FreeTls();
    const SOCKET socket = m_socket;
    // Cleared before closesocket, so that even a failed close leaves the object empty. A second
    // try could hit another socket that was given the same number.
    m_socket = INVALID_SOCKET;
    m_listening = FALSE;
    m_connected = FALSE;
    const int result = closesocket(socket);
    m_lastError = WSAGetLastError();
    if (result != 0) {
        QV_LOG(GetSockLogger(), LogLevelError,
               "%s Close closesocket (Id:%d) error %s", m_name, (int)socket, (LPCTSTR)GetLastErrorText());
        return FALSE;
    }
    QV_LOG(GetSockLogger(), LogLevelTrace, "%s Close ok (Id:%d)!!!", m_name, (int)socket);
    return TRUE;
}

BOOL CSock::SetNonBlocking(BOOL on)
{
    u_long value = on ? 1 : 0;
    return IOCtlSocket((long)FIONBIO, value);
}

// The value goes in and comes out: FIONBIO reads it, while a query such as FIONREAD writes its
// answer there.
BOOL CSock::IOCtlSocket(long command, u_long& value)
{
    const int result = ioctlsocket(m_socket, command, &value);
    m_lastError = WSAGetLastError();
    if (result != 0) {
        QV_LOG(GetSockLogger(), LogLevelError, "%s IOCtlSocket error %s", m_name, (LPCTSTR)GetLastErrorText());
        return FALSE;
    }
    return TRUE;
}

// The length must hold the size of the buffer on entry and holds the number of bytes written on
// return.
BOOL CSock::GetSockOpt(int option, void* buffer, int& length, int level)
{
    QV_LOG(GetSockLogger(), LogLevelTrace, "%s GetSockOpt", m_name);
    const int result = getsockopt(m_socket, level, option, static_cast<char*>(buffer), &length);
    m_lastError = WSAGetLastError();
    if (result != 0) {
        QV_LOG(GetSockLogger(), LogLevelError, "%s GetSockOpt error %s", m_name, (LPCTSTR)GetLastErrorText());
        return FALSE;
    }
    return TRUE;
}

BOOL CSock::GetLinger(SockLinger& linger)
{
    int length = sizeof linger;
    // The structure goes to the system as raw bytes, here and in SetLinger, so the layout of
    // SockLinger must stay the one SO_LINGER expects.
    return GetSockOpt(SO_LINGER, &linger, length, SOL_SOCKET);
}

BOOL CSock::SetSockOpt(int option, const void* value, int length, int level)
{
    QV_LOG(GetSockLogger(), LogLevelTrace, "%s SetSockOpt", m_name);
    const int result = setsockopt(m_socket, level, option, static_cast<const char*>(value), length);
    m_lastError = WSAGetLastError();
    if (result != 0) {
        QV_LOG(GetSockLogger(), LogLevelError, "%s SetSockOpt error %s", m_name, (LPCTSTR)GetLastErrorText());
        return FALSE;
    }
    return TRUE;
}

BOOL CSock::SetLinger(const SockLinger& linger)
{
    return SetSockOpt(SO_LINGER, &linger, sizeof linger, SOL_SOCKET);
}

// Decides what closing does with unsent data. On with 5 seconds lets the close wait up to that
// long for it; on with 0 drops it and resets the connection at once.
BOOL CSock::SetLinger(BOOL on, u_short seconds)
{
    const SockLinger linger{(u_short)(on ? 1 : 0), seconds};
    return SetLinger(linger);
}

// The system refuses datagrams to a broadcast address until this is on, so it comes before SendTo.
BOOL CSock::SetBroadcast(BOOL on)
{
    const int value = on ? 1 : 0;
    return SetSockOpt(SO_BROADCAST, &value, sizeof value, SOL_SOCKET);
}

namespace {

// getpeername and getsockname have the same signature, so SocketName can serve both through this
// pointer.
typedef int(WINAPI* SocketNameCall)(SOCKET, struct sockaddr*, int*);

// One of the socket's two addresses, the peer's or its own; FALSE leaves the
// outputs as they were.
BOOL SocketName(SocketNameCall call, SOCKET socket, CSockAddressList& list, WORD& port, DWORD& address)
{
    SOCKADDR_IN name{};
    int length = sizeof name;
    if (call(socket, (sockaddr*)&name, &length) != 0)
        return FALSE;
    // The address stays in network byte order, as SetAddress and FormatIPv4Address take it here,
    // while the port is turned into host order below.
    address = name.sin_addr.s_addr;
    list.SetAddress(address, 0);
    list.SetHostText("");
    port = ntohs(name.sin_port);
    return TRUE;
}

} // namespace

BOOL CSock::GetPeerName(CSockAddressList& list, WORD& port)
{
    QV_LOG(GetSockLogger(), LogLevelTrace, "%s GetPeerName(SocketID:%d)", m_name, (int)m_socket);
    DWORD address = 0;
    const BOOL ok = SocketName(getpeername, m_socket, list, port, address);
    m_lastError = WSAGetLastError();
    if (!ok) {
        QV_LOG(GetSockLogger(), LogLevelError, "%s GetPeerName error %s", m_name, (LPCTSTR)GetLastErrorText());
        return FALSE;
    }
    QV_LOG(GetSockLogger(), LogLevelTrace, "%s GetPeerName : %s:%u", m_name, (LPCTSTR)FormatIPv4Address(address),
           (unsigned)port);
    return TRUE;
}

// Works on any descriptor and uses no member, so a failure is not recorded in m_lastError.
BOOL CSock::GetPeerName(SOCKET socket, CSockAddressList& list, WORD& port)
{
    QV_LOG(GetSockLogger(), LogLevelTrace, "CSock::GetPeerName(SocketID:%d)", (int)socket);
    DWORD address = 0;
    if (!SocketName(getpeername, socket, list, port, address)) {
        QV_LOG(GetSockLogger(), LogLevelError, "CSock::GetPeerName(SocketID:%d) error %s", (int)socket,
               (LPCTSTR)GetLastSockErrorText());
        return FALSE;
    }
    QV_LOG(GetSockLogger(), LogLevelTrace, "CSock::GetPeerName (SocketID:%d)(%s:%u)", (int)socket,
           (LPCTSTR)FormatIPv4Address(address), (unsigned)port);
    return TRUE;
}

// The socket's own address. After a bind to port 0 this is how to learn which port the system
// picked.
BOOL CSock::GetSockName(CSockAddressList& list, WORD& port)
{
    QV_LOG(GetSockLogger(), LogLevelTrace, "%s GetSockName(SocketID:%d)", m_name, (int)m_socket);
    DWORD address = 0;
    const BOOL ok = SocketName(getsockname, m_socket, list, port, address);
    m_lastError = WSAGetLastError();
    if (!ok) {
        QV_LOG(GetSockLogger(), LogLevelError, "%s GetSockName error %s", m_name, (LPCTSTR)GetLastErrorText());
        return FALSE;
    }
    QV_LOG(GetSockLogger(), LogLevelTrace, "%s GetSockName : %s:%u", m_name, (LPCTSTR)FormatIPv4Address(address),
           (unsigned)port);
    return TRUE;
}

// The same for a bare descriptor, for example one from the Accept that gives out a SOCKET. As no
// member is used, a failure shows only in the result, the log and the thread's last error.
BOOL CSock::GetSockName(SOCKET socket, CSockAddressList& list, WORD& port)
{
    QV_LOG(GetSockLogger(), LogLevelTrace, "CSock::GetSockName(SocketID:%d)", (int)socket);
    DWORD address = 0;
    if (!SocketName(getsockname, socket, list, port, address)) {
        QV_LOG(GetSockLogger(), LogLevelError, "CSock::GetSockName(SocketID:%d) error %s", (int)socket,
               (LPCTSTR)GetLastSockErrorText());
        return FALSE;
    }
    QV_LOG(GetSockLogger(), LogLevelTrace, "CSock::GetSockName(SocketID:%d) (%s:%u)", (int)socket,
           (LPCTSTR)FormatIPv4Address(address), (unsigned)port);
    return TRUE;
}
