#pragma once
// What the framed protocol's tests share: connected frame ends over a host
// socket pair, outside tools run with files as their input and output, a
// host temporary folder, and the protocol's log lines recorded.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "NetworkTestData.h"
#include "logging/LogFactory.h"
#include "testing/LogCapture.h"
#include "network/SockZ.h"
#include "testing/HostTempDir.h"
#include "platform/winsock/HostPoll.h"

namespace {

typedef std::vector<BYTE> SockZBytes;

inline SockZBytes SockZPattern(size_t size, unsigned seed = 1)
{
    SockZBytes bytes(size);
    unsigned value = seed;
    for (size_t i = 0; i < size; ++i) {
        value = value * 1103515245u + 12345u;
        // Half text-like, half noise: compressible, but not trivially.
        bytes[i] = (i / 64) % 2 ? BYTE(value >> 16) : BYTE('a' + (i % 7));
    }
    return bytes;
}

inline void SockZWriteFile(const std::string& path, const SockZBytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write((const char*)bytes.data(), (std::streamsize)bytes.size());
}

inline SockZBytes SockZReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return SockZBytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs the program with its arguments (no shell), its input and output
// files; gives its exit status, -1 when it could not run.
inline int SockZRunTool(const std::vector<std::string>& argv, const std::string& input = "/dev/null",
                 const std::string& output = "/dev/null")
{
    pid_t child = fork();
    if (child == 0) {
        int in = open(input.c_str(), O_RDONLY);
        int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0)
            _exit(126);
        dup2(in, 0);
        dup2(out, 1);
        std::vector<char*> args;
        for (const std::string& arg : argv)
            args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    if (child < 0)
        return -1;
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

const char kSockZDefaultKeyHex[] = "d00dfeedd00dfeedd00dfeedd00dfeedd00dfeedd00dfeedd00dfeedd00dfeed";

// Every message that reaches the protocol's logger at the priority a test
// sets. Never destroyed: the logger keeps the capture until the process ends.
inline qvtest::LogCapture& SockZLog()
{
    static qvtest::LogCapture* capture = [] {
        auto* made = new qvtest::LogCapture("SockZLogRecorder");
        CLogFactory::Get().GetLogger(CSockZ::GetLoggerCategory()).AddAppender(made);
        return made;
    }();
    return *capture;
}

inline void SetSockZLogPriority(int priority)
{
    CLogFactory::Get().GetLogger(CSockZ::GetLoggerCategory()).SetPriority(priority);
}

// A frame connection whose peer is a raw host descriptor, for the bytes
// on the wire.
class SockZRawPeer
{
public:
    explicit SockZRawPeer(int version = -1) : m_sockz(version)
    {
        int fds[2];
        EXPECT_EQ(0, ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds));
        EXPECT_TRUE(m_sockz.Attach((SOCKET)fds[0]));
        m_peer = fds[1];
    }
    ~SockZRawPeer()
    {
        if (m_peer >= 0)
            ::close(m_peer);
    }

    CSockZ& Z() { return m_sockz; }

    void Write(const void* data, size_t size)
    {
        const BYTE* p = (const BYTE*)data;
        while (size > 0) {
            ssize_t n = ::send(m_peer, p, size, MSG_NOSIGNAL);
            ASSERT_GT(n, 0);
            p += n;
            size -= (size_t)n;
        }
    }
    void Write(const SockZBytes& bytes) { Write(bytes.data(), bytes.size()); }

    // Exactly count bytes, or what came before nothing more arrived for a
    // while (the bytes a sender owes arrive at once on a socket pair).
    SockZBytes Read(size_t count)
    {
        SockZBytes bytes(count);
        size_t have = 0;
        while (have < count) {
            pollfd ready{m_peer, QvHostPoll::In, 0};
            if (::poll(&ready, 1, 5000) != 1)
                break;
            ssize_t n = ::recv(m_peer, bytes.data() + have, count - have, 0);
            if (n <= 0)
                break;
            have += (size_t)n;
        }
        bytes.resize(have);
        return bytes;
    }
    bool HasPendingBytes()
    {
        pollfd ready{m_peer, QvHostPoll::In, 0};
        return ::poll(&ready, 1, 0) == 1;
    }
    void ClosePeer()
    {
        ::close(m_peer);
        m_peer = -1;
    }

private:
    CSockZ m_sockz;
    int m_peer = -1;
};

// One frame as a peer builds it, header included.
inline SockZBytes SockZFrameBytes(int version, DWORD hflags, DWORD inflate, const SockZBytes& payload, LONG command = 1,
                           ULONGLONG opt1 = 0, ULONGLONG opt2 = 0, DWORD deflate = 0xFFFFFFFF)
{
    SockZFrameHeader header{};
    header.connectionId = 77;
    header.seq = 1;
    header.hflags = hflags;
    header.FrameSizeInflate = inflate;
    header.FrameSizeDeflate = deflate == 0xFFFFFFFF ? (DWORD)payload.size() : deflate;
    header.command = command;
    header.opt1 = opt1;
    header.opt2 = opt2;
    const DWORD size = version < 2 ? SOCKZ_HEADER_SIZE_V1 : SOCKZ_HEADER_SIZE_V2;
    SockZBytes bytes((const BYTE*)&header, (const BYTE*)&header + size);
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    return bytes;
}

// Pumps until the frame is ready, the peer closed, or a failure.
inline BOOL SockZWaitFrame(CSockZ& sockz, BOOL& closed)
{
    return sockz.WaitReceive(10, 0, closed);
}

} // namespace
