// Stands in for the event-object notification of Windows Sockets
// (WSACreateEvent, WSACloseEvent, WSAEventSelect, WSAEnumNetworkEvents): a
// table of the sockets with an association, and one watcher thread that
// polls them, records their network events until WSAEnumNetworkEvents takes
// them, and sets their event. As on Windows a recorded event is not looked
// for again until the call that re-enables it (recv or recvfrom for FD_READ,
// accept for FD_ACCEPT, a send that fails with WSAEWOULDBLOCK for FD_WRITE;
// FD_CLOSE comes once), so the watcher never spins on a condition that lasts.
// Differences from Windows:
// - The watcher records an event shortly after the host reports its
//   condition, not at the moment it arises.
// - Only FD_READ, FD_WRITE, FD_ACCEPT and FD_CLOSE are recorded; other bits of
//   the mask are accepted and never recorded (a failed connect records
//   nothing).
// - FD_CLOSE carries WSAECONNRESET while the host still holds an error for the
//   socket, else 0, so a reset whose error recv has already taken reads as an
//   orderly close.
// - WSAEventSelect takes any live handle as its event, and ioctlsocket may make
//   an associated socket blocking again.
// - A socket closed with the host's close instead of closesocket keeps its
//   association until its number is given to a new socket.
#include "platform/winsock/internal/WinSockState.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/win32/Event.h"
#include "platform/win32/File.h"
#include "platform/win32/Handle.h"

namespace {

// A socket whose error code stays pending keeps poll returning at once; such
// sockets are looked at again after this long instead of being waited on.
const int kRecheckMilliseconds = 100;

struct Association {
    HANDLE event = NULL;
    long mask = 0;
    long recorded = 0;
    long disabled = 0; // recorded, and not re-enabled since (FD_CLOSE never is)
    int errors[FD_MAX_EVENTS] = {};
    bool stream = true;
    bool wasConnected = false;
};

struct Watcher {
    std::mutex lock;
    std::unordered_map<int, Association> sockets;
    int wake = -1;
    bool running = false;
};

// Set by the first association: until then the socket calls' notes cost
// nothing.
std::atomic<bool> g_used{false};

Watcher& State()
{
    // Never destroyed: the watcher thread runs until the process ends.
    static Watcher* watcher = new Watcher;
    return *watcher;
}

int Fd(SOCKET s)
{
    return s > SOCKET(INT_MAX) ? -1 : int(s);
}

void Wake(Watcher& watcher)
{
    if (watcher.wake >= 0) {
        const uint64_t one = 1;
        while (::write(watcher.wake, &one, sizeof one) < 0 && errno == EINTR) {
        }
    }
}

enum class StreamState { Unconnected, Connecting, Connected };

StreamState StateOf(int fd)
{
    tcp_info info{};
    socklen_t length = sizeof info;
    if (::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length) == 0) {
        switch (info.tcpi_state) {
        case TCP_SYN_SENT: return StreamState::Connecting;
        case TCP_CLOSE:
        case TCP_LISTEN: return StreamState::Unconnected;
        default: return StreamState::Connected;
        }
    }
    // A stream that is not TCP: connected when it has a peer.
    sockaddr_storage peer{};
    length = sizeof peer;
    return ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) == 0 ? StreamState::Connected
                                                                                 : StreamState::Unconnected;
}

void Record(Association& socket, int bit, int error, bool& signal)
{
    socket.recorded |= 1L << bit;
    socket.disabled |= 1L << bit;
    socket.errors[bit] = error;
    signal = true;
}

// Records what holds now on the socket; gives the conditions to wait for
// (none when nothing more can be recorded until the application acts).
short Examine(int fd, Association& socket, bool& recheck)
{
    pollfd now{fd, QvHostPoll::In | QvHostPoll::Out | QvHostPoll::RdHup, 0};
    if (::poll(&now, 1, 0) < 0 || (now.revents & QvHostPoll::Nval))
        return 0;
    const short seen = now.revents;
    const auto wanted = [&socket](long event) {
        return (socket.mask & event) && !(socket.recorded & event) && !(socket.disabled & event);
    };
    bool signal = false;
    short wait = 0;

    int listening = 0;
    socklen_t length = sizeof listening;
    if (::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &length) == 0 && listening) {
        if (wanted(FD_ACCEPT)) {
            if (seen & QvHostPoll::In)
                Record(socket, FD_ACCEPT_BIT, 0, signal);
            else
                wait |= QvHostPoll::In;
        }
    } else if (!socket.stream) {
        if (seen & QvHostPoll::Err) {
            recheck = true;
        } else {
            if (wanted(FD_READ)) {
                if (seen & QvHostPoll::In)
                    Record(socket, FD_READ_BIT, 0, signal);
                else
                    wait |= QvHostPoll::In;
            }
            if (wanted(FD_WRITE)) {
                if (seen & QvHostPoll::Out)
                    Record(socket, FD_WRITE_BIT, 0, signal);
                else
                    wait |= QvHostPoll::Out;
            }
        }
    } else {
        const StreamState state = StateOf(fd);
        if (state == StreamState::Connecting) {
            // Its outcome is waited for; a failure leaves it unconnected.
            wait |= QvHostPoll::Out;
        } else if (state == StreamState::Connected || socket.wasConnected) {
            socket.wasConnected = true;
            // The peer sends no more; after a hang-up nothing can change at all.
            const bool ended = seen & (QvHostPoll::RdHup | QvHostPoll::Hup | QvHostPoll::Err);
            const bool finished = seen & (QvHostPoll::Hup | QvHostPoll::Err);
            if (wanted(FD_READ)) {
                int available = 0;
                if (::ioctl(fd, FIONREAD, &available) == 0 && available > 0)
                    Record(socket, FD_READ_BIT, 0, signal);
                else if (!ended)
                    wait |= QvHostPoll::In;
            }
            if (wanted(FD_CLOSE)) {
                if (ended)
                    Record(socket, FD_CLOSE_BIT, (seen & QvHostPoll::Err) ? WSAECONNRESET : 0, signal);
                else
                    wait |= QvHostPoll::RdHup;
            }
            if (wanted(FD_WRITE)) {
                if (seen & QvHostPoll::Out)
                    Record(socket, FD_WRITE_BIT, 0, signal);
                else if (!finished)
                    wait |= QvHostPoll::Out;
            }
            if (finished)
                wait = 0;
        }
        // Not connected yet: connect and listen wake the watcher.
    }
    if (signal)
        SetEvent(socket.event);
    return wait;
}

void Run(Watcher& watcher)
{
    std::vector<pollfd> polls;
    for (;;) {
        polls.assign(1, pollfd{watcher.wake, QvHostPoll::In, 0});
        bool recheck = false;
        {
            std::lock_guard<std::mutex> guard(watcher.lock);
            for (auto& [fd, socket] : watcher.sockets) {
                const short wait = Examine(fd, socket, recheck);
                if (wait)
                    polls.push_back(pollfd{fd, wait, 0});
            }
        }
        // What the poll reports is looked at by the next round's Examine, under
        // the lock, so that a socket closed meanwhile is not touched.
        while (::poll(polls.data(), nfds_t(polls.size()), recheck ? kRecheckMilliseconds : -1) < 0 && errno == EINTR) {
        }
        if (polls[0].revents & QvHostPoll::In) {
            uint64_t count;
            while (::read(watcher.wake, &count, sizeof count) < 0 && errno == EINTR) {
            }
        }
    }
}

// With the lock held.
bool StartWatcher(Watcher& watcher)
{
    if (watcher.running)
        return true;
    if (watcher.wake < 0)
        watcher.wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (watcher.wake < 0)
        return false;
    try {
        std::thread(Run, std::ref(watcher)).detach();
    } catch (...) {
        return false;
    }
    watcher.running = true;
    g_used = true;
    return true;
}

} // namespace

extern "C" WSAEVENT WINAPI WSACreateEvent()
{
    if (!QvWsaStarted())
        return WSA_INVALID_EVENT;
    HANDLE event = CreateEvent(NULL, TRUE, FALSE, NULL);
    if (event == NULL)
        QvWsaFail(WSA_NOT_ENOUGH_MEMORY);
    return event;
}

extern "C" BOOL WINAPI WSACloseEvent(WSAEVENT hEvent)
{
    if (hEvent == WSA_INVALID_EVENT || !CloseHandle(hEvent)) {
        QvWsaFail(WSA_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

extern "C" int WINAPI WSAEventSelect(SOCKET s, WSAEVENT hEventObject, long lNetworkEvents)
{
    if (!QvWsaStarted())
        return SOCKET_ERROR;
    const int fd = Fd(s);
    int type = 0;
    if (!QvWsaSocketType(fd, type))
        return QvWsaFail(WSAENOTSOCK);
    if (lNetworkEvents != 0 && !QvHandleFromValue(hEventObject))
        return QvWsaFail(WSAEINVAL);
    // Whatever the mask, as Windows does.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0)
        return QvWsaFail(QvErrnoToWsaError(errno));

    Watcher& watcher = State();
    {
        std::lock_guard<std::mutex> guard(watcher.lock);
        if (lNetworkEvents == 0) {
            if (watcher.sockets.erase(fd) == 0)
                return 0;
        } else {
            if (!StartWatcher(watcher))
                return QvWsaFail(WSAENOBUFS);
            Association association;
            association.event = hEventObject;
            association.mask = lNetworkEvents;
            association.stream = type == SOCK_STREAM;
            // So that an end that comes before the watcher looks is still an end.
            association.wasConnected = association.stream && StateOf(fd) == StreamState::Connected;
            watcher.sockets[fd] = association;
        }
    }
    Wake(watcher);
    return 0;
}

extern "C" int WINAPI WSAEnumNetworkEvents(SOCKET s, WSAEVENT hEventObject, LPWSANETWORKEVENTS lpNetworkEvents)
{
    if (!QvWsaStarted())
        return SOCKET_ERROR;
    if (!lpNetworkEvents)
        return QvWsaFail(WSAEFAULT);
    const int fd = Fd(s);
    int type = 0;
    if (!QvWsaSocketType(fd, type))
        return QvWsaFail(WSAENOTSOCK);

    Watcher& watcher = State();
    bool taken = false;
    {
        // Under the lock the watcher takes to record and set: copying,
        // clearing and resetting are one step for it.
        std::lock_guard<std::mutex> guard(watcher.lock);
        if (hEventObject != NULL && !ResetEvent(hEventObject))
            return QvWsaFail(WSAEINVAL);
        lpNetworkEvents->lNetworkEvents = 0;
        auto it = watcher.sockets.find(fd);
        if (it != watcher.sockets.end()) {
            Association& association = it->second;
            lpNetworkEvents->lNetworkEvents = association.recorded;
            for (int bit = 0; bit < FD_MAX_EVENTS; ++bit)
                if (association.recorded & (1L << bit))
                    lpNetworkEvents->iErrorCode[bit] = association.errors[bit];
            taken = association.recorded != 0;
            association.recorded = 0;
        }
    }
    // An event re-enabled before it was taken is looked for again now.
    if (taken)
        Wake(watcher);
    return 0;
}

void QvWsaEventForget(int fd)
{
    QvWsaAsyncForget(fd);
    if (!g_used)
        return;
    Watcher& watcher = State();
    {
        std::lock_guard<std::mutex> guard(watcher.lock);
        if (watcher.sockets.erase(fd) == 0)
            return;
    }
    // A poll under way holds the socket open: the peer would not see it close.
    Wake(watcher);
}

void QvWsaEventChanged(int fd)
{
    QvWsaAsyncChanged(fd);
    if (!g_used)
        return;
    Watcher& watcher = State();
    {
        std::lock_guard<std::mutex> guard(watcher.lock);
        if (watcher.sockets.find(fd) == watcher.sockets.end())
            return;
    }
    Wake(watcher);
}

void QvWsaEventInherit(int listener, int accepted)
{
    QvWsaAsyncInherit(listener, accepted);
    if (!g_used)
        return;
    Watcher& watcher = State();
    {
        std::lock_guard<std::mutex> guard(watcher.lock);
        auto it = watcher.sockets.find(listener);
        if (it == watcher.sockets.end())
            return;
        Association association;
        association.event = it->second.event;
        association.mask = it->second.mask;
        association.stream = it->second.stream;
        association.wasConnected = true;
        watcher.sockets[accepted] = association;
    }
    Wake(watcher);
}

void QvWsaEventReenable(int fd, long events)
{
    QvWsaAsyncReenable(fd, events);
    if (!g_used)
        return;
    Watcher& watcher = State();
    {
        std::lock_guard<std::mutex> guard(watcher.lock);
        auto it = watcher.sockets.find(fd);
        if (it == watcher.sockets.end() || !(it->second.disabled & events))
            return;
        it->second.disabled &= ~events;
    }
    Wake(watcher);
}
