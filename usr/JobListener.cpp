#include "JobListener.h"

#include "logging/LogFactory.h"
#include "logging/LogIf.h"
#include "network/LoopbackOwner.h"
#include "network/SockError.h"
#include "platform/ui/Window.h"

namespace {
// The listener is the engine page's: it logs as the page does.
CLogger& Log() { static CLogger& logger = CLogFactory::Get().GetLogger("qorlog.Quorvane.QuorvaneUsr.PPBackProcess"); return logger; }

const char kAddress[] = "127.0.0.1";
// While the descriptor table is full the pending connection stays readable:
// accepting again at once would only spin until a descriptor comes free.
const int kBackOff = 100;
}

CJobListener::~CJobListener()
{
    Stop();
}

BOOL CJobListener::Fail(const CString& error)
{
    m_lastError = error;
    QV_LOG(Log(), LogLevelError, "%s", (LPCTSTR)error);
    Stop();
    return FALSE;
}

BOOL CJobListener::Start(DWORD portNumber, HWND window, UINT message)
{
    m_window = window;
    m_message = message;
    CString port;
    port.Format("%u", (unsigned)portNumber);
    QV_LOG(Log(), LogLevelInfo, "Creating listener on '%s:%s'...", kAddress, (LPCTSTR)port);
    Log().Debug("Creating listening socket...");
    CString error;
    m_socket = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (m_socket == INVALID_SOCKET) {
        error.Format("Unable to create listening socket (%s)", (LPCTSTR)GetLastSockErrorText());
        return Fail(error);
    }
    QV_LOG(Log(), LogLevelDebug, "Server socket created (ID:%d)", (int)m_socket);
    u_long nonBlocking = 1;
    if (ioctlsocket(m_socket, FIONBIO, &nonBlocking) != 0) {
        error.Format("Unable to set socket option FIONBIO (%s)", (LPCTSTR)GetLastSockErrorText());
        return Fail(error);
    }
    QV_LOG(Log(), LogLevelDebug, "Server socket option FIONBIO set (ID:%d)", (int)m_socket);
    if (!CreateWakeSocket()) {
        error.Format("Unable to set asynchrone select option (%s)", (LPCTSTR)GetLastSockErrorText());
        return Fail(error);
    }
    QV_LOG(Log(), LogLevelDebug, "Server socket option asynchrone select set (ID:%d)", (int)m_socket);
    // An agent started again at once finds the port held by the connections
    // its predecessor closed; the host's option never lets it take the port
    // from a live listener.
    const BOOL reuse = TRUE;
    if (setsockopt(m_socket, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&reuse), sizeof(reuse)) != 0) {
        error.Format("Unable to set socket option SO_REUSEADDR (%s)", (LPCTSTR)GetLastSockErrorText());
        return Fail(error);
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons((u_short)portNumber);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (portNumber > 65535 || bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        error.Format("Unable to bind socket to %s:%s (%s)", kAddress, (LPCTSTR)port, (LPCTSTR)GetLastSockErrorText());
        return Fail(error);
    }
    QV_LOG(Log(), LogLevelDebug, "Server socket bind to %s:%s", kAddress, (LPCTSTR)port);
    if (listen(m_socket, 5) != 0) {
        error.Format("Unable to listen on %s:%s (%s)", kAddress, (LPCTSTR)port, (LPCTSTR)GetLastSockErrorText());
        return Fail(error);
    }
    QV_LOG(Log(), LogLevelDebug, "Socket '%d' in now listening.", (int)m_socket);
    m_stop = false;
    m_thread = std::thread([this] { Run(); });
    QV_LOG(Log(), LogLevelInfo, "Now listening on '%s:%s'", kAddress, (LPCTSTR)port);
    return TRUE;
}

BOOL CJobListener::CreateWakeSocket()
{
    m_wake = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof(address);
    u_long nonBlocking = 1;
    return m_wake != INVALID_SOCKET && bind(m_wake, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0
           && getsockname(m_wake, reinterpret_cast<sockaddr*>(&address), &length) == 0
           && connect(m_wake, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0
           && ioctlsocket(m_wake, FIONBIO, &nonBlocking) == 0;
}

void CJobListener::Stop()
{
    m_stop = true;
    if (m_thread.joinable()) {
        send(m_wake, "", 1, 0);
        m_thread.join();
    }
    // Closed only once the thread has ended: a socket that a wait still
    // looks at would hold the port a moment longer.
    for (SOCKET* owned : {&m_socket, &m_wake}) {
        if (*owned != INVALID_SOCKET)
            closesocket(*owned);
        *owned = INVALID_SOCKET;
    }
    std::lock_guard<std::mutex> guard(m_lock);
    for (const TJobConnection& connection : m_connections) {
        if (connection.socket != INVALID_SOCKET)
            closesocket(connection.socket);
    }
    m_connections.clear();
}

BOOL CJobListener::TakeConnection(TJobConnection& connection)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_connections.empty())
        return FALSE;
    connection = m_connections.front();
    m_connections.pop_front();
    return TRUE;
}

BOOL CJobListener::Wait(int milliseconds, BOOL listener)
{
    WSAPOLLFD sockets[2] = {{m_wake, POLLRDNORM, 0}, {listener ? m_socket : INVALID_SOCKET, POLLRDNORM, 0}};
    const int ready = WSAPoll(sockets, listener ? 2 : 1, milliseconds);
    if (ready < 0) {
        QV_LOG(Log(), LogLevelError, "Error on accept (%s)", (LPCTSTR)GetLastSockErrorText());
        m_stop = true;
    }
    return !m_stop && listener && sockets[1].revents != 0;
}

void CJobListener::Run()
{
    while (!m_stop) {
        if (Wait(-1, TRUE))
            AcceptPending();
    }
}

void CJobListener::AcceptPending()
{
    int failures = 0;
    while (!m_stop) {
        Log().Debug("FD_ACCEPT: Accepting a new connection...");
        SOCKET accepted = accept(m_socket, nullptr, nullptr);
        if (accepted != INVALID_SOCKET) {
            if (failures > 0)
                QV_LOG(Log(), LogLevelInfo, "Accepting again after %d failed attempts", failures);
            failures = 0;
            Log().Info("Accepting a new connection on socket...");
            QV_LOG(Log(), LogLevelDebug, "Accept socket id:%d", (int)accepted);
            Identify(accepted);
            continue;
        }
        const int error = WSAGetLastError();
        if (error == WSAEWOULDBLOCK)
            return;
        // A connection reset before its accept is gone: the next one waits.
        if (error == WSAECONNABORTED || error == WSAECONNRESET) {
            QV_LOG(Log(), LogLevelError, "Error on accept (%s)", (LPCTSTR)GetSockErrorText(error));
            continue;
        }
        // Out of descriptors, or another failure that would come back at
        // once: in the log once, then quietly until an accept works again.
        if (failures++ == 0)
            QV_LOG(Log(), LogLevelError, "Error on accept (%s)", (LPCTSTR)GetSockErrorText(error));
        Wait(kBackOff, FALSE);
    }
}

void CJobListener::Identify(SOCKET accepted)
{
    TJobConnection connection;
    // Any local process may connect to the port: what a job may ask for
    // depends on who sent it, told now while the sender holds its end.
    CLoopbackOwner owners;
    TLoopbackOwner sender;
    if (!owners.FindPeer(accepted, sender)) {
        connection.lostReason.Format("connection refused (socket id:%d): its sender is unknown (%s)", (int)accepted,
                                     (LPCTSTR)owners.GetLastErrorText());
        // The page reports it, on its own thread.
        closesocket(accepted);
        Hand(connection);
        return;
    }
    connection.socket = accepted;
    connection.senderAccount = sender.account;
    Hand(connection);
}

void CJobListener::Hand(const TJobConnection& connection)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_connections.push_back(connection);
    }
    PostMessageA(m_window, m_message, 0, 0);
}
