// The spooler's host process. Each connection has a thread and a session of
// its own (SpoolerWire.h), so one client's long document or broken request
// never holds up another. The caller's account comes from the connection's
// peer credentials: a request's own account is believed only from the host's
// user or root, which play other accounts in tests. A client that goes away
// has its handles closed, and an unfinished document of one is deleted, as
// Windows deletes the job of a client that vanished mid-document. A
// connection the host has no thread for is closed at once, and while no
// descriptor is free the host leaves its listener alone for a moment rather
// than spin on a connection it cannot take; both are told once on the
// standard error, with a word when the host serves again.
#include "platform/spooler/SpoolerHost.h"

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/spooler/SpoolerWire.h"
#include "platform/spooler/internal/SpoolerChannel.h"
#include "platform/win32/Machine.h"
#include "platform/win32/Process.h"

namespace {

// How long the host waits for connections to give back descriptors before it
// tries to accept again.
const int kNoDescriptorWaitMs = 100;
// Descriptors no connection may take: the engine's spool files, registry and
// printer connections need them whatever the number of clients.
const int kReservedDescriptors = 16;

int g_stopPipe[2] = {-1, -1};

void OnStop(int)
{
    const char byte = 1;
    (void)!::write(g_stopPipe[1], &byte, 1);
}

struct Connection {
    int fd = -1;
    std::thread thread;
    std::atomic<bool> done{false};
};

std::string UserName(uid_t uid)
{
    passwd entry;
    passwd* result = nullptr;
    char buffer[4096];
    if (::getpwuid_r(uid, &entry, buffer, sizeof buffer, &result) == 0 && result)
        return result->pw_name;
    // No account name holds "=", so no account a client plays is taken for it.
    return "uid=" + std::to_string(uid);
}

// Requests and replies until the client goes or sends what cannot be read.
void Serve(Connection& connection)
{
    ucred peer = {};
    socklen_t length = sizeof peer;
    if (::getsockopt(connection.fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0) {
        connection.done = true;
        return;
    }
    const bool trusted = peer.uid == 0 || peer.uid == ::geteuid();
    QvSpoolerSession session(QvLocalSpooler(), UserName(peer.uid), trusted);
    DWORD peerSession = 0;
    if (!trusted && ProcessIdToSessionId((DWORD)peer.pid, &peerSession))
        session.SetPeerSession(peerSession);
    std::vector<BYTE> body;
    for (;;) {
        BYTE header[kQvWireHeader];
        DWORD size = 0;
        WORD method = 0;
        if (!QvReceiveAll(connection.fd, header, sizeof header))
            break;
        if (!QvWireRequestHeader(header, &size, &method)) {
            // What follows such a header cannot be found: refuse it and end.
            QvWireWriter refusal;
            const std::vector<BYTE>& reply = refusal.Reply(ERROR_INVALID_PARAMETER);
            iovec part = {const_cast<BYTE*>(reply.data()), reply.size()};
            QvSendAll(connection.fd, &part, 1);
            break;
        }
        body.resize(size);
        if (!QvReceiveAll(connection.fd, body.data(), size))
            break;
        const std::vector<BYTE>& reply = session.Serve(method, body.data(), size);
        iovec part = {const_cast<BYTE*>(reply.data()), reply.size()};
        if (!QvSendAll(connection.fd, &part, 1))
            break;
    }
    session.CloseAll();
    // The client learns at once that the host is done with it; the
    // descriptor goes when the accepting loop takes the thread back.
    ::shutdown(connection.fd, SHUT_RDWR);
    connection.done = true;
}

// A lack of descriptors or threads, told when it begins and when it ends,
// however many connections meet it meanwhile.
class Shortage
{
public:
    explicit Shortage(const char* what) : m_what(what) {}
    bool Active() const { return m_active; }
    void Begin(const char* reason)
    {
        if (m_active)
            return;
        m_active = true;
        std::fprintf(stderr, "QvSpooler: no %s for a new connection (%s)\n", m_what, reason);
        std::fflush(stderr);
    }
    void End()
    {
        if (!m_active)
            return;
        m_active = false;
        std::fprintf(stderr, "QvSpooler: a %s for each new connection again\n", m_what);
        std::fflush(stderr);
    }

private:
    const char* m_what;
    bool m_active = false;
};

bool OutOfDescriptors(int error)
{
    return error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM;
}

// Whether a new connection would leave the reserve free. Descriptors are
// handed out lowest first, so the number of a fresh one tells how many are
// in use below it.
bool RoomForConnection(int listener)
{
    rlimit limit = {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return true;
    const int probe = ::fcntl(listener, F_DUPFD_CLOEXEC, 0);
    if (probe < 0)
        return false;
    ::close(probe);
    return (rlim_t)probe + kReservedDescriptors < limit.rlim_cur;
}

} // namespace

int QvRunSpoolerHost()
{
    QvBecomeSpoolerHost();
    const std::string dir = QvMachineDir();
    int lock = ::open((dir + "/" + kQvSpoolerLock).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock < 0 || ::flock(lock, LOCK_EX | LOCK_NB) != 0) {
        std::fprintf(stderr, "QvSpooler: another spooler runs on %s\n", dir.c_str());
        return 1;
    }
    // The engine starts now, with the monitors and the queued jobs, not at
    // the first client's call.
    std::vector<QvMonitorState> monitors;
    QvLocalSpooler().EnumMonitorInfo(QvAccountName(), &monitors);

    const std::string path = dir + "/" + kQvSpoolerSocket;
    ::unlink(path.c_str());
    int listener = QvBindMachineSocket(kQvSpoolerSocket);
    // Every account of the machine reaches the spooler; the engine decides
    // what each may do. The listener never blocks: after a wait for
    // descriptors the host tries to accept whether or not a client waits.
    if (listener < 0 || ::chmod(path.c_str(), 0666) != 0 || ::listen(listener, 64) != 0
        || ::fcntl(listener, F_SETFL, O_NONBLOCK) != 0 || ::pipe2(g_stopPipe, O_CLOEXEC) != 0) {
        std::fprintf(stderr, "QvSpooler: cannot listen on %s\n", path.c_str());
        return 1;
    }
    struct sigaction stop = {};
    stop.sa_handler = OnStop;
    ::sigaction(SIGTERM, &stop, nullptr);
    ::sigaction(SIGINT, &stop, nullptr);
    ::signal(SIGPIPE, SIG_IGN);
    std::printf("QvSpooler: serving %s\n", path.c_str());
    std::fflush(stdout);

    std::list<Connection> connections;
    Shortage descriptors("descriptor"), threads("thread");
    for (;;) {
        // Out of descriptors the listener stays ready, so the host only
        // waits for its stop until connections have had time to go.
        pollfd ready[2] = {{g_stopPipe[0], POLLIN, 0}, {listener, POLLIN, 0}};
        const bool starved = descriptors.Active();
        const int woken = ::poll(ready, starved ? 1 : 2, starved ? kNoDescriptorWaitMs : -1);
        if (woken < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (ready[0].revents)
            break;
        for (auto it = connections.begin(); it != connections.end();) {
            if (it->done) {
                it->thread.join();
                ::close(it->fd);
                it = connections.erase(it);
            } else {
                ++it;
            }
        }
        // A client that finds the host short waits in the listen queue.
        if (!RoomForConnection(listener)) {
            descriptors.Begin("the rest are kept for the engine");
            continue;
        }
        int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            // Else there was room and no client waited: the host is short no more.
            if (OutOfDescriptors(errno))
                descriptors.Begin(std::strerror(errno));
            else
                descriptors.End();
            continue;
        }
        descriptors.End();
        Connection& connection = connections.emplace_back();
        connection.fd = fd;
        try {
            connection.thread = std::thread([&connection] { Serve(connection); });
        } catch (const std::system_error& error) {
            // The client sees its connection closed, as by a host too busy to answer.
            threads.Begin(error.what());
            ::close(fd);
            connections.pop_back();
            continue;
        }
        threads.End();
    }
    ::close(listener);
    ::unlink(path.c_str());
    for (Connection& connection : connections)
        ::shutdown(connection.fd, SHUT_RDWR);
    for (Connection& connection : connections) {
        connection.thread.join();
        ::close(connection.fd);
    }
    // Workers end after their current call into the monitor; a job being
    // printed starts again from its beginning at the next start.
    QvRestartSpooler();
    std::printf("QvSpooler: stopped\n");
    std::fflush(stdout);
    ::close(lock);
    return 0;
}
