/*
 * Turns a socket error code into printable text by searching one constant table that holds both
 * the library's own codes and Winsock's. A hit is formatted with the number behind the text. A
 * miss falls through to GetLastErrorText, which takes no code and so cannot know which one was
 * asked for. GetLastSockErrorText puts the calling thread's last Winsock error through the same
 * search. The table never changes, so threads can search it at the same time without a lock.
 */
#include "network/SockError.h"

#include "foundation/ErrorText.h"
#include "platform/winsock/WinSock.h"

namespace {

// One row of the table. The text points to a string literal, so a row owns nothing.
struct SockErrorEntry {
    int code;
    LPCTSTR text;
};

// Rows are tried from the top and the first equal code wins, so a second row for the same code
// would never be reached; the order has no other meaning. Code 0 has a row of its own, so asking
// after a success gives "Successful request. (0)" and does not reach the fallback.
const SockErrorEntry kSockErrors[] = {
    {0, "Successful request."},
    {SockErrorSslConnect, "Unable to establish SSL connection."},
    {SockErrorProxyReply, "Unable to read proxy connection reply."},
    {SockErrorProxyRequest, "Unable to send proxy connection request."},
    {SockErrorInUse, "Socket already in use"},
    {SockErrorClosed, "Connection closed by remote host."},
    {SockErrorTimeout, "Wait for reading datas timed out."},
    {SockErrorAsyncLock, "Asynchrone thread: Unable to lock read buffer."},
    {SockErrorAsyncReadErrors, "Asynchrone thread: too many read errors."},
    {SockErrorAsyncCreate, "Asynchrone thread: Unable to create."},
    {SockErrorAsyncStarted, "Asynchrone thread: already started."},
    {WSAEINTR, "The (blocking) call was canceled."},
    {WSAEBADF, "WSAEBADF ???"},
    {WSAEACCES, "The requested address is a broadcast address, but the appropriate flag was not set."},
    {WSAEFAULT, "The namelen argument is too small (less than the size of a struct sockaddr)."},
    {WSAEINVAL, "The Windows Sockets version specified by the application is not supported by this DLL."},
    {WSAEMFILE, "No more file descriptors are available."},
    {WSAEWOULDBLOCK, "The socket is marked as nonblocking and SO_LINGER is set to a nonzero timeout value."},
    {WSAEINPROGRESS, "A blocking Windows Sockets operation is in progress."},
    {WSAENOTSOCK, "The descriptor is not a socket."},
    {WSAEDESTADDRREQ, "A destination address is required."},
    {WSAEMSGSIZE, "The datagram was too large to fit into the specified buffer and was truncated."},
    {WSAEPROTOTYPE, "The specified protocol is the wrong type for this socket."},
    {WSAENOPROTOOPT,
     "The option is unknown or unsupported. In particular, SO_BROADCAST is not supported on sockets of type "
     "SOCK_STREAM, while SO_DONTLINGER, SO_KEEPALIVE, SO_LINGER and SO_OOBINLINE are not supported on sockets of "
     "type SOCK_DGRAM."},
    {WSAEPROTONOSUPPORT, "The specified protocol is not supported."},
    {WSAESOCKTNOSUPPORT, "The specified socket type is not supported in this address family."},
    {WSAEOPNOTSUPP, "The referenced socket is not of a type that supports the listen operation."},
    {WSAEAFNOSUPPORT, "The specified address family is not supported by this protocol."},
    {WSAEADDRINUSE, "The specified address is already in use. (See the SO_REUSEADDR socket option under setsockopt.)"},
    {WSAEADDRNOTAVAIL, "The specified address is not available from the local computer."},
    {WSAENETDOWN, "The Windows Sockets implementation has detected that the network subsystem has failed."},
    {WSAENETUNREACH, "The network can't be reached from this host at this time."},
    {WSAENETRESET, "Connection has timed out when SO_KEEPALIVE is set."},
    {WSAECONNABORTED, "The virtual circuit was aborted due to timeout or other failure."},
    {WSAECONNRESET, "The virtual circuit was reset by the remote side."},
    {WSAENOBUFS, "No buffer space is available. The socket cannot be created."},
    {WSAEISCONN, "The socket is already connected."},
    {WSAENOTCONN, "The socket is not connected."},
    {WSAESHUTDOWN,
     "The socket has been shut down; it is not possible to recv on a socket after shutdown has been invoked with "
     "how set to 0 or 2."},
    {WSAETIMEDOUT, "Attempt to connect timed out without establishing a connection."},
    {WSAECONNREFUSED, "The attempt to connect was forcefully rejected."},
    {WSAEHOSTUNREACH, "Host unreachable"},
    {WSASYSNOTREADY, "Indicates that the underlying network subsystem is not ready for network communication."},
    {WSAVERNOTSUPPORTED,
     "The version of Windows Sockets support requested is not provided by this particular Windows Sockets "
     "implementation."},
    {WSANOTINITIALISED, "A successful WSAStartup must occur before using this function."},
    {WSAHOST_NOT_FOUND, "Authoritative Answer Host not found."},
    {WSATRY_AGAIN, "Non-Authoritative Host not found, or SERVERFAIL."},
    {WSANO_RECOVERY, "Nonrecoverable errors: FORMERR, REFUSED, NOTIMP."},
    {WSANO_DATA, "Valid name, no data record of requested type."},
};

} // namespace

// Returns at the first matching row: SockErrorTimeout, which is 9949, gives "Wait for reading
// datas timed out. (9949)".
CString GetSockErrorText(int code)
{
    for (const SockErrorEntry& entry : kSockErrors) {
        if (entry.code == code) {
            CString text;
            // The table text goes in as an argument, not as the format, so a percent sign in a new
            // row would be printed as it stands.
            text.Format("%s (%d)", entry.text, code);
            return text;
        }
    }
    // No row matched. The code is not added here, so a caller that wants the number of an unlisted
    // code in its message has to print it itself.
    return CString(GetLastErrorText());
}

CString GetLastSockErrorText()
{
    // The error is read before any text is built, since a later socket call on this thread could
    // replace it.
    return GetSockErrorText(WSAGetLastError());
}
