#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "StreamPeer.h"
#include "TransportTestSupport.h"
#include "foundation/EnvironmentUtil.h"
#include "monitor/SockGzip.h"
#include "monitor/SockLPD.h"
#include "monitor/MonitorLog.h"
#include "monitor/PortData.h"
#include "monitor/PortTransports.h"
#include "printconfig/PortConfig.h"
#include "testing/LogCapture.h"
#include "testing/MachineFolder.h"
#include "testing/RawPortListener.h"

namespace {

struct StreamCase {
    const char* name;
    PortType type;
    int noCompression;
};

class StreamTransport : public Transports, public ::testing::WithParamInterface<StreamCase> {};

} // namespace

// The job reaches the printer's raw port as the port type sends it; the
// port's counters are the stream's.
TEST_P(StreamTransport, DeliversTheJob)
{
    const StreamCase& c = GetParam();
    qvtest::StreamPeer printer;
    auto port = MakePort({c.type, Loopback(printer.Port()), "", 0, c.noCompression});
    const bool gzip = c.type == PortTypeGzipStream;
    auto open = gzip ? OpenGzipPort : OpenLPDPort;
    auto write = gzip ? WriteGzipPort : WriteLPDPort;
    auto close = gzip ? CloseGzipPort : CloseLPDPort;
    DWORD address = 0;
    BOOL cancel = FALSE;
    CString message;
    ASSERT_EQ(0u, open(*port, address, cancel, message));
    EXPECT_FALSE(cancel);
    EXPECT_EQ(htonl(INADDR_LOOPBACK), address);

    const std::string job = qvtest::PrintLikeBytes(10000) + qvtest::NoisyBytes(200000);
    DWORD written = 0;
    // One write of 10000 bytes is three pieces to the stream.
    ASSERT_EQ(0u, write(*port, (LPBYTE)job.data(), 10000, written));
    EXPECT_EQ(10000u, written);
    if (!gzip || c.noCompression) {
        EXPECT_EQ(3u, port->m_plainStream ? port->m_plainStream->GetSendCalls() : port->m_gzipStream->GetSendCalls());
    }
    ASSERT_EQ(0u, WriteJob(write, *port, job.substr(10000)));
    ASSERT_EQ(0u, close(*port));

    bool ok = false;
    std::string wire = printer.WaitForJob(ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(DWORD(wire.size()), port->m_compressedSpoolSize);
    EXPECT_EQ(DWORD(job.size()), port->m_uncompressedSize);
    if (gzip && !c.noCompression) {
        bool restored = false;
        wire = qvtest::Gunzip(wire, restored);
        EXPECT_TRUE(restored);
    }
    EXPECT_TRUE(job == wire) << "the printer got " << wire.size() << " bytes";
    EXPECT_NE(std::string::npos, TransportLog().Text().find("[7] Connected to remote host '127.0.0.1:"));
}

INSTANTIATE_TEST_SUITE_P(Types, StreamTransport, ::testing::Values(
    StreamCase{"Plain", PortTypeQorLPD, 0},
    StreamCase{"PlainIgnoresNoCompression", PortTypeQorLPD, 1},
    StreamCase{"Gzip", PortTypeGzipStream, 0},
    StreamCase{"GzipWithoutCompression", PortTypeGzipStream, 1}),
    [](const ::testing::TestParamInfo<StreamCase>& info) { return std::string(info.param.name); });

namespace {

struct OpenFailureCase {
    const char* name;
    PortType type;
};

class TransportOpenFailure : public Transports, public ::testing::WithParamInterface<OpenFailureCase>
{
protected:
    DWORD Open(CPortData& port, DWORD& address, BOOL& cancel, CString& message)
    {
        switch (GetParam().type) {
        case PortTypeQuorvaneD: return OpenSockzPort(port, address, cancel, message);
        case PortTypeGzipStream: return OpenGzipPort(port, address, cancel, message);
        default: return OpenLPDPort(port, address, cancel, message);
        }
    }
};

// A port nothing listens on: one the system gave and took back.
int ClosedPort()
{
    qvtest::StreamPeer* peer = new qvtest::StreamPeer;
    const int port = peer->Port();
    delete peer;
    return port;
}

} // namespace

// A refused host is marked down and the next becomes current; the job is
// cancelled only without a host or at the last allowed attempt.
TEST_P(TransportOpenFailure, MovesOnThenCancels)
{
    qvtest::StreamPeer listener;
    const std::string refused = Loopback(ClosedPort());
    auto port = MakePort({GetParam().type, refused + "," + Loopback(listener.Port()), "lp", 0, 0});
    port->m_maxConnectRetries = 2;
    DWORD address = 0;
    BOOL cancel = FALSE;
    CString message;
    EXPECT_EQ(DWORD(ERROR_INTERNAL_ERROR), Open(*port, address, cancel, message));
    EXPECT_FALSE(cancel);
    EXPECT_EQ(1u, port->m_connectRetries);
    EXPECT_EQ(1, port->m_remoteHosts[0].m_down);
    EXPECT_EQ(Loopback(listener.Port()), std::string(port->GetCurrentRemoteHost()));
    EXPECT_NE(std::string::npos, TransportLog().Text().find("(retry:1/2)"));

    // Back to the refusing host, which fails the second time in a row.
    port->m_currentHostIndex = 0;
    EXPECT_EQ(DWORD(ERROR_INTERNAL_ERROR), Open(*port, address, cancel, message));
    EXPECT_TRUE(cancel);
    EXPECT_STREQ("Max connections retry reached", message);
    EXPECT_EQ(0u, port->m_connectRetries);

    auto none = MakePort({GetParam().type, "", "lp", 0, 0});
    cancel = FALSE;
    EXPECT_EQ(DWORD(ERROR_INTERNAL_ERROR), Open(*none, address, cancel, message));
    EXPECT_TRUE(cancel);
    EXPECT_STREQ("No remote host defined", message);
}

INSTANTIATE_TEST_SUITE_P(Types, TransportOpenFailure, ::testing::Values(
    OpenFailureCase{"PrintProtocol", PortTypeQuorvaneD},
    OpenFailureCase{"Gzip", PortTypeGzipStream},
    OpenFailureCase{"Plain", PortTypeQorLPD}),
    [](const ::testing::TestParamInfo<OpenFailureCase>& info) { return std::string(info.param.name); });

// Without a port in the remote host the default port of the port type is
// the one tried.
TEST_F(Transports, RemoteHostWithoutPortTakesTheDefault)
{
    struct {
        PortType type;
        const char* line;
    } cases[] = {{PortTypeQorLPD, "[7] Connecting to remote host 'nohost.invalid:9100'..."},
                 {PortTypeGzipStream, "[7] Connecting to remote host 'nohost.invalid:9100'..."},
                 {PortTypeQuorvaneD, "[7] Connecting to remote host 'nohost.invalid:4558' [ClientID:7]..."}};
    for (const auto& c : cases) {
        auto port = MakePort({c.type, "nohost.invalid", "lp", 0, 0});
        DWORD address = 0;
        BOOL cancel = FALSE;
        CString message;
        DWORD result = c.type == PortTypeQuorvaneD ? OpenSockzPort(*port, address, cancel, message)
                       : c.type == PortTypeGzipStream ? OpenGzipPort(*port, address, cancel, message)
                                                      : OpenLPDPort(*port, address, cancel, message);
        EXPECT_EQ(DWORD(ERROR_INTERNAL_ERROR), result);
        EXPECT_NE(std::string::npos, TransportLog().Text().find(c.line)) << c.line;
    }
}

// A printer that drops the connection fails the write and the close, never
// the job's cancellation; nothing connected fails them at once.
TEST_F(Transports, StreamToAClosedPeerFails)
{
    qvtest::StreamPeer printer(true);
    auto port = MakePort({PortTypeQorLPD, Loopback(printer.Port()), "", 0, 0});
    DWORD address = 0;
    BOOL cancel = FALSE;
    CString message;
    ASSERT_EQ(0u, OpenLPDPort(*port, address, cancel, message));
    const std::string piece = qvtest::NoisyBytes(65536);
    DWORD result = 0;
    for (int i = 0; i < 2000 && result == 0; ++i) {
        DWORD written = 0;
        result = WriteLPDPort(*port, (LPBYTE)piece.data(), DWORD(piece.size()), written);
    }
    EXPECT_EQ(DWORD(ERROR_INTERNAL_ERROR), result);
    EXPECT_FALSE(cancel);
    CloseLPDPort(*port);

    auto idle = MakePort({PortTypeGzipStream, Loopback(printer.Port()), "", 0, 0});
    DWORD written = 0;
    EXPECT_EQ(DWORD(ERROR_INTERNAL_ERROR), WriteGzipPort(*idle, (LPBYTE)piece.data(), 10, written));
    EXPECT_EQ(DWORD(ERROR_INTERNAL_ERROR), CloseGzipPort(*idle));
    EXPECT_EQ(DWORD(ERROR_INTERNAL_ERROR), WriteSockzPort(*idle, (LPBYTE)piece.data(), 10, written));
    EXPECT_EQ(DWORD(ERROR_INTERNAL_ERROR), CloseSockzPort(*idle));
}

// Jobs around the transport's piece of 4096 bytes, each in one write: the
// printer gets the job's bytes and nothing more, an empty job included.
TEST_F(Transports, PlainStreamCarriesJobsOfAnySizeUnchanged)
{
    qvtest::StreamPeer printer;
    for (size_t size : {size_t(0), size_t(1), size_t(4096), size_t(4097), size_t(3 * 4096 + 1)}) {
        SCOPED_TRACE(size);
        auto port = MakePort({PortTypeQorLPD, Loopback(printer.Port()), "", 0, 0});
        DWORD address = 0;
        BOOL cancel = FALSE;
        CString message;
        ASSERT_EQ(0u, OpenLPDPort(*port, address, cancel, message));
        const std::string job = qvtest::NoisyBytes(size, unsigned(size) + 3);
        if (size) {
            DWORD written = 0;
            ASSERT_EQ(0u, WriteLPDPort(*port, (LPBYTE)job.data(), DWORD(size), written));
            EXPECT_EQ(DWORD(size), written);
        }
        ASSERT_EQ(0u, CloseLPDPort(*port));
        EXPECT_EQ(DWORD((size + 4095) / 4096), port->m_plainStream->GetSendCalls());
        bool ok = false;
        const std::string wire = printer.WaitForJob(ok);
        ASSERT_TRUE(ok);
        EXPECT_TRUE(job == wire) << "the printer got " << wire.size() << " bytes";
    }
}

namespace {

// What the printer did to the connection before the next piece, and whether
// the look before that piece takes the printer for gone.
struct PeerStateCase {
    const char* name;
    void (*act)(int connection);
    DWORD result;
    DWORD written;
};

void PeerEndsItsSide(int connection) { ::shutdown(connection, SHUT_WR); }

void PeerResets(int connection)
{
    struct linger hard = {1, 0};
    ::setsockopt(connection, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
}

void PeerSendsStatus(int connection)
{
    ::send(connection, static_cast<const void*>("status"), size_t(6), MSG_NOSIGNAL);
}

class PlainStreamPeerState : public Transports, public ::testing::WithParamInterface<PeerStateCase> {};

} // namespace

TEST_P(PlainStreamPeerState, DecidesTheNextPiece)
{
    const PeerStateCase& c = GetParam();
    std::mutex lock;
    std::condition_variable changed;
    bool acted = false;
    bool done = false;
    // The printer acts once connected, and keeps the connection until the
    // case is over (a reset one is closed at once, which sends the reset).
    qvtest::RawPortListener printer([&](int connection) {
        c.act(connection);
        if (c.act == PeerResets)
            ::close(connection);
        std::unique_lock<std::mutex> guard(lock);
        acted = true;
        changed.notify_all();
        changed.wait_for(guard, std::chrono::seconds(30), [&] { return done; });
        if (c.act != PeerResets)
            ::close(connection);
    });
    auto port = MakePort({PortTypeQorLPD, Loopback(printer.Port()), "", 0, 0});
    DWORD address = 0;
    BOOL cancel = FALSE;
    CString message;
    ASSERT_EQ(0u, OpenLPDPort(*port, address, cancel, message));
    {
        std::unique_lock<std::mutex> guard(lock);
        ASSERT_TRUE(changed.wait_for(guard, std::chrono::seconds(10), [&] { return acted; }));
    }
    // The printer's act has reached the monitor's socket.
    const SOCKET sock = port->m_plainStream->GetSock().GetSocket();
    WSAPOLLFD entry{sock, POLLRDNORM, 0};
    ASSERT_EQ(1, WSAPoll(&entry, 1, 10000));

    const std::string job = qvtest::NoisyBytes(10000);
    DWORD written = 0;
    EXPECT_EQ(c.result, WriteLPDPort(*port, (LPBYTE)job.data(), DWORD(job.size()), written));
    EXPECT_EQ(c.written, written);
    const bool reported = TransportLog().Text().find(
        "[7] Unable to write to remote printer (remote connection has been closed)") != std::string::npos;
    EXPECT_EQ(c.result != 0, reported);
    if (c.act == PeerSendsStatus) {
        // The look takes nothing of what the printer sent.
        char status[8] = {};
        EXPECT_EQ(6, recv(sock, status, sizeof status, MSG_PEEK));
        EXPECT_STREQ("status", status);
    }
    CloseLPDPort(*port);
    {
        std::lock_guard<std::mutex> guard(lock);
        done = true;
    }
    changed.notify_all();
}

INSTANTIATE_TEST_SUITE_P(Cases, PlainStreamPeerState, ::testing::Values(
    PeerStateCase{.name = "EndedItsSide", .act = PeerEndsItsSide, .result = ERROR_INTERNAL_ERROR, .written = 0},
    PeerStateCase{.name = "Reset", .act = PeerResets, .result = ERROR_INTERNAL_ERROR, .written = 0},
    PeerStateCase{.name = "SentStatus", .act = PeerSendsStatus, .result = 0, .written = 10000}),
    [](const ::testing::TestParamInfo<PeerStateCase>& info) { return std::string(info.param.name); });

// The temporary-file port composes its name from TEMP, the document name
// made safe for a file name, the session and the job, and stores nothing.
TEST_F(Transports, TemporaryFileComposesItsNameOnly)
{
    auto port = MakePort({PortTypeTemporaryFile, "", "", 0, 0});
    port->m_docName = "a/b:c";
    DWORD address = 1;
    BOOL cancel = FALSE;
    CString message;
    EXPECT_EQ(0u, OpenQorFile(*port, address, cancel, message));
    EXPECT_EQ(0u, address);
    EXPECT_FALSE(cancel);
    const std::string temp = (LPCTSTR)GetEnvironmentValue("TEMP");
    const std::string name = temp + "\\a_b_c-2-17.~qv";
    EXPECT_NE(std::string::npos, TransportLog().Text().find("[7] Creating '" + name + "' file...")) << TransportLog().Text();
    struct stat info;
    EXPECT_NE(0, ::stat(m_machine.Host(name.c_str()).c_str(), &info));
}
