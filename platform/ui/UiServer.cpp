// Serves the commands of platform/ui/UiTest.h on a Unix socket of the machine
// folder, "ui/ctl/<pid>.sock", from the message loop of the serving thread;
// and asks another process's server, for winctl and for the calls that reach
// a window of another process (ShowWindow, SetForegroundWindow, PostMessage).
// One connection carries one command line and its answer: "OK" and the
// command's output, or "ERROR <reason>". A command that acts on a window
// (click, select, type, key, post) is answered once its target is found and
// runs after the answer, so that a modal loop it starts does not keep the
// asking process waiting.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

#include "platform/gdi/Snapshot.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/UiTest.h"
#include "platform/ui/internal/ThreadQueue.h"
#include "platform/ui/internal/WindowList.h"
#include "platform/win32/Machine.h"
#include "platform/win32/MachineFiles.h"
#include "platform/win32/Process.h"

namespace {

// A command line longer than this is no command.
const size_t kMaximumRequest = 64 * 1024;
// Bounds each send of an answer, so that an asker who stops reading cannot hold up the serving
// thread and its windows for long.
const int kReplyTimeoutSeconds = 2;
// Bounds each wait of the asking side. The other process takes up a command only when its message
// loop comes round, so the wait has to outlast a busy handler there.
const int kRequestTimeoutSeconds = 10;

// The one server of the process. The lock guards the other fields; listener is -1 and path is
// empty while no thread serves. The queue is held weakly so that this record does not keep the
// queue of an ended thread alive.
struct Server {
    std::mutex lock;
    int listener = -1;
    std::string path;
    std::weak_ptr<QvThreadQueue> queue;   // of the serving thread
};

Server& TheServer()
{
    // Allocated once and not deleted, so that RemoveSocket, which runs at exit, and a queue that
    // ends late still find a live mutex and path.
    static Server* server = new Server;
    return *server;
}

std::string SocketPath(DWORD processId)
{
    return QvMachineDir() + "/ui/ctl/" + std::to_string(processId) + ".sock";
}

bool Address(const std::string& path, sockaddr_un& address, std::string& error)
{
    address = sockaddr_un{};
    address.sun_family = AF_UNIX;
    // The terminating zero has to fit as well, hence >= and the size() + 1 copied below: with an
    // array of 108 bytes, a path of 107 characters passes and one of 108 is refused.
    if (path.size() >= sizeof address.sun_path) {
        error = "socket path too long: " + path;
        return false;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// The window a target names, NULL when none.
HWND Resolve(const std::string& target)
{
    // A lone "#" or "@" falls through and is looked up as a text. Characters after the number make
    // the target name nothing: "#12" is id 12, "#12a" gives NULL.
    if (target.size() > 1 && target[0] == '#') {
        char* end = nullptr;
        const long id = std::strtol(target.c_str() + 1, &end, 10);
        return *end ? NULL : QvUiFind(NULL, int(id), NULL, NULL);
    }
    if (target.size() > 1 && target[0] == '@') {
        char* end = nullptr;
        const unsigned long long handle = std::strtoull(target.c_str() + 1, &end, 10);
        // The number comes from another process and may name a window that has gone, so IsWindow
        // decides before the handle is used.
        HWND window = (HWND)(UINT_PTR)handle;
        return *end || !IsWindow(window) ? NULL : window;
    }
    // Text goes before class: with a button captioned "Edit" and an edit control in the process,
    // the target "Edit" gives the button.
    if (HWND byText = QvUiFind(NULL, -1, NULL, target.c_str()))
        return byText;
    return QvUiFind(NULL, -1, target.c_str(), NULL);
}

// Messages another process may post: those that carry no pointer.
bool MayPost(UINT message)
{
    return message >= WM_USER || message == WM_NULL || message == WM_CLOSE || message == WM_COMMAND ||
           message == WM_SYSCOMMAND || message == WM_TIMER;
}

// Runs the command up to its answer; what is left to do after the answer.
bool Execute(const TUiCommand& command, std::string& answer, std::function<void()>& after)
{
    if (command.verb == "dump") {
        answer = QvUiDump(NULL);
        return true;
    }
    if (command.verb == "hold") {
        if (command.arguments[0] != "on" && command.arguments[0] != "off") {
            answer = "hold takes on or off, not '" + command.arguments[0] + "'";
            return false;
        }
        QvHoldMessageBoxes(command.arguments[0] == "on");
        return true;
    }
    if (command.verb == "answer") {
        if (!QvUiAnswer(command.arguments[0])) {
            answer = "no message box with a button '" + command.arguments[0] + "'";
            return false;
        }
        return true;
    }
    HWND window = Resolve(command.target);
    if (!window) {
        answer = "no window '" + command.target + "'";
        return false;
    }
    const std::vector<std::string>& arguments = command.arguments;
    if (command.verb == "click") {
        after = [window] { QvUiClick(window); };
    } else if (command.verb == "select") {
        // The lambda takes its own copy of the item, as it runs once Execute has returned.
        after = [window, item = arguments[0]] { QvUiSelect(window, item); };
    } else if (command.verb == "type" || command.verb == "replace") {
        const BOOL replace = command.verb == "replace";
        after = [window, text = arguments[0], replace] { QvUiType(window, text, replace); };
    } else if (command.verb == "key") {
        // Only queues the key press and release, so it returns before the window handles them and
        // needs no after. Base 0 reads the key as decimal or, with 0x, as hexadecimal: 13 and 0xD
        // are the same key.
        return QvUiKey(window, WPARAM(std::strtoul(arguments[0].c_str(), nullptr, 0))) ||
               (answer = "the window's thread has ended", false);
    } else if (command.verb == "show") {
        // The result of ShowWindow tells whether the window was visible before, not whether the
        // call worked, so it is not looked at.
        ShowWindow(window, int(std::strtol(arguments[0].c_str(), nullptr, 10)));
    } else if (command.verb == "foreground") {
        if (!SetForegroundWindow(window)) {
            answer = "not a top-level window";
            return false;
        }
    } else if (command.verb == "snapshot") {
        std::string error;
        if (!QvSnapshotWindow(window, arguments[0], error)) {
            answer = error;
            return false;
        }
        answer = arguments[0] + "\n";
    } else if (command.verb == "post") {
        const UINT message = UINT(std::strtoul(arguments[0].c_str(), nullptr, 0));
        if (!MayPost(message)) {
            answer = "message " + arguments[0] + " carries a pointer and cannot come from another process";
            return false;
        }
        const WPARAM wParam = WPARAM(std::strtoull(arguments[1].c_str(), nullptr, 0));
        const LPARAM lParam = LPARAM(std::strtoll(arguments[2].c_str(), nullptr, 0));
        if (!PostMessageA(window, message, wParam, lParam)) {
            answer = "the window's thread has ended";
            return false;
        }
    }
    // A verb without a branch above would end here and be answered "OK" with nothing done, so a
    // verb added to the parser's table needs its branch in this function too.
    return true;
}

// Sends the whole text or gives up silently: a lost asker is no concern of the command, which goes
// on in Serve. MSG_NOSIGNAL turns a closed peer into an error return where SIGPIPE would end the
// process.
void Reply(int fd, const std::string& text)
{
    // The connection was accepted non-blocking, and a long dump may not fit into the socket's
    // buffer at once. Blocking mode with a send timeout lets the loop below wait for the asker to
    // read.
    const int flags = ::fcntl(fd, F_GETFL);
    ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    timeval bound{kReplyTimeoutSeconds, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &bound, sizeof bound);
    size_t sent = 0;
    while (sent < text.size()) {
        const ssize_t now = ::send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (now < 0 && errno == EINTR)
            continue;
        if (now <= 0)
            break;
        sent += size_t(now);
    }
}

// Owns fd from here on and closes it before after runs: the asker reads until the connection
// closes, so closing later would keep it waiting through a modal loop.
void Serve(int fd, const std::string& line)
{
    TUiCommand command;
    std::string error;
    std::function<void()> after;
    if (!QvParseUiCommand(line, command, error)) {
        Reply(fd, "ERROR " + error + "\n");
    } else {
        std::string answer;
        if (Execute(command, answer, after))
            Reply(fd, "OK\n" + answer);
        else
            Reply(fd, "ERROR " + answer + "\n");
    }
    ::close(fd);
    if (after)
        after();
}

// Called whenever fd has something to read, and gathers the command in buffer across calls, since
// a line may arrive in pieces. It returns with the watch kept until the command is complete.
void Read(const std::shared_ptr<QvThreadQueue>& queue, int fd, const std::shared_ptr<std::string>& buffer)
{
    char chunk[4096];
    for (;;) {
        const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        if (got > 0)
            buffer->append(chunk, size_t(got));
        const size_t newline = buffer->find('\n');
        const bool tooLong = newline == std::string::npos && buffer->size() > kMaximumRequest;
        // A newline, the end of the connection or an error completes the command; without a
        // newline, what has arrived is the line. Bytes after the first newline are dropped. The
        // watch goes before the close, as a later connection may get the same descriptor number.
        if (newline != std::string::npos || got <= 0 || tooLong) {
            queue->Unwatch(fd);
            if (tooLong) {
                Reply(fd, "ERROR command too long\n");
                ::close(fd);
            } else {
                Serve(fd, buffer->substr(0, newline));
            }
            return;
        }
    }
}

// Takes the waiting connections until accept4 fails, normally because none is left; the listener
// stays watched for the next ones.
void Accept(const std::shared_ptr<QvThreadQueue>& queue, int listener)
{
    for (;;) {
        const int fd = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
            return;
        auto buffer = std::make_shared<std::string>();
        // The queue stores the lambda, so a shared pointer in it would make the queue own itself
        // and outlive its thread.
        std::weak_ptr<QvThreadQueue> weak = queue;
        queue->Watch(
            fd, POLLIN,
            [weak, fd, buffer](short) {
                if (auto live = weak.lock())
                    Read(live, fd, buffer);
            },
            [fd] { ::close(fd); });
    }
}

// Runs at exit. An empty path means that the serving ended earlier and its file is already
// removed.
void RemoveSocket()
{
    Server& server = TheServer();
    std::lock_guard<std::mutex> guard(server.lock);
    if (!server.path.empty())
        ::unlink(server.path.c_str());
}

} // namespace

BOOL QvUiServe(std::string& error)
{
    Server& server = TheServer();
    std::lock_guard<std::mutex> guard(server.lock);
    // A second call, even from another thread, leaves the first thread serving and reports
    // success.
    if (server.listener >= 0)
        return TRUE;
    const std::string path = SocketPath(GetCurrentProcessId());
    sockaddr_un address;
    if (!Address(path, address, error))
        return FALSE;
    QvMachinePrivateFolder("ui/ctl");
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = std::string("socket: ") + std::strerror(errno);
        return FALSE;
    }
    // A file left by an ended process of the same number.
    ::unlink(path.c_str());
    // Only the account drives its own windows.
    const mode_t before = ::umask(0077);
    // bind creates the file with the rights the umask leaves, 0777 without 0077 being 0700. The
    // umask belongs to the whole process, so it is put back at once, before other threads create
    // files under it.
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::umask(before);
    if (!bound || ::listen(fd, 16) != 0) {
        // The reason is composed before close, which may set errno itself.
        error = path + ": " + std::strerror(errno);
        ::close(fd);
        return FALSE;
    }
    // Set only once the socket listens, so that a failure above leaves -1 and a later call can try
    // again.
    server.listener = fd;
    server.path = path;
    // The static makes the registration happen once, however often the server is started anew.
    static const bool cleaned = std::atexit(RemoveSocket) == 0;
    (void)cleaned;
    std::shared_ptr<QvThreadQueue> queue = QvThreadQueue::Current();
    server.queue = queue;
    std::weak_ptr<QvThreadQueue> weak = queue;
    queue->Watch(
        fd, POLLIN,
        [weak, fd](short) {
            if (auto live = weak.lock())
                Accept(live, fd);
        },
        [fd] {
            // The serving thread ended: another may serve.
            Server& ended = TheServer();
            // The mutex is not recursive, so this callback must not be run from a call made with
            // the lock held.
            std::lock_guard<std::mutex> endedGuard(ended.lock);
            ::close(fd);
            ::unlink(ended.path.c_str());
            ended.listener = -1;
            ended.path.clear();
        });
    return TRUE;
}

// Must not ask the calling thread's own server: that one answers from the message loop, which
// stands still while this call waits, until the timeout ends it.
BOOL QvUiRequest(DWORD processId, const std::string& line, std::string& answer)
{
    sockaddr_un address;
    if (!Address(SocketPath(processId), address, answer))
        return FALSE;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        answer = std::string("socket: ") + std::strerror(errno);
        return FALSE;
    }
    timeval bound{kRequestTimeoutSeconds, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &bound, sizeof bound);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        answer = "process " + std::to_string(processId) + " serves no window commands";
        ::close(fd);
        return FALSE;
    }
    const std::string request = line + "\n";
    if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) != ssize_t(request.size())) {
        answer = std::string("send: ") + std::strerror(errno);
        ::close(fd);
        return FALSE;
    }
    std::string reply;
    char chunk[4096];
    // The answer carries no length; the server's closing of the connection marks its end.
    for (;;) {
        const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        reply.append(chunk, size_t(got));
    }
    ::close(fd);
    // Output keeps its newlines while a reason loses its trailing ones: "OK\n/tmp/a.png\n" gives
    // "/tmp/a.png\n", and "ERROR empty command\n" gives "empty command".
    if (reply.rfind("OK\n", 0) == 0) {
        answer = reply.substr(3);
        return TRUE;
    }
    answer = reply.rfind("ERROR ", 0) == 0 ? reply.substr(6) : "no answer from process " + std::to_string(processId);
    while (!answer.empty() && answer.back() == '\n')
        answer.pop_back();
    return FALSE;
}

// May be called again and again: it starts the server, moves it, or does nothing. The inner block
// lets go of the lock before QvUiServe, which takes it itself.
void QvUiServeOnce()
{
    {
        Server& server = TheServer();
        std::lock_guard<std::mutex> guard(server.lock);
        if (server.listener >= 0) {
            // The machine folder changes only under tests, one folder per
            // case: the serving thread moves its socket to the new one, where
            // the other processes look for it.
            const std::shared_ptr<QvThreadQueue> serving = server.queue.lock();
            // Only the serving thread may move the socket, as the watch belongs to its queue; for
            // other threads the server stays as it is.
            if (server.path == SocketPath(GetCurrentProcessId()) || serving != QvThreadQueue::Current())
                return;
            serving->Unwatch(server.listener);
            ::close(server.listener);
            ::unlink(server.path.c_str());
            server.listener = -1;
            server.path.clear();
        }
    }
    // The reason is dropped: a failure leaves no listener, and the next call tries again.
    std::string error;
    QvUiServe(error);
}
