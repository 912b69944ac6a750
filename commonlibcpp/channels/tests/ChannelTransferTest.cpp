// The transfers built on the channel requests: files copied both ways
// byte-exact at the block sizes' edges, the tail of the client's log, print
// jobs streamed to a Windows printer (deflated, checked by an independent
// inflater piece by piece) and to a network printer, and the printers of a
// Linux workstation.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "ChannelTestSupport.h"
#include "channels/IndWtsCtxApiQorVChan.h"
#include "channels/IndWtsCtxApiQuorvane.h"
#include "foundation/EnvironmentUtil.h"
#include "foundation/MD5Context.h"
#include "foundation/PathUtil.h"
#include "platform/win32/Machine.h"
#include "platform/win32/TestClock.h"

namespace {


std::string Md5(const std::string& data)
{
    CMD5Context md5;
    md5.Update((const BYTE*)data.data(), UINT(data.size()));
    CString hex;
    md5.GetHexDigest(hex);
    return (LPCTSTR)hex;
}

template <typename Protocol>
void CopyBothWays(size_t size)
{
    ASSERT_TRUE(MakeSession(WTS_PROTOCOL_TYPE_RDP));
    Workstation client;
    ASSERT_TRUE(client.Ready());
    HostTempDir local;
    const std::string data = SampleData(size, false, unsigned(size));
    const std::string source = local.Write("source.bin", data);
    Protocol api;
    ASSERT_TRUE(api.OpenChannel(CurrentSessionId));
    CString error;
    ASSERT_TRUE(api.PutFile(WindowsPath(source).c_str(), "%QUORVANEWORKDIR%/copy.bin", 0, error)) << (LPCTSTR)error;
    EXPECT_EQ(Md5(data), Md5(ReadHostFile(client.File("copy.bin"))));
    const std::string back = local.File("back.bin");
    ASSERT_TRUE(api.GetFile("%QUORVANEWORKDIR%/copy.bin", WindowsPath(back).c_str(), 0, 0, error)) << (LPCTSTR)error;
    EXPECT_EQ(Md5(data), Md5(ReadHostFile(back)));
    EXPECT_TRUE(api.CloseChannel());
}

class QorPrtCopy : public ::testing::TestWithParam<size_t> {};
class QvChanCopy : public ::testing::TestWithParam<size_t> {};

TEST_P(QorPrtCopy, MovesTheFileByteExact) { CopyBothWays<CIndWtsCtxApiQuorvane>(GetParam()); }
TEST_P(QvChanCopy, MovesTheFileByteExact) { CopyBothWays<CIndWtsCtxApiQorVChan>(GetParam()); }

// Empty, one block short, whole blocks of either protocol, and several blocks.
INSTANTIATE_TEST_SUITE_P(Sizes, QorPrtCopy, ::testing::Values(0, 1999, 2000, 4000, 4096, 300007));
INSTANTIATE_TEST_SUITE_P(Sizes, QvChanCopy, ::testing::Values(0, 4095, 4096, 8192, 300007));

TEST(ChannelTransfers, CopiedFileKeepsItsTimeAndFailuresSayWhere)
{
    ASSERT_TRUE(MakeSession(WTS_PROTOCOL_TYPE_RDP));
    Workstation client({"--nack", "20=busy"});
    ASSERT_TRUE(client.Ready());
    HostTempDir local;
    const std::string source = local.Write("a.txt", "abc");
    CIndWtsCtxApiQuorvane api;
    ASSERT_TRUE(api.OpenChannel(CurrentSessionId));
    CString error;
    EXPECT_FALSE(api.PutFile(WindowsPath(source).c_str(), "%QUORVANEWORKDIR%/a.txt", 0, error));
    EXPECT_STREQ("Remote file was not created on remote station", error) << "the existence check failed";
    EXPECT_EQ("abc", ReadHostFile(client.File("a.txt"))) << "the data went all the same";
    EXPECT_NE(std::string::npos, client.Journal().find("FileSetTime "));

    EXPECT_FALSE(api.PutFile(WindowsPath(local.File("missing")).c_str(), "%QUORVANEWORKDIR%/b.txt", 0, error));
    EXPECT_EQ(0, error.Find("Unable to open source file '"));
    EXPECT_FALSE(api.GetFile("%QUORVANEWORKDIR%/none.txt", WindowsPath(local.File("none")).c_str(), 0, 0, error));
    EXPECT_EQ(0, error.Find("Unable to open remote file '%QUORVANEWORKDIR%/none.txt' (Station sent a NACK ("));
    EXPECT_STREQ(error, api.GetLastErrorText());
}

TEST(ChannelTransfers, ASpeedLimitStillMovesEveryByte)
{
    ASSERT_TRUE(MakeSession(WTS_PROTOCOL_TYPE_RDP));
    Workstation client;
    ASSERT_TRUE(client.Ready());
    HostTempDir local;
    const std::string data = SampleData(60000, true);
    const std::string source = local.Write("paced.bin", data);
    CIndWtsCtxApiQuorvane api;
    ASSERT_TRUE(api.OpenChannel(CurrentSessionId));
    CString error;
    ASSERT_TRUE(api.PutFile(WindowsPath(source).c_str(), "%QUORVANEWORKDIR%/paced.bin", 2000, error));
    ASSERT_TRUE(api.GetFile("%QUORVANEWORKDIR%/paced.bin", WindowsPath(local.File("back")).c_str(), 0, 2000, error));
    EXPECT_EQ(Md5(data), Md5(ReadHostFile(local.File("back"))));
    DWORD bytesRead = 0, bytesSent = 0;
    ASSERT_TRUE(api.PrintFile(WindowsPath(source).c_str(), "Paced", "Doc", FALSE, 2000, bytesRead, bytesSent, error));
    ASSERT_TRUE(api.GetClientVersion(error));
    EXPECT_EQ(Md5(data), Md5(ReadHostFile(client.File("printer-1.prn"))));
    ASSERT_TRUE(api.PrintFile(WindowsPath(source).c_str(), "Paced", TRUE, 0, bytesRead, bytesSent, error));
    ASSERT_TRUE(api.GetClientVersion(error));
    EXPECT_NE(std::string::npos, client.Journal().find("WinPrinterOpen 2 Paced|QuorvaneUtil document|1"));
    EXPECT_EQ(Md5(data), Md5(ReadHostFile(client.File("printer-2.prn"))));
    api.CloseChannel();
}

// On the test's tick count, which only the pacing's waits move on, the rate
// over the whole job is the one the limit asks for, within a tenth, with
// compression and without.
TEST(ChannelTransfers, PacedJobsKeepTheirRateWithinATenthOfTheLimit)
{
    ASSERT_TRUE(MakeSession(WTS_PROTOCOL_TYPE_RDP));
    Workstation client;
    ASSERT_TRUE(client.Ready());
    HostTempDir local;
    const std::string source = local.Write("paced.bin", SampleData(120000, false));
    CIndWtsCtxApiQuorvane api;
    ASSERT_TRUE(api.OpenChannel(CurrentSessionId));
    for (const DWORD limit : {DWORD(400), DWORD(3000)}) {
        for (const BOOL compressed : {FALSE, TRUE}) {
            const ULONGLONG start = 1000000;
            QvSetTestTicks(&start);
            DWORD bytesRead = 0, bytesSent = 0;
            CString error;
            const BOOL printed =
                api.PrintFile(WindowsPath(source).c_str(), "Paced", compressed, limit, bytesRead, bytesSent, error);
            const double elapsed = double(GetTickCount64() - start);
            QvSetTestTicks(NULL);
            ASSERT_TRUE(printed) << (LPCTSTR)error;
            ASSERT_GT(elapsed, 0);
            const double rate = double(bytesSent) * 10 / elapsed;
            EXPECT_NEAR(double(limit), rate, limit / 10.0) << "limit " << limit << " compressed " << compressed;
        }
    }
    api.CloseChannel();
}

TEST(ChannelTransfers, ClientLogGivesItsLast8192Bytes)
{
    ASSERT_TRUE(MakeSession(WTS_PROTOCOL_TYPE_RDP));
    Workstation client;
    ASSERT_TRUE(client.Ready());
    HostTempDir local;
    for (size_t size : {size_t(5000), size_t(20000)}) {
        const std::string log = SampleData(size, true, unsigned(size));
        WriteHostFile(client.File("client.log"), log);
        for (int qvchan = 0; qvchan < 2; ++qvchan) {
            std::unique_ptr<CIndWtsCtxApiProtocol> api;
            if (qvchan)
                api = std::make_unique<CIndWtsCtxApiQorVChan>();
            else
                api = std::make_unique<CIndWtsCtxApiQuorvane>();
            ASSERT_TRUE(api->OpenChannel(CurrentSessionId));
            CString error;
            const std::string copy = local.File("log.txt");
            ASSERT_TRUE(api->GetClientLogFile(WindowsPath(copy).c_str(), 0, error)) << (LPCTSTR)error;
            EXPECT_EQ(size > 8192 ? log.substr(size - 8192) : log, ReadHostFile(copy)) << size;
            api->CloseChannel();
        }
    }
}

// A job's data against the way it is printed.
struct PrintCase { const char* name; size_t size; bool compressible; BOOL compressed; };

class PrintStream : public ::testing::TestWithParam<PrintCase> {};

TEST_P(PrintStream, ReachesThePrinterAsItLeft)
{
    const PrintCase& p = GetParam();
    ASSERT_TRUE(MakeSession(WTS_PROTOCOL_TYPE_RDP));
    Workstation client;
    ASSERT_TRUE(client.Ready());
    HostTempDir local;
    const std::string data = SampleData(p.size, p.compressible);
    const std::string source = local.Write("job.prn", data);
    CIndWtsCtxApiQuorvane api;
    ASSERT_TRUE(api.OpenChannel(CurrentSessionId));
    DWORD bytesRead = 0, bytesSent = 0;
    CString error;
    ASSERT_TRUE(api.PrintFile(WindowsPath(source).c_str(), "Office Laser", "Invoice 12", p.compressed, 0, bytesRead,
                              bytesSent, error)) << (LPCTSTR)error;
    ASSERT_TRUE(api.GetClientVersion(error)) << "the close has been served";
    EXPECT_EQ(p.size, bytesRead);
    if (!p.compressed) {
        EXPECT_EQ(bytesRead, bytesSent);
    } else if (p.compressible && p.size) {
        EXPECT_LT(bytesSent * 3, bytesRead);
    }
    EXPECT_NE(std::string::npos, client.Journal().find("WinPrinterOpen 1 Office Laser|Invoice 12|" +
                                                       std::string(p.compressed ? "1" : "0")));
    EXPECT_EQ(Md5(data), Md5(ReadHostFile(client.File("printer-1.prn")))) << "inflated by the client";
    if (p.compressed) {
        // An inflater of its own, fed the blocks one by one as they came.
        const std::string command = "/usr/bin/python3 inflate_pieces.py " + client.File("printer-1.pieces") + " " +
                                    source;
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(nullptr, pipe);
        char line[256] = {};
        const bool got = fgets(line, sizeof(line), pipe) != nullptr;
        EXPECT_EQ(0, pclose(pipe)) << line;
        ASSERT_TRUE(got);
        unsigned blocks = 0;
        ASSERT_EQ(1, sscanf(line, "blocks %u", &blocks)) << line;
        const unsigned reads = unsigned(p.size / QorPrtPayloadSize) + 1;
        if (!p.compressible) {
            EXPECT_GT(blocks, reads) << "pieces larger than a block went in several";
        }
    }
    api.CloseChannel();
}

INSTANTIATE_TEST_SUITE_P(Jobs, PrintStream, ::testing::Values(
    PrintCase{"deflated_text", 250000, true, TRUE},
    // Random data deflates to more than a block: it goes in several blocks.
    PrintCase{"deflated_noise", 50000, false, TRUE},
    PrintCase{"deflated_empty", 0, true, TRUE},
    PrintCase{"raw_whole_blocks", 6000, false, FALSE}),
    [](const ::testing::TestParamInfo<PrintCase>& info) { return std::string(info.param.name); });

TEST(NetPrinterStream, RelaysTheJobToTheHostAndPort)
{
    ASSERT_TRUE(MakeSession(WTS_PROTOCOL_TYPE_RDP));
    Workstation client;
    ASSERT_TRUE(client.Ready());
    // A raw printer port on loopback that keeps what one connection brings.
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(0, bind(listener, (sockaddr*)&address, sizeof(address)));
    ASSERT_EQ(0, listen(listener, 1));
    socklen_t length = sizeof(address);
    getsockname(listener, (sockaddr*)&address, &length);
    std::string received;
    std::thread sink([&] {
        int connection = accept(listener, nullptr, nullptr);
        char buffer[65536];
        ssize_t count;
        while (connection >= 0 && (count = recv(connection, buffer, sizeof(buffer), 0)) > 0)
            received.append(buffer, size_t(count));
        if (connection >= 0)
            close(connection);
    });
    HostTempDir local;
    const std::string data = SampleData(123457, false);
    const std::string source = local.Write("job.prn", data);
    CIndWtsCtxApiQuorvane api;
    ASSERT_TRUE(api.OpenChannel(CurrentSessionId));
    DWORD bytesRead = 0, bytesSent = 0;
    CString error;
    const std::string target = "127.0.0.1:" + std::to_string(ntohs(address.sin_port));
    EXPECT_TRUE(api.NetFile(WindowsPath(source).c_str(), target.c_str(), 0, bytesRead, bytesSent, error))
        << (LPCTSTR)error;
    EXPECT_EQ(data.size(), bytesSent);
    sink.join();
    close(listener);
    EXPECT_EQ(Md5(data), Md5(received));
    EXPECT_FALSE(api.NetFile(WindowsPath(source).c_str(), "127.0.0.1:1", 0, bytesRead, bytesSent, error));
    EXPECT_EQ(0, error.Find("Unable to open remote net '127.0.0.1:1' (Station sent a NACK ("));
    api.CloseChannel();
}

TEST(PrintStreamFailures, TheCloseIsSentAfterAFailedBlock)
{
    ASSERT_TRUE(MakeSession(WTS_PROTOCOL_TYPE_RDP));
    Workstation client({"--nack", "130=Printer offline"});
    ASSERT_TRUE(client.Ready());
    HostTempDir local;
    const std::string source = local.Write("job.prn", "data");
    CIndWtsCtxApiQuorvane api;
    ASSERT_TRUE(api.OpenChannel(CurrentSessionId));
    DWORD bytesRead = 0, bytesSent = 0;
    CString error;
    EXPECT_FALSE(api.PrintFile(WindowsPath(source).c_str(), "Office", "Doc", TRUE, 0, bytesRead, bytesSent, error));
    EXPECT_STREQ("Unable to open remote printer 'Office' (Station sent a NACK (Printer offline))", error);
    api.CloseChannel();
}

TEST(LinuxPrinters, FetchedListGivesTheDefaultAndTheOthers)
{
    ASSERT_TRUE(MakeSession(WTS_PROTOCOL_TYPE_RDP));
    // The script the program ships beside itself writes the list.
    const std::string scripts = QvHostPath(GetModuleDirectory()) + "/scripts";
    ASSERT_EQ(0, system(("mkdir -p '" + scripts + "'").c_str()));
    WriteHostFile(scripts + "/getprinters.sh", "printf 'DEFPRINTER:office\\nlab\\nfront\\n' > printers.dat\n");
    const std::string stale = QvHostPath(GetEnvironmentValue("TEMP")) + "/printers.dat";

    for (bool answers : {true, false}) {
        // What an earlier run left must never pass for this workstation's list.
        WriteHostFile(stale, "DEFPRINTER:stale\nold\n");
        std::vector<std::string> options = {"--execute"};
        if (!answers)
            options = {"--execute", "--nack", "11=gone"};
        Workstation client(options);
        ASSERT_TRUE(client.Ready());
        CIndWtsCtxApiQuorvane api;
        CString defaultPrinter;
        CStringArray printers;
        EXPECT_EQ(answers, bool(api.GetLinuxPrinters(CurrentSessionId, defaultPrinter, printers)));
        if (answers) {
            EXPECT_STREQ("office", defaultPrinter);
            ASSERT_EQ(2, printers.GetSize());
            EXPECT_STREQ("lab", printers[0]);
            EXPECT_STREQ("front", printers[1]);
        } else {
            EXPECT_STREQ("", defaultPrinter);
            EXPECT_EQ(0, printers.GetSize());
            EXPECT_EQ(0, api.GetLastErrorText().Find("Unable to get file '"));
        }
        EXPECT_NE(std::string::npos, client.Journal().find("FileExecute chmod 755 %QUORVANEWORKDIR%/getprinters.sh"));
    }
}

} // namespace
