#pragma once
// What the print protocol's tests share: frames written and read as raw
// bytes (so the client is checked against the wire format, not against
// itself), a client joined to a raw end by a host socket pair, and a small
// print service on loopback that answers each request from a script and
// records what it received.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "network/Sock.h"
#include "platform/winsock/HostPoll.h"
#include "printconfig/PrintSvcClient.h"

namespace {

typedef std::vector<BYTE> PsBytes;

inline PsBytes PsBytesOf(const std::string& text)
{
    return PsBytes(text.begin(), text.end());
}

inline std::string PsTextOf(const PsBytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

inline void PsPut32(PsBytes& out, DWORD value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(BYTE(value >> (8 * i)));
}

inline DWORD PsGet32(const BYTE* at)
{
    return DWORD(at[0]) | DWORD(at[1]) << 8 | DWORD(at[2]) << 16 | DWORD(at[3]) << 24;
}

inline PsBytes PsHeader(DWORD connection, DWORD seq, DWORD flag, DWORD inflate, DWORD wire, int command)
{
    PsBytes out;
    PsPut32(out, connection);
    PsPut32(out, seq);
    PsPut32(out, flag);
    PsPut32(out, inflate);
    PsPut32(out, wire);
    PsPut32(out, DWORD(command));
    return out;
}

inline PsBytes PsDeflate(const PsBytes& data)
{
    uLongf length = compressBound(data.size());
    PsBytes out(length);
    EXPECT_EQ(Z_OK, compress2(out.data(), &length, data.data(), data.size(), Z_DEFAULT_COMPRESSION));
    out.resize(length);
    return out;
}

// One whole frame as a peer of the protocol sends it.
inline PsBytes PsFrameBytes(int command, const PsBytes& data, bool compress, DWORD seq = 0)
{
    const PsBytes payload = compress && !data.empty() ? PsDeflate(data) : data;
    PsBytes out = PsHeader(7, seq, compress && !data.empty() ? 1 : 0, DWORD(data.size()), DWORD(payload.size()),
                           command);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

inline PsBytes PsPattern(size_t size, bool compressible)
{
    PsBytes bytes(size);
    unsigned value = 12345;
    for (size_t i = 0; i < size; ++i) {
        value = value * 1103515245u + 12345u;
        bytes[i] = compressible ? BYTE('a' + (i % 13)) : BYTE(value >> 16);
    }
    return bytes;
}

inline bool PsWriteAll(int fd, const PsBytes& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t count = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (count <= 0)
            return false;
        done += size_t(count);
    }
    return true;
}

// False when the time runs out or the peer closes first.
inline bool PsReadExact(int fd, BYTE* buffer, size_t size, int timeoutMs)
{
    size_t done = 0;
    while (done < size) {
        pollfd entry{fd, QvHostPoll::In, 0};
        if (::poll(&entry, 1, timeoutMs) <= 0)
            return false;
        const ssize_t count = ::recv(fd, buffer + done, size - done, 0);
        if (count <= 0)
            return false;
        done += size_t(count);
    }
    return true;
}

// A frame as it came off the wire, with its data inflated.
struct PsFrame {
    DWORD connection = 0;
    DWORD seq = 0;
    DWORD flag = 0;
    DWORD inflate = 0;
    DWORD wire = 0;
    int command = -1;
    PsBytes data;
};

inline bool PsReadFrame(int fd, PsFrame& frame, int timeoutMs)
{
    BYTE header[24];
    if (!PsReadExact(fd, header, sizeof header, timeoutMs))
        return false;
    frame.connection = PsGet32(header);
    frame.seq = PsGet32(header + 4);
    frame.flag = PsGet32(header + 8);
    frame.inflate = PsGet32(header + 12);
    frame.wire = PsGet32(header + 16);
    frame.command = int(PsGet32(header + 20));
    PsBytes payload(frame.wire);
    if (frame.wire && !PsReadExact(fd, payload.data(), payload.size(), timeoutMs))
        return false;
    if (frame.flag) {
        frame.data.resize(frame.inflate);
        uLongf length = frame.inflate;
        if (uncompress(frame.data.data(), &length, payload.data(), payload.size()) != Z_OK)
            return false;
        frame.data.resize(length);
    } else {
        frame.data = payload;
    }
    return true;
}

// A client whose socket is one end of a host socket pair; the test holds the
// other, raw end.
class PsSocketPair
{
public:
    PsSocketPair()
    {
        EXPECT_TRUE(CSock::StartupWinsock());
        int fds[2] = {-1, -1};
        EXPECT_EQ(0, ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds));
        m_client.reset(new CPrintSvcClient((SOCKET)fds[0], "client"));
        m_peer = fds[1];
    }
    ~PsSocketPair()
    {
        ClosePeer();
        m_client.reset();
        CSock::CleanupWinsock();
    }

    CPrintSvcClient& Client() { return *m_client; }
    int Peer() const { return m_peer; }
    void ClosePeer()
    {
        if (m_peer >= 0)
            ::close(m_peer);
        m_peer = -1;
    }

private:
    std::unique_ptr<CPrintSvcClient> m_client;
    int m_peer = -1;
};

// What the service answers to one request.
struct PsReply {
    enum Kind { Frame, Nothing, Close } kind = Nothing;
    int command = 1;
    PsBytes data;
    bool compress = false;
};

inline PsReply PsOk(const std::string& text = "", bool compress = false)
{
    PsReply reply{PsReply::Frame, 1, PsBytesOf(text), compress};
    reply.data.push_back(0);
    return reply;
}

inline PsReply PsKo(const std::string& text)
{
    PsReply reply{PsReply::Frame, 0, PsBytesOf(text), false};
    reply.data.push_back(0);
    return reply;
}

// A reply without data, as the end of a file read.
inline PsReply PsEmpty()
{
    return PsReply{PsReply::Frame, 1, {}, false};
}

inline PsReply PsData(const PsBytes& data)
{
    return PsReply{PsReply::Frame, 1, data, true};
}

inline PsReply PsCloseConnection()
{
    return PsReply{PsReply::Close, 0, {}, false};
}

inline bool PsIsDataWrite(int command)
{
    return command == PrintSvcWriteFile || command == PrintSvcWriteWinPrinter || command == PrintSvcWriteNetPrinter;
}

// A print service on 127.0.0.1 that serves one connection: every request
// but the data writes takes the next scripted reply (nothing once the
// script is spent).
class PsService
{
public:
    explicit PsService(std::vector<PsReply> replies) : m_replies(replies.begin(), replies.end())
    {
        EXPECT_TRUE(CSock::StartupWinsock());
        EXPECT_TRUE(m_listener.OpenListener(CSockAddressList("127.0.0.1"), CSockPort(WORD(0))));
        CSockAddressList local;
        EXPECT_TRUE(m_listener.GetSockName(local, m_port));
        m_thread = std::thread([this] { Serve(); });
    }

    ~PsService()
    {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_stop = true;
            if (m_connection >= 0)
                ::shutdown(m_connection, SHUT_RDWR);
        }
        m_thread.join();
        if (m_connection >= 0)
            ::close(m_connection);
        CSock::CleanupWinsock();
    }

    CString Address() const
    {
        CString text;
        text.Format("127.0.0.1:%u", (unsigned)m_port);
        return text;
    }
    WORD Port() const { return m_port; }

    // The requests once count of them have arrived (or what came within ten
    // seconds).
    std::vector<PsFrame> Requests(size_t count)
    {
        std::unique_lock<std::mutex> guard(m_lock);
        m_changed.wait_for(guard, std::chrono::seconds(10), [&] { return m_requests.size() >= count || m_done; });
        return m_requests;
    }

private:
    void Serve()
    {
        // Bounded: a test that never connects ends the wait.
        if (!m_listener.IsReadable(10, 0))
            return Finish();
        SOCKET accepted = INVALID_SOCKET;
        if (!m_listener.Accept(accepted))
            return Finish();
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_connection = (int)accepted;
            if (m_stop)
                ::shutdown(m_connection, SHUT_RDWR);
        }
        for (;;) {
            PsFrame frame;
            if (!PsReadFrame(m_connection, frame, 10000))
                break;
            PsReply reply;
            {
                std::lock_guard<std::mutex> guard(m_lock);
                m_requests.push_back(frame);
                if (!PsIsDataWrite(frame.command) && !m_replies.empty()) {
                    reply = m_replies.front();
                    m_replies.pop_front();
                }
            }
            m_changed.notify_all();
            if (reply.kind == PsReply::Close)
                ::shutdown(m_connection, SHUT_RDWR);
            else if (reply.kind == PsReply::Frame)
                PsWriteAll(m_connection, PsFrameBytes(reply.command, reply.data, reply.compress));
        }
        Finish();
    }

    void Finish()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_done = true;
        m_changed.notify_all();
    }

    CSock m_listener;
    WORD m_port = 0;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<PsReply> m_replies;
    std::vector<PsFrame> m_requests;
    int m_connection = -1;
    bool m_stop = false;
    bool m_done = false;
    std::thread m_thread;
};

} // namespace
