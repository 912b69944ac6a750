// The spooler's host process. Each connection has a thread and a session of
// its own (SpoolerWire.h), so one client's long document or broken request
// never holds up another. The caller's account comes from the connection's
// peer credentials: a request's own account is believed only from the host's
// user or root, which play other accounts in tests. A client that goes away
// has its handles closed, and an unfinished document of one is deleted, as
// Windows deletes the job of a client that vanished mid-document.
#include "platform/spooler/SpoolerHost.h"

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/spooler/SpoolerWire.h"
#include "platform/spooler/internal/SpoolerChannel.h"
#include "platform/win32/Machine.h"
#include "platform/win32/Process.h"

namespace {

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
    return "uid" + std::to_string(uid);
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
    // what each may do.
    if (listener < 0 || ::chmod(path.c_str(), 0666) != 0 || ::listen(listener, 64) != 0
        || ::pipe2(g_stopPipe, O_CLOEXEC) != 0) {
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
    for (;;) {
        pollfd ready[2] = {{listener, POLLIN, 0}, {g_stopPipe[0], POLLIN, 0}};
        if (::poll(ready, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (ready[1].revents)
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
        int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        Connection& connection = connections.emplace_back();
        connection.fd = fd;
        connection.thread = std::thread([&connection] { Serve(connection); });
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
