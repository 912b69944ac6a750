/*
 * Text leaves here as UDP datagrams: Write turns line ends into CR LF and UDPSend sends the result
 * to the hosts one after another. SetParam feeds the host list, the port and the pacing numbers;
 * ResolveHosts looks the names up first and swaps the finished list in under the same lock that
 * UDPSend holds while it sends. Open creates the one IPv4 socket and must come before a Write, and
 * Close sends the footer while that socket still exists.
 */
#include "network/UDPConsoleAppender.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "logging/AppenderRegistrar.h"
#include "logging/LoggerUtility.h"
#include "platform/win32/Time.h"

namespace {

const u_short kDefaultPort = 4884;
const int kMaxText = 16383;
const int kMaxDatagram = 1024;

// The length of the socket address a record holds: none for a record without
// an address, so sending to it fails instead of reaching some default host.
int AddressLength(const CSockAddress& record)
{
    switch (record.sa.sa_family) {
    case AF_INET: return (int)sizeof(SOCKADDR_IN);
    case AF_INET6: return (int)sizeof(SOCKADDR_IN6);
    default: return 0;
    }
}

} // namespace

// The logging library cannot know this class; the linker keeps this object in
// every program that links the network library (an option of qv_network), so
// a configuration names the class wherever the library is.
extern "C" const CAppenderRegistrar QvUDPConsoleAppenderClass{"UDPConsoleAppender",
                                                             CreateAppenderOf<CUDPConsoleAppender>};

CUDPConsoleAppender::CUDPConsoleAppender(LPCTSTR name, int threshold)
    : CAppenderSkeleton(name, threshold, AppenderKindUDPConsole), m_port(htons(kDefaultPort))
{
    WSADATA data;
    m_winsockStarted = WSAStartup(MAKEWORD(1, 1), &data) == 0;
    // Not SetHosts, so the hosts text stays empty until a configuration sets it, though sending
    // already has a destination.
    ResolveHosts("localhost");
}

CUDPConsoleAppender::~CUDPConsoleAppender()
{
    // Closed directly and not through Close, which would send a footer; it comes before
    // WSACleanup, which ends the use of Winsock.
    if (m_socket != INVALID_SOCKET)
        closesocket(m_socket);
    if (m_winsockStarted)
        WSACleanup();
}

LPCTSTR CUDPConsoleAppender::GetClassName() const
{
    return "UDPConsoleAppender";
}

CString CUDPConsoleAppender::GetParamsText() const
{
    CString text;
    text.Format("Hosts:%s, Port:%s", (LPCTSTR)m_hostsText, (LPCTSTR)m_portText);
    return text;
}

BOOL CUDPConsoleAppender::SetParam(LPCTSTR name, LPCTSTR value)
{
    if (CAppenderSkeleton::SetParam(name, value))
        return TRUE;
    const CString param(name);
    if (param.CompareNoCase("hosts") == 0 || param.CompareNoCase("host") == 0) {
        SetHosts(value);
        return TRUE;
    }
    if (param.CompareNoCase("port") == 0) {
        SetPort(value);
        return TRUE;
    }
    if (param.CompareNoCase("BlockSizeForTempo") == 0) {
        // A null or non-numeric value reads as 0, which turns the pacing in UDPSend off.
        m_pauseBlockSize = (int)std::strtol(value ? value : "", nullptr, 10);
        return TRUE;
    }
    if (param.CompareNoCase("WaitTimeForTempo") == 0) {
        m_pauseTime = (int)std::strtol(value ? value : "", nullptr, 10);
        return TRUE;
    }
    return FALSE;
}

CString CUDPConsoleAppender::GetParam(LPCTSTR name) const
{
    CString value = CAppenderSkeleton::GetParam(name);
    if (!value.IsEmpty())
        return value;
    const CString param(name);
    if (param.CompareNoCase("hosts") == 0)
        return m_hostsText;
    if (param.CompareNoCase("port") == 0)
        return m_portText;
    return value;
}

void CUDPConsoleAppender::SetHosts(LPCTSTR hosts)
{
    m_hostsText = hosts;
    ResolveHosts(hosts);
}

void CUDPConsoleAppender::ResolveHosts(LPCTSTR hosts)
{
    CStringArray names;
    CLoggerUtility::SplitAtAny(hosts, ", ;", names);
    CArray<CHostIPs> resolved;
    for (INT_PTR i = 0; i < names.GetSize(); ++i)
        resolved.Add(CHostIPs(names[i], *ResolveHostAddresses(names[i])));
    // Resolving may take long; only the swap waits for a send in progress.
    CGuard guard(*this);
    m_hosts.Copy(resolved);
}

void CUDPConsoleAppender::SetPort(LPCTSTR port)
{
    m_portText = port;
    m_port = htons((u_short)std::strtol(m_portText.Left(19), nullptr, 10));
}

BOOL CUDPConsoleAppender::Open(CString& errorText)
{
    if (!IsActive() || m_socket != INVALID_SOCKET)
        return TRUE;
    m_socket = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (m_socket == INVALID_SOCKET) {
        errorText.Format("unable to create socket:%s", (LPCTSTR)CLoggerUtility::GetLastErrorCodeText());
        return FALSE;
    }
    // Runs before the header, so that what a derived class sends at opening, such as a
    // clear-screen code, goes out first.
    if (!OnOpen())
        return FALSE;
    WriteHeader();
    return TRUE;
}

BOOL CUDPConsoleAppender::Close(CString&)
{
    if (m_socket == INVALID_SOCKET)
        return TRUE;
    WriteFooter();
    closesocket(m_socket);
    // Marks the appender closed: a second Close does nothing, the destructor leaves the handle
    // alone, and Open may create a new socket.
    m_socket = INVALID_SOCKET;
    return TRUE;
}

BOOL CUDPConsoleAppender::OnOpen()
{
    return TRUE;
}

void CUDPConsoleAppender::Write(const CString& text, const CLoggingEvent*)
{
    CString sent(text);
    sent.Replace("\n", "\r\n");
    UDPSend(sent);
}

BOOL CUDPConsoleAppender::DoAppend(const CLoggingEvent& event)
{
    return AppendEvent(event);
}

void CUDPConsoleAppender::UDPSend(const CString& text)
{
    CGuard guard(*this);
    const CString part = text.Left(kMaxText);
    const int length = part.GetLength();
    for (INT_PTR i = 0; i < m_hosts.GetSize(); ++i) {
        // The socket is AF_INET, so an IPv4 address is asked for; a record without an address gets
        // length 0 from AddressLength, sendto fails, and the loop moves on to the next host.
        CSockAddress destination = m_hosts[i].GetAddresses().GetAt(AF_INET, 0);
        destination.ipv4.sin_port = m_port;
        const int destinationLength = AddressLength(destination);
        // A text of 2500 characters goes out from offsets 0, 1024 and 2048, the last datagram with
        // 452. An empty text sends none.
        for (int offset = 0; offset < length;) {
            const int sent = sendto(m_socket, (LPCTSTR)part + offset, std::min(kMaxDatagram, length - offset), 0,
                                    &destination.sa, destinationLength);
            if (sent == SOCKET_ERROR) {
                std::printf("CUDPConsoleAppender::UDPSend sendto error (%d)\n", errno);
                break;
            }
            offset += sent;
        }
    }
    // Negative settings mean no pacing: taken as a DWORD, the wait would last weeks.
    if (m_pauseBlockSize > 0 && m_pauseTime > 0) {
        // Counts the text once, however many hosts it went to. With a block size of 1000, texts of
        // 400 bring the count to 400, 800 and 1200; the third one sleeps and the count restarts at
        // 0, not at 200.
        m_bytesSincePause += (DWORD)length;
        if (m_bytesSincePause >= (DWORD)m_pauseBlockSize) {
            m_bytesSincePause = 0;
            Sleep((DWORD)m_pauseTime);
        }
    }
}
