// Stands in for the window-message notification of Windows Sockets
// (WSAAsyncSelect): a table of the sockets that post their network events to
// a window, each watched by the message loop of the window's thread (which
// the windows give through platform/winsock/AsyncSelectWindows.h), which looks
// at the socket when poll reports it and posts the events that hold. As on Windows an event
// posted is not looked for again until the call that re-enables it, so a loop
// never spins on a condition that lasts. Differences from Windows:
// - The events are noticed when the window's thread next looks at its queue
//   (GetMessage, PeekMessage, a modal loop), not at the moment they arise.
// - FD_OOB is accepted and never posted.
// - FD_CLOSE carries WSAECONNRESET while the host still holds an error for the
//   socket, else 0.
#include "platform/winsock/internal/WinSockState.h"

#include <fcntl.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/winsock/AsyncSelectWindows.h"
#include "platform/winsock/HostPoll.h"

namespace {

struct Async {
    HWND window = NULL;
    UINT message = 0;
    long mask = 0;
    long disabled = 0;   // posted, and not re-enabled since
    bool stream = true;
    bool connecting = false;
    bool wasConnected = false;
    std::shared_ptr<QvSocketLoop> loop;
};

struct AsyncTable {
    std::mutex lock;
    std::unordered_map<int, Async> sockets;
};

AsyncTable& Table()
{
    static AsyncTable* table = new AsyncTable;
    return *table;
}

// Set by the first association: until then every transfer's news is for no
// socket of the table, and is dropped without taking its lock.
std::atomic<bool> g_asyncUsed{false};

std::atomic<QvAsyncSelectWindows*> g_windows{nullptr};

int Fd(SOCKET s)
{
    return s > SOCKET(INT_MAX) ? -1 : int(s);
}

bool IsListening(int fd)
{
    int listening = 0;
    socklen_t length = sizeof listening;
    return ::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &length) == 0 && listening;
}

// TCP's state: 0 unconnected, 1 connecting, 2 connected (or closed after).
int StreamState(int fd)
{
    tcp_info info{};
    socklen_t length = sizeof info;
    if (::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length) == 0) {
        switch (info.tcpi_state) {
        case TCP_SYN_SENT: return 1;
        case TCP_CLOSE:
        case TCP_LISTEN: return 0;
        default: return 2;
        }
    }
    sockaddr_storage peer{};
    length = sizeof peer;
    return ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) == 0 ? 2 : 0;
}

int Pending(int fd)
{
    int available = 0;
    return ::ioctl(fd, FIONREAD, &available) == 0 ? available : 0;
}

bool Wanted(const Async& socket, long event)
{
    return (socket.mask & event) && !(socket.disabled & event);
}

// What poll must wait for so that a wanted event can be posted; 0 when
// nothing can be posted until the application acts.
short WaitFor(int fd, Async& socket)
{
    if (IsListening(fd))
        return Wanted(socket, FD_ACCEPT) ? QvHostPoll::In : 0;
    if (!socket.stream) {
        return short((Wanted(socket, FD_READ) ? QvHostPoll::In : 0) | (Wanted(socket, FD_WRITE) ? QvHostPoll::Out : 0));
    }
    if (socket.connecting)
        return QvHostPoll::Out;
    if (!socket.wasConnected)
        return 0;   // connect and listen tell the table
    short wait = 0;
    if (Wanted(socket, FD_READ))
        wait |= QvHostPoll::In;
    // The close waits for the data before it to be read.
    if (Wanted(socket, FD_CLOSE) && (Pending(fd) == 0 || Wanted(socket, FD_READ)))
        wait |= QvHostPoll::RdHup | QvHostPoll::In;
    if (Wanted(socket, FD_WRITE))
        wait |= QvHostPoll::Out;
    return wait;
}

void Ready(int fd, short seen);

// Sets the watch of the window's thread after a change; the table lock is held.
void Arm(int fd, Async& socket)
{
    if (!socket.loop)
        return;
    const short wait = WaitFor(fd, socket);
    if (wait)
        socket.loop->Watch(fd, wait, [fd](short seen) { Ready(fd, seen); });
    else
        socket.loop->Unwatch(fd);
}

// Runs on the window's thread when poll reported the socket.
void Ready(int fd, short seen)
{
    std::vector<std::pair<long, int>> posts;
    HWND window = NULL;
    UINT message = 0;
    {
        AsyncTable& table = Table();
        std::lock_guard<std::mutex> guard(table.lock);
        auto found = table.sockets.find(fd);
        if (found == table.sockets.end())
            return;
        Async& socket = found->second;
        window = socket.window;
        message = socket.message;
        auto post = [&](long event, int error) {
            socket.disabled |= event;
            posts.emplace_back(event, error);
        };
        if (IsListening(fd)) {
            if (Wanted(socket, FD_ACCEPT) && (seen & QvHostPoll::In))
                post(FD_ACCEPT, 0);
        } else if (!socket.stream) {
            if (Wanted(socket, FD_READ) && (seen & QvHostPoll::In))
                post(FD_READ, 0);
            if (Wanted(socket, FD_WRITE) && (seen & QvHostPoll::Out))
                post(FD_WRITE, 0);
        } else if (socket.connecting) {
            if (seen & (QvHostPoll::Out | QvHostPoll::Err | QvHostPoll::Hup)) {
                int error = 0;
                socklen_t length = sizeof error;
                ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
                socket.connecting = false;
                socket.wasConnected = error == 0;
                if (Wanted(socket, FD_CONNECT))
                    post(FD_CONNECT, error ? QvErrnoToWsaError(error) : 0);
                if (error == 0 && Wanted(socket, FD_WRITE))
                    post(FD_WRITE, 0);
            }
        } else if (socket.wasConnected) {
            const int pending = Pending(fd);
            const bool ended = seen & (QvHostPoll::RdHup | QvHostPoll::Hup | QvHostPoll::Err);
            if (Wanted(socket, FD_READ) && pending > 0)
                post(FD_READ, 0);
            if (Wanted(socket, FD_CLOSE) && ended && pending == 0)
                post(FD_CLOSE, (seen & QvHostPoll::Err) ? WSAECONNRESET : 0);
            if (Wanted(socket, FD_WRITE) && (seen & QvHostPoll::Out) && !(seen & QvHostPoll::Hup))
                post(FD_WRITE, 0);
            // Nothing can change on a socket that hung up and was read out.
            if ((seen & QvHostPoll::Hup) && pending == 0)
                socket.disabled |= FD_WRITE | FD_CLOSE;
        }
        if (seen & QvHostPoll::Nval)
            socket.disabled = socket.mask;
        Arm(fd, socket);
    }
    for (const auto& [event, error] : posts)
        if (!g_windows.load()->Post(window, message, WPARAM(fd), LPARAM(WSAMAKESELECTREPLY(event, error)))) {
            // The window is gone: nothing is told of this socket any more.
            QvWsaAsyncForget(fd);
            return;
        }
}

} // namespace

extern "C" int WINAPI WSAAsyncSelect(SOCKET s, HWND hWnd, UINT wMsg, long lEvent)
{
    if (!QvWsaStarted())
        return SOCKET_ERROR;
    const int fd = Fd(s);
    int type = 0;
    if (!QvWsaSocketType(fd, type))
        return QvWsaFail(WSAENOTSOCK);
    std::shared_ptr<QvSocketLoop> loop;
    if (lEvent != 0) {
        QvAsyncSelectWindows* windows = g_windows.load();
        if (windows)
            loop = windows->LoopOf(hWnd);
        if (!loop)
            return QvWsaFail(WSAEINVAL);
    }
    // Whatever the mask, as Windows does.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0)
        return QvWsaFail(QvErrnoToWsaError(errno));
    // Any earlier association ends, with its watch.
    QvWsaAsyncForget(fd);
    if (lEvent == 0)
        return 0;
    AsyncTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    g_asyncUsed = true;
    Async socket;
    socket.window = hWnd;
    socket.message = wMsg;
    socket.mask = lEvent;
    socket.stream = type == SOCK_STREAM;
    socket.loop = loop;
    if (socket.stream) {
        const int state = StreamState(fd);
        socket.connecting = state == 1;
        socket.wasConnected = state == 2;
    }
    Arm(fd, table.sockets[fd] = socket);
    return 0;
}

void QvSetAsyncSelectWindows(QvAsyncSelectWindows* windows)
{
    g_windows = windows;
}

void QvWsaAsyncForget(int fd)
{
    std::shared_ptr<QvSocketLoop> loop;
    {
        AsyncTable& table = Table();
        std::lock_guard<std::mutex> guard(table.lock);
        auto found = table.sockets.find(fd);
        if (found == table.sockets.end())
            return;
        loop = std::move(found->second.loop);
        table.sockets.erase(found);
    }
    if (loop)
        loop->Unwatch(fd);
}

void QvWsaAsyncChanged(int fd)
{
    AsyncTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    auto found = table.sockets.find(fd);
    if (found == table.sockets.end())
        return;
    Async& socket = found->second;
    if (socket.stream) {
        const int state = StreamState(fd);
        socket.connecting = state == 1;
        socket.wasConnected = socket.wasConnected || state == 2;
        // A connect that finished at once, or failed already, still tells its
        // outcome (poll reports it, and SO_ERROR holds the failure).
        if ((state == 2 || (state == 0 && !IsListening(fd))) && (socket.mask & FD_CONNECT) &&
            !(socket.disabled & FD_CONNECT))
            socket.connecting = true;
    }
    Arm(fd, socket);
}

void QvWsaAsyncInherit(int listener, int accepted)
{
    AsyncTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    auto found = table.sockets.find(listener);
    if (found == table.sockets.end())
        return;
    Async socket = found->second;
    socket.disabled = 0;
    socket.connecting = false;
    socket.wasConnected = true;
    Arm(accepted, table.sockets[accepted] = socket);
}

void QvWsaAsyncReenable(int fd, long events)
{
    if (!g_asyncUsed)
        return;
    AsyncTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    auto found = table.sockets.find(fd);
    if (found == table.sockets.end() || !(found->second.disabled & events))
        return;
    found->second.disabled &= ~events;
    Arm(fd, found->second);
}
