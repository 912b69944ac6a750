// The built utility's printer creation load test against the testbed's print
// service: the creation and destruction requests the service receives, what
// the command says and writes to its printers file, and how each wait ends.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/win32/Machine.h"
#include "platform/winsock/WinSock.h"
#include "settings/QuorvaneSettings.h"
#include "testing/ChildProcess.h"
#include "testing/HostFiles.h"
#include "testing/LoopbackSockets.h"

using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

const char kEscape[] = "\x1b";

// How the run's wait after the creations is ended by the test.
enum class EEnd {
    Itself,      // the run needs no help: no wait, or a time limit
    Escape,      // ESC once the run asks for it
    DeleteFile,  // the printers file is deleted once the run waits for that
};

struct TLoadRun {
    int exitCode = -1;
    std::string output;
    std::vector<std::string> creations;     // the texts of the requests 60
    std::vector<std::string> destructions;  // the texts of the requests 61
};

// The service's name of the printer's parameters file.
std::string ParametersFile(const std::string& user, const std::string& printer)
{
    return "%QUORVANESVCWORKDIR%\\" + user + "-computer~-~" + printer + "~-~PrinterConfig.qvc";
}

// A creation request as the command builds it: direct printing, the printer's
// parameters file, the port type of the print daemon, the second flag 0.
std::string Creation(const std::string& user, unsigned session, const std::string& printer,
                     const std::string& driver, const std::string& port = "", const std::string& host = "localhost")
{
    return user + "|" + user + "-computer|" + std::to_string(session) + "|" + host + "|" + printer + "|" + driver +
           "|1|" + port + "|" + ParametersFile(user, printer) + "|4|0";
}

// A destruction request: no wait, force as given, the parameters fetched back.
std::string Destruction(const std::string& user, unsigned session, const std::string& port, int force = 1,
                        const std::string& host = "localhost")
{
    return user + "|" + user + "-computer|" + std::to_string(session) + "|" + host + "|0|" + std::to_string(force) +
           "|" + port + "|1";
}

class PrinterCreationLoad : public ::testing::Test
{
protected:
    void SetUp() override
    {
        WSADATA data;
        ASSERT_EQ(0, WSAStartup(MAKEWORD(2, 2), &data));
    }
    void TearDown() override
    {
        m_service.reset();
        WSACleanup();
    }

    static std::string MachineDir() { return std::getenv("QUORVANE_MACHINE_DIR"); }

    // The service stand-in with the options, found by the command through
    // the listening address setting in its every-interface form.
    void StartService(std::vector<std::string> options = {})
    {
        const std::string dir = MachineDir() + "/service";
        ::mkdir(dir.c_str(), 0700);
        options.insert(options.begin(), {QV_PRINTSERVICE_PATH, "--dir", dir});
        m_service = std::make_unique<ChildProcess>(options);
        const std::vector<std::string> match = m_service->WaitFor(R"(port (\d+))");
        ASSERT_EQ(2u, match.size()) << m_service->Output();
        m_port = match[1];
        ASSERT_TRUE(CQuorvaneCommon::RegSetHKLMQuorvaneSvcQVDListenAddr(CString(("0.0.0.0:" + m_port).c_str())));
    }

    // A port nobody listens on any more as the service's address.
    void ListenNowhere()
    {
        SOCKET probe = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address = qvtest::Loopback(0);
        ASSERT_EQ(0, bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address)));
        m_port = std::to_string(qvtest::PortOf(probe));
        closesocket(probe);
        ASSERT_TRUE(CQuorvaneCommon::RegSetHKLMQuorvaneSvcQVDListenAddr(CString(("127.0.0.1:" + m_port).c_str())));
    }

    // The command as the user "operator" runs it, with the keys typed at once.
    std::unique_ptr<ChildProcess> StartLoad(const std::vector<std::string>& arguments, const std::string& keys = "")
    {
        std::vector<std::string> command = {"/usr/bin/env", "USERNAME=operator", QV_QUORVANEUTIL_PATH,
                                            "TestPrinterCreation"};
        command.insert(command.end(), arguments.begin(), arguments.end());
        auto load = std::make_unique<ChildProcess>(command);
        EXPECT_TRUE(load->Started());
        load->Type(keys);
        return load;
    }

    TLoadRun Finish(ChildProcess& load)
    {
        TLoadRun run;
        run.exitCode = load.WaitExit(60);
        run.output = load.Output();
        if (!m_service)
            return run;
        // Each request is printed before it is answered, so all are there
        // once the command has ended.
        std::istringstream lines(m_service->Output());
        for (std::string line; std::getline(lines, line);) {
            std::istringstream fields(line);
            std::string word, connection, code, compressed, size;
            fields >> word >> connection >> code >> compressed >> size;
            if (word != "request")
                continue;
            std::string text;
            std::getline(fields, text);
            text = text.empty() ? text : text.substr(1);
            if (code == "60")
                run.creations.push_back(text);
            else if (code == "61")
                run.destructions.push_back(text);
        }
        return run;
    }

    // The whole run, its wait ended as asked; with EEnd::Escape the keys
    // typed at the wait end with ESC.
    TLoadRun Run(const std::vector<std::string>& arguments, EEnd end = EEnd::Escape, const std::string& keys = "",
                 const std::string& printersFile = "", const std::string& waitKeys = kEscape)
    {
        std::unique_ptr<ChildProcess> load = StartLoad(arguments, keys);
        if (end == EEnd::Escape) {
            EXPECT_EQ(1u, load->WaitFor("Hit ESC key in order to destroy all printers").size()) << load->Output();
            load->Type(waitKeys);
        } else if (end == EEnd::DeleteFile) {
            EXPECT_EQ(1u, load->WaitFor("Waiting for deletion of ").size()) << load->Output();
            m_fileAtWait = ReadHost(printersFile);
            EXPECT_EQ(0, std::remove(printersFile.c_str()));
        }
        load->CloseInput();
        return Finish(*load);
    }

    std::unique_ptr<ChildProcess> m_service;
    std::string m_port;
    std::string m_fileAtWait;  // the printers file as the wait began
};

// ---------------------------------------------------------------------------
// What reaches the service: names, drivers, sessions and ports of the
// creations, then one destruction per user.

struct TRequestsCase {
    const char* name;
    std::vector<std::string> arguments;
    std::vector<std::string> creations;
    std::vector<std::string> destructions;
};

void PrintTo(const TRequestsCase& c, std::ostream* os) { *os << c.name; }

class LoadRequests : public PrinterCreationLoad, public ::testing::WithParamInterface<TRequestsCase> {};

TEST_P(LoadRequests, CreateInTurnThenDestroyPerUser)
{
    const TRequestsCase& c = GetParam();
    StartService();
    const TLoadRun run = Run(c.arguments);
    EXPECT_EQ(0, run.exitCode) << run.output;
    EXPECT_THAT(run.creations, ElementsAreArray(c.creations)) << run.output;
    EXPECT_THAT(run.destructions, ElementsAreArray(c.destructions)) << run.output;
    EXPECT_THAT(run.output, HasSubstr("Connecting to local QuorvaneSvc server 127.0.0.1:" + m_port + "..."));
    EXPECT_THAT(run.output, Not(HasSubstr("Printers creation has been stopped by user.")));
    EXPECT_THAT(run.output, Not(HasSubstr("[Error]")));
}

INSTANTIATE_TEST_SUITE_P(Cases, LoadRequests, ::testing::Values(
    // Drivers turn across users; each user's printers share the port the
    // service gave to the first of them.
    TRequestsCase{"DriversInTurn", {"2", "2", "A,B,C", "0", "-forcesessionid"},
                  {Creation("TestUser001", 9000, "Printer1-TestUser001", "A"),
                   Creation("TestUser001", 9000, "Printer2-TestUser001", "B", "QVS9000_1"),
                   Creation("TestUser002", 9001, "Printer1-TestUser002", "C"),
                   Creation("TestUser002", 9001, "Printer2-TestUser002", "A", "QVS9001_2")},
                  {Destruction("TestUser001", 9000, "QVS9000_1"), Destruction("TestUser002", 9001, "QVS9001_2")}},
    TRequestsCase{"NamesInTurn", {"5", "1", "D", "0", "-forcesessionid", "-remoteprintername", "First,Second"},
                  {Creation("TestUser001", 9000, "First", "D"), Creation("TestUser002", 9001, "Second", "D"),
                   Creation("TestUser003", 9002, "First", "D"), Creation("TestUser004", 9003, "Second", "D"),
                   Creation("TestUser005", 9004, "First", "D")},
                  {Destruction("TestUser001", 9000, "QVS9000_1"), Destruction("TestUser002", 9001, "QVS9001_2"),
                   Destruction("TestUser003", 9002, "QVS9002_3"), Destruction("TestUser004", 9003, "QVS9003_4"),
                   Destruction("TestUser005", 9004, "QVS9004_5")}},
    // Every user is the current one in the current session; each record
    // destroys with the port its own creations got.
    TRequestsCase{"CurrentUser", {"2", "1", "A", "0"},
                  {Creation("operator", 0, "Printer1-operator", "A"), Creation("operator", 0, "Printer1-operator", "A")},
                  {Destruction("operator", 0, "QVS0_1"), Destruction("operator", 0, "QVS0_2")}},
    TRequestsCase{"RemoteHostNoForce", {"1", "1", "A", "0", "-forcesessionid", "-remotehost", "ws7",
                                        "-dontforceprinterdeletion"},
                  {Creation("TestUser001", 9000, "Printer1-TestUser001", "A", "", "ws7")},
                  {Destruction("TestUser001", 9000, "QVS9000_1", 0, "ws7")}},
    // Without a client address the remote host stays "localhost", whatever
    // "remotehost" says.
    TRequestsCase{"ClientHostWithoutClient", {"1", "1", "A", "0", "-forcesessionid", "-clienthost", "-remotehost",
                                              "ws7"},
                  {Creation("TestUser001", 9000, "Printer1-TestUser001", "A")},
                  {Destruction("TestUser001", 9000, "QVS9000_1")}}),
    [](const auto& info) { return std::string(info.param.name); });

// The parameters file each destruction brings back is put to the service
// before the next run's creation of the same printer.
TEST_F(PrinterCreationLoad, ParametersFileOfOneRunGoesWithTheNext)
{
    StartService();
    const std::string put = "request \\d+ 10 \\d+ \\d+ %QUORVANESVCWORKDIR%\\\\TestUser001-computer~-~"
                            "Printer1-TestUser001~-~PrinterConfig\\.qvc\n";
    const std::vector<std::string> arguments = {"1", "1", "A", "0", "-forcesessionid"};
    const TLoadRun first = Run(arguments);
    ASSERT_EQ(0, first.exitCode) << first.output;
    EXPECT_TRUE(m_service->WaitFor(put, 0).empty()) << m_service->Output();
    const TLoadRun second = Run(arguments);
    EXPECT_EQ(0, second.exitCode) << second.output;
    EXPECT_EQ(1u, m_service->WaitFor(put, 0).size()) << m_service->Output();
}

// ---------------------------------------------------------------------------
// The keys: ESC between two printers of the second user stops the
// creations; that user's printers are destroyed with the first user's.

TEST_F(PrinterCreationLoad, EscapeDuringTheSecondUserKeepsItsRecord)
{
    StartService();
    // One key is taken at each user and at each printer: five other keys
    // take the run to the second printer of the second user.
    const TLoadRun run = Run({"3", "2", "A", "0", "-forcesessionid"}, EEnd::Escape, std::string("xxxxx") + kEscape);
    EXPECT_EQ(0, run.exitCode) << run.output;
    EXPECT_THAT(run.creations, ElementsAreArray({Creation("TestUser001", 9000, "Printer1-TestUser001", "A"),
                                                 Creation("TestUser001", 9000, "Printer2-TestUser001", "A",
                                                          "QVS9000_1"),
                                                 Creation("TestUser002", 9001, "Printer1-TestUser002", "A")}));
    EXPECT_THAT(run.destructions, ElementsAreArray({Destruction("TestUser001", 9000, "QVS9000_1"),
                                                    Destruction("TestUser002", 9001, "QVS9001_2")}));
    EXPECT_THAT(run.output, HasSubstr("Printers creation has been stopped by user."));
    EXPECT_THAT(run.output, Not(HasSubstr("TestUser003")));
}

TEST_F(PrinterCreationLoad, NoUsersMeansNoRequestAndNoWait)
{
    StartService();
    const TLoadRun run = Run({"0", "3", "A", "0"}, EEnd::Itself);
    EXPECT_EQ(0, run.exitCode) << run.output;
    EXPECT_TRUE(run.creations.empty());
    EXPECT_TRUE(run.destructions.empty());
    EXPECT_THAT(run.output, Not(HasSubstr("Hit ESC key")));
    EXPECT_THAT(run.output, HasSubstr("Command 'TestPrinterCreation' successfully executed."));
}

// ---------------------------------------------------------------------------
// The printers file and the waits it offers.

struct TWaitCase {
    const char* name;
    std::vector<std::string> options;
    EEnd end;
    std::vector<std::string> says;
};

void PrintTo(const TWaitCase& c, std::ostream* os) { *os << c.name; }

class LoadWaits : public PrinterCreationLoad, public ::testing::WithParamInterface<TWaitCase> {};

TEST_P(LoadWaits, EndAndDestroyEveryPrinter)
{
    const TWaitCase& c = GetParam();
    StartService();
    const std::string file = MachineDir() + "/printers.txt";
    std::ofstream(file) << "left from an earlier run\n";
    const std::string windowsFile = QvWindowsPath(file);
    std::vector<std::string> arguments = {"2", "1", "A", "0", "-forcesessionid", "-printerfile", windowsFile};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const TLoadRun run = Run(arguments, c.end, "", file);
    EXPECT_EQ(0, run.exitCode) << run.output;
    EXPECT_EQ(2u, run.destructions.size()) << run.output;
    for (const std::string& text : c.says) {
        std::string expected = text;
        const size_t at = expected.find("FILE");
        if (at != std::string::npos)
            expected.replace(at, 4, windowsFile);
        EXPECT_THAT(run.output, HasSubstr(expected));
    }
    // The file is the run's own: emptied, then one server printer a line.
    const std::string lines = "QV-Printer1-TestUser001 (from TestUser001-computer)\r\n"
                              "QV-Printer1-TestUser002 (from TestUser002-computer)\r\n";
    EXPECT_EQ(lines, c.end == EEnd::DeleteFile ? m_fileAtWait : ReadHost(file));
}

INSTANTIATE_TEST_SUITE_P(Cases, LoadWaits, ::testing::Values(
    TWaitCase{"KeyWithoutAutoDestroy", {}, EEnd::Escape, {"Creating printers file 'FILE'...",
                                                          "Closing printers file 'FILE'..."}},
    TWaitCase{"FileDeleted", {"-autodestroyprinters"}, EEnd::DeleteFile,
              {"Waiting for deletion of 'FILE', hit ESC key to not wait for file deletion...",
               "File 'FILE' has been deleted, exiting from loop..."}},
    TWaitCase{"MaxWait", {"-autodestroyprinters", "-autodestroymaxwaittime", "1"}, EEnd::Itself,
              {"Waiting for deletion of 'FILE' (1 sec. max.), hit ESC key to not wait for file deletion...",
               "Max. wait. time reached, exiting (1 seconds)..."}},
    // Without the option only the key ends the wait, limit or not.
    TWaitCase{"MaxWaitWithoutAutoDestroy", {"-autodestroymaxwaittime", "1"}, EEnd::Escape, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PrinterCreationLoad, AutoDestroyWithoutPrintersFileWaitsForTheKey)
{
    StartService();
    const TLoadRun run = Run({"1", "1", "A", "0", "-autodestroyprinters"}, EEnd::Escape);
    EXPECT_EQ(0, run.exitCode) << run.output;
    EXPECT_EQ(1u, run.destructions.size());
    EXPECT_THAT(run.output, Not(HasSubstr("Waiting for deletion")));
}

// A printers file name that is a link is refused: nothing is written through
// it and nothing is created.
TEST_F(PrinterCreationLoad, PrintersFileThroughALinkIsRefused)
{
    StartService();
    const std::string target = MachineDir() + "/target.txt";
    const std::string link = MachineDir() + "/printers.txt";
    std::ofstream(target) << "keep";
    ASSERT_EQ(0, ::symlink(target.c_str(), link.c_str()));
    const TLoadRun run = Run({"1", "1", "A", "0", "-printerfile", QvWindowsPath(link)}, EEnd::Itself);
    EXPECT_EQ(1, run.exitCode) << run.output;
    EXPECT_THAT(run.output, HasSubstr("Unable to create file '" + QvWindowsPath(link) + "' ("));
    EXPECT_TRUE(run.creations.empty());
    EXPECT_EQ("keep", ReadHost(target));
}

// ---------------------------------------------------------------------------
// The service's answers: what the command says, writes and keeps as the
// user's port.

struct TReplyCase {
    const char* name;
    std::vector<std::string> serviceOptions;
    std::vector<std::string> says;
    std::string fileLines;
    std::string nextPort;  // the port of the user's second creation
    int exitCode;
};

void PrintTo(const TReplyCase& c, std::ostream* os) { *os << c.name; }

class LoadReplies : public PrinterCreationLoad, public ::testing::WithParamInterface<TReplyCase> {};

TEST_P(LoadReplies, SaysWritesAndKeepsThePort)
{
    const TReplyCase& c = GetParam();
    StartService(c.serviceOptions);
    const std::string file = MachineDir() + "/printers.txt";
    const TLoadRun run = Run({"1", "2", "A", "0", "-forcesessionid", "-printerfile", QvWindowsPath(file)});
    EXPECT_EQ(c.exitCode, run.exitCode) << run.output;
    for (const std::string& text : c.says)
        EXPECT_THAT(run.output, HasSubstr(text));
    EXPECT_EQ(c.fileLines, ReadHost(file));
    ASSERT_EQ(2u, run.creations.size()) << run.output;
    EXPECT_EQ(Creation("TestUser001", 9000, "Printer2-TestUser001", "A", c.nextPort), run.creations[1]);
    // A record is kept whatever the creations gave.
    EXPECT_THAT(run.destructions, ElementsAreArray({Destruction("TestUser001", 9000, c.nextPort)}));
}

INSTANTIATE_TEST_SUITE_P(Cases, LoadReplies, ::testing::Values(
    TReplyCase{"PortAndName", {"--reply", "60=QVS77_1|QV-Server"},
               {"Port name for user : 'QVS77_1'",
                "ClientPrinter 'Printer1-TestUser001' (ServerPrinterName:'QV-Server') successfully created"},
               "QV-Server\r\nQV-Server\r\n", "QVS77_1", 0},
    TReplyCase{"NoName", {"--reply", "60=QVS77_1"},
               {"ClientPrinter 'Printer1-TestUser001' (ServerPrinterName:'[FormatError]') successfully created"}, "",
               "QVS77_1", 0},
    TReplyCase{"Refused", {"--refuse", "60=no more printers"},
               {"[Error]   Unable to create printer 'Printer1-TestUser001' (Unable to create user's printer (no more "
                "printers))",
                "[Error]   Unable to create printer 'Printer2-TestUser001' ("},
               "", "", 0},
    TReplyCase{"Existing", {"--refuse", "60=exists|QV-Old"},
               {"Printer 'Printer1-TestUser001' is already existing [QV-Old], continuing...",
                "Port name for user : '[UnknownPort]'",
                "ClientPrinter 'Printer1-TestUser001' (ServerPrinterName:'QV-Old') successfully created"},
               "QV-Old\r\nQV-Old\r\n", "[UnknownPort]", 0},
    TReplyCase{"DestructionRefused", {"--refuse", "61=busy"},
               {"Unable to destroy user's printers for 'TestUser001/TestUser001-computer/9000' (Unable to destroy "
                "user's printers (busy))",
                "Error while executing command 'TestPrinterCreation'."},
               "QV-Printer1-TestUser001 (from TestUser001-computer)\r\n"
               "QV-Printer2-TestUser001 (from TestUser001-computer)\r\n",
               "QVS9000_1", 1}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// A service out of reach ends the run at once.

TEST_F(PrinterCreationLoad, ServiceOutOfReachForACreationEndsTheRunWithoutDestruction)
{
    ListenNowhere();
    const TLoadRun run = Run({"2", "1", "A", "0", "-forcesessionid"}, EEnd::Itself);
    EXPECT_EQ(1, run.exitCode) << run.output;
    EXPECT_THAT(run.output, HasSubstr("[Error]   Unable to connect to Quorvane server '127.0.0.1:" + m_port + "' ("));
    EXPECT_THAT(run.output, Not(HasSubstr("Trying to create printer")));
    EXPECT_THAT(run.output, Not(HasSubstr("Hit ESC key")));
    EXPECT_THAT(run.output, Not(HasSubstr("Destroying all printers")));
}

TEST_F(PrinterCreationLoad, ServiceGoneBeforeTheDestructionsLeavesTheOtherUsers)
{
    StartService();
    std::unique_ptr<ChildProcess> load = StartLoad({"2", "1", "A", "0", "-forcesessionid"});
    ASSERT_EQ(1u, load->WaitFor("Hit ESC key in order to destroy all printers").size()) << load->Output();
    // The service ends when its input does.
    m_service->CloseInput();
    ASSERT_EQ(0, m_service->WaitExit(20));
    load->Type(kEscape);
    load->CloseInput();
    const TLoadRun run = Finish(*load);
    EXPECT_EQ(1, run.exitCode) << run.output;
    EXPECT_THAT(run.output, HasSubstr("Destroying all printers for 'TestUser001/TestUser001-computer/9000'..."));
    EXPECT_THAT(run.output, HasSubstr("[Error]   Unable to connect to Quorvane server '127.0.0.1:" + m_port + "' ("));
    EXPECT_THAT(run.output, Not(HasSubstr("Destroying all printers for 'TestUser002")));
    EXPECT_TRUE(run.destructions.empty());
}

// ---------------------------------------------------------------------------
// Counts that are no decimal count are refused before anything is asked.

struct TCountCase {
    const char* name;
    std::vector<std::string> arguments;
    const char* says;
};

void PrintTo(const TCountCase& c, std::ostream* os) { *os << c.name; }

class LoadCounts : public PrinterCreationLoad, public ::testing::WithParamInterface<TCountCase> {};

TEST_P(LoadCounts, AreRefusedAtParseTime)
{
    const TCountCase& c = GetParam();
    StartService();
    const TLoadRun run = Run(c.arguments, EEnd::Itself);
    EXPECT_EQ(1, run.exitCode) << run.output;
    EXPECT_THAT(run.output, HasSubstr(c.says));
    EXPECT_THAT(run.output, Not(HasSubstr("Connecting to")));
    EXPECT_TRUE(run.creations.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, LoadCounts, ::testing::Values(
    TCountCase{"NegativeUsers", {"--", "-1", "1", "A", "0"}, "Invalid value '-1' for 'users'"},
    TCountCase{"NegativePrinters", {"1", "--", "-2", "A", "0"}, "Invalid value '-2' for 'printers'"},
    TCountCase{"NegativeDelay", {"1", "1", "A", "--", "-3"}, "Invalid value '-3' for 'delay'"},
    TCountCase{"DelayPastMilliseconds", {"1", "1", "A", "4294968"}, "Invalid value '4294968' for 'delay'"},
    TCountCase{"WordForUsers", {"two", "1", "A", "0"}, "Invalid value 'two' for 'users'"},
    TCountCase{"NegativeMaxWait", {"1", "1", "A", "0", "-autodestroymaxwaittime", "-1"},
               "Invalid value '-1' for 'autodestroymaxwaittime'"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// The log file option: the run's lines also go to the file, appended to what
// it held or in its place.

struct TLogFileCase {
    const char* name;
    bool append;
};

void PrintTo(const TLogFileCase& c, std::ostream* os) { *os << c.name; }

class LoadLogFile : public PrinterCreationLoad, public ::testing::WithParamInterface<TLogFileCase> {};

TEST_P(LoadLogFile, TakesTheRunsLines)
{
    const TLogFileCase& c = GetParam();
    StartService();
    const std::string log = MachineDir() + "/load.log";
    std::ofstream(log) << "earlier run\n";
    std::vector<std::string> arguments = {"1", "1", "A", "0", "-forcesessionid", "-logfile", QvWindowsPath(log)};
    if (c.append)
        arguments.push_back("-logappend");
    const TLoadRun run = Run(arguments);
    EXPECT_EQ(0, run.exitCode) << run.output;
    EXPECT_THAT(run.output, HasSubstr("Messages will also be logged in '" + QvWindowsPath(log) + "'"));
    const std::string text = ReadHost(log);
    EXPECT_THAT(text, HasSubstr("Trying to create printer 'Printer1-TestUser001' for user 'TestUser001'"));
    EXPECT_THAT(text, HasSubstr("Autocreated printers successfully destroyed for 'TestUser001/"));
    EXPECT_EQ(c.append, text.find("earlier run") == 0) << text;
}

INSTANTIATE_TEST_SUITE_P(Cases, LoadLogFile, ::testing::Values(TLogFileCase{"Truncates", false},
                                                               TLogFileCase{"Appends", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The machine's printers are counted after the creations and after the
// destructions; another key than ESC during the wait lists them and asks
// again.
TEST_F(PrinterCreationLoad, DisplayPrintersCountsTheMachinesPrinters)
{
    StartService();
    const TLoadRun run = Run({"1", "1", "A", "0", "-forcesessionid", "-displayprinters"}, EEnd::Escape, "", "",
                             std::string("x") + kEscape);
    EXPECT_EQ(0, run.exitCode) << run.output;
    EXPECT_THAT(run.output, HasSubstr("User's printers count after creation : 0"));
    EXPECT_THAT(run.output, HasSubstr("User's printers count : 0"));
    EXPECT_THAT(run.output, HasSubstr("Hit ESC key to destroy all printers that have just been created, other key "
                                      "for displaying..."));
    EXPECT_THAT(run.output, HasSubstr("User's printers count after deletion : 0"));
    EXPECT_EQ(1u, run.destructions.size());
}

} // namespace
