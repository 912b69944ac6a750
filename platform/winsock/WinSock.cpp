// Stands in for Windows Sockets over the host's sockets: start-up, the WSA code
// of each failure, the socket calls, their options, select and WSAPoll, and the
// duplication of a socket (within this process only: the description that
// WSADuplicateSocketA hands out holds a host descriptor, which no other
// process can take).
#include "platform/winsock/internal/WinSockState.h"

#include <fcntl.h>
#include <sys/uio.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>
#include <vector>

#include "platform/win32/Process.h"

// The host's functions behind these Windows names are called here. The host's
// overloads of the other names are reached by their host argument types (int
// descriptor, void* buffer, socklen_t length).
#undef socket
#undef select

namespace {

// Makes the test and the decrement in WSACleanup one step, so that two cleanups cannot both take
// the last start-up.
std::mutex g_startupLock;
// Successful start-ups not yet cleaned up. Atomic because QvWsaStarted reads it on each call
// without the lock.
std::atomic<int> g_startups{0};

// What Windows knows of a socket that its host descriptor does not tell.
enum SocketFlag : unsigned {
    // Set by connect; cleared when select or WSAPoll learns the outcome, or when a repeated
    // connect succeeds.
    kConnecting = 1,  // a non-blocking connect is under way
    // Lets FailSend tell a send after our own shutdown from one to a peer that has gone.
    kSendShut = 2,    // shut down for sending
    // Lets Receive tell our own shutdown from the peer's orderly end; the host returns 0 for both.
    kReceiveShut = 4, // shut down for receiving
};

// A socket of the platform's making keeps its type from its creation, so that
// the readiness and event calls need not ask the host on every call.
struct TSocketState {
    int type = 0;       // SOCK_STREAM...; 0 for a descriptor made elsewhere
    unsigned flags = 0; // SocketFlag bits
};

// Guards g_state. The helpers below take it themselves and it is not recursive, so code that holds
// it must work on the map directly, as QvWsaSelect does.
std::mutex g_stateLock;
std::unordered_map<int, TSocketState> g_state;

// Under the lock: an entry that tells nothing goes.
void EraseIfEmpty(std::unordered_map<int, TSocketState>::iterator it)
{
    // The iterator may be invalid after this call, so callers must not use it again.
    if (!it->second.type && !it->second.flags)
        g_state.erase(it);
}

void SetFlags(int fd, unsigned flags)
{
    std::lock_guard<std::mutex> guard(g_stateLock);
    // Creates the entry if there is none; its type then stays 0, which sends QvWsaSocketType to
    // the host.
    g_state[fd].flags |= flags;
}

void ClearFlags(int fd, unsigned flags)
{
    std::lock_guard<std::mutex> guard(g_stateLock);
    auto it = g_state.find(fd);
    if (it != g_state.end()) {
        it->second.flags &= ~flags;
        EraseIfEmpty(it);
    }
}

bool HasFlag(int fd, unsigned flag)
{
    std::lock_guard<std::mutex> guard(g_stateLock);
    auto it = g_state.find(fd);
    return it != g_state.end() && (it->second.flags & flag);
}

// A descriptor number is reused: a new socket starts with no state but its
// type, and a closed one leaves nothing behind.
void Remember(int fd, int type)
{
    std::lock_guard<std::mutex> guard(g_stateLock);
    // Assignment, not insertion, so that whatever an earlier socket of the same number left behind
    // is replaced.
    g_state[fd] = TSocketState{type, 0};
}

void Forget(int fd)
{
    std::lock_guard<std::mutex> guard(g_stateLock);
    g_state.erase(fd);
}

int Fd(SOCKET s)
{
    // INVALID_SOCKET and other values beyond int become -1, which the host refuses with EBADF,
    // reported as WSAENOTSOCK. A plain cast could hit some other open descriptor.
    return s > SOCKET(INT_MAX) ? -1 : int(s);
}

int FailErrno()
{
    return QvWsaFail(QvErrnoToWsaError(errno));
}

bool IsBlocking(int fd)
{
    // A descriptor that fcntl refuses counts as not blocking, so FailTransfer does not turn its
    // error into a time-out.
    int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && !(flags & O_NONBLOCK);
}

// A transfer that failed. On a blocking socket EAGAIN means that SO_RCVTIMEO or
// SO_SNDTIMEO ran out, which Windows reports as a time-out, unless the call
// itself asked not to wait.
int FailTransfer(int fd, int flags = 0)
{
    // Taken first, because the fcntl in IsBlocking can overwrite errno.
    int err = errno;
    if ((err == EAGAIN || err == EWOULDBLOCK) && !(flags & MSG_DONTWAIT) && IsBlocking(fd))
        return QvWsaFail(WSAETIMEDOUT);
    return QvWsaFail(QvErrnoToWsaError(err));
}

// Shared by recv and recvfrom; recv passes no address. It uses recvmsg because msg_flags then
// tells whether a datagram was cut, which a plain byte count does not.
int Receive(SOCKET s, char* buf, int len, int flags, struct sockaddr* from, int* fromlen)
{
    if (!QvWsaStarted())
        return SOCKET_ERROR;
    // An empty buffer may be null, but an address buffer must come with its length.
    if (len < 0 || (!buf && len > 0) || (from && (!fromlen || *fromlen < 0)))
        return QvWsaFail(WSAEFAULT);
    int fd = Fd(s);
    iovec part{buf, size_t(len)};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    if (from) {
        message.msg_name = from;
        message.msg_namelen = socklen_t(*fromlen);
    }
    ssize_t received;
    do
        received = ::recvmsg(fd, &message, flags);
    while (received < 0 && errno == EINTR);
    // errno is put back after the event call, since FailTransfer reads it below.
    const int err = errno;
    // Runs after each attempt, failed ones included, so that the event side hears of a receive
    // that found nothing.
    QvWsaEventReenable(fd, FD_READ);
    errno = err;
    if (received < 0)
        return FailTransfer(fd, flags);
    // The host reports the address's full length even if it stored less: a 28-byte IPv6 address in
    // a 16-byte buffer is reported here as 16.
    if (from)
        *fromlen = int(std::min(message.msg_namelen, socklen_t(*fromlen)));
    // Windows fills the buffer with the first part of a larger datagram and
    // fails the call.
    if (message.msg_flags & MSG_TRUNC)
        return QvWsaFail(WSAEMSGSIZE);
    // Zero normally means that the peer has finished. It becomes an error only if this side shut
    // down receiving, and not for a zero-length buffer, where 0 is the plain result.
    if (received == 0 && len > 0 && HasFlag(fd, kReceiveShut))
        return QvWsaFail(WSAESHUTDOWN);
    return int(received);
}

// Must be called straight after the failed host call, while errno is still that call's.
int FailSend(int fd)
{
    // The host gives EPIPE both when this side has shut down sending and when the connection is
    // gone; the recorded flag separates the two.
    if (errno == EPIPE)
        return QvWsaFail(HasFlag(fd, kSendShut) ? WSAESHUTDOWN : WSAECONNRESET);
    const int result = FailTransfer(fd);
    // Only a full send buffer leads to a later moment when the socket is writable again, so the
    // write event is re-armed in that case alone.
    if (WSAGetLastError() == WSAEWOULDBLOCK)
        QvWsaEventReenable(fd, FD_WRITE);
    return result;
}

} // namespace

// Sets the last error itself, so a caller that gets false just returns its own failure value.
bool QvWsaStarted()
{
    if (g_startups.load() > 0)
        return true;
    SetLastError(WSANOTINITIALISED);
    return false;
}

// Returns SOCKET_ERROR so that calls with an int result can fail in one statement; those that
// return a SOCKET ignore it and return INVALID_SOCKET.
int QvWsaFail(int error)
{
    SetLastError(DWORD(error));
    return SOCKET_ERROR;
}

// Answers from the recorded type if there is one and asks the host otherwise. The host's answer is
// not recorded, because nothing here would remove it if such a descriptor were closed elsewhere.
// False means that the descriptor is no socket, which Poll and WSADuplicateSocketA use as their
// validity test.
bool QvWsaSocketType(int fd, int& type)
{
    if (fd < 0)
        return false;
    {
        std::lock_guard<std::mutex> guard(g_stateLock);
        auto it = g_state.find(fd);
        // An entry may hold flags alone; its type of 0 is no answer.
        if (it != g_state.end() && it->second.type) {
            type = it->second.type;
            return true;
        }
    }
    socklen_t length = sizeof type;
    return ::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) == 0;
}

// Several host errors share one WSA code, so the mapping cannot be reversed. Zero stays zero,
// which getsockopt relies on when SO_ERROR holds no error.
int QvErrnoToWsaError(int err)
{
    switch (err) {
    case 0: return 0;
    case EINTR: return WSAEINTR;
    case EBADF:
    case ENOTSOCK: return WSAENOTSOCK;
    case EACCES:
    case EPERM: return WSAEACCES;
    case EFAULT: return WSAEFAULT;
    case EINVAL: return WSAEINVAL;
    case EMFILE:
    case ENFILE: return WSAEMFILE;
    case EAGAIN:
    // The host's answer to a non-blocking connect just begun; Windows uses the would-block code
    // for it.
    case EINPROGRESS: return WSAEWOULDBLOCK;
    case EALREADY: return WSAEALREADY;
    case EDESTADDRREQ: return WSAEDESTADDRREQ;
    case EMSGSIZE: return WSAEMSGSIZE;
    case EPROTOTYPE: return WSAEPROTOTYPE;
    case ENOPROTOOPT: return WSAENOPROTOOPT;
    case EPROTONOSUPPORT: return WSAEPROTONOSUPPORT;
    case ESOCKTNOSUPPORT: return WSAESOCKTNOSUPPORT;
    case EOPNOTSUPP: return WSAEOPNOTSUPP;
    case EPFNOSUPPORT: return WSAEPFNOSUPPORT;
    case EAFNOSUPPORT: return WSAEAFNOSUPPORT;
    case EADDRINUSE: return WSAEADDRINUSE;
    case EADDRNOTAVAIL: return WSAEADDRNOTAVAIL;
    case ENETDOWN: return WSAENETDOWN;
    case ENETUNREACH: return WSAENETUNREACH;
    case ENETRESET: return WSAENETRESET;
    case ECONNABORTED: return WSAECONNABORTED;
    case ECONNRESET:
    case EPIPE: return WSAECONNRESET;
    case ENOBUFS:
    case ENOMEM: return WSAENOBUFS;
    case EISCONN: return WSAEISCONN;
    case ENOTCONN: return WSAENOTCONN;
    case ESHUTDOWN: return WSAESHUTDOWN;
    case ETOOMANYREFS: return WSAETOOMANYREFS;
    case ETIMEDOUT: return WSAETIMEDOUT;
    case ECONNREFUSED: return WSAECONNREFUSED;
    case ELOOP: return WSAELOOP;
    case ENAMETOOLONG: return WSAENAMETOOLONG;
    case EHOSTDOWN: return WSAEHOSTDOWN;
    case EHOSTUNREACH: return WSAEHOSTUNREACH;
    case ENOTEMPTY: return WSAENOTEMPTY;
    case EUSERS: return WSAEUSERS;
    case EDQUOT: return WSAEDQUOT;
    case ESTALE: return WSAESTALE;
    case EREMOTE: return WSAEREMOTE;
    default: return WSASYSCALLFAILURE;
    }
}

// Returns the error code itself rather than SOCKET_ERROR. Only a success is counted, so only a
// success needs a matching WSACleanup.
extern "C" int WINAPI WSAStartup(WORD versionRequested, LPWSADATA data)
{
    if (!data) {
        SetLastError(WSAEFAULT);
        return WSAEFAULT;
    }
    // The major version is in the low byte, so the word cannot be compared as it stands.
    const int major = LOBYTE(versionRequested);
    const int minor = HIBYTE(versionRequested);
    std::memset(data, 0, sizeof(*data));
    data->wHighVersion = MAKEWORD(2, 2);
    std::strcpy(data->szDescription, "WinSock 2.0");
    std::strcpy(data->szSystemStatus, "Running");
    // With the major part on top, versions compare in order: 1.1 is 0x0101 and 2.2 is 0x0202, so
    // 1.0 (0x0100) and 2.3 (0x0203) are refused.
    const int requested = major * 256 + minor;
    if (requested < 0x0101 || requested > 0x0202) {
        data->wVersion = MAKEWORD(2, 2);
        SetLastError(WSAVERNOTSUPPORTED);
        return WSAVERNOTSUPPORTED;
    }
    // The caller gets the version it asked for, while wHighVersion stays at 2.2.
    data->wVersion = versionRequested;
    if (major == 1) {
        // Version 1 callers size their socket use by these; version 2 ignores them.
        data->iMaxSockets = 32767;
        data->iMaxUdpDg = 65467;
    }
    std::lock_guard<std::mutex> guard(g_startupLock);
    ++g_startups;
    return 0;
}

// Only takes back one start-up. Sockets still open stay open, but calls that check for a start-up
// fail once the count is 0.
extern "C" int WINAPI WSACleanup()
{
    std::lock_guard<std::mutex> guard(g_startupLock);
    if (g_startups.load() == 0)
        return QvWsaFail(WSANOTINITIALISED);
    --g_startups;
    return 0;
}

extern "C" int WINAPI WSAGetLastError()
{
    // The socket error is the thread's ordinary last error, so it has to be read before another
    // call replaces it.
    return int(GetLastError());
}

extern "C" void WINAPI WSASetLastError(int error)
{
    SetLastError(DWORD(error));
}

SOCKET QvWsaSocket(int af, int type, int protocol)
{
    if (!QvWsaStarted())
        return INVALID_SOCKET;
    // Close-on-exec keeps the descriptor out of programs that this process starts.
    int fd = ::socket(af, type | SOCK_CLOEXEC, protocol);
    if (fd < 0) {
        FailErrno();
        return INVALID_SOCKET;
    }
    // The host lets creation flags ride in the type; without them the stored value compares equal
    // to SOCK_STREAM in Poll.
    Remember(fd, type & ~(SOCK_NONBLOCK | SOCK_CLOEXEC));
    // The number may have belonged to a socket closed by other means, whose event state must not
    // pass to this one.
    QvWsaEventForget(fd);
    return SOCKET(fd);
}

extern "C" int WINAPI closesocket(SOCKET s)
{
    if (!QvWsaStarted())
        return SOCKET_ERROR;
    int fd = Fd(s);
    // Both records go before the close. Once the descriptor is closed another thread can be given
    // the same number, and forgetting it then would erase the new socket's state.
    Forget(fd);
    QvWsaEventForget(fd);
    // The descriptor is gone even when close reports EINTR.
    if (::close(fd) != 0 && errno != EINTR)
        return FailErrno();
    return 0;
}

extern "C" int WINAPI ioctlsocket(SOCKET s, long cmd, u_long* argp)
{
    if (!QvWsaStarted())
        return SOCKET_ERROR;
    if (!argp)
        return QvWsaFail(WSAEFAULT);
    int fd = Fd(s);
    if (cmd == long(FIONBIO)) {
        int flags = ::fcntl(fd, F_GETFL);
        if (flags < 0)
            return FailErrno();
        // Changes the one bit and keeps the other status flags that F_GETFL returned.
        flags = *argp ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
        if (::fcntl(fd, F_SETFL, flags) != 0)
            return FailErrno();
        return 0;
    }
    if (cmd == long(FIONREAD)) {
        // The host writes an int, while the caller's u_long may be wider, so the value goes
        // through a local.
        int available = 0;
        if (::ioctl(fd, FIONREAD, &available) != 0)
            return FailErrno();
        *argp = u_long(available);
        return 0;
    }
    return QvWsaFail(WSAEINVAL);
}

SOCKET WINAPI accept(SOCKET s, struct sockaddr* addr, int* addrlen)
{
    if (!QvWsaStarted())
        return INVALID_SOCKET;
    if (addr && (!addrlen || *addrlen < 0)) {
        QvWsaFail(WSAEFAULT);
        return INVALID_SOCKET;
    }
    int fd = Fd(s);
    // The accepted socket has the listening socket's blocking mode, as on
    // Windows; the host would make it blocking.
    int flags = SOCK_CLOEXEC | (IsBlocking(fd) ? 0 : SOCK_NONBLOCK);
    socklen_t length = addr ? socklen_t(*addrlen) : 0;
    int client;
    do
        client = ::accept4(fd, addr, addr ? &length : nullptr, flags);
    while (client < 0 && errno == EINTR);
    // Saved across the event call, because FailTransfer needs the errno of accept4.
    const int err = errno;
    QvWsaEventReenable(fd, FD_ACCEPT);
    errno = err;
    if (client < 0) {
        FailTransfer(fd);
        return INVALID_SOCKET;
    }
    // As in Receive, the length is limited to what the caller's buffer can hold.
    if (addr)
        *addrlen = int(std::min(length, socklen_t(*addrlen)));
    // A connection has its listener's type, so it is recorded without asking the host about the
    // client. If the type cannot be had, an old entry under the reused number is still removed.
    int type = 0;
    if (QvWsaSocketType(fd, type))
        Remember(client, type);
    else
        Forget(client);
    // Old event state goes before the listener's is passed on; the reverse order would wipe what
    // the client had just been given.
    QvWsaEventForget(client);
    QvWsaEventInherit(fd, client);
    return SOCKET(client);
}

int WINAPI bind(SOCKET s, const struct sockaddr* name, int namelen)
{
    if (!QvWsaStarted())
        return SOCKET_ERROR;
    if (!name || namelen < 0)
        return QvWsaFail(WSAEFAULT);
    if (::bind(Fd(s), name, socklen_t(namelen)) != 0)
        return FailErrno();
    return 0;
}

int WINAPI connect(SOCKET s, const struct sockaddr* name, int namelen)
{
    if (!QvWsaStarted())
        return SOCKET_ERROR;
    if (!name || namelen < 0)
        return QvWsaFail(WSAEFAULT);
    int fd = Fd(s);
    if (::connect(fd, name, socklen_t(namelen)) == 0) {
        ClearFlags(fd, kConnecting);
        QvWsaEventChanged(fd);
        return 0;
    }
    // Saved before the event call, which may change errno; the branches below depend on it.
    int err = errno;
    QvWsaEventChanged(fd);
    if (err == EINTR) {
        // A signal does not end a blocking connect on Windows: wait for its
        // outcome, which the host goes on producing.
        pollfd outcome{fd, QvHostPoll::Out, 0};
        // Waits without limit and starts again after each further signal; the socket turns
        // writable when the connect succeeds or fails.
        while (::poll(&outcome, 1, -1) < 0 && errno == EINTR) {
        }
        // SO_ERROR tells which of the two it was: 0 means connected, anything else is the reason
        // for the failure.
        int soError = 0;
        socklen_t length = sizeof soError;
        ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &length);
        return soError ? QvWsaFail(QvErrnoToWsaError(soError)) : 0;
    }
    if (err == EINPROGRESS) {
        // On a blocking socket the host gives up when SO_SNDTIMEO runs out.
        if (IsBlocking(fd))
            return QvWsaFail(WSAETIMEDOUT);
        // From here on select reports this socket by the connect rules, until the outcome has been
        // seen.
        SetFlags(fd, kConnecting);
        return QvWsaFail(WSAEWOULDBLOCK);
    }
    return QvWsaFail(QvErrnoToWsaError(err));
}

int WINAPI listen(SOCKET s, int backlog)
{
    if (!QvWsaStarted())
        return SOCKET_ERROR;
    if (::listen(Fd(s), backlog) != 0)
        return FailErrno();
    // A listening socket becomes ready for other reasons than before, so the event side is told.
    QvWsaEventChanged(Fd(s));
    return 0;
}

int WINAPI shutdown(SOCKET s, int how)
{
    if (!QvWsaStarted())
        return SOCKET_ERROR;
    int fd = Fd(s);
    if (::shutdown(fd, how) != 0)
        return FailErrno();
    // Recorded only after the host has agreed. The host refuses values it does not know, so the
    // last case is a shutdown of both directions.
    SetFlags(fd, how == SD_RECEIVE ? kReceiveShut : how == SD_SEND ? kSendShut : (kSendShut | kReceiveShut));
    return 0;
}

int QvWsaSend(SOCKET s, const char* buf, int len, int flags)
{
    if (!QvWsaStarted())
        return SOCKET_ERROR;
    if (len < 0 || (!buf && len > 0))
        return QvWsaFail(WSAEFAULT);
    int fd = Fd(s);
    ssize_t sent;
    // MSG_NOSIGNAL makes a send on a broken connection fail with EPIPE; without it the host raises
    // SIGPIPE, which by default ends the process. A send interrupted before it moved any data is
    // repeated.
    do
        sent = ::send(fd, static_cast<const void*>(buf), size_t(len), flags | MSG_NOSIGNAL);
    while (sent < 0 && errno == EINTR);
    if (sent < 0)
        return FailSend(fd);
    // On a non-blocking socket this can be less than len; sending the rest is up to the caller.
    return int(sent);
}

int QvWsaRecv(SOCKET s, char* buf, int len, int flags)
{
    return Receive(s, buf, len, flags, nullptr, nullptr);
}

// With a null address and a tolen of 0 this works like a plain send on a connected socket. Errors
// take the same path as in QvWsaSend.
int QvWsaSendTo(SOCKET s, const char* buf, int len, int flags, const struct sockaddr* to, int tolen)
{
    if (!QvWsaStarted())
        return SOCKET_ERROR;
    if (len < 0 || (!buf && len > 0) || tolen < 0)
        return QvWsaFail(WSAEFAULT);
    int fd = Fd(s);
    ssize_t sent;
    do
        sent = ::sendto(fd, static_cast<const void*>(buf), size_t(len), flags | MSG_NOSIGNAL, to, socklen_t(tolen));
    while (sent < 0 && errno == EINTR);
    if (sent < 0)
        return FailSend(fd);
    return int(sent);
}

int QvWsaRecvFrom(SOCKET s, char* buf, int len, int flags, struct sockaddr* from, int* fromlen)
{
    return Receive(s, buf, len, flags, from, fromlen);
}

int WINAPI setsockopt(SOCKET s, int level, int optname, const char* optval, int optlen)
{
    if (!QvWsaStarted())
        return SOCKET_ERROR;
    if (optlen < 0 || (!optval && optlen > 0))
        return QvWsaFail(WSAEFAULT);
    int fd = Fd(s);
    int rc;
    // Windows passes time-outs as a DWORD of milliseconds where the host wants a timeval.
    if (level == SOL_SOCKET && (optname == SO_RCVTIMEO || optname == SO_SNDTIMEO)) {
        DWORD milliseconds;
        if (optlen < int(sizeof milliseconds))
            return QvWsaFail(WSAEFAULT);
        std::memcpy(&milliseconds, optval, sizeof milliseconds);
        // 1500 ms becomes 1 s and 500000 us. Zero stays zero, which means no time-out on both
        // sides.
        timeval timeout{time_t(milliseconds / 1000), suseconds_t((milliseconds % 1000) * 1000)};
        rc = ::setsockopt(fd, level, optname, &timeout, sizeof timeout);
    } else if (level == SOL_SOCKET && optname == SO_LINGER && optlen == int(2 * sizeof(u_short))) {
        // Windows' linger is two 16-bit fields, the host's two ints. The length tells them apart:
        // 4 bytes are converted here, and a host-sized structure goes through the general branch.
        u_short fields[2];
        std::memcpy(fields, optval, sizeof fields);
        linger value{fields[0] != 0, fields[1]};
        rc = ::setsockopt(fd, level, optname, &value, sizeof value);
    } else {
        // Passed on as it is, so level, option number and value layout must already be the host's.
        rc = ::setsockopt(fd, level, optname, static_cast<const void*>(optval), socklen_t(optlen));
    }
    if (rc != 0)
        return FailErrno();
    return 0;
}

int WINAPI getsockopt(SOCKET s, int level, int optname, char* optval, int* optlen)
{
    if (!QvWsaStarted())
        return SOCKET_ERROR;
    if (!optval || !optlen || *optlen < 0)
        return QvWsaFail(WSAEFAULT);
    int fd = Fd(s);
    if (level == SOL_SOCKET && (optname == SO_RCVTIMEO || optname == SO_SNDTIMEO)) {
        DWORD milliseconds;
        if (*optlen < int(sizeof milliseconds))
            return QvWsaFail(WSAEFAULT);
        timeval timeout{};
        socklen_t length = sizeof timeout;
        if (::getsockopt(fd, level, optname, &timeout, &length) != 0)
            return FailErrno();
        // The reverse of setsockopt: 1 s and 500000 us give 1500. Fractions of a millisecond are
        // dropped.
        milliseconds = DWORD(timeout.tv_sec * 1000 + timeout.tv_usec / 1000);
        std::memcpy(optval, &milliseconds, sizeof milliseconds);
        *optlen = int(sizeof milliseconds);
        return 0;
    }
    // Only a buffer of exactly 4 bytes gets the Windows layout, matching the test in setsockopt.
    if (level == SOL_SOCKET && optname == SO_LINGER && *optlen == int(2 * sizeof(u_short))) {
        linger value{};
        socklen_t length = sizeof value;
        if (::getsockopt(fd, level, optname, &value, &length) != 0)
            return FailErrno();
        u_short fields[2] = {u_short(value.l_onoff != 0), u_short(value.l_linger)};
        std::memcpy(optval, fields, sizeof fields);
        return 0;
    }
    socklen_t length = socklen_t(*optlen);
    if (::getsockopt(fd, level, optname, static_cast<void*>(optval), &length) != 0)
        return FailErrno();
    // The value itself is a host error number and needs translating: ECONNREFUSED becomes
    // WSAECONNREFUSED, and 0 stays 0. The length test ensures that a whole int was written.
    // Reading the option also clears the pending error on the host.
    if (level == SOL_SOCKET && optname == SO_ERROR && length >= sizeof(int)) {
        int error;
        std::memcpy(&error, optval, sizeof error);
        error = QvErrnoToWsaError(error);
        std::memcpy(optval, &error, sizeof error);
    }
    *optlen = int(length);
    return 0;
}

namespace {

// Windows fails a name buffer that is too small where the host cuts the name.
int NameCall(int (*call)(int, struct sockaddr*, socklen_t*), SOCKET s, struct sockaddr* name, int* namelen)
{
    if (!QvWsaStarted())
        return SOCKET_ERROR;
    if (!name || !namelen || *namelen < 0)
        return QvWsaFail(WSAEFAULT);
    socklen_t length = socklen_t(*namelen);
    // The host's function comes in as a pointer, so both name calls share these checks.
    if (call(Fd(s), name, &length) != 0)
        return FailErrno();
    // The host returns the full length even when it cut the name: 28 for an IPv6 name in a 16-byte
    // buffer. The caller's *namelen is then left as it was.
    if (length > socklen_t(*namelen))
        return QvWsaFail(WSAEFAULT);
    *namelen = int(length);
    return 0;
}

// The Windows call of the same name is an overload in this file. The host argument types select
// the host's function here and give NameCall one plain signature to point to.
int HostSockName(int fd, struct sockaddr* name, socklen_t* length)
{
    return ::getsockname(fd, name, length);
}

int HostPeerName(int fd, struct sockaddr* name, socklen_t* length)
{
    return ::getpeername(fd, name, length);
}

} // namespace

int WINAPI getsockname(SOCKET s, struct sockaddr* name, int* namelen)
{
    return NameCall(HostSockName, s, name, namelen);
}

int WINAPI getpeername(SOCKET s, struct sockaddr* name, int* namelen)
{
    return NameCall(HostPeerName, s, name, namelen);
}

namespace {

// Remembers which sets a socket came from, because the sets are emptied before the answers go in.
enum SetMember : unsigned char { kInRead = 1, kInWrite = 2, kInExcept = 4 };

// To the microsecond, as Windows waits: a wait of 100 us rounded to whole
// milliseconds would turn a polling loop into a busy one.
struct timespec RemainingTime(std::chrono::steady_clock::time_point deadline)
{
    auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - std::chrono::steady_clock::now());
    // A deadline already passed gives 0, an immediate check; ppoll refuses a negative time.
    long long ns = std::max<long long>(left.count(), 0);
    return timespec{time_t(ns / 1000000000), long(ns % 1000000000)};
}

} // namespace

// Turns the three sets into one ppoll list, waits, then writes the answers back into the same
// sets. The first parameter is ignored, so every number below FD_SETSIZE is tested. The result
// counts set memberships, not sockets: one that is both readable and writable adds 2.
int QvWsaSelect(int, fd_set* readfds, fd_set* writefds, fd_set* exceptfds, const struct timeval* timeout)
{
    if (!QvWsaStarted())
        return SOCKET_ERROR;
    if (timeout && (timeout->tv_sec < 0 || timeout->tv_usec < 0))
        return QvWsaFail(WSAEINVAL);
    std::vector<pollfd> polls;
    // Runs parallel to polls: members[i] belongs to polls[i].
    std::vector<unsigned char> members;
    for (int fd = 0; fd < FD_SETSIZE; ++fd) {
        unsigned char member = 0;
        short events = 0;
        if (readfds && FD_ISSET(fd, readfds)) {
            member |= kInRead;
            events |= QvHostPoll::In;
        }
        if (writefds && FD_ISSET(fd, writefds)) {
            member |= kInWrite;
            events |= QvHostPoll::Out;
        }
        if (exceptfds && FD_ISSET(fd, exceptfds)) {
            member |= kInExcept;
            // Errors and hang-ups need no request, since the host reports them anyway.
            events |= QvHostPoll::Pri;
        }
        if (member) {
            polls.push_back(pollfd{fd, events, 0});
            members.push_back(member);
        }
    }
    // Windows refuses a call without any socket to wait for.
    if (polls.empty())
        return QvWsaFail(WSAEINVAL);

    // A fixed end point lets a wait broken by a signal go on for the time that is left instead of
    // starting afresh. Without a timeout it is not used and ppoll waits indefinitely.
    auto deadline = std::chrono::steady_clock::now();
    if (timeout)
        deadline += std::chrono::seconds(timeout->tv_sec) + std::chrono::microseconds(timeout->tv_usec);
    int ready;
    do {
        struct timespec left = RemainingTime(deadline);
        ready = ::ppoll(polls.data(), nfds_t(polls.size()), timeout ? &left : nullptr, nullptr);
    } while (ready < 0 && errno == EINTR);
    if (ready < 0)
        return FailErrno();
    // Checked before the sets are emptied, so a call that fails for a bad descriptor leaves the
    // caller's sets unchanged.
    for (const pollfd& p : polls)
        if (p.revents & QvHostPoll::Nval)
            return QvWsaFail(WSAENOTSOCK);

    if (readfds)
        FD_ZERO(readfds);
    if (writefds)
        FD_ZERO(writefds);
    if (exceptfds)
        FD_ZERO(exceptfds);
    int count = 0;
    // Taken only after the wait, so a long select does not block other threads' socket calls.
    // ClearFlags and HasFlag would deadlock below this line.
    std::lock_guard<std::mutex> guard(g_stateLock);
    for (size_t i = 0; i < polls.size(); ++i) {
        const pollfd& p = polls[i];
        const unsigned char member = members[i];
        const bool failed = p.revents & (QvHostPoll::Err | QvHostPoll::Hup);
        auto state = g_state.find(p.fd);
        if (state != g_state.end() && (state->second.flags & kConnecting)) {
            // Windows reports a failed connect in the exception set only, and
            // a socket still connecting as ready for nothing.
            bool done = false;
            if (failed && (member & kInExcept)) {
                FD_SET(p.fd, exceptfds);
                done = true;
            } else if (!failed && (p.revents & QvHostPoll::Out) && (member & kInWrite)) {
                FD_SET(p.fd, writefds);
                done = true;
            }
            // Once told, the connect is over and later calls treat the socket as an ordinary one.
            // An outcome that the caller's sets could not show, such as a failure with no
            // exception set, keeps the flag for a later call.
            if (done) {
                ++count;
                state->second.flags &= ~unsigned(kConnecting);
                EraseIfEmpty(state);
            }
            // Skips the ordinary rules, under which a failed connect would also count as readable
            // and writable.
            continue;
        }
        // A reset or closed connection is readable and writable, so that the
        // next recv or send reports it.
        if ((member & kInRead) && (p.revents & (QvHostPoll::In | QvHostPoll::Err | QvHostPoll::Hup))) {
            FD_SET(p.fd, readfds);
            ++count;
        }
        if ((member & kInWrite) && (p.revents & (QvHostPoll::Out | QvHostPoll::Err | QvHostPoll::Hup))) {
            FD_SET(p.fd, writefds);
            ++count;
        }
        if ((member & kInExcept) && (p.revents & QvHostPoll::Pri)) {
            FD_SET(p.fd, exceptfds);
            ++count;
        }
    }
    return count;
}

namespace {

// What a caller may ask for. Windows' POLLIN is the two read bits together, so it passes, while
// asking for POLLERR or POLLHUP fails the call in Poll.
const SHORT kPollRequests = POLLRDNORM | POLLRDBAND | POLLWRNORM;

// What the host reports, in Windows' flags: the readiness that was asked for,
// and the conditions that are reported unasked. Windows tells a stream that
// the peer has ended its side with POLLHUP; the host only once both sides are.
SHORT ToWindowsEvents(short host, SHORT asked, bool stream)
{
    // Nothing else can be said of a descriptor that is not open, so this flag stands alone.
    if (host & QvHostPoll::Nval)
        return POLLNVAL;
    SHORT result = 0;
    if (host & QvHostPoll::Err)
        result |= POLLERR;
    // RdHup counts for streams only; for them the peer's half-close is already a hang-up in
    // Windows' terms.
    if ((host & QvHostPoll::Hup) || (stream && (host & QvHostPoll::RdHup)))
        result |= POLLHUP;
    if ((asked & POLLRDNORM) && (host & QvHostPoll::In))
        result |= POLLRDNORM;
    if ((asked & POLLRDBAND) && (host & QvHostPoll::Pri))
        result |= POLLRDBAND;
    if ((asked & POLLWRNORM) && (host & QvHostPoll::Out))
        result |= POLLWRNORM;
    return result;
}

short ToHostEvents(SHORT asked)
{
    // Requested for each socket, because the host, unlike with errors and full hang-ups, reports
    // the peer's half-close only when asked. ToWindowsEvents turns it into POLLHUP.
    short host = QvHostPoll::RdHup;
    if (asked & POLLRDNORM)
        host |= QvHostPoll::In;
    if (asked & POLLRDBAND)
        host |= QvHostPoll::Pri;
    if (asked & POLLWRNORM)
        host |= QvHostPoll::Out;
    return host;
}

// Works in three steps: check and translate the entries, wait once for all of them, then translate
// the answers back. The entries, polls and streams share one index throughout.
int Poll(LPWSAPOLLFD entries, ULONG count, INT timeout)
{
    // A descriptor of -1 makes the host skip the slot, so entries left out keep their place and
    // the indices stay aligned.
    std::vector<pollfd> polls(count, pollfd{-1, 0, 0});
    std::vector<bool> streams(count, false);
    bool anyValid = false;
    bool anyInvalid = false;
    for (ULONG i = 0; i < count; ++i) {
        WSAPOLLFD& entry = entries[i];
        if (entry.events & ~kPollRequests)
            return QvWsaFail(WSAEINVAL);
        entry.revents = 0;
        // A negative descriptor is a placeholder: it is passed over with revents at 0 and counts
        // neither as valid nor as invalid.
        if (INT_PTR(entry.fd) < 0)
            continue;
        int type = 0;
        // Anything that is not a socket is answered here and never reaches the host's wait.
        if (!QvWsaSocketType(Fd(entry.fd), type)) {
            entry.revents = POLLNVAL;
            anyInvalid = true;
            continue;
        }
        anyValid = true;
        streams[i] = type == SOCK_STREAM;
        polls[i] = pollfd{Fd(entry.fd), ToHostEvents(entry.events), 0};
    }
    // Placeholders and invalid entries alone give no socket to wait for, so the call fails even
    // though POLLNVAL has been filled in.
    if (!anyValid)
        return QvWsaFail(WSAEINVAL);

    // An invalid entry is an answer already: Windows returns at once.
    const bool limited = timeout >= 0 || anyInvalid;
    // With a negative timeout and no invalid entry the wait has no limit, and this value goes
    // unused.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(anyInvalid ? 0 : timeout);
    int ready;
    do {
        struct timespec left = RemainingTime(deadline);
        ready = ::ppoll(polls.data(), nfds_t(polls.size()), limited ? &left : nullptr, nullptr);
    } while (ready < 0 && errno == EINTR);
    if (ready < 0)
        return FailErrno();

    int result = 0;
    for (ULONG i = 0; i < count; ++i) {
        WSAPOLLFD& entry = entries[i];
        const pollfd& p = polls[i];
        if (p.fd >= 0) {
            // The events originally asked for are needed again, since the host's flags alone do
            // not say which readiness the caller wanted.
            entry.revents = ToWindowsEvents(p.revents, entry.events, streams[i]);
            // The outcome of a connect is known now: select must not wait for
            // it any more.
            if (p.revents & (QvHostPoll::Out | QvHostPoll::Err | QvHostPoll::Hup))
                ClearFlags(p.fd, kConnecting);
        }
        // Counts entries, not flags, and includes those marked POLLNVAL before the wait.
        if (entry.revents)
            ++result;
    }
    return result;
}

// Descriptors that WSADuplicateSocketA made and no WSASocketA took yet, by the
// number that their description carries.
std::mutex g_duplicateLock;
// The table holds each copy until WSASocketA takes it out; from then on the caller must close it.
std::unordered_map<DWORD, int> g_duplicates;
DWORD g_lastDuplicate = 0;

} // namespace

extern "C" int WINAPI WSAPoll(LPWSAPOLLFD fdArray, ULONG fds, INT timeout)
{
    if (!QvWsaStarted())
        return SOCKET_ERROR;
    // Tested before the pointer, so a count of 0 gives WSAEINVAL even with a null array.
    if (fds == 0)
        return QvWsaFail(WSAEINVAL);
    if (!fdArray)
        return QvWsaFail(WSAEFAULT);
    // Poll allocates in proportion to the caller's count, and an exception must not leave a C
    // function.
    try {
        return Poll(fdArray, fds, timeout);
    } catch (const std::bad_alloc&) {
        return QvWsaFail(WSAENOBUFS);
    }
}

extern "C" int WINAPI WSADuplicateSocketA(SOCKET s, DWORD dwProcessId, LPWSAPROTOCOL_INFOA lpProtocolInfo)
{
    if (!QvWsaStarted())
        return SOCKET_ERROR;
    if (!lpProtocolInfo)
        return QvWsaFail(WSAEFAULT);
    if (dwProcessId != GetCurrentProcessId())
        return QvWsaFail(WSAEINVAL);
    const int fd = Fd(s);
    int type = 0, family = 0, protocol = 0;
    socklen_t length = sizeof family;
    // These lookups also prove that s is a socket, so other descriptors fail here before anything
    // is copied.
    if (!QvWsaSocketType(fd, type) || ::getsockopt(fd, SOL_SOCKET, SO_DOMAIN, &family, &length) != 0)
        return QvWsaFail(WSAENOTSOCK);
    length = sizeof protocol;
    if (::getsockopt(fd, SOL_SOCKET, SO_PROTOCOL, &protocol, &length) != 0)
        return FailErrno();
    // The new number refers to the same open socket, so closing either one leaves the other
    // usable.
    const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0)
        return FailErrno();
    // The copy is the same socket: a shutdown done already holds for it too.
    unsigned flags = 0;
    {
        // The block ends the lock before Remember, which takes the same mutex.
        std::lock_guard<std::mutex> guard(g_stateLock);
        auto it = g_state.find(fd);
        flags = it == g_state.end() ? 0 : it->second.flags;
    }
    // Comes before SetFlags, because Remember resets the flags of the number to 0.
    Remember(copy, type);
    QvWsaEventForget(copy);
    if (flags)
        SetFlags(copy, flags);

    std::memset(lpProtocolInfo, 0, sizeof *lpProtocolInfo);
    lpProtocolInfo->iVersion = 2;
    lpProtocolInfo->iAddressFamily = family;
    lpProtocolInfo->iSocketType = type;
    lpProtocolInfo->iProtocol = protocol;
    // AF_INET6 gets the IPv6 address size; other families are described with the IPv4 size.
    lpProtocolInfo->iMinSockAddr = family == AF_INET6 ? int(sizeof(sockaddr_in6)) : int(sizeof(sockaddr_in));
    lpProtocolInfo->iMaxSockAddr = lpProtocolInfo->iMinSockAddr;
    lpProtocolInfo->ProtocolChain.ChainLen = 1;
    std::lock_guard<std::mutex> guard(g_duplicateLock);
    // 0 is never a description's number, so a zeroed structure takes nothing.
    do
        ++g_lastDuplicate;
    while (g_lastDuplicate == 0 || g_duplicates.count(g_lastDuplicate));
    g_duplicates[g_lastDuplicate] = copy;
    // The number, not the descriptor, travels in the structure; WSASocketA looks the copy up by
    // it.
    lpProtocolInfo->dwProviderReserved = g_lastDuplicate;
    return 0;
}

// Without a description this creates a new socket. With one it creates nothing and hands over the
// copy that WSADuplicateSocketA has already made.
extern "C" SOCKET WINAPI WSASocketA(int af, int type, int protocol, LPWSAPROTOCOL_INFOA lpProtocolInfo, GROUP g,
                                   DWORD)
{
    if (!QvWsaStarted())
        return INVALID_SOCKET;
    if (g != 0) {
        QvWsaFail(WSAEINVAL);
        return INVALID_SOCKET;
    }
    if (!lpProtocolInfo)
        return QvWsaSocket(af, type, protocol);
    // Each argument must either leave the choice to the description or agree with it. A mismatch
    // fails before the lookup, so the copy can still be claimed by a correct call.
    const auto fits = [](int given, int described) { return given == FROM_PROTOCOL_INFO || given == described; };
    if (!fits(af, lpProtocolInfo->iAddressFamily) || !fits(type, lpProtocolInfo->iSocketType) ||
        !fits(protocol, lpProtocolInfo->iProtocol)) {
        QvWsaFail(WSAEINVAL);
        return INVALID_SOCKET;
    }
    std::lock_guard<std::mutex> guard(g_duplicateLock);
    // Found by number alone; the zero of a cleared structure has no entry.
    auto it = g_duplicates.find(lpProtocolInfo->dwProviderReserved);
    if (it == g_duplicates.end()) {
        QvWsaFail(WSAEINVAL);
        return INVALID_SOCKET;
    }
    const int fd = it->second;
    // A description works once: a second call with it finds nothing and fails with WSAEINVAL, so
    // two callers cannot both own one descriptor. The type and flags were recorded when the copy
    // was made.
    g_duplicates.erase(it);
    return SOCKET(fd);
}
