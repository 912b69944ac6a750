/*
 * Wraps an IPv4 Winsock handle and turns address and port texts into the numbers that the socket
 * calls need. A handle comes from Create, followed by Connect or by Bind and Listen, or is handed
 * to the constructor; CreateAndConnect and CreateBindListen run the whole sequence and close the
 * socket when a step fails. The operations leave their result code in m_lastError, which
 * SockErrorText turns into text for the log. Close ends the handle's life and also runs from the
 * destructor.
 */
#include "SockLight.h"

#include <cstring>

#include "logging/LogFactory.h"
#include "logging/LogIf.h"
#include "network/Sock.h"
#include "platform/win32/LastError.h"
#include "platform/win32/SystemMessage.h"

CLogger& SockLightLog()
{
    // Looked up at the first call and not during static initialisation, which would reach the log
    // factory before main has loaded its configuration.
    static CLogger& logger = CLogFactory::Get().GetLogger("qorlog.common.sock");
    return logger;
}

namespace {

CLogger& Log() { return SockLightLog(); }


// Digits with exactly three dots, each dot after a digit.
bool IsDottedAddress(LPCTSTR text)
{
    int dots = 0;
    bool digitBefore = false;
    for (LPCTSTR p = text; *p; ++p) {
        if (*p >= '0' && *p <= '9') {
            digitBefore = true;
        } else if (*p == '.' && digitBefore) {
            ++dots;
            digitBefore = false;
        } else {
            return false;
        }
    }
    return dots == 3 && digitBefore;
}

// Winsock keeps the lookup's result per thread: the daemon's connection
// threads look ports up at the same time.
CString PortText(WORD port)
{
    CString text;
    // The lookup takes the port in network order. Port 515 gives "printer" where the services
    // database lists it, otherwise "515".
    if (const struct servent* service = getservbyport(htons(port), "tcp"))
        text = service->s_name;
    else
        text.Format("%d", (int)port);
    return text;
}

} // namespace

CString SockErrorText(DWORD code)
{
    // FormatMessageA may change the thread's last error, so it is saved here and put back before
    // returning; making a log text then does not disturb the caller's error.
    const DWORD lastError = ::GetLastError();
    char text[1024];
    CString result;
    // No insert arguments are passed, so inserts such as %1 in a system message must be left as
    // they are.
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                                  sizeof text, nullptr);
    if (length) {
        // System messages end in a line break, which would split the log line. Code 10061 ends up
        // as its text followed by "(10061/0000274Dh)".
        while (length && (text[length - 1] == '\n' || text[length - 1] == '\r'))
            text[--length] = '\0';
        result.Format("%s (%d/%08lXh)", text, (int)code, (unsigned long)code);
    } else {
        result.Format("Error %d/%08lXh", (int)code, (unsigned long)code);
    }
    ::SetLastError(lastError);
    return result;
}

CSockLightAddress::CSockLightAddress(DWORD networkOrder) : address(networkOrder)
{
    host = ToString();
}

CSockLightAddress::CSockLightAddress(LPCTSTR text)
{
    host = CString(text).Left(256);
    if (IsDottedAddress(host)) {
        address = inet_addr(host);
        return;
    }
    CString name = host.Left(99);
    if (struct hostent* entry = gethostbyname(name)) {
        // Only an IPv4 entry has the four bytes copied here; in the other cases address keeps its
        // INADDR_NONE default.
        if (entry->h_addrtype == AF_INET && entry->h_addr_list[0])
            std::memcpy(&address, entry->h_addr_list[0], sizeof address);
    }
}

CString CSockLightAddress::ToString() const
{
    char text[INET_ADDRSTRLEN] = "";
    struct in_addr in;
    in.s_addr = address;
    inet_ntop(AF_INET, &in, text, sizeof text);
    return text;
}

WORD SockLightPort(LPCTSTR text)
{
    // 0 stands for "no port", so the text "0", an empty text and an unreadable one give the same
    // result.
    if (!text || !*text)
        return 0;
    if (const struct servent* service = getservbyname(text, "tcp"))
        return ntohs((WORD)service->s_port);
    unsigned long value = 0;
    for (LPCTSTR p = text; *p; ++p) {
        if (*p < '0' || *p > '9')
            return 0;
        // The limit is tested after each digit, which also keeps value from overflowing on long
        // input. "70000" passes 7000, reaches 70000 and returns 0.
        value = value * 10 + (unsigned long)(*p - '0');
        if (value > 65535)
            return 0;  // would wrap to another service's port
    }
    return (WORD)value;
}

// A socket passed in belongs to this object from here on, and the destructor closes it. A null
// name becomes empty, and a long one is cut to 149 characters.
CSockLight::CSockLight(LPCTSTR name, SOCKET socket) : m_socket(socket)
{
    std::snprintf(m_name, sizeof m_name, "%s", name ? name : "");
    QV_LOG(Log(), LogLevelTrace, "Creating new CSock '%s'", m_name);
}

CSockLight::~CSockLight()
{
    Close();
}

BOOL CSockLight::Create(int type)
{
    QV_LOG(Log(), LogLevelTrace, "%s Create type:%s", m_name, type == SOCK_DGRAM ? "SOCK_DGRAM" : "SOCK_STREAM");
    // Call this only while no socket is held: the assignment replaces the old handle without
    // closing it.
    m_socket = socket(AF_INET, type, 0);
    m_lastError = WSAGetLastError();
    if (m_socket == INVALID_SOCKET) {
        QV_LOG(Log(), LogLevelError, "%s Create socket error %s", m_name, (LPCTSTR)GetLastErrorText());
        return FALSE;
    }
    m_lastError = 0;
    QV_LOG(Log(), LogLevelTrace, "%s Create ok (Id:%d)!!!", m_name, (int)m_socket);
    return TRUE;
}

BOOL CSockLight::Bind(const CSockLightAddress& address, WORD port)
{
    QV_LOG(Log(), LogLevelTrace, "%s Bind Port:%s.%d", m_name, (LPCTSTR)address.ToString(), (int)port);
    // A restarted daemon must get its port back while old connections linger.
    int reuse = 1;
    // Must come before bind, which is the call that looks at this option.
    setsockopt(m_socket, SOL_SOCKET, SO_REUSEADDR, (const char*)&reuse, sizeof reuse);
    SOCKADDR_IN local = {};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    // The address is already in network order, so only the port is converted.
    local.sin_addr.s_addr = address.address;
    int rc = bind(m_socket, (const SOCKADDR*)&local, (int)sizeof local);
    m_lastError = rc == SOCKET_ERROR ? WSAGetLastError() : 0;
    if (rc == SOCKET_ERROR) {
        QV_LOG(Log(), LogLevelError, "%s Bind bind error %s", m_name, (LPCTSTR)GetLastErrorText());
        return FALSE;
    }
    QV_LOG(Log(), LogLevelTrace, "%s Bind ok!!", m_name);
    return TRUE;
}

BOOL CSockLight::Listen()
{
    QV_LOG(Log(), LogLevelTrace, "%s Listen", m_name);
    // At most about five connections wait here for Accept; the system may refuse more.
    int rc = listen(m_socket, 5);
    m_lastError = rc == SOCKET_ERROR ? WSAGetLastError() : 0;
    if (rc == SOCKET_ERROR) {
        QV_LOG(Log(), LogLevelError, "%s Listen listen error %s", m_name, (LPCTSTR)GetLastErrorText());
        return FALSE;
    }
    m_listening = TRUE;
    QV_LOG(Log(), LogLevelTrace, "%s Listen ok !!!!", m_name);
    return TRUE;
}

BOOL CSockLight::Connect(const CSockLightAddress& address, WORD port)
{
    CString addressText = address.ToString();
    QV_LOG(Log(), LogLevelTrace, "%s Connect Port:%s-%d", m_name, (LPCTSTR)addressText, (int)port);
    // Refused without a system call, so the error code is set by hand. The listening socket stays
    // open and unchanged.
    if (m_listening) {
        m_lastError = WSAEINVAL;
        QV_LOG(Log(), LogLevelError,
               "%s Connect to %s:%s (id:%d) error socket is listening", m_name, (LPCTSTR)addressText,
               (LPCTSTR)PortText(port), (int)m_socket);
        return FALSE;
    }
    SOCKADDR_IN remote = {};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(port);
    remote.sin_addr.s_addr = address.address;
    int rc = connect(m_socket, (const SOCKADDR*)&remote, (int)sizeof remote);
    m_lastError = rc == SOCKET_ERROR ? WSAGetLastError() : 0;
    if (rc == SOCKET_ERROR) {
        QV_LOG(Log(), LogLevelError,
               "%s Connect to %s:%s (id:%d) error '%s'", m_name, (LPCTSTR)addressText, (LPCTSTR)PortText(port),
               (int)m_socket, (LPCTSTR)GetLastErrorText());
        return FALSE;
    }
    m_connected = TRUE;
    QV_LOG(Log(), LogLevelTrace, "%s Connect ok!!", m_name);
    return TRUE;
}

BOOL CSockLight::Close()
{
    if (m_socket == INVALID_SOCKET)
        return TRUE;
    QV_LOG(Log(), LogLevelTrace, "%s Close (Id:%d)", m_name, (int)m_socket);
    SOCKET socket = m_socket;
    // The members are reset before closesocket, so a failed close is not tried again by the
    // destructor, when the handle's number may already belong to another socket. A second Close
    // finds INVALID_SOCKET and returns TRUE.
    m_socket = INVALID_SOCKET;
    m_connected = FALSE;
    m_listening = FALSE;
    if (closesocket(socket) == SOCKET_ERROR) {
        m_lastError = WSAGetLastError();
        QV_LOG(Log(), LogLevelError,
               "%s Close closesocket (Id:%d) error %s", m_name, (int)socket, (LPCTSTR)GetLastErrorText());
        return FALSE;
    }
    m_lastError = 0;
    QV_LOG(Log(), LogLevelTrace, "%s Close ok (Id:%d)!!!", m_name, (int)socket);
    return TRUE;
}

BOOL CSockLight::Send(const void* data, int length, int& sent)
{
    QV_LOG(Log(), LogLevelTrace, "%s Send", m_name);
    // The system may take fewer than length bytes and still succeed, so callers must go on from
    // sent. On failure sent is 0, not SOCKET_ERROR, and can be added up without harm.
    sent = send(m_socket, (const char*)data, length, 0);
    m_lastError = sent == SOCKET_ERROR ? WSAGetLastError() : 0;
    if (sent == SOCKET_ERROR) {
        sent = 0;
        QV_LOG(Log(), LogLevelError,
               "%s Send send (id:%d) error %s", m_name, (int)m_socket, (LPCTSTR)GetLastErrorText());
        return FALSE;
    }
    QV_LOG(Log(), LogLevelTrace, "%s Send sends %d bytes", m_name, sent);
    return TRUE;
}

BOOL CSockLight::Recv(void* buffer, int length, int& received)
{
    QV_LOG(Log(), LogLevelTrace, "%s Recv", m_name);
    // TRUE with received 0 means that the peer closed the connection, provided length was above 0.
    received = recv(m_socket, (char*)buffer, length, 0);
    m_lastError = received == SOCKET_ERROR ? WSAGetLastError() : 0;
    if (received == SOCKET_ERROR) {
        received = 0;
        QV_LOG(Log(), LogLevelError,
               "%s Recv recv (id:%d) error %s", m_name, (int)m_socket, (LPCTSTR)GetLastErrorText());
        return FALSE;
    }
    QV_LOG(Log(), LogLevelTrace, "%s Recv (id:%d) receives %d bytes", m_name, (int)m_socket, received);
    return TRUE;
}

BOOL CSockLight::WaitReadable(long seconds, long microseconds)
{
    if (m_socket == INVALID_SOCKET)
        return FALSE;
    // poll, not an fd_set: a daemon serving many clients holds descriptors
    // above FD_SETSIZE.
    const int rc = CSock::WaitSocketReadable(m_socket, (long long)seconds * 1000000 + microseconds);
    m_lastError = rc == SOCKET_ERROR ? WSAGetLastError() : 0;
    // A timeout and a failed wait both give FALSE; m_lastError is 0 after a timeout.
    return rc > 0;
}

BOOL CSockLight::CreateAndConnect(const CSockLightAddress& address, WORD port)
{
    if (Create(SOCK_STREAM) && Connect(address, port))
        return TRUE;
    // Close writes its own result into m_lastError, so the error of the failed step is kept aside
    // and restored.
    int error = m_lastError;
    Close();
    m_lastError = error;
    return FALSE;
}

BOOL CSockLight::CreateBindListen(const CSockLightAddress& address, WORD port)
{
    if (Create(SOCK_STREAM) && Bind(address, port) && Listen())
        return TRUE;
    // Saved across Close for the same reason as in CreateAndConnect.
    int error = m_lastError;
    Close();
    m_lastError = error;
    return FALSE;
}

SOCKET CSockLight::Accept(SOCKADDR_IN& peer)
{
    int length = (int)sizeof peer;
    std::memset(&peer, 0, sizeof peer);
    // The new socket belongs to the caller, who must close it or hand it to an object that does.
    // On failure peer stays zeroed.
    SOCKET accepted = accept(m_socket, (SOCKADDR*)&peer, &length);
    m_lastError = accepted == INVALID_SOCKET ? WSAGetLastError() : 0;
    return accepted;
}

CString CSockLight::GetLocalAddress()
{
    SOCKADDR_IN local = {};
    int length = (int)sizeof local;
    // A failure here does not touch m_lastError; the empty text is the only sign.
    if (getsockname(m_socket, (SOCKADDR*)&local, &length) == SOCKET_ERROR || local.sin_family != AF_INET)
        return CString();
    return CSockLightAddress(local.sin_addr.s_addr).ToString();
}
