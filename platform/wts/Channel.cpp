// Virtual-channel endpoints over SOCK_SEQPACKET Unix sockets; see
// internal/Channel.h. Socket addresses are reached through the folder's
// descriptor (/proc/self/fd/<n>/<name>), so a deep machine folder does not
// run into the short limit of a socket address.
#include "platform/wts/internal/Channel.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>

#include "platform/win32/Machine.h"

namespace {

// Channel names of plain characters are file names as they stand; any other
// name becomes a digest of itself, the same on both sides.
std::string FileName(const std::string& name)
{
    bool plain = name.size() <= 64;
    for (char c : name)
        plain = plain && (std::isalnum((unsigned char)c) || c == '_' || c == '-');
    if (plain)
        return name;
    uint64_t hash = 1469598103934665603ull;
    for (unsigned char c : name) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    char text[40];
    std::snprintf(text, sizeof(text), "~%016llx-%zu", (unsigned long long)hash, name.size());
    return text;
}

// The session's channel folder, created private, opened as a descriptor.
int OpenSessionFolder(DWORD sessionId)
{
    const std::string machine = QvMachineDir();
    const std::string wts = machine + "/wts";
    const std::string channels = wts + "/channels";
    const std::string session = channels + "/" + std::to_string(sessionId);
    ::mkdir(wts.c_str(), 0700);
    ::mkdir(channels.c_str(), 0700);
    ::chmod(channels.c_str(), 0700);
    ::mkdir(session.c_str(), 0700);
    return ::open(session.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

bool Address(int folder, const std::string& name, sockaddr_un* address)
{
    std::memset(address, 0, sizeof(*address));
    address->sun_family = AF_UNIX;
    std::string path = "/proc/self/fd/" + std::to_string(folder) + "/" + FileName(name);
    if (path.size() >= sizeof(address->sun_path))
        return false;
    std::memcpy(address->sun_path, path.c_str(), path.size());
    return true;
}

// Room for the largest message a channel protocol sends in one write. The
// system doubles the size asked for its own bookkeeping and caps it, and a
// message is never larger than the sender's buffer, so no message of a
// channel is larger than twice this.
const int kSendBuffer = 1 << 20;
const size_t kLargestMessage = 2 * size_t(kSendBuffer);

void GiveSendRoom(int fd)
{
    int size = kSendBuffer;
    ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof(size));
}

int NewSocket()
{
    int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd >= 0)
        GiveSendRoom(fd);
    return fd;
}

// Waits until the socket is readable; false with WAIT_TIMEOUT.
bool WaitReadable(int fd, DWORD milliseconds)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        int wait = -1;
        if (milliseconds != INFINITE) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            wait = left.count() > 0 ? (int)left.count() : 0;
        }
        pollfd entry{fd, POLLIN, 0};
        int ready = ::poll(&entry, 1, wait);
        if (ready > 0)
            return true;
        if (ready == 0 || errno != EINTR) {
            SetLastError(WAIT_TIMEOUT);
            return false;
        }
    }
}

// Each reading thread takes a whole message into a buffer of its own first,
// so a message longer than the caller's buffer leaves that buffer untouched.
// Its pages are only touched as far as the longest message read.
char* ThreadMessageBuffer()
{
    thread_local std::unique_ptr<char[]> buffer(new char[kLargestMessage]);
    return buffer.get();
}

void Delay(DWORD milliseconds)
{
    if (milliseconds)
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

} // namespace

QvChannelEndpoint::QvChannelEndpoint(int socket, DWORD latency) : m_socket(socket), m_latency(latency) {}

QvChannelEndpoint::~QvChannelEndpoint()
{
    if (m_socket >= 0)
        ::close(m_socket);
}

BOOL QvChannelEndpoint::Close()
{
    ::close(m_socket);
    m_socket = -1;
    return TRUE;
}

BOOL QvChannelEndpoint::Read(LPVOID buffer, DWORD toRead, LPDWORD read, LPOVERLAPPED)
{
    return ReadMessage(INFINITE, buffer, toRead, read);
}

BOOL QvChannelEndpoint::Write(LPCVOID buffer, DWORD toWrite, LPDWORD written, LPOVERLAPPED)
{
    return WriteMessage(buffer, toWrite, written);
}

BOOL QvChannelEndpoint::ReadMessage(DWORD milliseconds, void* buffer, DWORD size, DWORD* read)
{
    if (read)
        *read = 0;
    if (!read || (!buffer && size)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!GivePending(buffer, size, read))
        return FALSE;
    if (*read) {
        Delay(m_latency);
        return TRUE;
    }
    char* message = ThreadMessageBuffer();
    const ssize_t length = Receive(milliseconds, message, kLargestMessage);
    if (length < 0) {
        SetLastError(errno == EAGAIN || errno == EWOULDBLOCK ? WAIT_TIMEOUT : ERROR_BROKEN_PIPE);
        return FALSE;
    }
    if (length == 0) {
        // Writes of no bytes send nothing, so an empty read is the peer's end.
        SetLastError(ERROR_BROKEN_PIPE);
        return FALSE;
    }
    if ((size_t)length > kLargestMessage) {
        // Cut by the system: no whole message to give or to keep.
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    if ((size_t)length > size) {
        std::lock_guard<std::mutex> guard(m_pendingLock);
        m_pending.assign(message, message + length);
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(buffer, message, (size_t)length);
    Delay(m_latency);
    *read = (DWORD)length;
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL QvChannelEndpoint::GivePending(void* buffer, DWORD size, DWORD* read)
{
    std::lock_guard<std::mutex> guard(m_pendingLock);
    if (m_pending.empty())
        return TRUE;
    if (m_pending.size() > size) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(buffer, m_pending.data(), m_pending.size());
    *read = (DWORD)m_pending.size();
    m_pending = std::vector<char>();
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

ssize_t QvChannelEndpoint::Receive(DWORD milliseconds, char* into, size_t capacity)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    DWORD wait = milliseconds;
    for (;;) {
        if (wait && !WaitAtMost(wait))
            return -1;
        // MSG_TRUNC: the whole length, even of a message the buffer cut.
        const ssize_t length = ::recv(m_socket, into, capacity, MSG_TRUNC | (wait ? 0 : MSG_DONTWAIT));
        if (length >= 0 || errno != EINTR)
            return length;
        if (milliseconds != INFINITE) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            wait = left.count() > 0 ? (DWORD)left.count() : 0;
        }
    }
}

bool QvChannelEndpoint::WaitAtMost(DWORD milliseconds)
{
    if (m_receiveWait == milliseconds)
        return true;
    timeval wait{};  // none waits without end
    if (milliseconds != INFINITE) {
        wait.tv_sec = milliseconds / 1000;
        wait.tv_usec = suseconds_t(milliseconds % 1000) * 1000;
    }
    if (::setsockopt(m_socket, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof(wait)) != 0)
        return false;
    m_receiveWait = milliseconds;
    return true;
}

BOOL QvChannelEndpoint::WriteMessage(const void* data, DWORD size, DWORD* written)
{
    if (written)
        *written = 0;
    if (!written || (!data && size)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (size == 0) {
        SetLastError(ERROR_SUCCESS);
        return TRUE;
    }
    Delay(m_latency);
    ssize_t sent;
    do {
        sent = ::send(m_socket, data, size, MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    if (sent < 0) {
        SetLastError(errno == EMSGSIZE ? ERROR_INVALID_PARAMETER : ERROR_BROKEN_PIPE);
        return FALSE;
    }
    *written = (DWORD)sent;
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL QvChannelEndpoint::PurgeInput()
{
    {
        std::lock_guard<std::mutex> guard(m_pendingLock);
        m_pending = std::vector<char>();
    }
    char discard[1];
    while (::recv(m_socket, discard, sizeof(discard), MSG_DONTWAIT | MSG_TRUNC) > 0) {
    }
    return TRUE;
}

QvChannelListener::~QvChannelListener()
{
    Close();
}

BOOL QvChannelListener::Close()
{
    if (m_socket >= 0) {
        // The socket goes while the lock is still held, so no new listener's
        // socket is taken away.
        ::unlink(m_path.c_str());
        ::close(m_socket);
        ::close(m_lock);
        m_socket = -1;
    }
    return TRUE;
}

HANDLE QvChannelListener::Accept(DWORD milliseconds)
{
    if (!WaitReadable(m_socket, milliseconds))
        return nullptr;
    int fd = ::accept4(m_socket, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
        SetLastError(WAIT_TIMEOUT);
        return nullptr;
    }
    GiveSendRoom(fd);
    return QvNewHandle(std::make_shared<QvChannelEndpoint>(fd, 0));
}

int QvConnectChannel(DWORD sessionId, const std::string& name)
{
    int folder = OpenSessionFolder(sessionId);
    sockaddr_un address;
    int fd = -1;
    if (folder >= 0 && Address(folder, name, &address)) {
        fd = NewSocket();
        if (fd >= 0 && ::connect(fd, (sockaddr*)&address, sizeof(address)) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    if (folder >= 0)
        ::close(folder);
    if (fd < 0)
        SetLastError(ERROR_FILE_NOT_FOUND);
    return fd;
}

int QvListenChannel(DWORD sessionId, const std::string& name, int* lock, std::string* path)
{
    if (name.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    int folder = OpenSessionFolder(sessionId);
    sockaddr_un address;
    if (folder < 0 || !Address(folder, name, &address)) {
        if (folder >= 0)
            ::close(folder);
        SetLastError(ERROR_PATH_NOT_FOUND);
        return -1;
    }
    // The lock beside the socket says that a live listener serves it; the
    // socket file of a listener that ended without closing is taken over.
    std::string lockPath = std::string(address.sun_path) + ".lock";
    *lock = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (*lock < 0 || ::flock(*lock, LOCK_EX | LOCK_NB) != 0) {
        DWORD error = *lock < 0 ? ERROR_ACCESS_DENIED : ERROR_ALREADY_EXISTS;
        if (*lock >= 0)
            ::close(*lock);
        ::close(folder);
        SetLastError(error);
        return -1;
    }
    ::unlink(address.sun_path);
    int fd = NewSocket();
    if (fd < 0 || ::bind(fd, (sockaddr*)&address, sizeof(address)) != 0 || ::listen(fd, 16) != 0) {
        if (fd >= 0)
            ::close(fd);
        ::close(*lock);
        ::close(folder);
        SetLastError(ERROR_ACCESS_DENIED);
        return -1;
    }
    *path = QvMachineDir() + "/wts/channels/" + std::to_string(sessionId) + "/" + FileName(name);
    ::close(folder);
    return fd;
}
