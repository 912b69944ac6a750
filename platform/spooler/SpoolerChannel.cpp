// The spooler host's socket in the machine folder and whole reads and writes
// on it.
#include "platform/spooler/internal/SpoolerChannel.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "platform/win32/Machine.h"

const char kQvSpoolerSocket[] = "spoolss.sock";
const char kQvSpoolerLock[] = "spoolss.lock";
const char kQvSpoolerService[] = "Spooler";

namespace {

// The socket's address through a descriptor of the machine folder, as
// sun_path is far shorter than a machine folder's path may be. The caller
// closes *dir once the socket is connected or bound.
bool Address(const char* name, int* dir, sockaddr_un* address)
{
    *dir = ::open(QvMachineDir().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (*dir < 0)
        return false;
    *address = {};
    address->sun_family = AF_UNIX;
    std::snprintf(address->sun_path, sizeof address->sun_path, "/proc/self/fd/%d/%s", *dir, name);
    return true;
}

int Socket(const char* name, bool bind)
{
    int dir = -1;
    sockaddr_un address;
    if (!Address(name, &dir, &address))
        return -1;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && !bind) {
        // A job's data run ahead of the host by what the buffer holds; the
        // system caps the size asked for at its own maximum.
        int size = 4 << 20;
        ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    }
    int rc = fd < 0 ? -1
        : bind      ? ::bind(fd, (sockaddr*)&address, sizeof address)
                    : ::connect(fd, (sockaddr*)&address, sizeof address);
    int error = errno;
    ::close(dir);
    if (rc != 0 && fd >= 0) {
        ::close(fd);
        fd = -1;
    }
    errno = error;
    return fd;
}

} // namespace

int QvConnectMachineSocket(const char* name)
{
    return Socket(name, false);
}

int QvBindMachineSocket(const char* name)
{
    return Socket(name, true);
}

bool QvSendAll(int fd, const struct iovec* parts, int count)
{
    std::vector<iovec> left(parts, parts + count);
    size_t at = 0;
    while (at < left.size()) {
        msghdr message = {};
        message.msg_iov = &left[at];
        message.msg_iovlen = left.size() - at;
        ssize_t n = ::sendmsg(fd, &message, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        size_t done = (size_t)n;
        while (at < left.size() && done >= left[at].iov_len)
            done -= left[at++].iov_len;
        if (at < left.size()) {
            left[at].iov_base = static_cast<char*>(left[at].iov_base) + done;
            left[at].iov_len -= done;
        }
    }
    return true;
}

bool QvReceiveAll(int fd, void* data, size_t size)
{
    char* bytes = static_cast<char*>(data);
    while (size > 0) {
        ssize_t n = ::recv(fd, bytes, size, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes += n;
        size -= (size_t)n;
    }
    return true;
}
