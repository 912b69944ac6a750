// Stands in for Windows Sockets over the host's sockets: start-up, the WSA code
// of each failure, the socket calls, their options and select.
#include "platform/winsock/WinSockState.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/uio.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

// The host's functions behind these Windows names are called here. The host's
// overloads of the other names are reached by their host argument types (int
// descriptor, void* buffer, socklen_t length).
#undef socket
#undef select

namespace {

std::mutex g_startupLock;
std::atomic<int> g_startups{0};

// What Windows knows of a socket that its host descriptor does not tell.
enum SocketFlag : unsigned {
    kConnecting = 1,  // a non-blocking connect is under way
    kSendShut = 2,    // shut down for sending
    kReceiveShut = 4, // shut down for receiving
};

std::mutex g_stateLock;
std::unordered_map<int, unsigned> g_state;

void SetFlags(int fd, unsigned flags)
{
    std::lock_guard<std::mutex> guard(g_stateLock);
    g_state[fd] |= flags;
}

void ClearFlags(int fd, unsigned flags)
{
    std::lock_guard<std::mutex> guard(g_stateLock);
    auto it = g_state.find(fd);
    if (it != g_state.end() && !(it->second &= ~flags))
        g_state.erase(it);
}

bool HasFlag(int fd, unsigned flag)
{
    std::lock_guard<std::mutex> guard(g_stateLock);
    auto it = g_state.find(fd);
    return it != g_state.end() && (it->second & flag);
}

// A descriptor number is reused: a new socket starts with no state.
void Forget(int fd)
{
    std::lock_guard<std::mutex> guard(g_stateLock);
    g_state.erase(fd);
}

int Fd(SOCKET s)
{
    return s > SOCKET(INT_MAX) ? -1 : int(s);
}

int FailErrno()
{
    return QvWsaFail(QvErrnoToWsaError(errno));
}

bool IsBlocking(int fd)
{
    int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && !(flags & O_NONBLOCK);
}

// A transfer that failed. On a blocking socket EAGAIN means that SO_RCVTIMEO or
// SO_SNDTIMEO ran out, which Windows reports as a time-out.
int FailTransfer(int fd)
{
    int err = errno;
    if ((err == EAGAIN || err == EWOULDBLOCK) && IsBlocking(fd))
        return QvWsaFail(WSAETIMEDOUT);
    return QvWsaFail(QvErrnoToWsaError(err));
}

int Receive(SOCKET s, char* buf, int len, int flags, struct sockaddr* from, int* fromlen)
{
    if (!QvWsaStarted())
        return SOCKET_ERROR;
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
    const int err = errno;
    QvWsaEventReenable(fd, FD_READ);
    errno = err;
    if (received < 0)
        return FailTransfer(fd);
    if (from)
        *fromlen = int(std::min(message.msg_namelen, socklen_t(*fromlen)));
    // Windows fills the buffer with the first part of a larger datagram and
    // fails the call.
    if (message.msg_flags & MSG_TRUNC)
        return QvWsaFail(WSAEMSGSIZE);
    if (received == 0 && len > 0 && HasFlag(fd, kReceiveShut))
        return QvWsaFail(WSAESHUTDOWN);
    return int(received);
}

int FailSend(int fd)
{
    if (errno == EPIPE)
        return QvWsaFail(HasFlag(fd, kSendShut) ? WSAESHUTDOWN : WSAECONNRESET);
    const int result = FailTransfer(fd);
    if (WSAGetLastError() == WSAEWOULDBLOCK)
        QvWsaEventReenable(fd, FD_WRITE);
    return result;
}

} // namespace

bool QvWsaStarted()
{
    if (g_startups.load() > 0)
        return true;
    SetLastError(WSANOTINITIALISED);
    return false;
}

int QvWsaFail(int error)
{
    SetLastError(DWORD(error));
    return SOCKET_ERROR;
}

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

extern "C" int WINAPI WSAStartup(WORD versionRequested, LPWSADATA data)
{
    if (!data) {
        SetLastError(WSAEFAULT);
        return WSAEFAULT;
    }
    const int major = LOBYTE(versionRequested);
    const int minor = HIBYTE(versionRequested);
    std::memset(data, 0, sizeof(*data));
    data->wHighVersion = MAKEWORD(2, 2);
    std::strcpy(data->szDescription, "WinSock 2.0");
    std::strcpy(data->szSystemStatus, "Running");
    const int requested = major * 256 + minor;
    if (requested < 0x0101 || requested > 0x0202) {
        data->wVersion = MAKEWORD(2, 2);
        SetLastError(WSAVERNOTSUPPORTED);
        return WSAVERNOTSUPPORTED;
    }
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
    int fd = ::socket(af, type | SOCK_CLOEXEC, protocol);
    if (fd < 0) {
        FailErrno();
        return INVALID_SOCKET;
    }
    Forget(fd);
    QvWsaEventForget(fd);
    return SOCKET(fd);
}

extern "C" int WINAPI closesocket(SOCKET s)
{
    if (!QvWsaStarted())
        return SOCKET_ERROR;
    int fd = Fd(s);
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
        flags = *argp ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
        if (::fcntl(fd, F_SETFL, flags) != 0)
            return FailErrno();
        return 0;
    }
    if (cmd == long(FIONREAD)) {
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
    const int err = errno;
    QvWsaEventReenable(fd, FD_ACCEPT);
    errno = err;
    if (client < 0) {
        FailTransfer(fd);
        return INVALID_SOCKET;
    }
    if (addr)
        *addrlen = int(std::min(length, socklen_t(*addrlen)));
    Forget(client);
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
    int err = errno;
    QvWsaEventChanged(fd);
    if (err == EINTR) {
        // A signal does not end a blocking connect on Windows: wait for its
        // outcome, which the host goes on producing.
        pollfd outcome{fd, POLLOUT, 0};
        while (::poll(&outcome, 1, -1) < 0 && errno == EINTR) {
        }
        int soError = 0;
        socklen_t length = sizeof soError;
        ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &length);
        return soError ? QvWsaFail(QvErrnoToWsaError(soError)) : 0;
    }
    if (err == EINPROGRESS) {
        // On a blocking socket the host gives up when SO_SNDTIMEO runs out.
        if (IsBlocking(fd))
            return QvWsaFail(WSAETIMEDOUT);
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
    do
        sent = ::send(fd, static_cast<const void*>(buf), size_t(len), flags | MSG_NOSIGNAL);
    while (sent < 0 && errno == EINTR);
    if (sent < 0)
        return FailSend(fd);
    return int(sent);
}

int QvWsaRecv(SOCKET s, char* buf, int len, int flags)
{
    return Receive(s, buf, len, flags, nullptr, nullptr);
}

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
    if (level == SOL_SOCKET && (optname == SO_RCVTIMEO || optname == SO_SNDTIMEO)) {
        DWORD milliseconds;
        if (optlen < int(sizeof milliseconds))
            return QvWsaFail(WSAEFAULT);
        std::memcpy(&milliseconds, optval, sizeof milliseconds);
        timeval timeout{time_t(milliseconds / 1000), suseconds_t((milliseconds % 1000) * 1000)};
        rc = ::setsockopt(fd, level, optname, &timeout, sizeof timeout);
    } else if (level == SOL_SOCKET && optname == SO_LINGER && optlen == int(2 * sizeof(u_short))) {
        u_short fields[2];
        std::memcpy(fields, optval, sizeof fields);
        linger value{fields[0] != 0, fields[1]};
        rc = ::setsockopt(fd, level, optname, &value, sizeof value);
    } else {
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
        milliseconds = DWORD(timeout.tv_sec * 1000 + timeout.tv_usec / 1000);
        std::memcpy(optval, &milliseconds, sizeof milliseconds);
        *optlen = int(sizeof milliseconds);
        return 0;
    }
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
    if (call(Fd(s), name, &length) != 0)
        return FailErrno();
    if (length > socklen_t(*namelen))
        return QvWsaFail(WSAEFAULT);
    *namelen = int(length);
    return 0;
}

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

enum SetMember : unsigned char { kInRead = 1, kInWrite = 2, kInExcept = 4 };

// To the microsecond, as Windows waits: a wait of 100 us rounded to whole
// milliseconds would turn a polling loop into a busy one.
struct timespec RemainingTime(std::chrono::steady_clock::time_point deadline)
{
    auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - std::chrono::steady_clock::now());
    long long ns = std::max<long long>(left.count(), 0);
    return timespec{time_t(ns / 1000000000), long(ns % 1000000000)};
}

} // namespace

int QvWsaSelect(int, fd_set* readfds, fd_set* writefds, fd_set* exceptfds, const struct timeval* timeout)
{
    if (!QvWsaStarted())
        return SOCKET_ERROR;
    if (timeout && (timeout->tv_sec < 0 || timeout->tv_usec < 0))
        return QvWsaFail(WSAEINVAL);
    std::vector<pollfd> polls;
    std::vector<unsigned char> members;
    for (int fd = 0; fd < FD_SETSIZE; ++fd) {
        unsigned char member = 0;
        short events = 0;
        if (readfds && FD_ISSET(fd, readfds)) {
            member |= kInRead;
            events |= POLLIN;
        }
        if (writefds && FD_ISSET(fd, writefds)) {
            member |= kInWrite;
            events |= POLLOUT;
        }
        if (exceptfds && FD_ISSET(fd, exceptfds)) {
            member |= kInExcept;
            events |= POLLPRI;
        }
        if (member) {
            polls.push_back(pollfd{fd, events, 0});
            members.push_back(member);
        }
    }
    // Windows refuses a call without any socket to wait for.
    if (polls.empty())
        return QvWsaFail(WSAEINVAL);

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
    for (const pollfd& p : polls)
        if (p.revents & POLLNVAL)
            return QvWsaFail(WSAENOTSOCK);

    if (readfds)
        FD_ZERO(readfds);
    if (writefds)
        FD_ZERO(writefds);
    if (exceptfds)
        FD_ZERO(exceptfds);
    int count = 0;
    std::lock_guard<std::mutex> guard(g_stateLock);
    for (size_t i = 0; i < polls.size(); ++i) {
        const pollfd& p = polls[i];
        const unsigned char member = members[i];
        const bool failed = p.revents & (POLLERR | POLLHUP);
        auto state = g_state.find(p.fd);
        if (state != g_state.end() && (state->second & kConnecting)) {
            // Windows reports a failed connect in the exception set only, and
            // a socket still connecting as ready for nothing.
            bool done = false;
            if (failed && (member & kInExcept)) {
                FD_SET(p.fd, exceptfds);
                done = true;
            } else if (!failed && (p.revents & POLLOUT) && (member & kInWrite)) {
                FD_SET(p.fd, writefds);
                done = true;
            }
            if (done) {
                ++count;
                if (!(state->second &= ~unsigned(kConnecting)))
                    g_state.erase(state);
            }
            continue;
        }
        // A reset or closed connection is readable and writable, so that the
        // next recv or send reports it.
        if ((member & kInRead) && (p.revents & (POLLIN | POLLERR | POLLHUP))) {
            FD_SET(p.fd, readfds);
            ++count;
        }
        if ((member & kInWrite) && (p.revents & (POLLOUT | POLLERR | POLLHUP))) {
            FD_SET(p.fd, writefds);
            ++count;
        }
        if ((member & kInExcept) && (p.revents & POLLPRI)) {
            FD_SET(p.fd, exceptfds);
            ++count;
        }
    }
    return count;
}
