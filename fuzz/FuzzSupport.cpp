#include "FuzzSupport.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "logging/LogFactory.h"
#include "network/Sock.h"
#include "testing/MachineFolder.h"

namespace {

MachineFolder* g_machine = nullptr;

void RemoveMachine()
{
    delete g_machine;
    g_machine = nullptr;
}

// The whole of an input, or false when the other end has gone.
bool SendAll(int fd, const uint8_t* data, size_t size)
{
    while (size > 0) {
        const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        data += sent;
        size -= (size_t)sent;
    }
    return true;
}

} // namespace

void QvFuzzStart(int logPriority)
{
    // Loggers take their priority from the root when first asked for, and a
    // logger without appenders writes nowhere.
    CLogFactory::Get().GetRootLogger().SetPriority(logPriority);
    CLogFactory::Get().SetPriority("", logPriority);
    g_machine = new MachineFolder;
    std::atexit(RemoveMachine);
    CSock::StartupWinsock();
}

bool QvFuzzStreamEnded(SOCKET socket)
{
    pollfd entry{(int)socket, QvHostPoll::In, 0};
    if (::poll(&entry, 1, 0) <= 0)
        return false;
    char next = 0;
    return ::recv((int)socket, (void*)&next, sizeof next, MSG_PEEK | MSG_DONTWAIT) == 0;
}

void QvFuzzExpect(bool kept, const char* promise)
{
    if (kept)
        return;
    std::fprintf(stderr, "==%d== ERROR: broken promise: %s\n", (int)::getpid(), promise);
    std::abort();
}

CFuzzPeer::CFuzzPeer(const uint8_t* data, size_t size)
{
    int fds[2] = {-1, -1};
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        std::abort();
    m_local = (SOCKET)fds[0];
    m_peer = fds[1];
    // Most inputs fit the socket whole and arrive as one stream at once, so
    // that a run does not depend on threads' timing.
    size_t sent = 0;
    while (sent < size) {
        const ssize_t count = ::send(m_peer, data + sent, size - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (count <= 0)
            break;
        sent += (size_t)count;
    }
    if (sent == size) {
        ::shutdown(m_peer, SHUT_WR);
        return;
    }
    m_sender = std::thread([this, rest = data + sent, left = size - sent] {
        if (SendAll(m_peer, rest, left))
            ::shutdown(m_peer, SHUT_WR);
    });
}

CFuzzPeer::~CFuzzPeer()
{
    if (m_ownsLocal && m_local != INVALID_SOCKET)
        ::close((int)m_local);
    // A sender whose reader stopped early is released by the end of the pair.
    if (m_sender.joinable()) {
        ::shutdown(m_peer, SHUT_RDWR);
        m_sender.join();
    }
    ::close(m_peer);
}

SOCKET CFuzzPeer::TakeLocal()
{
    m_ownsLocal = false;
    return m_local;
}

void CFuzzPeer::Drain()
{
    char sink[4096];
    while (::recv(m_peer, (void*)sink, sizeof sink, MSG_DONTWAIT) > 0) {
    }
}
