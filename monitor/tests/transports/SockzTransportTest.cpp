/*
 * Drives OpenSockzPort, WriteSockzPort and CloseSockzPort against peers that run as separate
 * processes, and checks what arrives at the far end. A test starts its peers, reads their port
 * numbers from their output and hands them to MakePort, so the peers have to be up before the port
 * is made. Then comes the open and, where it succeeds, the writes and the close. As the peers work
 * in their own time, a test waits for a line of their output before it looks at the stored file or
 * the requests.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "StreamPeer.h"
#include "TransportTestSupport.h"
#include "foundation/Registry.h"
#include "testing/ChildProcess.h"

namespace {

// A file that can't be opened reads as an empty string, so a wrong path shows up as a mismatch
// with the job.
std::string ReadHostFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The peers of the print protocol started for one test: the print service
// stand-in, or the print daemon with a network printer behind it.
class SockzTransport : public Transports
{
protected:
    // A folder that exists already is used as it is: mkdir then fails and changes nothing.
    std::string Folder(const char* name)
    {
        const std::string folder = m_machine.Dir() + "/" + name;
        ::mkdir(folder.c_str(), 0700);
        return folder;
    }
    // Waits for the peer to print its port and returns the pattern's first group. Without a match
    // the result is 0, which the callers check for.
    static int PortOf(ChildProcess& peer, const std::string& pattern = R"(port (\d+))")
    {
        auto match = peer.WaitFor(pattern);
        return match.size() > 1 ? std::stoi(match[1]) : 0;
    }
    std::unique_ptr<ChildProcess> StartService(std::vector<std::string> options = {})
    {
        std::vector<std::string> arguments = {QV_PRINTSERVICE_PATH, "--dir", Folder("service")};
        arguments.insert(arguments.end(), options.begin(), options.end());
        auto service = std::make_unique<ChildProcess>(arguments);
        m_servicePort = PortOf(*service);
        // EXPECT rather than ASSERT, because googletest's fatal assertions return without a value
        // and so don't compile in a function that has a result.
        EXPECT_NE(0, m_servicePort);
        return service;
    }
    // The requests the service received, one "<command> <compressed> <size> <text>" each.
    static std::vector<std::string> Requests(ChildProcess& service)
    {
        std::vector<std::string> requests;
        // The regex iterators point into this string, so it has to outlive the loop.
        const std::string output = service.Output();
        // The newline is part of the pattern, so a line still being written is left out. "request
        // 1 33 0 0 " gives "33 0 0 ", the last space staying because the text after it is empty.
        const std::regex line(R"(request 1 (.*)\n)");
        for (auto it = std::sregex_iterator(output.begin(), output.end(), line); it != std::sregex_iterator(); ++it)
            requests.push_back((*it)[1]);
        return requests;
    }

    int m_servicePort = 0;
};

struct WinPrinterCase {
    const char* name;
    int noCompression;
};

class SockzWinPrinter : public SockzTransport, public ::testing::WithParamInterface<WinPrinterCase> {};

} // namespace

// Without NetPrinting the job goes to the service's Windows printer: open,
// start, the data in pieces of the largest frame, end, close; the data are
// compressed unless the port says not.
TEST_P(SockzWinPrinter, PrintsOnTheServicesPrinter)
{
    const int noCompression = GetParam().noCompression;
    auto service = StartService();
    auto port = MakePort({PortTypeQuorvaneD, Loopback(m_servicePort), "Office Laser", 0, noCompression});
    DWORD address = 0;
    BOOL cancel = FALSE;
    CString message;
    ASSERT_EQ(0u, OpenSockzPort(*port, address, cancel, message)) << TransportLog().Text();
    // The address comes back in network byte order, hence htonl.
    EXPECT_EQ(htonl(INADDR_LOOPBACK), address);
    const std::string job = qvtest::PrintLikeBytes(600000);
    DWORD written = 0;
    ASSERT_EQ(0u, WriteSockzPort(*port, (LPBYTE)job.data(), DWORD(job.size()), written));
    EXPECT_EQ(DWORD(job.size()), written);
    ASSERT_EQ(0u, CloseSockzPort(*port)) << TransportLog().Text();

    // The end line gives the byte count and the file's path; with the whole match that makes three
    // entries. Waiting for it keeps the file from being read while the service is still storing
    // the job.
    auto end = service->WaitFor(R"(end 1 (\d+) (\S+))");
    ASSERT_EQ(3u, end.size());
    EXPECT_TRUE(job == ReadHostFile(end[2])) << "the printer got " << end[1] << " bytes";
    const std::string compressed = noCompression ? "0" : "1";
    // 600000 bytes make two frames of 262144 and a last one of 75712. The size is that of the data
    // before compression, so it is the same in both cases. For the texts it is one more than the
    // characters shown: "report" has 6 and is sent as 7.
    const std::vector<std::string> expected = {
        "30 0 25 Office Laser|[QuorvaneS]", "32 0 7 report", "34 " + compressed + " 262144 ",
        "34 " + compressed + " 262144 ", "34 " + compressed + " 75712 ", "33 0 0 ", "31 0 0 "};
    EXPECT_EQ(expected, Requests(*service));
    // Open, start, three data frames, end and close.
    EXPECT_EQ(7u, port->m_framesCount);
    EXPECT_LE(DWORD(job.size()), port->m_uncompressedSize);
    // Uncompressed, the bytes sent must exceed the data because of what the frames add.
    // Compressed, they must stay below a tenth: under 60000 if the uncompressed count is exactly
    // 600000.
    if (noCompression)
        EXPECT_LT(port->m_uncompressedSize, port->m_compressedSpoolSize);
    else
        EXPECT_GT(port->m_uncompressedSize / 10, port->m_compressedSpoolSize);
}

INSTANTIATE_TEST_SUITE_P(Ports, SockzWinPrinter, ::testing::Values(
    WinPrinterCase{"Compressed", 0}, WinPrinterCase{"NoCompression", 1}),
    [](const ::testing::TestParamInfo<WinPrinterCase>& info) { return std::string(info.param.name); });

namespace {

// The refusal is "<command>=<reason>" for the service's --refuse option; the message is how the
// job's error text has to begin.
struct RefusalCase {
    const char* refusal;
    const char* message;
};

class SockzRefusal : public SockzTransport, public ::testing::WithParamInterface<RefusalCase> {};

} // namespace

// A refused printer or document cancels the job with the service's reason,
// and the connection is closed at once.
TEST_P(SockzRefusal, CancelsTheJob)
{
    auto service = StartService({"--refuse", GetParam().refusal});
    auto port = MakePort({PortTypeQuorvaneD, Loopback(m_servicePort), "Office Laser", 0, 0});
    DWORD address = 0;
    BOOL cancel = FALSE;
    CString message;
    EXPECT_EQ(DWORD(ERROR_INTERNAL_ERROR), OpenSockzPort(*port, address, cancel, message));
    EXPECT_TRUE(cancel);
    // Position 0 means that the message starts with the expected text; the reason may stand
    // anywhere after it.
    EXPECT_EQ(0u, std::string(message).find(GetParam().message)) << (LPCTSTR)message;
    EXPECT_NE(std::string::npos, std::string(message).find("Printer is offline")) << (LPCTSTR)message;
    EXPECT_FALSE(port->m_printClient.IsConnected());
    // The service saw the connection end with no bytes printed. For the refused 32 this holds
    // although the printer had been opened before.
    EXPECT_FALSE(service->WaitFor(R"(end 1 0 )").empty());
}

INSTANTIATE_TEST_SUITE_P(Requests, SockzRefusal, ::testing::Values(
    RefusalCase{"30=Printer is offline", "Unable to open remote win printer 'Office Laser' ("},
    RefusalCase{"32=Printer is offline", "Unable to start doc on remote win printer 'Office Laser' ("}));

// A service that drops the connection in the middle of the job fails the
// next write and the close, which still takes the counters.
TEST_F(SockzTransport, PeerClosingMidJobFailsWriteAndClose)
{
    auto service = StartService({"--close-on", "34"});
    auto port = MakePort({PortTypeQuorvaneD, Loopback(m_servicePort), "Office Laser", 0, 0});
    DWORD address = 0;
    BOOL cancel = FALSE;
    CString message;
    ASSERT_EQ(0u, OpenSockzPort(*port, address, cancel, message));
    const std::string job = qvtest::PrintLikeBytes(1000);
    DWORD written = 0;
    // This write still succeeds, as the service drops the connection on receiving its data frame.
    EXPECT_EQ(0u, WriteSockzPort(*port, (LPBYTE)job.data(), DWORD(job.size()), written));
    ASSERT_FALSE(service->WaitFor(R"(end 1 )").empty());
    // Both ends must have seen the drop before the next write, or that write could still find the
    // connection open and succeed.
    ASSERT_TRUE(qvtest::WaitFor([&] { return port->m_printClient.IsPeerClosed() != FALSE; }));
    EXPECT_EQ(DWORD(ERROR_INTERNAL_ERROR), WriteSockzPort(*port, (LPBYTE)job.data(), DWORD(job.size()), written));
    // The 7 in brackets is the job sequence that MakePort sets.
    EXPECT_NE(std::string::npos,
              TransportLog().Text().find("[7] Unable to write to remote printer (remote connection has been closed)"));
    EXPECT_EQ(DWORD(ERROR_INTERNAL_ERROR), CloseSockzPort(*port));
    EXPECT_FALSE(port->m_printClient.IsConnected());
    // Open, start and the first data frame were counted, even though the close failed.
    EXPECT_LE(3u, port->m_framesCount);
}

namespace {

// The print daemon with a network printer it may print to.
class SockzNetPrinter : public SockzTransport
{
protected:
    // The order matters: the printer's port must be known before it can be written to
    // AllowedPrinters, and that value must be in the registry before the daemon starts. Both
    // processes get port 0, so the system picks free ones.
    void SetUp() override
    {
        SockzTransport::SetUp();
        m_printer = std::make_unique<ChildProcess>(
            std::vector<std::string>{QV_NETPRINTER_PATH, "--dir", Folder("printer"), "--port", "0"});
        m_printerPort = PortOf(*m_printer);
        ASSERT_NE(0, m_printerPort);
        CRegistry key(HKEY_LOCAL_MACHINE, "Software\\Maltro\\Quorvane\\QuorvaneD");
        ASSERT_TRUE(key.Open(TRUE));
        ASSERT_TRUE(key.SetValue("AllowedPrinters", Loopback(m_printerPort).c_str()));
        m_daemon = std::make_unique<ChildProcess>(std::vector<std::string>{QV_QUORVANED_PATH, "-port", "0"});
        // The part before the last colon is skipped, which leaves the digits of the port as the
        // group.
        m_daemonPort = PortOf(*m_daemon, R"(Now listening on '[^']*:(\d+)')");
        ASSERT_NE(0, m_daemonPort);
    }
    // Also runs when SetUp stopped early; resetting a pointer that was not set yet does nothing.
    // The daemon goes before the printer it prints to.
    void TearDown() override
    {
        m_daemon.reset();
        m_printer.reset();
        SockzTransport::TearDown();
    }

    std::unique_ptr<ChildProcess> m_printer;
    std::unique_ptr<ChildProcess> m_daemon;
    int m_printerPort = 0;
    int m_daemonPort = 0;
};

} // namespace

// With NetPrinting the job goes through the daemon to its network printer,
// byte for byte, compressed on the way or not.
TEST_F(SockzNetPrinter, ReachesTheNetworkPrinter)
{
    // One part that compresses well and one that hardly does, 700000 bytes in all. WriteJob hands
    // them over in eleven writes, ten of 65536 and one of 44640.
    const std::string job = qvtest::PrintLikeBytes(300000) + qvtest::NoisyBytes(400000);
    for (int noCompression = 0; noCompression < 2; ++noCompression) {
        SCOPED_TRACE(noCompression ? "without compression" : "compressed");
        auto port = MakePort({PortTypeQuorvaneD, Loopback(m_daemonPort), Loopback(m_printerPort), 1, noCompression});
        DWORD address = 0;
        BOOL cancel = FALSE;
        CString message;
        ASSERT_EQ(0u, OpenSockzPort(*port, address, cancel, message)) << (LPCTSTR)message;
        ASSERT_EQ(0u, WriteJob(WriteSockzPort, *port, job));
        ASSERT_EQ(0u, CloseSockzPort(*port)) << TransportLog().Text();
        // The same printer serves both rounds and numbers its jobs on, so the first round waits
        // for job 1 and the second for job 2.
        auto printed = m_printer->WaitFor("job " + std::to_string(noCompression + 1) + R"( (\d+) (\S+))");
        ASSERT_EQ(3u, printed.size());
        EXPECT_TRUE(job == ReadHostFile(printed[2])) << "the printer got " << printed[1] << " bytes";
    }
}

// A network printer named without a port is opened on 9100, which the daemon
// does not allow here: the job is cancelled with the daemon's refusal.
TEST_F(SockzNetPrinter, RefusedPrinterCancelsTheJob)
{
    auto port = MakePort({PortTypeQuorvaneD, Loopback(m_daemonPort), "127.0.0.1", 1, 0});
    DWORD address = 0;
    BOOL cancel = FALSE;
    CString message;
    EXPECT_EQ(DWORD(ERROR_INTERNAL_ERROR), OpenSockzPort(*port, address, cancel, message));
    EXPECT_TRUE(cancel);
    // The message names the port although the setup did not, which shows that 9100 was filled in.
    EXPECT_EQ(0u, std::string(message).find("Unable to open remote net printer '127.0.0.1:9100' (")) << (LPCTSTR)message;
    EXPECT_FALSE(port->m_printClient.IsConnected());
}
