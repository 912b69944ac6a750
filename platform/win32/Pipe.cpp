// Stands in for the named pipes of the Windows API; see Pipe.h for where it
// differs. Instance k of a pipe owns two entries of <machine>/pipe: the lock
// file "<name>.<k>.lock", held with flock for the instance's lifetime and
// holding the pipe's parameters, and the socket "<name>.<k>", bound only while
// the instance waits for a client. Lock files stay behind, so the slots of a
// name are always numbered from 0 without gaps.
#include "platform/win32/Pipe.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/sockios.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/File.h"
#include "platform/win32/Handle.h"
#include "platform/win32/Machine.h"

namespace {

constexpr DWORD kMaxSlots = PIPE_UNLIMITED_INSTANCES;
// The socket address must fit "/proc/self/fd/<n>/<name>.<k>" in sun_path.
constexpr size_t kMaxEncoded = 64;

template <class T>
T Fail(DWORD error, T result)
{
    SetLastError(error);
    return result;
}

// A descriptor closed when it goes out of scope.
struct Fd {
    int fd = -1;
    Fd() = default;
    explicit Fd(int value) : fd(value) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { Reset(); }
    void Reset(int value = -1)
    {
        if (fd >= 0)
            ::close(fd);
        fd = value;
    }
    int Release()
    {
        int value = fd;
        fd = -1;
        return value;
    }
};

// The file-name form of the part after "\\.\pipe\": Windows compares pipe
// names without regard to case, and anything but letters, digits, '-' and '_'
// is escaped so no name can reach outside the pipe folder. Long names keep a
// prefix and a hash of the whole.
bool EncodeName(LPCSTR name, std::string& encoded)
{
    static const char kPrefix[] = "\\\\.\\pipe\\";
    const size_t prefixLength = sizeof(kPrefix) - 1;
    if (!name || ::strncasecmp(name, kPrefix, prefixLength) != 0)
        return false;
    const char* rest = name + prefixLength;
    size_t length = std::strlen(rest);
    if (length == 0 || length > 256 - prefixLength)
        return false;
    encoded.clear();
    for (const char* p = rest; *p; ++p) {
        unsigned char c = (unsigned char)*p;
        if (c >= 'A' && c <= 'Z')
            encoded += (char)(c - 'A' + 'a');
        else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_')
            encoded += (char)c;
        else {
            char escape[4];
            std::snprintf(escape, sizeof(escape), "%%%02X", c);
            encoded += escape;
        }
    }
    if (encoded.size() > kMaxEncoded) {
        unsigned long long hash = 14695981039346656037ull;
        for (char c : encoded)
            hash = (hash ^ (unsigned char)c) * 1099511628211ull;
        char tail[24];
        std::snprintf(tail, sizeof(tail), "~%016llx", hash);
        encoded = encoded.substr(0, kMaxEncoded - 17) + tail;
    }
    return true;
}

std::string SlotLockName(const std::string& encoded, DWORD slot)
{
    return encoded + "." + std::to_string(slot) + ".lock";
}

std::string SlotSocketName(const std::string& encoded, DWORD slot)
{
    return encoded + "." + std::to_string(slot);
}

// Removes the entries of the pipe folder that another account owns. They can
// only have come in while the folder's rights were loosened, and none of them
// is to be taken for an instance or its parameters. FALSE when one stays.
bool RemoveForeignEntries(int dirFd)
{
    int listFd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* list = listFd < 0 ? nullptr : ::fdopendir(listFd);
    if (!list) {
        if (listFd >= 0)
            ::close(listFd);
        return false;
    }
    bool clean = true;
    while (const dirent* entry = ::readdir(list)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        struct stat info;
        if (::fstatat(dirFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || info.st_uid == ::geteuid())
            continue;
        if (::unlinkat(dirFd, entry->d_name, S_ISDIR(info.st_mode) ? AT_REMOVEDIR : 0) != 0)
            clean = false;
    }
    ::closedir(list);
    return clean;
}

// The pipe folder, private to the account: created 0700, and refused when
// another account owns it. Found with wider rights, it is made private again
// and cleared of what other accounts put into it meanwhile; when that cannot
// be done, no pipe is served from it.
int OpenPipeDir(DWORD& error)
{
    std::string path = QvMachineDir() + "/pipe";
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        error = QvErrnoToWin32(errno);
        return -1;
    }
    Fd dir(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info;
    if (dir.fd < 0 || ::fstat(dir.fd, &info) != 0) {
        error = QvErrnoToWin32(errno);
        return -1;
    }
    if (info.st_uid != ::geteuid()) {
        error = ERROR_ACCESS_DENIED;
        return -1;
    }
    if ((info.st_mode & 077) != 0) {
        if (::fchmod(dir.fd, 0700) != 0) {
            error = QvErrnoToWin32(errno);
            return -1;
        }
        if (!RemoveForeignEntries(dir.fd)) {
            error = ERROR_ACCESS_DENIED;
            return -1;
        }
    }
    return dir.Release();
}

// Reached through the folder's descriptor, so the machine folder's own path
// may be longer than sun_path allows.
sockaddr_un SocketAddress(int dir, const std::string& socketName)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof(address.sun_path), "/proc/self/fd/%d/%s", dir, socketName.c_str());
    return address;
}

struct PipeParams {
    DWORD maxInstances = 1;
    DWORD defaultTimeOut = 50;
    DWORD outBufferSize = 0;
    DWORD inBufferSize = 0;
    DWORD type = PIPE_TYPE_BYTE;
};

bool ReadParams(int lockFd, PipeParams& params)
{
    char text[80] = {};
    ssize_t got = ::pread(lockFd, text, sizeof(text) - 1, 0);
    unsigned values[5];
    if (got <= 0 || std::sscanf(text, "%u %u %u %u %u", &values[0], &values[1], &values[2], &values[3], &values[4]) != 5)
        return false;
    params = {values[0], values[1], values[2], values[3], values[4]};
    return true;
}

bool WriteParams(int lockFd, const PipeParams& params)
{
    char text[80];
    int length = std::snprintf(text, sizeof(text), "%u %u %u %u %u\n", params.maxInstances, params.defaultTimeOut,
                               params.outBufferSize, params.inBufferSize, params.type);
    return ::ftruncate(lockFd, 0) == 0 && ::pwrite(lockFd, text, (size_t)length, 0) == length;
}

enum class Slot { Missing, Free, Live };

// Whether an instance holds the slot, with its parameters when it does.
Slot ProbeSlot(int dir, const std::string& encoded, DWORD slot, PipeParams* params = nullptr)
{
    Fd lock(::openat(dir, SlotLockName(encoded, slot).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (lock.fd < 0)
        return Slot::Missing;
    if (::flock(lock.fd, LOCK_SH | LOCK_NB) == 0)
        return Slot::Free;
    if (params)
        ReadParams(lock.fd, *params);
    return Slot::Live;
}

DWORD CountInstances(int dir, const std::string& encoded)
{
    DWORD live = 0;
    for (DWORD slot = 0; slot < kMaxSlots; ++slot) {
        Slot state = ProbeSlot(dir, encoded, slot);
        if (state == Slot::Missing)
            break;
        live += state == Slot::Live;
    }
    return live;
}

bool PeerIsOwnAccount(int fd)
{
    ucred peer{};
    socklen_t length = sizeof(peer);
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.uid == ::geteuid();
}

DWORD SendError(int err)
{
    return (err == EPIPE || err == ECONNRESET || err == ENOTCONN) ? (DWORD)ERROR_NO_DATA : QvErrnoToWin32(err);
}

DWORD ReceiveError(int err)
{
    if (err == EAGAIN || err == EWOULDBLOCK)
        return ERROR_NO_DATA;
    return (err == ECONNRESET || err == ENOTCONN || err == EPIPE) ? (DWORD)ERROR_BROKEN_PIPE : QvErrnoToWin32(err);
}

class PipeEnd : public QvHandleObject
{
public:
    enum class State { Listening, Connected, Closed };

    // A server instance, listening on its slot's socket.
    PipeEnd(int dir, std::string encoded, DWORD slot, int lockFd, int listenFd, const PipeParams& params,
            DWORD access, DWORD pipeMode)
        : m_server(true), m_dir(dir), m_encoded(std::move(encoded)), m_slot(slot), m_lockFd(lockFd),
          m_listen(listenFd), m_params(params), m_canRead(access & PIPE_ACCESS_INBOUND),
          m_canWrite(access & PIPE_ACCESS_OUTBOUND), m_mode(pipeMode & (PIPE_READMODE_MESSAGE | PIPE_NOWAIT)),
          m_state(State::Listening)
    {
    }

    // A client, connected.
    PipeEnd(int dir, std::string encoded, int connection, const PipeParams& params, bool canRead, bool canWrite)
        : m_server(false), m_dir(dir), m_encoded(std::move(encoded)), m_conn(connection), m_params(params),
          m_canRead(canRead), m_canWrite(canWrite), m_state(State::Connected)
    {
    }

    ~PipeEnd() override
    {
        for (int fd : {m_conn, m_listen, m_lockFd, m_dir})
            if (fd >= 0)
                ::close(fd);
    }

    BOOL Close() override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Shutting down wakes any call still blocked on another thread; the
        // descriptors themselves close with the object, when no call uses them.
        if (m_conn >= 0)
            ::shutdown(m_conn, SHUT_RDWR);
        if (m_listen >= 0) {
            ::shutdown(m_listen, SHUT_RDWR);
            ::unlinkat(m_dir, SlotSocketName(m_encoded, m_slot).c_str(), 0);
        }
        if (m_lockFd >= 0) {
            ::close(m_lockFd);
            m_lockFd = -1;
        }
        m_state = State::Closed;
        return TRUE;
    }

    BOOL Read(LPVOID buffer, DWORD toRead, LPDWORD read, LPOVERLAPPED) override
    {
        DWORD count = 0;
        BOOL ok = ReadMessage((char*)buffer, toRead, count);
        if (read)
            *read = count;
        return ok;
    }

    BOOL Write(LPCVOID buffer, DWORD toWrite, LPDWORD written, LPOVERLAPPED) override
    {
        if (written)
            *written = 0;
        if (!m_canWrite)
            return Fail(ERROR_ACCESS_DENIED, FALSE);
        if (toWrite > QV_PIPE_MAX_MESSAGE || (!buffer && toWrite))
            return Fail(ERROR_INVALID_PARAMETER, FALSE);
        std::lock_guard<std::mutex> guard(m_writeLock);
        int fd = Connection();
        if (fd < 0)
            return FALSE;
        if (toWrite == 0)
            return TRUE;
        ssize_t sent;
        do
            sent = ::send(fd, buffer, toWrite, MSG_NOSIGNAL);
        while (sent < 0 && errno == EINTR);
        if (sent < 0)
            return Fail(SendError(errno), FALSE);
        if (written)
            *written = (DWORD)sent;
        return TRUE;
    }

    DWORD Wait(DWORD milliseconds) override
    {
        std::lock_guard<std::mutex> guard(m_readLock);
        if (m_pendingAt < m_pending.size())
            return WAIT_OBJECT_0;
        int fd;
        {
            std::lock_guard<std::mutex> state(m_lock);
            if (m_state == State::Closed)
                return Fail(ERROR_INVALID_HANDLE, (DWORD)WAIT_FAILED);
            if (m_state == State::Listening)
                return WAIT_OBJECT_0;
            fd = m_conn;
        }
        pollfd ready{fd, POLLIN | POLLRDHUP, 0};
        int timeout = milliseconds == INFINITE ? -1 : (int)std::min<DWORD>(milliseconds, INT_MAX);
        int got;
        do
            got = ::poll(&ready, 1, timeout);
        while (got < 0 && errno == EINTR);
        if (got < 0)
            return Fail(QvErrnoToWin32(errno), (DWORD)WAIT_FAILED);
        return got > 0 ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
    }

    BOOL Connect()
    {
        if (!m_server)
            return Fail(ERROR_INVALID_FUNCTION, FALSE);
        int listenFd;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            if (m_state == State::Connected)
                return Fail(ERROR_PIPE_CONNECTED, FALSE);
            if (m_state == State::Closed)
                return Fail(ERROR_INVALID_HANDLE, FALSE);
            listenFd = m_listen;
        }
        for (;;) {
            if (m_mode & PIPE_NOWAIT) {
                pollfd ready{listenFd, POLLIN, 0};
                if (::poll(&ready, 1, 0) <= 0)
                    return Fail(ERROR_PIPE_LISTENING, FALSE);
            }
            Fd client(::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC));
            if (client.fd < 0) {
                if (errno == EINTR || errno == ECONNABORTED)
                    continue;
                DWORD error = QvErrnoToWin32(errno);
                std::lock_guard<std::mutex> guard(m_lock);
                return Fail(m_state == State::Closed ? (DWORD)ERROR_INVALID_HANDLE : error, FALSE);
            }
            // Another account could reach the socket only through a mistake
            // in the folder's rights; it is turned away all the same.
            if (!PeerIsOwnAccount(client.fd))
                continue;
            std::lock_guard<std::mutex> guard(m_lock);
            if (m_state == State::Closed)
                return Fail(ERROR_INVALID_HANDLE, FALSE);
            // No second client may queue up behind this one.
            ::unlinkat(m_dir, SlotSocketName(m_encoded, m_slot).c_str(), 0);
            ::close(m_listen);
            m_listen = -1;
            m_conn = client.Release();
            m_state = State::Connected;
            return TRUE;
        }
    }

    BOOL Disconnect()
    {
        if (!m_server)
            return Fail(ERROR_INVALID_FUNCTION, FALSE);
        {
            std::lock_guard<std::mutex> guard(m_lock);
            if (m_state == State::Closed)
                return Fail(ERROR_INVALID_HANDLE, FALSE);
            if (m_state == State::Listening)
                return TRUE;
            ::shutdown(m_conn, SHUT_RDWR);
        }
        std::lock_guard<std::mutex> reading(m_readLock);
        std::lock_guard<std::mutex> writing(m_writeLock);
        std::lock_guard<std::mutex> guard(m_lock);
        ::close(m_conn);
        m_conn = -1;
        m_pending.clear();
        m_pendingAt = 0;
        if (m_state == State::Closed)
            return TRUE;
        std::string socketName = SlotSocketName(m_encoded, m_slot);
        ::unlinkat(m_dir, socketName.c_str(), 0);
        Fd listenFd(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
        sockaddr_un address = SocketAddress(m_dir, socketName);
        if (listenFd.fd < 0 || ::bind(listenFd.fd, (sockaddr*)&address, sizeof(address)) != 0 ||
            ::fchmodat(m_dir, socketName.c_str(), 0600, 0) != 0 || ::listen(listenFd.fd, 0) != 0) {
            DWORD error = QvErrnoToWin32(errno);
            m_state = State::Closed;
            return Fail(error, FALSE);
        }
        m_listen = listenFd.Release();
        m_state = State::Listening;
        return TRUE;
    }

    BOOL Peek(LPVOID buffer, DWORD bufferSize, LPDWORD bytesRead, LPDWORD totalAvail, LPDWORD leftThisMessage)
    {
        std::lock_guard<std::mutex> guard(m_readLock);
        int fd = Connection();
        if (fd < 0)
            return FALSE;
        int queued = 0;
        pollfd ready{fd, POLLIN | POLLRDHUP, 0};
        if (::poll(&ready, 1, 0) < 0 || ::ioctl(fd, FIONREAD, &queued) != 0)
            return Fail(QvErrnoToWin32(errno), FALSE);
        DWORD pending = (DWORD)(m_pending.size() - m_pendingAt);
        DWORD copied = 0, message = 0;
        if (pending) {
            message = pending;
            copied = std::min(bufferSize, pending);
            if (buffer)
                std::memcpy(buffer, m_pending.data() + m_pendingAt, copied);
        } else if (queued > 0) {
            ssize_t length = ::recv(fd, buffer, buffer ? bufferSize : 0, MSG_PEEK | MSG_TRUNC | MSG_DONTWAIT);
            if (length < 0)
                return Fail(ReceiveError(errno), FALSE);
            message = (DWORD)length;
            copied = buffer ? std::min(bufferSize, message) : 0;
        } else if (ready.revents & (POLLHUP | POLLRDHUP | POLLERR)) {
            return Fail(ERROR_BROKEN_PIPE, FALSE);
        }
        if (bytesRead)
            *bytesRead = copied;
        if (totalAvail)
            *totalAvail = pending + (DWORD)queued;
        if (leftThisMessage)
            *leftThisMessage = m_params.type == PIPE_TYPE_MESSAGE ? message - copied : 0;
        return TRUE;
    }

    BOOL Flush()
    {
        int fd = Connection();
        if (fd < 0)
            return FALSE;
        for (;;) {
            int unread = 0;
            if (::ioctl(fd, SIOCOUTQ, &unread) != 0)
                return Fail(QvErrnoToWin32(errno), FALSE);
            if (unread == 0)
                return TRUE;
            // The host signals nothing when the peer drains its queue.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    bool IsServer() const { return m_server; }
    bool ReadsMessages() const { return (m_mode & PIPE_READMODE_MESSAGE) != 0; }
    DWORD Mode() const { return m_mode; }
    const PipeParams& Params() const { return m_params; }
    DWORD Instances() const { return CountInstances(m_dir, m_encoded); }
    bool IsConnected()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_state == State::Connected;
    }

    BOOL SetMode(DWORD mode)
    {
        if ((mode & ~(DWORD)(PIPE_READMODE_MESSAGE | PIPE_NOWAIT)) ||
            ((mode & PIPE_READMODE_MESSAGE) && m_params.type != PIPE_TYPE_MESSAGE))
            return Fail(ERROR_INVALID_PARAMETER, FALSE);
        m_mode = mode;
        return TRUE;
    }

private:
    // The connected socket, or -1 with the error of the handle's state.
    int Connection()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_state == State::Connected)
            return m_conn;
        return Fail(m_state == State::Listening ? (DWORD)ERROR_PIPE_LISTENING : (DWORD)ERROR_INVALID_HANDLE, -1);
    }

    BOOL ReadMessage(char* buffer, DWORD toRead, DWORD& count)
    {
        if (!m_canRead)
            return Fail(ERROR_ACCESS_DENIED, FALSE);
        if (!buffer && toRead)
            return Fail(ERROR_INVALID_PARAMETER, FALSE);
        std::lock_guard<std::mutex> guard(m_readLock);
        if (m_pendingAt >= m_pending.size()) {
            int fd = Connection();
            if (fd < 0)
                return FALSE;
            int wait = (m_mode & PIPE_NOWAIT) ? MSG_DONTWAIT : 0;
            ssize_t length;
            do
                length = ::recv(fd, nullptr, 0, MSG_PEEK | MSG_TRUNC | wait);
            while (length < 0 && errno == EINTR);
            // No zero-byte message is ever sent, so nothing means the end.
            if (length == 0)
                return Fail(ERROR_BROKEN_PIPE, FALSE);
            if (length < 0)
                return Fail(ReceiveError(errno), FALSE);
            if ((size_t)length > QV_PIPE_MAX_MESSAGE) {
                char drop;
                ::recv(fd, &drop, 1, MSG_DONTWAIT);
                return Fail(ERROR_INVALID_DATA, FALSE);
            }
            if ((DWORD)length <= toRead) {
                ssize_t got = ::recv(fd, buffer, toRead, MSG_DONTWAIT);
                if (got < 0)
                    return Fail(ReceiveError(errno), FALSE);
                count = (DWORD)got;
                return TRUE;
            }
            m_pending.resize((size_t)length);
            ssize_t got = ::recv(fd, m_pending.data(), m_pending.size(), MSG_DONTWAIT);
            if (got < 0) {
                m_pending.clear();
                return Fail(ReceiveError(errno), FALSE);
            }
            m_pending.resize((size_t)got);
            m_pendingAt = 0;
        }
        count = (DWORD)std::min<size_t>(toRead, m_pending.size() - m_pendingAt);
        std::memcpy(buffer, m_pending.data() + m_pendingAt, count);
        m_pendingAt += count;
        bool more = m_pendingAt < m_pending.size();
        if (!more) {
            m_pending.clear();
            m_pendingAt = 0;
        }
        return more && ReadsMessages() ? Fail(ERROR_MORE_DATA, FALSE) : TRUE;
    }

    const bool m_server;
    const int m_dir;
    const std::string m_encoded;
    const DWORD m_slot = 0;
    int m_lockFd = -1;
    int m_conn = -1;
    int m_listen = -1;
    const PipeParams m_params;
    const bool m_canRead;
    const bool m_canWrite;
    std::atomic<DWORD> m_mode{PIPE_READMODE_BYTE | PIPE_WAIT};
    // Lock order: m_readLock, m_writeLock, m_lock.
    std::mutex m_readLock;
    std::mutex m_writeLock;
    std::mutex m_lock;
    State m_state;
    // The rest of a message larger than the reader's buffer.
    std::vector<char> m_pending;
    size_t m_pendingAt = 0;
};

std::shared_ptr<PipeEnd> PipeOf(HANDLE pipe)
{
    return QvHandleAs<PipeEnd>(pipe);
}

} // namespace

extern "C" HANDLE WINAPI CreateNamedPipeA(LPCSTR name, DWORD openMode, DWORD pipeMode, DWORD maxInstances,
                                          DWORD outBufferSize, DWORD inBufferSize, DWORD defaultTimeOut,
                                          LPSECURITY_ATTRIBUTES)
{
    std::string encoded;
    if (!EncodeName(name, encoded))
        return Fail(ERROR_INVALID_NAME, INVALID_HANDLE_VALUE);
    DWORD access = openMode & PIPE_ACCESS_DUPLEX;
    DWORD type = pipeMode & PIPE_TYPE_MESSAGE;
    if (!access || (openMode & FILE_FLAG_OVERLAPPED) || maxInstances == 0 || maxInstances > kMaxSlots ||
        ((pipeMode & PIPE_READMODE_MESSAGE) && type != PIPE_TYPE_MESSAGE))
        return Fail(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);

    DWORD error = ERROR_SUCCESS;
    Fd dir(OpenPipeDir(error));
    if (dir.fd < 0)
        return Fail(error, INVALID_HANDLE_VALUE);
    // Instances of one name are counted and taken one creator at a time.
    Fd nameLock(::openat(dir.fd, (encoded + ".lock").c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (nameLock.fd < 0 || ::flock(nameLock.fd, LOCK_EX) != 0)
        return Fail(QvErrnoToWin32(errno), INVALID_HANDLE_VALUE);

    DWORD live = 0, mine = kMaxSlots;
    PipeParams existing;
    bool haveExisting = false;
    Fd slotLock;
    for (DWORD slot = 0; slot < kMaxSlots; ++slot) {
        std::string lockName = SlotLockName(encoded, slot);
        Fd lock(::openat(dir.fd, lockName.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC));
        if (lock.fd < 0 && errno == ENOENT) {
            // Past the last slot ever used: a new one, unless a free one came first.
            if (mine == kMaxSlots) {
                lock.Reset(::openat(dir.fd, lockName.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
                if (lock.fd < 0 || ::flock(lock.fd, LOCK_EX) != 0)
                    return Fail(QvErrnoToWin32(errno), INVALID_HANDLE_VALUE);
                mine = slot;
                slotLock.Reset(lock.Release());
            }
            break;
        }
        if (lock.fd < 0)
            return Fail(QvErrnoToWin32(errno), INVALID_HANDLE_VALUE);
        if (::flock(lock.fd, LOCK_EX | LOCK_NB) == 0) {
            if (mine == kMaxSlots) {
                mine = slot;
                slotLock.Reset(lock.Release());
            }
            continue;
        }
        ++live;
        if (!haveExisting)
            haveExisting = ReadParams(lock.fd, existing);
    }
    if (live && (openMode & FILE_FLAG_FIRST_PIPE_INSTANCE))
        return Fail(ERROR_ACCESS_DENIED, INVALID_HANDLE_VALUE);
    if (mine == kMaxSlots || live >= (haveExisting ? existing.maxInstances : maxInstances))
        return Fail(ERROR_PIPE_BUSY, INVALID_HANDLE_VALUE);

    PipeParams params{maxInstances, defaultTimeOut ? defaultTimeOut : 50, outBufferSize, inBufferSize, type};
    std::string socketName = SlotSocketName(encoded, mine);
    ::unlinkat(dir.fd, socketName.c_str(), 0);
    Fd listenFd(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
    sockaddr_un address = SocketAddress(dir.fd, socketName);
    if (!WriteParams(slotLock.fd, params) || listenFd.fd < 0 ||
        ::bind(listenFd.fd, (sockaddr*)&address, sizeof(address)) != 0 ||
        ::fchmodat(dir.fd, socketName.c_str(), 0600, 0) != 0 || ::listen(listenFd.fd, 0) != 0)
        return Fail(QvErrnoToWin32(errno), INVALID_HANDLE_VALUE);
    int dirFd = dir.Release();
    auto end = std::make_shared<PipeEnd>(dirFd, encoded, mine, slotLock.Release(), listenFd.Release(), params,
                                         access, pipeMode);
    return QvNewHandle(end);
}

bool QvIsPipeName(LPCSTR name)
{
    static const char kPrefix[] = "\\\\.\\pipe\\";
    return name && ::strncasecmp(name, kPrefix, sizeof(kPrefix) - 1) == 0;
}

HANDLE QvOpenPipeClient(LPCSTR name, DWORD desiredAccess)
{
    std::string encoded;
    if (!EncodeName(name, encoded))
        return Fail(ERROR_INVALID_NAME, INVALID_HANDLE_VALUE);
    DWORD error = ERROR_SUCCESS;
    Fd dir(OpenPipeDir(error));
    if (dir.fd < 0)
        return Fail(error, INVALID_HANDLE_VALUE);
    bool busy = false;
    for (DWORD slot = 0; slot < kMaxSlots; ++slot) {
        PipeParams params;
        Slot state = ProbeSlot(dir.fd, encoded, slot, &params);
        if (state == Slot::Missing)
            break;
        if (state == Slot::Free)
            continue;
        Fd connection(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        sockaddr_un address = SocketAddress(dir.fd, SlotSocketName(encoded, slot));
        if (connection.fd < 0)
            return Fail(QvErrnoToWin32(errno), INVALID_HANDLE_VALUE);
        if (::connect(connection.fd, (sockaddr*)&address, sizeof(address)) != 0) {
            // No socket: the instance serves a client; a full queue: one waits.
            busy = true;
            continue;
        }
        if (!PeerIsOwnAccount(connection.fd))
            return Fail(ERROR_ACCESS_DENIED, INVALID_HANDLE_VALUE);
        ::fcntl(connection.fd, F_SETFL, ::fcntl(connection.fd, F_GETFL) & ~O_NONBLOCK);
        bool canRead = desiredAccess & (GENERIC_READ | GENERIC_ALL);
        bool canWrite = desiredAccess & (GENERIC_WRITE | GENERIC_ALL);
        int dirFd = dir.Release();
        return QvNewHandle(std::make_shared<PipeEnd>(dirFd, encoded, connection.Release(), params, canRead, canWrite));
    }
    return Fail(busy ? (DWORD)ERROR_PIPE_BUSY : (DWORD)ERROR_FILE_NOT_FOUND, INVALID_HANDLE_VALUE);
}

bool QvFlushPipe(HANDLE pipe, BOOL& result)
{
    std::shared_ptr<PipeEnd> end = std::dynamic_pointer_cast<PipeEnd>(QvHandleFromValue(pipe));
    if (!end)
        return false;
    result = end->Flush();
    return true;
}

extern "C" BOOL WINAPI ConnectNamedPipe(HANDLE pipe, LPOVERLAPPED)
{
    std::shared_ptr<PipeEnd> end = PipeOf(pipe);
    return end ? end->Connect() : FALSE;
}

extern "C" BOOL WINAPI DisconnectNamedPipe(HANDLE pipe)
{
    std::shared_ptr<PipeEnd> end = PipeOf(pipe);
    return end ? end->Disconnect() : FALSE;
}

extern "C" BOOL WINAPI WaitNamedPipeA(LPCSTR name, DWORD timeOut)
{
    std::string encoded;
    if (!EncodeName(name, encoded))
        return Fail(ERROR_INVALID_NAME, FALSE);
    DWORD error = ERROR_SUCCESS;
    Fd dir(OpenPipeDir(error));
    if (dir.fd < 0)
        return Fail(error, FALSE);
    auto start = std::chrono::steady_clock::now();
    for (;;) {
        bool any = false;
        PipeParams params;
        for (DWORD slot = 0; slot < kMaxSlots; ++slot) {
            Slot state = ProbeSlot(dir.fd, encoded, slot, any ? nullptr : &params);
            if (state == Slot::Missing)
                break;
            if (state != Slot::Live)
                continue;
            any = true;
            struct stat info;
            if (::fstatat(dir.fd, SlotSocketName(encoded, slot).c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0)
                return TRUE;
        }
        if (!any)
            return Fail(ERROR_FILE_NOT_FOUND, FALSE);
        DWORD limit = timeOut == NMPWAIT_USE_DEFAULT_WAIT ? params.defaultTimeOut : timeOut;
        auto waited = std::chrono::steady_clock::now() - start;
        if (limit != NMPWAIT_WAIT_FOREVER && waited >= std::chrono::milliseconds(limit))
            return Fail(ERROR_SEM_TIMEOUT, FALSE);
        // An instance that becomes free signals nothing another process sees.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

extern "C" BOOL WINAPI PeekNamedPipe(HANDLE pipe, LPVOID buffer, DWORD bufferSize, LPDWORD bytesRead,
                                     LPDWORD totalBytesAvail, LPDWORD bytesLeftThisMessage)
{
    std::shared_ptr<PipeEnd> end = PipeOf(pipe);
    return end ? end->Peek(buffer, bufferSize, bytesRead, totalBytesAvail, bytesLeftThisMessage) : FALSE;
}

extern "C" BOOL WINAPI TransactNamedPipe(HANDLE pipe, LPVOID inBuffer, DWORD inBufferSize, LPVOID outBuffer,
                                         DWORD outBufferSize, LPDWORD bytesRead, LPOVERLAPPED overlapped)
{
    if (bytesRead)
        *bytesRead = 0;
    std::shared_ptr<PipeEnd> end = PipeOf(pipe);
    if (!end)
        return FALSE;
    if (!end->ReadsMessages())
        return Fail(ERROR_BAD_PIPE, FALSE);
    DWORD written = 0;
    if (!end->Write(inBuffer, inBufferSize, &written, overlapped))
        return FALSE;
    return end->Read(outBuffer, outBufferSize, bytesRead, overlapped);
}

extern "C" BOOL WINAPI CallNamedPipeA(LPCSTR name, LPVOID inBuffer, DWORD inBufferSize, LPVOID outBuffer,
                                      DWORD outBufferSize, LPDWORD bytesRead, DWORD timeOut)
{
    HANDLE pipe = QvOpenPipeClient(name, GENERIC_READ | GENERIC_WRITE);
    if (pipe == INVALID_HANDLE_VALUE && GetLastError() == ERROR_PIPE_BUSY && WaitNamedPipeA(name, timeOut))
        pipe = QvOpenPipeClient(name, GENERIC_READ | GENERIC_WRITE);
    if (pipe == INVALID_HANDLE_VALUE)
        return FALSE;
    DWORD mode = PIPE_READMODE_MESSAGE;
    BOOL ok = SetNamedPipeHandleState(pipe, &mode, NULL, NULL) &&
              TransactNamedPipe(pipe, inBuffer, inBufferSize, outBuffer, outBufferSize, bytesRead, NULL);
    DWORD error = GetLastError();
    CloseHandle(pipe);
    SetLastError(error);
    return ok;
}

extern "C" BOOL WINAPI GetNamedPipeHandleStateA(HANDLE pipe, LPDWORD state, LPDWORD curInstances, LPDWORD,
                                                LPDWORD, LPSTR userName, DWORD maxUserNameSize)
{
    std::shared_ptr<PipeEnd> end = PipeOf(pipe);
    if (!end)
        return FALSE;
    if (userName) {
        if (!end->IsServer())
            return Fail(ERROR_INVALID_PARAMETER, FALSE);
        if (!end->IsConnected())
            return Fail(ERROR_PIPE_LISTENING, FALSE);
        std::string account = QvAccountName();
        if (account.size() + 1 > maxUserNameSize)
            return Fail(ERROR_INSUFFICIENT_BUFFER, FALSE);
        std::memcpy(userName, account.c_str(), account.size() + 1);
    }
    if (state)
        *state = end->Mode();
    if (curInstances)
        *curInstances = end->Instances();
    return TRUE;
}

extern "C" BOOL WINAPI SetNamedPipeHandleState(HANDLE pipe, LPDWORD mode, LPDWORD, LPDWORD)
{
    std::shared_ptr<PipeEnd> end = PipeOf(pipe);
    if (!end)
        return FALSE;
    return mode ? end->SetMode(*mode) : TRUE;
}

extern "C" BOOL WINAPI GetNamedPipeInfo(HANDLE pipe, LPDWORD flags, LPDWORD outBufferSize, LPDWORD inBufferSize,
                                        LPDWORD maxInstances)
{
    std::shared_ptr<PipeEnd> end = PipeOf(pipe);
    if (!end)
        return FALSE;
    const PipeParams& params = end->Params();
    if (flags)
        *flags = (end->IsServer() ? PIPE_SERVER_END : PIPE_CLIENT_END) | params.type;
    if (outBufferSize)
        *outBufferSize = params.outBufferSize;
    if (inBufferSize)
        *inBufferSize = params.inBufferSize;
    if (maxInstances)
        *maxInstances = params.maxInstances;
    return TRUE;
}
