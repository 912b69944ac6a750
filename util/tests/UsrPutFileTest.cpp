// The built utility hands local files to the user agent of a session: the
// header and the bytes that reach a listener of the session's user, the
// listeners and files it refuses, and a job taken by the built agent itself.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <string>
#include <vector>

#include "UtilRun.h"
#include "platform/win32/Machine.h"
#include "platform/winsock/WinSock.h"
#include "platform/wts/Session.h"
#include "settings/QuorvaneSettings.h"
#include "testing/ChildProcess.h"
#include "testing/HostFiles.h"
#include "testing/LoopbackSockets.h"
#include "testing/WaitFor.h"
#include "usrheader/UsrHeaderInfos.h"

namespace {

namespace fs = std::filesystem;

// The session libraries are built beside the other libraries of the tree.
const std::string kLibraryDir = QV_WTS_LIB_DIR;
// The session of this test process and of the utility it starts.
const DWORD kOwnSession = 1;
const DWORD kOtherUsersSession = 3;
const DWORD kAgentSession = 2;
const char kUser[] = "operator";

void WriteWindowsFile(const char* path, const std::string& bytes)
{
    const std::string host = QvHostPath(path);
    fs::create_directories(fs::path(host).parent_path());
    std::ofstream(host, std::ios::binary) << bytes;
}

// The header a job of the file named job.report.prn sent by the user
// "operator" carries, byte for byte.
std::string FixtureHeader()
{
    return ReadHost(QV_UTIL_TEST_DATA "/UsrPutFileHeader.bin");
}

// The fixture with another document name and port type.
std::string ExpectedHeader(const std::string& docName, DWORD portType)
{
    std::string header = FixtureHeader();
    header.replace(8, 512, std::string(512, '\0'));
    header.replace(8, docName.size(), docName);
    for (int i = 0; i < 4; ++i)
        header[2184 + i] = (char)(portType >> (8 * i));
    return header;
}

class UsrPutFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        WSADATA data;
        ASSERT_EQ(0, WSAStartup(MAKEWORD(2, 2), &data));
        // The utility asks the Microsoft session library for its session, as
        // in a remote-desktop session.
        TQvSession own;
        ASSERT_TRUE(QvGetSession(kOwnSession, &own));
        own.protocolType = WTS_PROTOCOL_TYPE_RDP;
        ASSERT_TRUE(QvUpdateSession(own));
        for (const auto& [id, user] : {std::pair{kAgentSession, "alice"}, std::pair{kOtherUsersSession, "bob"}}) {
            TQvSession session;
            session.id = id;
            session.user = user;
            session.protocolType = WTS_PROTOCOL_TYPE_RDP;
            ASSERT_TRUE(QvCreateSession(session));
        }
        m_listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address = qvtest::Loopback(0);
        ASSERT_EQ(0, bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)));
        ASSERT_EQ(0, listen(m_listener, 5));
        m_port = qvtest::PortOf(m_listener);
        SetBaseFor(kOwnSession);
    }
    void TearDown() override
    {
        closesocket(m_listener);
        WSACleanup();
    }

    // The agent port of the session becomes this test's listener.
    void SetBaseFor(DWORD session) { ASSERT_TRUE(CQuorvaneCommon::RegSetHKLMQuorvanePortMonUsrBase(m_port - session)); }

    static UtilRun PutFile(const std::vector<std::string>& arguments)
    {
        std::vector<std::string> command = {"USRPutFile"};
        command.insert(command.end(), arguments.begin(), arguments.end());
        return RunUtil(command, UtilRunSetting{.environment = {"USERNAME=" + std::string(kUser),
                                                               "QUORVANE_LIB_PATH=" + kLibraryDir}});
    }

    // Everything one connection to the listener carries until the sender
    // ends it; "[no connection]" when none came within the bound.
    std::future<std::string> Receive()
    {
        return std::async(std::launch::async, [listener = m_listener] {
            fd_set readable;
            FD_ZERO(&readable);
            FD_SET(listener, &readable);
            timeval wait = {20, 0};
            if (select(0, &readable, nullptr, nullptr, &wait) != 1)
                return std::string("[no connection]");
            SOCKET connection = accept(listener, nullptr, nullptr);
            std::string received;
            char buffer[65536];
            for (int n; (n = recv(connection, buffer, sizeof(buffer), 0)) > 0;)
                received.append(buffer, n);
            closesocket(connection);
            return received;
        });
    }

    // Whether a connection is waiting at the listener.
    bool ConnectionWaits()
    {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(m_listener, &readable);
        timeval none = {0, 0};
        return select(0, &readable, nullptr, nullptr, &none) == 1;
    }

    SOCKET m_listener = INVALID_SOCKET;
    u_short m_port = 0;
};

TEST_F(UsrPutFile, SendsTheFixtureHeaderThenTheFileToTheSessionsListener)
{
    WriteWindowsFile("C:\\Spool\\job.report.prn", "%!PS\nshowpage\n");
    std::future<std::string> received = Receive();
    const UtilRun run = PutFile({"1", "C:\\Spool\\job.report.prn"});
    ASSERT_EQ(0, run.exitCode) << run.output;
    const std::string bytes = received.get();
    ASSERT_EQ(USR_HEADER_SIZE + 14, bytes.size()) << run.output;
    EXPECT_TRUE(FixtureHeader() == bytes.substr(0, USR_HEADER_SIZE)) << "the header, byte for byte";
    EXPECT_EQ("%!PS\nshowpage\n", bytes.substr(USR_HEADER_SIZE));
    EXPECT_NE(std::string::npos, run.output.find("14 total bytes written.")) << run.output;
}

// The document name, the port type and the bytes of each kind of file; the
// session given as 0 is the utility's own.
struct SentCase {
    const char* name;
    std::vector<std::string> arguments;
    const char* path;
    std::string content;
    const char* docName;
    DWORD portType;
};

void PrintTo(const SentCase& c, std::ostream* os) { *os << c.name; }

class UsrPutFileSends : public UsrPutFile, public ::testing::WithParamInterface<SentCase> {};

TEST_P(UsrPutFileSends, HeaderAndBytes)
{
    const SentCase& c = GetParam();
    WriteWindowsFile(c.path, c.content);
    std::future<std::string> received = Receive();
    const UtilRun run = PutFile(c.arguments);
    ASSERT_EQ(0, run.exitCode) << run.output;
    const std::string bytes = received.get();
    ASSERT_GE(bytes.size(), USR_HEADER_SIZE) << run.output;
    EXPECT_TRUE(ExpectedHeader(c.docName, c.portType) == bytes.substr(0, USR_HEADER_SIZE));
    EXPECT_TRUE(c.content == bytes.substr(USR_HEADER_SIZE)) << bytes.size() - USR_HEADER_SIZE << " bytes";
    EXPECT_NE(std::string::npos, run.output.find(std::to_string(c.content.size()) + " total bytes written."))
        << run.output;
}

std::string Pattern(size_t size)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = (char)(i * 31 % 251);
    return bytes;
}

INSTANTIATE_TEST_SUITE_P(Files, UsrPutFileSends, ::testing::Values(
    SentCase{"CurrentSession", {"0", "C:\\Spool\\plain"}, "C:\\Spool\\plain", "raw", "plain", 1},
    SentCase{"Pdf", {"-pdf", "1", "C:\\Spool\\a.b.c.ps"}, "C:\\Spool\\a.b.c.ps", "%!PS", "a.b.c", 2},
    SentCase{"SlashPath", {"1", "C:/Spool/sub/report.prn", "-v"}, "C:\\Spool\\sub\\report.prn", "x", "report", 1},
    SentCase{"EmptyFile", {"1", "C:\\Spool\\empty.prn"}, "C:\\Spool\\empty.prn", "", "empty", 1},
    SentCase{"SeveralBlocks", {"1", "C:\\Spool\\big.prn"}, "C:\\Spool\\big.prn", Pattern(200000), "big", 1}),
    [](const auto& info) { return std::string(info.param.name); });

// What the utility refuses, with the text that says why; nothing reaches
// the listener.
struct RefusedCase {
    const char* name;
    std::vector<std::string> arguments;
    DWORD listenerSession;  // the session whose agent port the listener takes
    const char* output;
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class UsrPutFileRefuses : public UsrPutFile, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(UsrPutFileRefuses, FailsAndSendsNothing)
{
    const RefusedCase& c = GetParam();
    WriteWindowsFile("C:\\Spool\\job.prn", "secret data");
    SetBaseFor(c.listenerSession);
    const UtilRun run = PutFile(c.arguments);
    EXPECT_EQ(1, run.exitCode) << run.output;
    EXPECT_NE(std::string::npos, run.output.find(c.output)) << run.output;
    EXPECT_FALSE(ConnectionWaits());
}

INSTANTIATE_TEST_SUITE_P(Cases, UsrPutFileRefuses, ::testing::Values(
    RefusedCase{"MissingFile", {"1", "C:\\Spool\\none.prn"}, kOwnSession, "Unable to open file 'C:\\Spool\\none.prn' ("},
    RefusedCase{"OptionInCapitals", {"-PDF", "1", "C:\\Spool\\job.prn"}, kOwnSession, "Error: "},
    RefusedCase{"NoAgentListening", {"2", "C:\\Spool\\job.prn"}, kOwnSession, "Unable to connect to '127.0.0.1:"},
    // The listener is this test's process, not one of bob's in his session.
    RefusedCase{"AnotherUsersListener", {"3", "C:\\Spool\\job.prn"}, kOtherUsersSession,
                "Unable to connect to '127.0.0.1:"},
    RefusedCase{"PortPastTheRange", {"99999", "C:\\Spool\\job.prn"}, kOwnSession, "Unable to connect to '127.0.0.1:"}),
    [](const auto& info) { return std::string(info.param.name); });

// What the built agents of this machine have logged so far: each writes
// its log file into its user's folders.
std::string AgentLogs()
{
    std::string logs;
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(std::getenv("QUORVANE_MACHINE_DIR"), error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("QuorvaneUsr-", 0) == 0 && entry.path().extension() == ".log")
            logs += ReadHost(entry.path().string());
    }
    return logs;
}

bool AgentLogged(const std::string& text)
{
    return qvtest::WaitFor([&] { return AgentLogs().find(text) != std::string::npos; }, 60);
}

// The built agent of alice's session takes the job sent by the utility, as
// the monitor sends one, and names it after the file.
TEST_F(UsrPutFile, TheSessionsAgentTakesTheJob)
{
    closesocket(m_listener);
    m_listener = INVALID_SOCKET;
    SetBaseFor(kAgentSession);
    ChildProcess agent({"/usr/bin/env", "QUORVANE_SESSION=" + std::to_string(kAgentSession), "QUORVANE_USER=alice",
                        "QUORVANE_LIB_PATH=" + kLibraryDir, QV_QUORVANEUSR_PATH});
    ASSERT_TRUE(AgentLogged("Now listening on '127.0.0.1:" + std::to_string(m_port) + "'")) << AgentLogs();

    WriteWindowsFile("C:\\Spool\\invoice.prn", "invoice data");
    const UtilRun run = PutFile({"2", "C:\\Spool\\invoice.prn"});
    EXPECT_EQ(0, run.exitCode) << run.output;
    EXPECT_TRUE(AgentLogged("(DocName:invoice): 12. Now ready for printing.")) << AgentLogs();
}

} // namespace
