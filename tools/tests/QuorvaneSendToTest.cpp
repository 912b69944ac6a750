// The send-to program run as the shell runs it, against a job listener of
// the session's user agent played here by a plain loopback socket. The
// program's boxes take their default answer in a process without desktop;
// what each one said is in the program's log, where it writes every box's
// text before showing it.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32/Machine.h"
#include "platform/wts/Session.h"
#include "settings/QuorvaneSettings.h"
#include "testing/ChildProcess.h"

namespace {

const DWORD AgentSession = 3;
const char NoFileText[] = "No file provided for PDF printing";
const char NotPdfText[] = "Le fichier sélectionné n'est pas un fichier PDF, seuls les fichiers PDF peuvent être "
                          "imprimés au travers de ce lien.";
const char NoAgentText[] = "Connexion sur QuorvaneUSR impossible";

// A loopback port that listens (or, unlisted, only holds the port so
// that connections to it are refused). Connections are taken once the
// program has ended: by then each is whole in the socket's queue.
class AgentPort
{
public:
    AgentPort(int port, bool listening)
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_bound = ::bind(m_socket, (sockaddr*)&address, sizeof address) == 0 &&
                  (!listening || ::listen(m_socket, 8) == 0);
        socklen_t length = sizeof address;
        ::getsockname(m_socket, (sockaddr*)&address, &length);
        m_port = ntohs(address.sin_port);
    }
    ~AgentPort() { ::close(m_socket); }
    bool Bound() const { return m_bound; }
    int Port() const { return m_port; }

    // The bytes of each connection made, in order.
    std::vector<std::string> Requests()
    {
        std::vector<std::string> requests;
        for (;;) {
            const int connection = ::accept4(m_socket, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0)
                return requests;
            timeval bound{5, 0};
            ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
            std::string bytes;
            char chunk[4096];
            for (ssize_t got; (got = ::recv(connection, chunk, sizeof chunk, 0)) > 0;)
                bytes.append(chunk, size_t(got));
            ::close(connection);
            requests.push_back(bytes);
        }
    }

private:
    int m_socket = -1;
    int m_port = 0;
    bool m_bound = false;
};

// The request the agent must get for a path, written out byte by byte.
std::string ExpectedRequest(const std::string& path)
{
    std::string bytes(2200, '\0');
    bytes[0] = char(0x98);    // 2200
    bytes[1] = char(0x08);
    const std::string name = path.substr(0, 511);
    bytes.replace(8, name.size(), name);
    bytes[2184] = char(0x85); // 901: print the PDF on the workstation
    bytes[2185] = char(0x03);
    return bytes;
}

class SendTo : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ::setenv("QUORVANE_LIB_PATH", QV_WTS_LIB_DIR, 1);
        ::setenv("QUORVANE_SESSION", std::to_string(AgentSession).c_str(), 1);
        TQvSession session;
        session.id = AgentSession;
        session.user = QvAccountName();
        session.protocolType = WTS_PROTOCOL_TYPE_RDP;
        ASSERT_TRUE(QvCreateSession(session));
    }
    void TearDown() override
    {
        ::unsetenv("QUORVANE_SESSION");
        ::unsetenv("QUORVANE_LIB_PATH");
    }

    // The agent of the session listens on the port.
    static void PlaceAgentAt(int port)
    {
        ASSERT_TRUE(CQuorvaneCommon::RegSetHKLMQuorvanePortMonUsrBase(DWORD(port) - AgentSession));
    }

    // The program's exit code, -1 when it did not end in time.
    static int Run(const std::vector<std::string>& options)
    {
        std::vector<std::string> arguments = {QV_QUORVANESENDTO};
        arguments.insert(arguments.end(), options.begin(), options.end());
        ChildProcess child(arguments);
        const int exitCode = child.WaitExit(60);
        EXPECT_EQ(0, exitCode) << child.Output();
        return exitCode;
    }

    // Every log file of the program, in the user's default log folder.
    static std::string Log()
    {
        const std::string folder = QvHostPath((std::string(std::getenv("APPDATA")) + "\\QuorvaneSendToLogDir").c_str());
        std::string text;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
            std::ifstream in(entry.path(), std::ios::binary);
            text.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        return text;
    }
};

struct SendToCase {
    const char* name;
    std::vector<std::string> options;
    const char* sent;     // the path the agent gets; nullptr: nothing sent
    const char* shown;    // the text of the box shown; nullptr: none
};

class SendToRun : public SendTo, public ::testing::WithParamInterface<SendToCase> {};

TEST_P(SendToRun, SendsAPdfPathOrShowsWhyNot)
{
    const SendToCase& c = GetParam();
    AgentPort agent(0, true);
    ASSERT_TRUE(agent.Bound());
    PlaceAgentAt(agent.Port());

    ASSERT_EQ(0, Run(c.options));

    const std::vector<std::string> requests = agent.Requests();
    if (c.sent) {
        ASSERT_EQ(1u, requests.size());
        EXPECT_EQ(ExpectedRequest(c.sent), requests[0]);
    } else {
        EXPECT_TRUE(requests.empty());
    }
    const std::string log = Log();
    ASSERT_FALSE(log.empty());
    for (const char* text : {NoFileText, NotPdfText, NoAgentText}) {
        const bool expected = c.shown && std::string(c.shown) == text;
        EXPECT_EQ(expected, log.find(text) != std::string::npos) << text << "\n" << log;
    }
}

const std::string LongPath = "C:\\Documents\\" + std::string(600, 'a') + ".pdf";

INSTANTIATE_TEST_SUITE_P(Cases, SendToRun, ::testing::Values(
    SendToCase{"NoArgument", {}, nullptr, NoFileText},
    SendToCase{"OptionWithoutValue", {"-printpdf"}, nullptr, NoFileText},
    SendToCase{"UnknownOption", {"-print", "C:\\Docs\\report.pdf"}, nullptr, NoFileText},
    SendToCase{"LowerCasePdf", {"-printpdf", "C:\\Docs\\report.pdf"}, "C:\\Docs\\report.pdf", nullptr},
    SendToCase{"MixedCasePdf", {"/printpdf", "C:\\My Docs\\Annual Report.Pdf"}, "C:\\My Docs\\Annual Report.Pdf",
               nullptr},
    SendToCase{"UpperCaseOptionAndPdf", {"-PrintPDF", "Z:\\tmp\\scan.PDF"}, "Z:\\tmp\\scan.PDF", nullptr},
    SendToCase{"PostScript", {"-printpdf", "C:\\Docs\\report.ps"}, nullptr, NotPdfText},
    SendToCase{"NoExtension", {"-printpdf", "C:\\Docs\\report"}, nullptr, NotPdfText},
    SendToCase{"DotInFolderOnly", {"-printpdf", "C:\\Docs.pdf\\report"}, nullptr, NotPdfText},
    SendToCase{"PathCutTo511", {"-printpdf", LongPath}, LongPath.c_str(), nullptr}),
    [](const ::testing::TestParamInfo<SendToCase>& info) { return std::string(info.param.name); });

TEST_F(SendTo, TheDefaultBasePortPlusTheSessionIsTheAgentsPort)
{
    AgentPort agent(61803, true);
    // Another program may hold it: any base then shows the same sum.
    std::unique_ptr<AgentPort> elsewhere;
    if (!agent.Bound()) {
        elsewhere = std::make_unique<AgentPort>(0, true);
        ASSERT_TRUE(elsewhere->Bound());
        PlaceAgentAt(elsewhere->Port());
    }
    AgentPort& listener = elsewhere ? *elsewhere : agent;

    ASSERT_EQ(0, Run({"-printpdf", "C:\\Docs\\report.pdf"}));
    const std::vector<std::string> requests = listener.Requests();
    ASSERT_EQ(1u, requests.size());
    EXPECT_EQ(ExpectedRequest("C:\\Docs\\report.pdf"), requests[0]);
}

TEST_F(SendTo, LogsIntoTheFileOfItsSession)
{
    AgentPort agent(0, true);
    ASSERT_TRUE(agent.Bound());
    PlaceAgentAt(agent.Port());

    ASSERT_EQ(0, Run({"-printpdf", "C:\\Docs\\report.pdf"}));
    const std::string folder = QvHostPath((std::string(std::getenv("APPDATA")) + "\\QuorvaneSendToLogDir").c_str());
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(std::vector<std::string>{"QuorvaneSendTo-RDP-Tcp#3.log"}, names);
}

TEST_F(SendTo, NoAgentListeningShowsTheConnectionBox)
{
    AgentPort closed(0, false);
    ASSERT_TRUE(closed.Bound());
    PlaceAgentAt(closed.Port());

    ASSERT_EQ(0, Run({"-printpdf", "C:\\Docs\\report.pdf"}));
    const std::string log = Log();
    EXPECT_NE(std::string::npos, log.find(NoAgentText)) << log;
    EXPECT_EQ(std::string::npos, log.find(NoFileText)) << log;
}

TEST_F(SendTo, ABasePortThatWouldWrapIsNoConnection)
{
    // Cut to 16 bits the sum would be this listener's port.
    AgentPort wrapped(0, true);
    ASSERT_TRUE(wrapped.Bound());
    ASSERT_TRUE(CQuorvaneCommon::RegSetHKLMQuorvanePortMonUsrBase(65536 + DWORD(wrapped.Port()) - AgentSession));

    ASSERT_EQ(0, Run({"-printpdf", "C:\\Docs\\report.pdf"}));
    EXPECT_TRUE(wrapped.Requests().empty());
    EXPECT_NE(std::string::npos, Log().find(NoAgentText));
}

} // namespace
