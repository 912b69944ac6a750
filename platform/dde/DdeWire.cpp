// The DDE stand-in's folder and messages; see internal/DdeWire.h. Socket
// addresses are reached through the folder's descriptor
// (/proc/self/fd/<n>/<name>), so a deep machine folder does not run into the
// short limit of a socket address.
#include "platform/dde/internal/DdeWire.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "platform/win32/Machine.h"
#include "platform/win32/Token.h"

namespace {

// Writes the lowest byte first, whatever the machine's own order: 0x1234 in two bytes becomes 34
// 12. Reader::Number is its counterpart.
void PutNumber(std::vector<BYTE>& out, ULONGLONG value, size_t bytes)
{
    for (size_t i = 0; i < bytes; ++i)
        out.push_back(BYTE(value >> (8 * i)));
}

// One length byte, then the characters without a closing zero. A longer name is cut to
// kQvDdeMaxName, which has to fit that byte.
void PutName(std::vector<BYTE>& out, const std::string& name)
{
    const size_t length = name.size() < kQvDdeMaxName ? name.size() : kQvDdeMaxName;
    out.push_back(BYTE(length));
    out.insert(out.end(), name.begin(), name.begin() + length);
}

// Reads from a packet, failing for good once it runs past the end.
class Reader
{
public:
    // Keeps only the pointer, so the packet must outlive the reader.
    Reader(const BYTE* bytes, size_t size) : m_bytes(bytes), m_size(size) {}

    ULONGLONG Number(size_t bytes)
    {
        ULONGLONG value = 0;
        if (!Take(bytes))
            return 0;
        // Take has already moved m_at past the number, so its bytes lie just before m_at.
        for (size_t i = 0; i < bytes; ++i)
            value |= ULONGLONG(m_bytes[m_at - bytes + i]) << (8 * i);
        return value;
    }
    std::string Name()
    {
        const size_t length = size_t(Number(1));
        // If the length byte itself was missing, Number gave 0 but Take still fails, since a
        // failed reader stays failed.
        if (!Take(length))
            return std::string();
        return std::string(reinterpret_cast<const char*>(m_bytes + m_at - length), length);
    }
    std::vector<BYTE> Rest()
    {
        std::vector<BYTE> rest(m_bytes + m_at, m_bytes + m_size);
        m_at = m_size;
        return rest;
    }
    // Also false when bytes are left over, so a packet has to match its layout exactly. The
    // decoder can read all fields first and ask once at the end.
    bool Whole() const { return m_ok && m_at == m_size; }
    size_t Left() const { return m_size - m_at; }

private:
    bool Take(size_t bytes)
    {
        // Compares with what is left instead of adding to m_at, so a large count cannot overflow.
        // As m_at never passes m_size, the subtraction cannot wrap either.
        if (!m_ok || m_size - m_at < bytes) {
            m_ok = false;
            return false;
        }
        m_at += bytes;
        return true;
    }

    const BYTE* m_bytes;
    size_t m_size;
    size_t m_at = 0;
    bool m_ok = true;
};

// A folder below parent, made 0700 and refused when it is a link or
// another account's.
int OpenPrivateFolder(int parent, const std::string& name)
{
    // An existing folder is the usual case after the first use; whether it may be used is decided
    // by the checks below.
    if (::mkdirat(parent, name.c_str(), 0700) != 0 && errno != EEXIST)
        return -1;
    const int folder = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0)
        return -1;
    struct stat info;
    // Checked on the open descriptor, so the folder examined is the one used later, even if the
    // name is changed in between. A folder of this account with mode 0755 is set to 0700; one of
    // another account is refused.
    if (::fstat(folder, &info) != 0 || info.st_uid != ::geteuid() ||
        ((info.st_mode & 077) != 0 && ::fchmod(folder, 0700) != 0)) {
        ::close(folder);
        return -1;
    }
    return folder;
}

bool Address(int folder, const std::string& name, sockaddr_un* address)
{
    std::memset(address, 0, sizeof *address);
    address->sun_family = AF_UNIX;
    const std::string path = "/proc/self/fd/" + std::to_string(folder) + "/" + name;
    // A path as long as the field is refused too, which leaves room for the closing zero that
    // memset put there.
    if (path.size() >= sizeof address->sun_path)
        return false;
    std::memcpy(address->sun_path, path.c_str(), path.size());
    return true;
}

} // namespace

// One byte for the kind, then its fields in a fixed order that QvDdeDecode must repeat. An Ack
// takes 1 + 8 + 2 = 11 bytes, while Accept and Refuse are the kind byte alone.
std::vector<BYTE> QvDdeEncode(const TQvDdeMessage& message)
{
    std::vector<BYTE> out;
    out.push_back(BYTE(message.kind));
    switch (message.kind) {
    case EQvDdeMessage::Connect:
        PutNumber(out, message.process, 4);
        PutNumber(out, message.instance, 4);
        PutName(out, message.topic);
        PutName(out, message.service);
        break;
    case EQvDdeMessage::Execute:
        PutNumber(out, message.transaction, 8);
        PutNumber(out, message.format, 4);
        out.insert(out.end(), message.data.begin(), message.data.end());
        break;
    case EQvDdeMessage::Ack:
        PutNumber(out, message.transaction, 8);
        PutNumber(out, message.flags, 2);
        break;
    case EQvDdeMessage::Accept:
    case EQvDdeMessage::Refuse:
        break;
    }
    return out;
}

// Fills a local message and hands it over only when the whole packet is valid, so the caller's
// message is unchanged on failure. An Ack of 10 or 12 bytes is refused by the Whole check.
bool QvDdeDecode(const BYTE* bytes, size_t size, TQvDdeMessage* message)
{
    if (size == 0)
        return false;
    Reader in(bytes + 1, size - 1);
    TQvDdeMessage got;
    got.kind = EQvDdeMessage(bytes[0]);
    switch (got.kind) {
    case EQvDdeMessage::Connect:
        got.process = DWORD(in.Number(4));
        got.instance = DWORD(in.Number(4));
        got.topic = in.Name();
        got.service = in.Name();
        break;
    case EQvDdeMessage::Execute:
        got.transaction = in.Number(8);
        got.format = UINT(in.Number(4));
        // Checked before Rest copies the bytes.
        if (in.Left() > kQvDdeMaxData)
            return false;
        got.data = in.Rest();
        break;
    case EQvDdeMessage::Ack:
        got.transaction = in.Number(8);
        got.flags = WORD(in.Number(2));
        break;
    case EQvDdeMessage::Accept:
    case EQvDdeMessage::Refuse:
        break;
    default:
        return false;
    }
    if (!in.Whole())
        return false;
    *message = std::move(got);
    return true;
}

// Opens the session's folder step by step and returns a descriptor the caller must close, or -1.
// The parents can be closed on the way, because an open folder does not depend on them.
int QvDdeOpenFolder()
{
    const int machine = ::open(QvMachineDir().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (machine < 0)
        return -1;
    const int dde = OpenPrivateFolder(machine, "dde");
    ::close(machine);
    if (dde < 0)
        return -1;
    const int session = OpenPrivateFolder(dde, std::to_string(QvProcessSessionId()));
    ::close(dde);
    return session;
}

// The part of the file name shared by all servers of a service. A short name of plain characters
// is kept in lower case, "Printer" giving "printer#"; others are replaced by a hash and their
// length, as they may hold a slash or be too long for a file name. The closing "#" keeps "print"
// from matching the files of "printer".
std::string QvDdeServicePrefix(const std::string& service)
{
    // Service names are compared without regard to case, as DDE does.
    std::string lower;
    bool plain = service.size() <= 64;
    for (char c : service) {
        lower += char(std::tolower((unsigned char)c));
        plain = plain && (std::isalnum((unsigned char)c) || c == '_' || c == '-' || c == '.');
    }
    if (!plain) {
        // Taken over the lower-case name, so spellings that differ only in case share a prefix.
        // The "~" below is not a plain character, so a hashed name cannot equal a kept one.
        unsigned long long hash = 1469598103934665603ull;
        for (unsigned char c : lower) {
            hash ^= c;
            hash *= 1099511628211ull;
        }
        char text[40];
        std::snprintf(text, sizeof text, "~%016llx-%zu", hash, lower.size());
        lower = text;
    }
    return lower + "#";
}

int QvDdeNewSocket()
{
    // SOCK_SEQPACKET keeps the packet borders: one send is one receive, so the messages need no
    // length of their own.
    const int socket = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (socket >= 0) {
        int size = int(kQvDdeMaxData + 64);
        ::setsockopt(socket, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    }
    return socket;
}

bool QvDdeListen(int socket, int folder, const std::string& name)
{
    sockaddr_un address;
    if (!Address(folder, name, &address)) {
        // Set by hand, since no system call has failed here to leave a reason.
        errno = ENAMETOOLONG;
        return false;
    }
    return ::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && ::listen(socket, 16) == 0;
}

bool QvDdeConnectTo(int socket, int folder, const std::string& name)
{
    sockaddr_un address;
    if (!Address(folder, name, &address)) {
        errno = ENAMETOOLONG;
        return false;
    }
    return ::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

bool QvDdeSend(int socket, const TQvDdeMessage& message)
{
    const std::vector<BYTE> packet = QvDdeEncode(message);
    for (;;) {
        // With MSG_NOSIGNAL a peer that has gone gives an error instead of a SIGPIPE that would
        // end the process.
        const ssize_t sent = ::send(socket, packet.data(), packet.size(), MSG_NOSIGNAL);
        if (sent == ssize_t(packet.size()))
            return true;
        if (sent < 0 && errno == EINTR)
            continue;
        return false;
    }
}

// Returns 1 with a message, 0 when none came in time, and -1 when the peer is gone or sent
// something invalid. With 0 milliseconds it looks once without waiting, as the server thread does.
int QvDdeReceive(int socket, DWORD milliseconds, TQvDdeMessage* message)
{
    // A fixed end, so that interrupted or repeated polls do not lengthen the wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd entry{socket, POLLIN, 0};
        // Never negative, because poll takes a negative time as waiting without end.
        const int ready = ::poll(&entry, 1, left.count() > 0 ? int(left.count()) : 0);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return -1;
        if (ready == 0)
            return 0;
        // The packet's whole size first, so that none is cut.
        const ssize_t size = ::recv(socket, NULL, 0, MSG_PEEK | MSG_TRUNC | MSG_DONTWAIT);
        if (size < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        // 0 is how the peer's close shows. The upper limit is checked before the buffer is
        // allocated.
        if (size <= 0 || size_t(size) > kQvDdeMaxData + 64)
            return -1;
        std::vector<BYTE> packet(static_cast<size_t>(size));
        if (::recv(socket, packet.data(), packet.size(), MSG_DONTWAIT) != size)
            return -1;
        return QvDdeDecode(packet.data(), packet.size(), message) ? 1 : -1;
    }
}
