#include <pthread.h>
#include <signal.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <zlib.h>

#include "monitor/SockGzip.h"
#include "monitor/SockLPD.h"
#include "StreamPeer.h"
#include "testing/MachineFolder.h"
#include "testing/WaitFor.h"

namespace {

class SockStream : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(CSock::StartupWinsock()); }
    void TearDown() override { CSock::CleanupWinsock(); }

    static void Connect(CSock& sock, int port)
    {
        ASSERT_TRUE(sock.Connect(CSockAddressList("127.0.0.1"), CSockPort(WORD(port))))
            << (LPCTSTR)sock.GetLastErrorText();
    }

    MachineFolder m_machine;
};

// The job handed over in the transport's pieces of at most 4096 bytes.
template <typename Stream>
bool WriteInPieces(Stream& stream, const std::string& job)
{
    for (size_t done = 0; done < job.size();) {
        const DWORD piece = DWORD(std::min<size_t>(4096, job.size() - done));
        DWORD written = 0;
        if (!stream.Write(job.data() + done, piece, written) || written != piece)
            return false;
        done += piece;
    }
    return true;
}

DWORD LittleEndianAt(const std::string& bytes, size_t offset)
{
    DWORD value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | (unsigned char)bytes[offset + size_t(i)];
    return value;
}

struct GzipCase {
    const char* name;
    std::string job;
};

class SockGzipStream : public SockStream, public ::testing::WithParamInterface<GzipCase> {};

} // namespace

// Each job is one gzip member with the fixed header that gzip restores
// exactly, its trailer holding the job's CRC-32 and size.
TEST_P(SockGzipStream, IsOneGzipMemberThatGzipRestores)
{
    const std::string& job = GetParam().job;
    qvtest::StreamPeer peer;
    CSockGzip stream;
    Connect(stream.GetSock(), peer.Port());
    ASSERT_TRUE(stream.Open()) << (LPCTSTR)stream.GetErrorText();
    ASSERT_TRUE(WriteInPieces(stream, job));
    ASSERT_TRUE(stream.Close()) << (LPCTSTR)stream.GetErrorText();
    stream.GetSock().Close();

    bool ok = false;
    const std::string wire = peer.WaitForJob(ok);
    ASSERT_TRUE(ok);
    ASSERT_GE(wire.size(), 18u);
    EXPECT_EQ(std::string("\x1F\x8B\x08\x00\x00\x00\x00\x00\x00\x0B", 10), wire.substr(0, 10));
    const uLong crc = crc32(crc32(0L, Z_NULL, 0), (const Bytef*)job.data(), uInt(job.size()));
    EXPECT_EQ(DWORD(crc), LittleEndianAt(wire, wire.size() - 8));
    EXPECT_EQ(DWORD(job.size()), LittleEndianAt(wire, wire.size() - 4));
    bool restored = false;
    EXPECT_TRUE(job == qvtest::Gunzip(wire, restored));
    EXPECT_TRUE(restored);
    EXPECT_EQ(DWORD(job.size()), stream.GetUncompressedBytes());
    EXPECT_EQ(DWORD(wire.size()), stream.GetBytesSent());
}

INSTANTIATE_TEST_SUITE_P(Jobs, SockGzipStream, ::testing::Values(
    GzipCase{"Empty", std::string()},
    GzipCase{"OneByte", std::string("x")},
    GzipCase{"TenThousand", qvtest::PrintLikeBytes(10000)},
    // Output that fills the buffer many times over, on several writes.
    GzipCase{"Incompressible", qvtest::NoisyBytes(300000)},
    GzipCase{"Compressible", qvtest::PrintLikeBytes(3 << 20)}),
    [](const ::testing::TestParamInfo<GzipCase>& info) { return std::string(info.param.name); });

TEST_F(SockStream, EmptyGzipJobIsHeaderEndBlockAndZeroTrailer)
{
    qvtest::StreamPeer peer;
    CSockGzip stream;
    Connect(stream.GetSock(), peer.Port());
    ASSERT_TRUE(stream.Open());
    // The header leaves as seven sends.
    EXPECT_EQ(7u, stream.GetSendCalls());
    EXPECT_EQ(10u, stream.GetBytesSent());
    ASSERT_TRUE(stream.Close());
    stream.GetSock().Close();
    bool ok = false;
    const std::string wire = peer.WaitForJob(ok);
    ASSERT_TRUE(ok);
    // Raw deflate of nothing is the final empty fixed block, 0x03 0x00.
    EXPECT_EQ(std::string("\x03\x00", 2), wire.substr(10, 2));
    EXPECT_EQ(std::string(8, '\0'), wire.substr(12));
}

// Without compression, and on the plain stream, the printer gets the job's
// bytes and nothing else.
TEST_F(SockStream, PlainStreamsCarryTheJobUnchanged)
{
    const std::string job = qvtest::NoisyBytes(100000, 7);
    qvtest::StreamPeer peer;
    {
        CSockGzip stream;
        EXPECT_EQ(0, stream.SetNoCompression(1));
        Connect(stream.GetSock(), peer.Port());
        ASSERT_TRUE(stream.Open());
        ASSERT_TRUE(WriteInPieces(stream, job));
        ASSERT_TRUE(stream.Close());
        stream.GetSock().Close();
        EXPECT_EQ(DWORD(job.size()), stream.GetBytesSent());
    }
    {
        CSockLPD stream;
        Connect(stream.GetSock(), peer.Port());
        ASSERT_TRUE(stream.Open());
        ASSERT_TRUE(WriteInPieces(stream, job));
        ASSERT_TRUE(stream.Close());
        stream.GetSock().Close();
        EXPECT_EQ(DWORD(job.size()), stream.GetBytesSent());
        EXPECT_EQ(25u, stream.GetSendCalls());
    }
    for (const char* which : {"gzip without compression", "plain"}) {
        bool ok = false;
        EXPECT_TRUE(job == peer.WaitForJob(ok)) << which;
        EXPECT_TRUE(ok) << which;
    }
}

namespace {

void NoteSignal(int) {}

// A stream's write of a large job while the printer reads nothing at first:
// signals to the writing thread cut its blocked sends short.
struct InterruptedWrite {
    // Runs write on its own thread, interrupting it until it ends.
    static BOOL Run(const std::function<BOOL()>& write, qvtest::StreamPeer& peer)
    {
        struct sigaction action = {}, previous = {};
        action.sa_handler = NoteSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0;  // no restart: a blocked send returns what it took
        sigaction(SIGUSR1, &action, &previous);
        std::atomic<bool> done{false};
        BOOL result = FALSE;
        std::thread writer([&] {
            result = write();
            done = true;
        });
        int round = 0;
        const bool ended = qvtest::WaitFor([&] {
            if (done)
                return true;
            pthread_kill(writer.native_handle(), SIGUSR1);
            if (round++ == 20)
                peer.Hold(false);
            return false;
        });
        peer.Hold(false);
        writer.join();
        sigaction(SIGUSR1, &previous, nullptr);
        EXPECT_TRUE(ended) << "the write went on past the bound";
        return result;
    }
};

} // namespace

// A send that takes only part of the bytes is continued, not a failure: the
// job arrives whole.
TEST_F(SockStream, PartialSendsAreContinued)
{
    const std::string job = qvtest::NoisyBytes(24 << 20, 3);
    for (int kind = 0; kind < 3; ++kind) {
        SCOPED_TRACE(kind == 0 ? "plain" : kind == 1 ? "gzip without compression" : "gzip");
        qvtest::StreamPeer peer;
        peer.Hold(true);
        DWORD sendCalls = 0;
        if (kind == 0) {
            CSockLPD stream;
            Connect(stream.GetSock(), peer.Port());
            DWORD written = 0;
            EXPECT_TRUE(InterruptedWrite::Run(
                [&] { return stream.Write(job.data(), DWORD(job.size()), written); }, peer));
            EXPECT_EQ(DWORD(job.size()), written);
            sendCalls = stream.GetSendCalls();
            stream.GetSock().Close();
        } else {
            CSockGzip stream;
            stream.SetNoCompression(kind == 1);
            Connect(stream.GetSock(), peer.Port());
            ASSERT_TRUE(stream.Open());
            const DWORD before = stream.GetSendCalls();
            DWORD written = 0;
            EXPECT_TRUE(InterruptedWrite::Run(
                [&] { return stream.Write(job.data(), DWORD(job.size()), written) && stream.Close(); }, peer));
            EXPECT_EQ(DWORD(job.size()), written);
            sendCalls = stream.GetSendCalls() - before;
            stream.GetSock().Close();
        }
        bool ok = false;
        std::string wire = peer.WaitForJob(ok);
        ASSERT_TRUE(ok);
        if (kind == 2) {
            bool restored = false;
            wire = qvtest::Gunzip(wire, restored);
            EXPECT_TRUE(restored);
        }
        EXPECT_TRUE(job == wire);
        if (kind == 0 || kind == 1) {
            // One send would have done without the interruptions.
            EXPECT_GT(sendCalls, 1u);
        }
    }
}

// A printer that drops the connection fails the write with the socket's
// error, the count saying how far it got.
TEST_F(SockStream, ReallyFailedSendsFailTheWrite)
{
    qvtest::StreamPeer peer(true);
    const std::string job = qvtest::NoisyBytes(1 << 20, 5);
    CSockLPD plain;
    CSockGzip packed;
    Connect(plain.GetSock(), peer.Port());
    Connect(packed.GetSock(), peer.Port());
    BOOL plainOk = TRUE, packedOk = packed.Open();
    DWORD written = 0;
    for (int i = 0; i < 100 && plainOk; ++i)
        plainOk = plain.Write(job.data(), DWORD(job.size()), written);
    EXPECT_FALSE(plainOk);
    EXPECT_LT(written, DWORD(job.size()));
    EXPECT_FALSE(plain.GetErrorText().IsEmpty());
    for (int i = 0; i < 100 && packedOk; ++i)
        packedOk = packed.Write(job.data(), DWORD(job.size()), written) && packed.Close() && packed.Open();
    EXPECT_FALSE(packedOk);
    EXPECT_FALSE(packed.GetErrorText().IsEmpty());
}
