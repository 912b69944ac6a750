#pragma once
// Windows Sockets over the host's BSD sockets.
//
// The host's socket headers are part of almost every translation unit here
// (<stdlib.h> pulls <sys/select.h> in under _GNU_SOURCE), and the platform
// library must never define a C function named like one of libc's: it would
// interpose libc's socket(), send()... for every other library in the process.
// So this header includes the host headers itself and reuses their types under
// the Windows names (sockaddr, in_addr, addrinfo, hostent, servent, linger,
// timeval, fd_set; u_char, u_short and u_long are the host's own; servent's
// s_port is an int, not a short), and puts the Windows functions beside libc's
// in two ways:
// - A function with a SOCKET parameter is a C++ overload with the Windows
//   signature (bind, listen, accept, connect, shutdown, setsockopt, getsockopt,
//   getsockname, getpeername), which overload resolution prefers for SOCKET
//   arguments. send, recv, sendto and recvfrom take their length as a template
//   so that a size_t length (sizeof, strlen) still picks them unambiguously;
//   a call with a host int descriptor and a void* buffer keeps libc's.
// - A function whose parameter list is libc's own (socket, select,
//   gethostname, gethostbyname, getaddrinfo, getnameinfo, getservbyname,
//   getservbyport, inet_pton, inet_ntop) is a function-like macro to the
//   platform's function. The host headers that declare them are
//   included above the macros, and they are include-guarded, so a later
//   #include of them does not meet the macros.
// SOCKET holds the host descriptor. Sockets are created close-on-exec, where
// Windows sockets are inheritable: no host program the platform starts can
// use them. Sending never raises SIGPIPE; a reset connection fails with
// WSAECONNRESET. fd_set is the host's bitmask, so FD_SET can hold descriptors
// below FD_SETSIZE (1024) only; select itself runs on poll(2). Options and
// flags have the host's values under their common names (SOL_SOCKET,
// SO_REUSEADDR, MSG_PEEK, FIONBIO, AI_PASSIVE, NI_NUMERICHOST...), the EAI_
// constants are the host's too, but getaddrinfo and getnameinfo return WSA
// codes as Windows does. recv and recvfrom also take the host's MSG_DONTWAIT,
// which Windows lacks: the call fails with WSAEWOULDBLOCK rather than wait,
// whatever the socket's mode. htons, inet_addr, inet_ntoa and freeaddrinfo are
// the host's. The POLL flags of WSAPoll have Windows' values, which replace the
// host's under the same names (HostPoll.h keeps the host's for code that polls
// host descriptors); WSAPOLLFD is a structure of its own, as Windows' name for
// it, struct pollfd, is the host's. getservbyname, getservbyport, inet_pton and
// inet_ntop work without a start-up, where Windows' service lookups want one:
// callers parse ports and addresses from settings before Winsock is started.
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/types.h>
#include <unistd.h>

#include <type_traits>

#include "platform/win32/Guid.h"
#include "platform/win32/LastError.h"
#include "platform/win32/Types.h"
#include "platform/win32/WinError.h"
#include "platform/winsock/HostPoll.h"

typedef UINT_PTR SOCKET;
#define INVALID_SOCKET ((SOCKET)(~0))
#define SOCKET_ERROR (-1)

#define SD_RECEIVE 0
#define SD_SEND 1
#define SD_BOTH 2

typedef struct sockaddr SOCKADDR, *PSOCKADDR, *LPSOCKADDR;
typedef struct sockaddr_in SOCKADDR_IN, *PSOCKADDR_IN, *LPSOCKADDR_IN;
typedef struct sockaddr_in6 SOCKADDR_IN6, *PSOCKADDR_IN6, *LPSOCKADDR_IN6;
typedef struct sockaddr_storage SOCKADDR_STORAGE, *PSOCKADDR_STORAGE, *LPSOCKADDR_STORAGE;
typedef struct in_addr IN_ADDR, *PIN_ADDR, *LPIN_ADDR;
typedef struct in6_addr IN6_ADDR, *PIN6_ADDR, *LPIN6_ADDR;
typedef struct addrinfo ADDRINFOA, *PADDRINFOA;
typedef struct hostent HOSTENT, *PHOSTENT, *LPHOSTENT;
// The host's linger has two ints; setsockopt and getsockopt of SO_LINGER also
// take Windows' four-byte form (two u_short) when given a length of 4.
typedef struct linger LINGER, *PLINGER, *LPLINGER;
typedef struct timeval TIMEVAL, *PTIMEVAL, *LPTIMEVAL;

#define WSADESCRIPTION_LEN 256
#define WSASYS_STATUS_LEN 128

typedef struct WSAData {
    WORD wVersion;
    WORD wHighVersion;
    unsigned short iMaxSockets;
    unsigned short iMaxUdpDg;
    char* lpVendorInfo;
    char szDescription[WSADESCRIPTION_LEN + 1];
    char szSystemStatus[WSASYS_STATUS_LEN + 1];
} WSADATA, *LPWSADATA;

extern "C" {
// Versions 1.1 to 2.2; reference counted with WSACleanup. Every socket and
// name call fails with WSANOTINITIALISED while no start-up is in force.
QVAPI int WINAPI WSAStartup(WORD versionRequested, LPWSADATA data);
QVAPI int WINAPI WSACleanup();
// The thread's last error, the same value GetLastError gives.
QVAPI int WINAPI WSAGetLastError();
QVAPI void WINAPI WSASetLastError(int error);
QVAPI int WINAPI closesocket(SOCKET s);
// FIONBIO and FIONREAD.
QVAPI int WINAPI ioctlsocket(SOCKET s, long cmd, u_long* argp);
}

// Event objects tied to a socket's network events (EventSelect.cpp). The
// events are the platform's manual-reset event handles.
typedef HANDLE WSAEVENT, *LPWSAEVENT;
#define WSA_INVALID_EVENT ((WSAEVENT)NULL)
#define WSA_INVALID_HANDLE ERROR_INVALID_HANDLE
#define WSA_NOT_ENOUGH_MEMORY ERROR_NOT_ENOUGH_MEMORY

#define FD_READ_BIT 0
#define FD_READ (1 << FD_READ_BIT)
#define FD_WRITE_BIT 1
#define FD_WRITE (1 << FD_WRITE_BIT)
#define FD_OOB_BIT 2
#define FD_OOB (1 << FD_OOB_BIT)
#define FD_ACCEPT_BIT 3
#define FD_ACCEPT (1 << FD_ACCEPT_BIT)
#define FD_CONNECT_BIT 4
#define FD_CONNECT (1 << FD_CONNECT_BIT)
#define FD_CLOSE_BIT 5
#define FD_CLOSE (1 << FD_CLOSE_BIT)
#define FD_MAX_EVENTS 10

#define WSAMAKESELECTREPLY(event, error) MAKELONG(event, error)
#define WSAGETSELECTEVENT(lParam) LOWORD(lParam)
#define WSAGETSELECTERROR(lParam) HIWORD(lParam)

typedef struct _WSANETWORKEVENTS {
    long lNetworkEvents;
    int iErrorCode[FD_MAX_EVENTS];
} WSANETWORKEVENTS, *LPWSANETWORKEVENTS;

extern "C" {
QVAPI WSAEVENT WINAPI WSACreateEvent();
QVAPI BOOL WINAPI WSACloseEvent(WSAEVENT hEvent);
// Makes the socket non-blocking and records the chosen network events until
// WSAEnumNetworkEvents takes them; a mask of 0 ends the association.
QVAPI int WINAPI WSAEventSelect(SOCKET s, WSAEVENT hEventObject, long lNetworkEvents);
// Takes the recorded events (and resets the event when one is given).
QVAPI int WINAPI WSAEnumNetworkEvents(SOCKET s, WSAEVENT hEventObject, LPWSANETWORKEVENTS lpNetworkEvents);
// Makes the socket non-blocking and posts message to the window for each
// chosen network event, wParam the socket and lParam
// WSAMAKESELECTREPLY(event, error); a mask of 0 ends it, as does closesocket.
// The window's thread notices the events in its message loop (no thread of
// its own watches), and an event is posted again only after the call that
// re-enables it: recv for FD_READ (another comes while data remains), accept
// for FD_ACCEPT, a send that failed with WSAEWOULDBLOCK for FD_WRITE. FD_WRITE
// also comes once connected, FD_CONNECT once with the connect's outcome, and
// FD_CLOSE once, after the data the peer sent before closing has been read.
// FD_OOB is accepted and never posted. An accepted socket takes the listening
// socket's window, message and events. WSAEINVAL for a window that is none.
QVAPI int WINAPI WSAAsyncSelect(SOCKET s, HWND hWnd, UINT wMsg, long lEvent);
}

// Readiness of several sockets at once, on the host's poll(2): any
// descriptor number works, where an fd_set holds those below 1024 only.
#undef POLLRDNORM
#undef POLLRDBAND
#undef POLLIN
#undef POLLPRI
#undef POLLWRNORM
#undef POLLOUT
#undef POLLWRBAND
#undef POLLERR
#undef POLLHUP
#undef POLLNVAL
#define POLLRDNORM 0x0100
#define POLLRDBAND 0x0200
#define POLLIN (POLLRDNORM | POLLRDBAND)
#define POLLPRI 0x0400
#define POLLWRNORM 0x0010
#define POLLOUT (POLLWRNORM)
#define POLLWRBAND 0x0020
#define POLLERR 0x0001
#define POLLHUP 0x0002
#define POLLNVAL 0x0004

typedef struct WSAPOLLFD {
    SOCKET fd;      // ignored when negative (INVALID_SOCKET)
    SHORT events;   // POLLRDNORM, POLLRDBAND, POLLWRNORM
    SHORT revents;  // those, and POLLERR, POLLHUP, POLLNVAL without being asked
} WSAPOLLFD, *PWSAPOLLFD, *LPWSAPOLLFD;

// Duplicating a socket: WSADuplicateSocketA describes it, WSASocketA makes
// the duplicate from that description once.
#define WSAPROTOCOL_LEN 255
#define MAX_PROTOCOL_CHAIN 7
#define FROM_PROTOCOL_INFO (-1)
#define WSA_FLAG_OVERLAPPED 0x01
#define WSA_FLAG_NO_HANDLE_INHERIT 0x80

typedef unsigned int GROUP;

typedef struct _WSAPROTOCOLCHAIN {
    int ChainLen;
    DWORD ChainEntries[MAX_PROTOCOL_CHAIN];
} WSAPROTOCOLCHAIN, *LPWSAPROTOCOLCHAIN;

typedef struct _WSAPROTOCOL_INFOA {
    DWORD dwServiceFlags1;
    DWORD dwServiceFlags2;
    DWORD dwServiceFlags3;
    DWORD dwServiceFlags4;
    DWORD dwProviderFlags;
    GUID ProviderId;
    DWORD dwCatalogEntryId;
    WSAPROTOCOLCHAIN ProtocolChain;
    int iVersion;
    int iAddressFamily;
    int iMaxSockAddr;
    int iMinSockAddr;
    int iSocketType;
    int iProtocol;
    int iProtocolMaxOffset;
    int iNetworkByteOrder;
    int iSecurityScheme;
    DWORD dwMessageSize;
    DWORD dwProviderReserved;
    CHAR szProtocol[WSAPROTOCOL_LEN + 1];
} WSAPROTOCOL_INFOA, *LPWSAPROTOCOL_INFOA;

typedef struct servent SERVENT, *PSERVENT, *LPSERVENT;

extern "C" {
// The number of entries with revents set, 0 when the time (milliseconds,
// negative: no limit) ran out. WSAEINVAL for events other than POLLRDNORM,
// POLLRDBAND and POLLWRNORM, and when no entry holds a valid socket; an
// invalid one among valid ones reports POLLNVAL. A stream whose peer has
// ended its side, or that was reset, reports POLLHUP, and POLLRDNORM when
// asked, as the next recv returns at once.
QVAPI int WINAPI WSAPoll(LPWSAPOLLFD fdArray, ULONG fds, INT timeout);
// Only for this process (WSAEINVAL for another): the description holds a
// duplicate descriptor until WSASocketA takes it, and one never taken stays
// open until the process ends.
QVAPI int WINAPI WSADuplicateSocketA(SOCKET s, DWORD dwProcessId, LPWSAPROTOCOL_INFOA lpProtocolInfo);
// With a description from WSADuplicateSocketA (and FROM_PROTOCOL_INFO or its
// own values for the first three), the duplicate: the same connection under
// a descriptor of its own, closed on its own. A description used before, or
// made up, fails with WSAEINVAL. Without one, a new socket as socket() makes;
// the group must be 0 and the flags are accepted and ignored (sockets are
// never inherited here).
QVAPI SOCKET WINAPI WSASocketA(int af, int type, int protocol, LPWSAPROTOCOL_INFOA lpProtocolInfo, GROUP g,
                               DWORD dwFlags);
// 1, 0 when the text is no address of the family, -1 with WSAEAFNOSUPPORT or
// WSAEFAULT.
QVAPI INT WINAPI InetPtonA(INT Family, PCSTR pszAddrString, PVOID pAddrBuf);
// NULL with WSAEAFNOSUPPORT, or ERROR_INVALID_PARAMETER when the buffer is
// missing or too small.
QVAPI PCSTR WINAPI InetNtopA(INT Family, const VOID* pAddr, PSTR pStringBuf, size_t StringBufSize);
}

QVAPI SOCKET WINAPI accept(SOCKET s, struct sockaddr* addr, int* addrlen);
QVAPI int WINAPI bind(SOCKET s, const struct sockaddr* name, int namelen);
QVAPI int WINAPI connect(SOCKET s, const struct sockaddr* name, int namelen);
QVAPI int WINAPI listen(SOCKET s, int backlog);
QVAPI int WINAPI shutdown(SOCKET s, int how);
// SO_RCVTIMEO and SO_SNDTIMEO take a DWORD of milliseconds, SO_ERROR gives a
// WSA code, as on Windows.
QVAPI int WINAPI setsockopt(SOCKET s, int level, int optname, const char* optval, int optlen);
QVAPI int WINAPI getsockopt(SOCKET s, int level, int optname, char* optval, int* optlen);
QVAPI int WINAPI getsockname(SOCKET s, struct sockaddr* name, int* namelen);
QVAPI int WINAPI getpeername(SOCKET s, struct sockaddr* name, int* namelen);

QVAPI int QvWsaSend(SOCKET s, const char* buf, int len, int flags);
QVAPI int QvWsaRecv(SOCKET s, char* buf, int len, int flags);
QVAPI int QvWsaSendTo(SOCKET s, const char* buf, int len, int flags, const struct sockaddr* to, int tolen);
QVAPI int QvWsaRecvFrom(SOCKET s, char* buf, int len, int flags, struct sockaddr* from, int* fromlen);

template <typename Len, typename = std::enable_if_t<std::is_integral_v<Len>>>
inline int send(SOCKET s, const char* buf, Len len, int flags)
{
    return QvWsaSend(s, buf, static_cast<int>(len), flags);
}

template <typename Len, typename = std::enable_if_t<std::is_integral_v<Len>>>
inline int recv(SOCKET s, char* buf, Len len, int flags)
{
    return QvWsaRecv(s, buf, static_cast<int>(len), flags);
}

template <typename Len, typename = std::enable_if_t<std::is_integral_v<Len>>>
inline int sendto(SOCKET s, const char* buf, Len len, int flags, const struct sockaddr* to, int tolen)
{
    return QvWsaSendTo(s, buf, static_cast<int>(len), flags, to, tolen);
}

template <typename Len, typename = std::enable_if_t<std::is_integral_v<Len>>>
inline int recvfrom(SOCKET s, char* buf, Len len, int flags, struct sockaddr* from, int* fromlen)
{
    return QvWsaRecvFrom(s, buf, static_cast<int>(len), flags, from, fromlen);
}

QVAPI SOCKET QvWsaSocket(int af, int type, int protocol);
// The first argument is ignored, as on Windows; a NULL timeout blocks, a zero
// one polls. The result counts each ready socket once per set it is ready in.
QVAPI int QvWsaSelect(int nfds, fd_set* readfds, fd_set* writefds, fd_set* exceptfds, const struct timeval* timeout);
QVAPI int QvWsaGetHostName(char* name, int namelen);
// IPv4 addresses only, as Windows gives them; NULL or "" names the local
// computer. The result is the calling thread's, valid until its next call.
QVAPI struct hostent* QvWsaGetHostByName(const char* name);
QVAPI int QvWsaGetAddrInfo(const char* node, const char* service, const struct addrinfo* hints,
                           struct addrinfo** result);
QVAPI int QvWsaGetNameInfo(const struct sockaddr* addr, socklen_t addrlen, char* host, DWORD hostlen, char* serv,
                           DWORD servlen, int flags);
// The thread's result, valid until its next call, as on Windows; NULL with
// WSANO_DATA when the service database has no such entry. The port is in
// network order.
QVAPI struct servent* QvWsaGetServByName(const char* name, const char* proto);
QVAPI struct servent* QvWsaGetServByPort(int port, const char* proto);

// The WSA code that stands for a C library errno value.
QVAPI int QvErrnoToWsaError(int err);

#define socket(af, type, protocol) QvWsaSocket(af, type, protocol)
#define select(nfds, readfds, writefds, exceptfds, timeout) QvWsaSelect(nfds, readfds, writefds, exceptfds, timeout)
#define gethostname(name, namelen) QvWsaGetHostName(name, namelen)
#define gethostbyname(name) QvWsaGetHostByName(name)
#define getaddrinfo(node, service, hints, result) QvWsaGetAddrInfo(node, service, hints, result)
#define getnameinfo(addr, addrlen, host, hostlen, serv, servlen, flags) \
    QvWsaGetNameInfo(addr, addrlen, host, hostlen, serv, servlen, flags)
#define getservbyname(name, proto) QvWsaGetServByName(name, proto)
#define getservbyport(port, proto) QvWsaGetServByPort(port, proto)
#define inet_pton(family, text, address) InetPtonA(family, text, address)
#define inet_ntop(family, address, text, size) InetNtopA(family, address, text, size)
