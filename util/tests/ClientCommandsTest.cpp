// The built utility acts on the workstation of a remote-desktop session
// through the client program there: what each command leaves on the
// workstation and in its journal, the texts of refusals, silences and
// failures, and the local file a failed get must not leave.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "UtilRun.h"
#include "util/ClientCommands.h"
#include "util/CommandTable.h"
#include "foundation/Registry.h"
#include "platform/win32/Machine.h"
#include "platform/win32/Module.h"
#include "platform/wts/Session.h"
#include "testing/ChildProcess.h"
#include "testing/HostTempDir.h"

namespace {

namespace fs = std::filesystem;

// The session of the utility and of the client program.
const DWORD kSession = 2;
// A session with no client program behind it.
const DWORD kBareSession = 3;

// A file that is missing or cannot be opened reads as an empty string. A test that must tell that
// from an empty file has to look for the file as well.
std::string ReadHost(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces what the file held before. Binary mode on both sides keeps the bytes comparable one for
// one.
void WriteHost(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// A host path as the utility names it on the Z: drive.
std::string WindowsPath(const std::string& host)
{
    // "/tmp/a/job.prn" becomes "Z:\tmp\a\job.prn"; the host path must be absolute for the result
    // to be so.
    std::string path = "Z:" + host;
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}

// Sets access and modification time alike, to a whole second, so that Modified can be compared for
// equality.
void SetModified(const std::string& path, time_t seconds)
{
    const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(0, utimensat(AT_FDCWD, path.c_str(), times, 0)) << path;
}

// Gives -1 for a file that is not there, which no time used in these tests equals.
time_t Modified(const std::string& path)
{
    struct stat info = {};
    return stat(path.c_str(), &info) == 0 ? info.st_mtim.tv_sec : -1;
}

// Repeats only after 251 bytes, a prime that does not divide block sizes such as 1024 or 4096. A
// block lost, doubled or put in the wrong place therefore changes the content. Byte 9 is 279 % 251
// = 28, and zero bytes occur too.
std::string Pattern(size_t size)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = (char)(i * 31 % 251);
    return bytes;
}

// The client program of the session, serving its channels until the object
// goes; it keeps its files and journal in a folder of its own.
class Workstation
{
public:
    // Waits for the program to print "ready" before returning, since a command sent earlier could
    // find no one serving the channel. The test's own options follow the fixed ones.
    explicit Workstation(const std::vector<std::string>& options)
    {
        std::vector<std::string> arguments = {QV_WORKSTATION_PATH, "--session", std::to_string(kSession), "--dir",
                                              m_dir.Path()};
        arguments.insert(arguments.end(), options.begin(), options.end());
        m_process = std::make_unique<ChildProcess>(arguments);
        m_ready = m_process->Started() && !m_process->WaitFor("ready").empty();
    }
    // False when the program did not start or ended its wait without "ready". The constructor
    // cannot fail the test, so each test asserts this first.
    bool Ready() const { return m_ready; }
    std::string File(const std::string& name) const { return m_dir.File(name); }
    // Read afresh on each call, so it also holds what the latest command added.
    std::string Journal() const { return ReadHost(m_dir.File("journal.txt")); }

private:
    // Declared before the process and so destroyed after it: the folder outlives the program that
    // writes into it. The constructor also needs its path for the program's arguments.
    HostTempDir m_dir;
    std::unique_ptr<ChildProcess> m_process;
    bool m_ready = false;
};


// Creates two sessions with the same client data, 2 and 3. The utility runs in session 2, where a
// Workstation object can serve the channels; nothing serves session 3, so commands sent there must
// fail. Files on the utility's side live in m_local, those of the client in the Workstation's own
// folder.
class ClientCommands : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (DWORD id : {kSession, kBareSession}) {
            // Ends what an earlier test may have left under this number, so that the session
            // starts with the values below.
            QvEndSession(id);
            TQvSession session;
            session.id = id;
            session.user = QvAccountName();
            session.protocolType = WTS_PROTOCOL_TYPE_RDP;
            session.clientName = "WKS-07";
            session.clientDirectory = "C:\\Program Files\\Client";
            // ClientPrintBandwidth matches its table entries against this address; changing it
            // changes which of those cases match.
            session.clientAddress = "192.168.10.77";
            session.clientProductId = 81;
            // Printed in decimal by ClientGetInfo: 0x1234 is the 4660 expected there.
            session.clientHardwareId = 0x1234;
            session.clientBuildNumber = 1907;
            ASSERT_TRUE(QvCreateSession(session));
        }
    }

    // The utility run in the session, with the session libraries of the
    // build tree unless told another folder.
    static UtilRun Util(const std::vector<std::string>& arguments, const std::string& libraries = QV_WTS_LIB_DIR)
    {
        // QUORVANE_SESSION is what makes a session argument of 0, the current session, mean
        // session 2 to the utility.
        return RunUtil(arguments, UtilRunSetting{.environment = {"QUORVANE_LIB_PATH=" + libraries,
                                                                 "QUORVANE_SESSION=" + std::to_string(kSession)}});
    }

    // The utility's side of a transfer. The get tests count the entries in it, so nothing else may
    // be written there before they do.
    HostTempDir m_local;
};

// A macro rather than a function, so that a failure is reported at the line of the test. It
// searches the whole output and says nothing about the order of the texts.
#define EXPECT_OUTPUT_HAS(run, text) EXPECT_NE(std::string::npos, (run).output.find(text)) << (run).output

TEST_F(ClientCommands, PutFileCarriesBytesAndTimesToTheWorkstation)
{
    Workstation workstation({});
    ASSERT_TRUE(workstation.Ready());
    const std::string local = m_local.File("report.pdf");
    const std::string bytes = Pattern(5000);
    WriteHost(local, bytes);
    // A time well in the past, so a file merely stamped on arrival cannot pass the comparison
    // below.
    SetModified(local, 1614834367);
    // The client expands the variable on its side; the utility sends it as typed.
    const UtilRun run = Util({"ClientPutFile", "0", WindowsPath(local), "%QUORVANEWORKDIR%\\report.pdf"});
    ASSERT_EQ(0, run.exitCode) << run.output;
    // Compared through EXPECT_TRUE, which keeps 5000 binary bytes out of the failure message.
    EXPECT_TRUE(bytes == ReadHost(workstation.File("report.pdf")));
    EXPECT_EQ(1614834367, Modified(workstation.File("report.pdf")));
    // The journal shows that the time was set by a request of its own and with the variable
    // already expanded to the client's folder.
    EXPECT_NE(std::string::npos, workstation.Journal().find("FileSetTime " + workstation.File("report.pdf")))
        << workstation.Journal();
    EXPECT_OUTPUT_HAS(run, "File '" + WindowsPath(local) + "' successfully put on client Size:5000 bytes, Time spent:");
    EXPECT_OUTPUT_HAS(run, "Command 'ClientPutFile' successfully executed.");
}

TEST_F(ClientCommands, GetFileReceivesBytesAndTimesAndReplacesTheLocalFile)
{
    Workstation workstation({});
    ASSERT_TRUE(workstation.Ready());
    const std::string bytes = Pattern(4500);
    WriteHost(workstation.File("scan.tif"), bytes);
    SetModified(workstation.File("scan.tif"), 1500000000);
    const std::string local = m_local.File("scan.tif");
    // An existing file must be replaced as a whole, contents and time, not refused or appended to.
    WriteHost(local, "an older copy that is longer than nothing");
    // The session is given by its number this time, which names the same session as 0 does.
    const UtilRun run = Util({"ClientGetFile", "2", "%QUORVANEWORKDIR%\\scan.tif", WindowsPath(local), "-v"});
    ASSERT_EQ(0, run.exitCode) << run.output;
    EXPECT_TRUE(bytes == ReadHost(local));
    EXPECT_EQ(1500000000, Modified(local));
    EXPECT_OUTPUT_HAS(run, "File '%QUORVANEWORKDIR%\\scan.tif' successfully get from client Size:4500 bytes");
    // Nothing but the file itself is left beside it.
    EXPECT_EQ(1, std::distance(fs::directory_iterator(m_local.Path()), fs::directory_iterator()));
}

// The steps build on one another: the folder made first holds the file deleted next, and it has to
// be empty again before it can be removed.
TEST_F(ClientCommands, FolderFileAndProgramRequestsReachTheWorkstation)
{
    Workstation workstation({});
    ASSERT_TRUE(workstation.Ready());
    UtilRun run = Util({"ClientMkDir", "0", "%QUORVANEWORKDIR%\\Out"});
    ASSERT_EQ(0, run.exitCode) << run.output;
    EXPECT_OUTPUT_HAS(run, "Directory successfully created.");
    EXPECT_TRUE(fs::is_directory(workstation.File("Out")));

    WriteHost(workstation.File("Out/old.txt"), "x");
    // A session argument that is no number works like 0, the current session; the file in session
    // 2 is deleted.
    run = Util({"ClientDelFile", "abc", "%QUORVANEWORKDIR%\\Out\\old.txt"});
    ASSERT_EQ(0, run.exitCode) << run.output;
    EXPECT_OUTPUT_HAS(run, "Deleting file to 'client://%QUORVANEWORKDIR%\\Out\\old.txt'...");
    EXPECT_OUTPUT_HAS(run, "File successfully deleted.");
    EXPECT_FALSE(fs::exists(workstation.File("Out/old.txt")));

    run = Util({"ClientRmDir", "0", "%QUORVANEWORKDIR%\\Out"});
    ASSERT_EQ(0, run.exitCode) << run.output;
    EXPECT_OUTPUT_HAS(run, "Directory successfully removed.");
    EXPECT_FALSE(fs::exists(workstation.File("Out")));

    // A program the workstation does not have: the request was written, so
    // the command has done its part.
    run = Util({"ClientExecCommand", "0", "nosuch.exe /q", "C:\\Work"});
    ASSERT_EQ(0, run.exitCode) << run.output;
    EXPECT_OUTPUT_HAS(run, "Executing command 'client://nosuch.exe /q' from start directory 'client://C:\\Work'...");
    EXPECT_NE(std::string::npos, workstation.Journal().find("FileExecute nosuch.exe /q | C:\\Work"))
        << workstation.Journal();
}

TEST_F(ClientCommands, VersionAndInformationOfTheClient)
{
    // The version is set when the client starts, so finding it in the output shows that it came
    // over the channel and not from the utility.
    Workstation workstation({"--version", "5.1.3 build 77"});
    ASSERT_TRUE(workstation.Ready());
    UtilRun run = Util({"ClientGetVersion", "0"});
    ASSERT_EQ(0, run.exitCode) << run.output;
    EXPECT_OUTPUT_HAS(run, "Quorvane Client version: 5.1.3 build 77\n");

    // These values are the ones SetUp gave the session; none of them is among the client program's
    // options.
    run = Util({"ClientGetInfo", "0"});
    ASSERT_EQ(0, run.exitCode) << run.output;
    for (const char* line : {"Client protocol used : RDP", "Client name          : WKS-07",
                             "Install directory    : C:\\Program Files\\Client", "Build number         : 1907",
                             "Product ID           : 81", "Hardware ID          : 4660",
                             "Client address       : 192.168.10.77", "Command successfully executed."})
        EXPECT_OUTPUT_HAS(run, line);
}

// A command that fails, the client's options that make it fail, and the
// text the administrator reads; every one ends with exit code 1.
struct FailureCase {
    const char* name;
    // Options for the client program: --nack takes a request number and the refusal's text, as in
    // "15=Denied", and --silent a request number that is left without an answer.
    std::vector<std::string> workstation;
    // May hold "<local>" or "<missing local>", as the folder's path is known only once the test
    // runs.
    std::vector<std::string> arguments;
    std::string text;
    // What the administrator must not read instead.
    std::string absent = "";
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of the
// type. Without it the parameter would be printed as raw bytes.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

// Takes WithParamInterface and not TestWithParam, which would bring in a second ::testing::Test
// base beside the one of ClientCommands.
class ClientCommandFails : public ClientCommands, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ClientCommandFails, WithTheReasonsText)
{
    const FailureCase& c = GetParam();
    Workstation workstation(c.workstation);
    ASSERT_TRUE(workstation.Ready());
    // Prepared for every case, though only FolderExists needs it, to have a directory that cannot
    // be created again.
    fs::create_directory(workstation.File("Here"));
    std::vector<std::string> arguments = c.arguments;
    WriteHost(m_local.File("job.prn"), "job");
    for (std::string& argument : arguments) {
        // The missing file is named inside a folder that does exist, so the failure is about the
        // file itself.
        if (argument == "<missing local>")
            argument = WindowsPath(m_local.File("missing.prn"));
        if (argument == "<local>")
            argument = WindowsPath(m_local.File("job.prn"));
    }
    const UtilRun run = Util(arguments);
    EXPECT_EQ(1, run.exitCode) << run.output;
    EXPECT_OUTPUT_HAS(run, c.text);
    // Tells apart two messages with the same beginning: with the line ending right after it, or
    // with a reason in brackets.
    if (!c.absent.empty()) {
        EXPECT_EQ(std::string::npos, run.output.find(c.absent)) << run.output;
    }
    // The closing line names the command, which is the first argument, and must follow the reason
    // in each case.
    EXPECT_OUTPUT_HAS(run, "Error while executing command '" + arguments[0] + "'.");
}

// Messages nest from the outside in: what the command wanted, the step that failed, then the
// client's answer. ClientMkDir and ClientPrintFile give no reason when the channel cannot be
// opened, while ClientRmDir adds one in brackets.
INSTANTIATE_TEST_SUITE_P(Reasons, ClientCommandFails, ::testing::Values(
    FailureCase{"VersionRefused", {"--nack", "9=Busy"}, {"ClientGetVersion", "0"},
                "Unable to execute remote command (Station sent a NACK (Busy))"},
    FailureCase{"DeleteRefused", {"--nack", "15=Denied"}, {"ClientDelFile", "0", "C:\\a.txt"},
                "Unable to delete remote file (Station sent a NACK (Denied))"},
    FailureCase{"DeleteUnanswered", {"--silent", "15"}, {"ClientDelFile", "0", "C:\\a.txt"},
                "Unable to delete remote file (Unable to read in virtual channel ("},
    FailureCase{"FolderExists", {}, {"ClientMkDir", "0", "%QUORVANEWORKDIR%\\Here"},
                "Unable to create remote directory (Station sent a NACK (Unable to create directory (File exists)))"},
    FailureCase{"FolderMissing", {}, {"ClientRmDir", "0", "%QUORVANEWORKDIR%\\Gone"},
                "Unable to remove remote directory (Station sent a NACK (Unable to remove directory (No such file"},
    FailureCase{"NoClientBehindSession", {}, {"ClientMkDir", "3", "C:\\X"}, "Unable to open virtual channel\n"},
    FailureCase{"NoClientBehindSessionWithReason", {}, {"ClientRmDir", "3", "C:\\X"}, "Unable to open virtual channel (",
                "Unable to open virtual channel\n"},
    FailureCase{"PutOfMissingFile", {}, {"ClientPutFile", "0", "<missing local>", "%QUORVANEWORKDIR%\\a"},
                "Unable to put file to client (Unable to open source file '"},
    FailureCase{"PutRefusedCreate", {"--nack", "10=Disk full"}, {"ClientPutFile", "0", "<local>", "D:\\a"},
                "Unable to put file to client (Unable to create remote file 'D:\\a' (Station sent a NACK (Disk full)))"},
    FailureCase{"PrintersRefused", {"--nack", "120=No spooler"}, {"ClientGetPrinters", "0"},
                "Unable to execute remote command (Station sent a NACK (No spooler))"},
    FailureCase{"PrintOfMissingFile", {}, {"ClientPrintFile", "0", "<missing local>", "P1"},
                "Unable to print file to client (Unable to open source file '"},
    FailureCase{"PrinterRefused", {"--nack", "130=Access denied"}, {"ClientPrintFile", "0", "<local>", "P1"},
                "Unable to print file to client (Unable to open remote printer 'P1' (Station sent a NACK (Access "
                "denied)))"},
    FailureCase{"NetPrintOfMissingFile", {}, {"ClientNetPrintFile", "0", "<missing local>", "printer01"},
                "Unable to net print file to client (Unable to open source file '"},
    // The host alone gets the raw printing port; nothing listens there.
    FailureCase{"NetPrinterUnreachable", {}, {"ClientNetPrintFile", "0", "<local>", "\\localhost", "-MaxBandwidth", "9"},
                "Unable to net print file to client (Unable to open remote net 'localhost:9100' (Station sent a NACK "
                "(Unable to connect to 'localhost:9100'"},
    FailureCase{"PrintWithoutClient", {}, {"ClientPrintFile", "3", "<local>", "P1"}, "Unable to open virtual channel\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The local file after a get that fails on the way: absent when there was
// none, untouched when there was one, and nothing half-received beside it.
struct FailedGetCase {
    const char* name;
    std::vector<std::string> workstation;
    // Whether a local file with the text "earlier" is there before the get; it must then be there
    // unchanged afterwards.
    bool earlierCopy;
    std::string text;
};

// Prints the case's name in failure messages, as for FailureCase.
void PrintTo(const FailedGetCase& c, std::ostream* os) { *os << c.name; }

class ClientGetFails : public ClientCommands, public ::testing::WithParamInterface<FailedGetCase> {};

TEST_P(ClientGetFails, LeavesNoPartialFile)
{
    const FailedGetCase& c = GetParam();
    Workstation workstation(c.workstation);
    ASSERT_TRUE(workstation.Ready());
    // The remote file exists and can be read, so the failure comes from the client's options
    // alone.
    WriteHost(workstation.File("big.prn"), Pattern(9000));
    const std::string local = m_local.File("big.prn");
    if (c.earlierCopy)
        WriteHost(local, "earlier");
    const UtilRun run = Util({"ClientGetFile", "0", "%QUORVANEWORKDIR%\\big.prn", WindowsPath(local)});
    EXPECT_EQ(1, run.exitCode) << run.output;
    EXPECT_OUTPUT_HAS(run, c.text);
    // ReadHost gives an empty string for a missing file too, so this line alone would accept an
    // empty file left behind. The count of entries below rules that out, along with a temporary
    // file under another name.
    EXPECT_EQ(c.earlierCopy ? "earlier" : "", ReadHost(local));
    EXPECT_EQ(c.earlierCopy ? 1 : 0, std::distance(fs::directory_iterator(m_local.Path()), fs::directory_iterator()));
}

// The cases stop the get at different steps: opening the remote file, reading it, and asking for
// its size. The read is refused with and without an earlier copy, because that is where a
// half-written file could take its place.
INSTANTIATE_TEST_SUITE_P(Failures, ClientGetFails, ::testing::Values(
    FailedGetCase{"OpenRefused", {"--nack", "11=Locked"}, false,
                  "Unable to get file from client (Unable to open remote file '%QUORVANEWORKDIR%\\big.prn' "
                  "(Station sent a NACK (Locked)))"},
    FailedGetCase{"ReadRefused", {"--nack", "14=Broken"}, false,
                  "Unable to get file from client (Unable to read remote file (Station sent a NACK (Broken)))"},
    FailedGetCase{"ReadRefusedOverEarlierCopy", {"--nack", "14=Broken"}, true,
                  "Unable to get file from client (Unable to read remote file (Station sent a NACK (Broken)))"},
    FailedGetCase{"SizeUnanswered", {"--silent", "19"}, true,
                  "Unable to get file from client (Unable to get file size for '"}),
    [](const auto& info) { return std::string(info.param.name); });

// The remote file is fine and the parent folder on the utility's side is missing. The message must
// blame the local path, written as it was typed.
TEST_F(ClientCommands, GetIntoAMissingFolderNamesTheLocalFile)
{
    Workstation workstation({});
    ASSERT_TRUE(workstation.Ready());
    WriteHost(workstation.File("a.txt"), "a");
    const std::string local = WindowsPath(m_local.File("no/such/a.txt"));
    const UtilRun run = Util({"ClientGetFile", "0", "%QUORVANEWORKDIR%\\a.txt", local});
    EXPECT_EQ(1, run.exitCode) << run.output;
    EXPECT_OUTPUT_HAS(run, "Unable to get file from client (Unable to create local file '" + local + "' (");
}

TEST_F(ClientCommands, WithoutSessionApiOnlyThatIsReported)
{
    // A machine without the system's session library, nor another product's.
    HostTempDir noLibraries;
    // Together with the empty library folder this leaves the utility without a session library to
    // load.
    ASSERT_TRUE(QvRemoveModuleExport("WTSAPI32.DLL", nullptr));
    for (const char* command : {"ClientGetInfo", "ClientGetVersion"}) {
        const UtilRun run = Util({command, "0"}, noLibraries.Path());
        EXPECT_EQ(1, run.exitCode) << run.output;
        EXPECT_OUTPUT_HAS(run, "Wts/Ctx api not started");
        // Nothing of the normal listing may appear: the command has to stop at the missing
        // interface and not print a form with empty values.
        EXPECT_EQ(std::string::npos, run.output.find("Client protocol used")) << run.output;
    }
}

TEST_F(ClientCommands, HelpOrNoArgumentShowsTheDeclaredParameters)
{
    // Asking for help in either letter case or by "-?", and leaving out the arguments, are all
    // answered with the parameter list and exit code 0. No Workstation is started, so help must
    // not need the client.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"ClientMkDir", "-HELP"}, std::vector<std::string>{"ClientMkDir"},
          std::vector<std::string>{"ClientExecCommand", "-?"}}) {
        const UtilRun run = Util(arguments);
        EXPECT_EQ(0, run.exitCode) << run.output;
        EXPECT_OUTPUT_HAS(run, "RemoteDirName");
        EXPECT_OUTPUT_HAS(run, "User's session ID (0 for current session)");
    }
}

TEST(ClientCommandTable, GroupFollowsTheAgentsCommandsInItsOrder)
{
    const std::string list = (LPCTSTR)BuildCommandList(FALSE);
    // Each search starts where the text before it was found, which turns a series of lookups into
    // a check of the order, from the USR group to the server commands.
    size_t at = list.find("     USR commands\n");
    for (const char* text : {"     Thin client commands\n     --------------------\n",
                             "           ClientGetInfo        : Get client information\n",
                             "           ClientGetVersion     : Get client version\n",
                             "           ClientPutFile        : Put server file to client (use ^% to send remote env. "
                             "var. eg: ^%temp^%)\n",
                             "           ClientGetFile        : Get client file from client (use ^% to send remote "
                             "env. var. eg: ^%temp^%)\n",
                             "           ClientDelFile        : Delete file from client\n",
                             "           ClientMkDir          : Create directory to client\n",
                             "           ClientRmDir          : Remove directory from client\n",
                             "           ClientExecCommand    : Execute command on client from start directory\n",
                             "           ClientGetPrinters    : Get client printers list\n",
                             "           ClientPrintFile      : Print file to client's printer\n",
                             "           ClientNetPrintFile   : Print file to client's network printer\n",
                             "     Server commands\n"}) {
        // Stops after the first text that is missing, since every later search would start from
        // npos and fail as well.
        ASSERT_NE(std::string::npos, at) << list;
        at = list.find(text, at);
        EXPECT_NE(std::string::npos, at) << text;
    }
}

// The figures after a transfer, counted in whole seconds through the day.
struct FiguresCase {
    CDateTime start, end;
    DWORD bytes;
    // Days, a plus sign, then hours, minutes and seconds: 26 hours are "1+02:00:00".
    const char* elapsed;
    // Bytes divided by 100 and by the seconds: 1000000 bytes in 4 seconds give 2500. Less than a
    // second counts as one, so 1500 bytes in no time give 15 and nothing is divided by zero.
    double speed;
};

TEST(TransferFigures, ElapsedTextAndSpeed)
{
    const FiguresCase cases[] = {
        {CDateTime(2026, 5, 4, 10, 0, 0), CDateTime(2026, 5, 4, 10, 0, 0), 0, "0+00:00:00", 0.0},
        {CDateTime(2026, 5, 4, 10, 0, 0), CDateTime(2026, 5, 4, 10, 0, 0), 1500, "0+00:00:00", 15.0},
        {CDateTime(2026, 5, 4, 10, 0, 0), CDateTime(2026, 5, 4, 10, 0, 4), 1000000, "0+00:00:04", 2500.0},
        {CDateTime(2026, 5, 4, 10, 0, 0), CDateTime(2026, 5, 4, 10, 1, 5), 65000, "0+00:01:05", 10.0},
        {CDateTime(2026, 5, 4, 23, 59, 58), CDateTime(2026, 5, 5, 0, 0, 3), 5000, "0+00:00:05", 10.0},
        {CDateTime(2026, 12, 31, 23, 0, 0), CDateTime(2027, 1, 2, 1, 0, 0), 0, "1+02:00:00", 0.0},
        // The clock put back during a transfer.
        {CDateTime(2026, 5, 4, 10, 0, 9), CDateTime(2026, 5, 4, 10, 0, 0), 3000, "0+00:00:00", 30.0},
    };
    for (const FiguresCase& c : cases) {
        // With an end before the start the elapsed time is held at zero and the speed is reckoned
        // as for one second: 3000 bytes give 30.
        const TClientTransferFigures figures = GetClientTransferFigures(c.start, c.end, c.bytes);
        EXPECT_STREQ(c.elapsed, (LPCTSTR)figures.elapsed) << (LPCTSTR)c.end.ToString();
        EXPECT_DOUBLE_EQ(c.speed, figures.speed) << (LPCTSTR)c.end.ToString();
    }
}

// One printer of the workstation's printers list: name, driver and the
// default flag; the other fields empty or 0.
std::string PrinterEntry(const std::string& name, const std::string& driver, int isDefault)
{
    // Fields are separated by "!" and whole entries by "*", so a name or driver passed in must
    // contain neither.
    return name + "!!Floor 2!" + driver + "!0!!" + std::to_string(isDefault) + "!0!3!USB001!0!";
}

TEST_F(ClientCommands, PrintersOfTheWorkstationAreListedInOrder)
{
    // The second printer is the default one. The list must keep this order and mark it with "(*)",
    // not move it to the front.
    Workstation workstation({"--printers", PrinterEntry("Laser A", "PCL6", 0) + "*" + PrinterEntry("Inkjet", "Ink", 1)});
    ASSERT_TRUE(workstation.Ready());
    UtilRun run = Util({"ClientGetPrinters", "0"});
    ASSERT_EQ(0, run.exitCode) << run.output;
    EXPECT_OUTPUT_HAS(run, "Getting client printers...");
    EXPECT_OUTPUT_HAS(run, " Printer name[01] : Laser A\n");
    EXPECT_OUTPUT_HAS(run, " Printer name[02] : Inkjet (*)\n");
    EXPECT_OUTPUT_HAS(run, "2 printers\nCommand successfully executed.");
    // Without -api only the names are listed; the details asked for in the second run must not
    // appear here.
    EXPECT_EQ(std::string::npos, run.output.find("    Driver       :")) << run.output;

    run = Util({"ClientGetPrinters", "0", "-api"});
    ASSERT_EQ(0, run.exitCode) << run.output;
    EXPECT_OUTPUT_HAS(run, "    Location     : Floor 2\n");
    EXPECT_OUTPUT_HAS(run, "    Driver       : Ink\n");
    EXPECT_OUTPUT_HAS(run, "    Port name    : USB001\n");
}

TEST_F(ClientCommands, AWorkstationWithoutPrintersListsNone)
{
    // An empty list is a valid answer: 0 printers and exit code 0, not a failure.
    Workstation workstation({"--printers", ""});
    ASSERT_TRUE(workstation.Ready());
    const UtilRun run = Util({"ClientGetPrinters", "0"});
    ASSERT_EQ(0, run.exitCode) << run.output;
    EXPECT_OUTPUT_HAS(run, "0 printers\nCommand successfully executed.");
}

// Text that deflates well, so that compression shows in the figures.
std::string Compressible(size_t size)
{
    // The number in each line comes from the length so far and varies the text a little. The last
    // line is cut so that the result has exactly the size asked for, and size 0 gives an empty
    // string.
    std::string bytes;
    while (bytes.size() < size)
        bytes += "%!PS-Adobe-3.0 line " + std::to_string(bytes.size() % 97) + "\n";
    bytes.resize(size);
    return bytes;
}

struct PrintJobCase {
    const char* name;
    std::vector<std::string> options;
    size_t size;
    // The compression expected on the channel. The journal shows it as 1 or 0, while the console
    // prints the opposite under NoCompression.
    bool compressed;
    // The part of the closing line that this case is about, matched as plain text and so
    // independent of times that vary.
    std::string figures;
};

void PrintTo(const PrintJobCase& c, std::ostream* os) { *os << c.name; }

class ClientPrintJob : public ClientCommands, public ::testing::WithParamInterface<PrintJobCase> {};

// The job arrives whole at the workstation's printer, compressed on the
// channel unless told otherwise, with the figures of what went.
TEST_P(ClientPrintJob, ArrivesWholeWithItsFigures)
{
    const PrintJobCase& c = GetParam();
    Workstation workstation({});
    ASSERT_TRUE(workstation.Ready());
    const std::string local = m_local.File("job.ps");
    const std::string bytes = Compressible(c.size);
    WriteHost(local, bytes);
    // The limit is set here so that the bandwidth table is not consulted; the last check of the
    // test relies on it.
    std::vector<std::string> arguments = {"ClientPrintFile", "0", WindowsPath(local), "Laser A", "-MaxBandwidth",
                                          "100000"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const UtilRun run = Util(arguments);
    ASSERT_EQ(0, run.exitCode) << run.output;
    // Must come before the comparison: for the empty job a missing file would read the same as an
    // empty one.
    ASSERT_TRUE(fs::exists(workstation.File("printer-1.prn"))) << workstation.Journal();
    EXPECT_TRUE(bytes == ReadHost(workstation.File("printer-1.prn")));
    EXPECT_NE(std::string::npos,
              workstation.Journal().find("WinPrinterOpen 1 Laser A|QuorvaneUtil document|" +
                                         std::string(c.compressed ? "1" : "0")))
        << workstation.Journal();
    EXPECT_OUTPUT_HAS(run, "Printing file '" + WindowsPath(local) + "' to 'client://Laser A'...");
    EXPECT_OUTPUT_HAS(run, "Printing file to client (NoCompression:" + std::string(c.compressed ? "0" : "1") +
                               ", SpeedLimit:100000 Kb/s)...");
    EXPECT_OUTPUT_HAS(run, "File '" + WindowsPath(local) + "' successfully printed on 'client://Laser A' File size:" +
                               std::to_string(c.size) + " bytes (inflate:");
    EXPECT_OUTPUT_HAS(run, c.figures);
    EXPECT_OUTPUT_HAS(run, "(max. speed:100000 Kb/s)");
    // A limit on the command line is taken as it is.
    EXPECT_EQ(std::string::npos, run.output.find("Checking if client IP address")) << run.output;
}

// The ratio is the share saved: 0.00% when sent as it is. For the compressed job only its first
// digit is pinned, as the rest depends on the deflate library. An empty job counts as 100.00% at
// speed 0, with no division by its size.
INSTANTIATE_TEST_SUITE_P(Jobs, ClientPrintJob, ::testing::Values(
    PrintJobCase{"Compressed", {}, 30000, true, "CompressionRatio:9"},
    PrintJobCase{"NotCompressed", {"-nc"}, 30000, false, "(inflate:30000 bytes), Time spent:0+00:00:0"},
    PrintJobCase{"NotCompressedRatio", {"-NoCompression"}, 4000, false, "CompressionRatio:0.00% Speed:"},
    PrintJobCase{"Empty", {}, 0, true, "File size:0 bytes (inflate:0 bytes), Time spent:0+00:00:00s, "
                                       "CompressionRatio:100.00% Speed:0.000 Kb/s"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ClientCommands, NetPrintReachesTheNetworkPrinterUncompressed)
{
    Workstation workstation({});
    ASSERT_TRUE(workstation.Ready());
    HostTempDir jobs;
    // Port 0 lets the system choose a free one, so test runs side by side do not clash. The
    // printer reports its choice on its output.
    ChildProcess printer({QV_NETPRINTER_PATH, "--dir", jobs.Path(), "--port", "0"});
    const std::vector<std::string> port = printer.WaitFor(R"(port (\d+))");
    // WaitFor returns the whole match followed by the groups, hence 2 for one group here and 3 for
    // the two of the job line.
    ASSERT_EQ(2u, port.size()) << printer.Output();
    const std::string local = m_local.File("job.prn");
    const std::string bytes = Pattern(7000);
    WriteHost(local, bytes);
    const std::string target = "127.0.0.1:" + port[1];
    const UtilRun run = Util({"ClientNetPrintFile", "0", WindowsPath(local), target, "-MaxBandwidth", "50000"});
    ASSERT_EQ(0, run.exitCode) << run.output;
    // The utility may be done before the printer has stored the job, so the test waits for the
    // printer's own report, which gives size and path of the file.
    const std::vector<std::string> job = printer.WaitFor(R"(job 1 (\d+) (\S+))");
    ASSERT_EQ(3u, job.size()) << printer.Output();
    EXPECT_TRUE(bytes == ReadHost(job[2])) << "the printer got " << job[1] << " bytes";
    EXPECT_NE(std::string::npos, workstation.Journal().find("NetPrinterOpen " + target)) << workstation.Journal();
    EXPECT_OUTPUT_HAS(run, "Net printing file to client (SpeedLimit:50000 Kb/s)...");
    EXPECT_OUTPUT_HAS(run, "File '" + WindowsPath(local) + "' successfully net printed on 'client://" + target +
                               "' File size:7000 bytes (inflate:7000 bytes), Time spent:");
    EXPECT_OUTPUT_HAS(run, "CompressionRatio:0.00% Speed:");
}

TEST(NetPrinterAddress, HostAloneGetsTheRawPrintingPort)
{
    // The port 9100 is added only when none is given. One leading backslash is dropped, and an
    // address that then begins with "/" is taken as a path and left without a port. In C++ source
    // "\\printer01" is a single backslash and the name.
    const std::pair<const char*, const char*> cases[] = {
        {"printer01", "printer01:9100"}, {"printer01:515", "printer01:515"}, {"\\printer01", "printer01:9100"},
        {"\\printer01:631", "printer01:631"}, {"/dev/usb/lp0", "/dev/usb/lp0"}, {"\\/x", "/x"},
        {"10.0.0.5", "10.0.0.5:9100"}};
    for (const auto& [given, sent] : cases)
        EXPECT_STREQ(sent, (LPCTSTR)NormaliseNetPrinterAddress(given)) << given;
}

// The limit the ports bandwidth table gives this session's client
// (192.168.10.77) when the command line sets none.
struct BandwidthTableCase {
    const char* name;
    // Entries are separated by ";" and written name=address/mask/limit. The mask is a number of
    // bits or a dotted mask; left out, the entry means that one address.
    std::string table;
    std::vector<std::string> options;
    std::string limit;
    // Name of the entry expected to match; empty when none should, and then the limit is 0.
    std::string match;
};

void PrintTo(const BandwidthTableCase& c, std::ostream* os) { *os << c.name; }

class ClientPrintBandwidth : public ClientCommands, public ::testing::WithParamInterface<BandwidthTableCase> {};

TEST_P(ClientPrintBandwidth, ComesFromTheTableEntryThatMatchesFirst)
{
    const BandwidthTableCase& c = GetParam();
    {
        // In a block of its own so that the key object is gone before the utility starts and reads
        // the table.
        CRegistry key(HKEY_LOCAL_MACHINE, "Software\\Maltro\\Quorvane");
        ASSERT_TRUE(key.Open(TRUE));
        ASSERT_TRUE(key.SetValue("QuorvanePortsBandwidthTable", c.table.c_str()));
    }
    Workstation workstation({});
    ASSERT_TRUE(workstation.Ready());
    const std::string local = m_local.File("job.ps");
    WriteHost(local, Compressible(3000));
    std::vector<std::string> arguments = {"ClientPrintFile", "0", WindowsPath(local), "P1"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const UtilRun run = Util(arguments);
    ASSERT_EQ(0, run.exitCode) << run.output;
    // Printed in every case, also for those with -MaxBandwidth: 0 and "fast" do not count as a
    // limit, so the table is still asked.
    EXPECT_OUTPUT_HAS(run, "Checking if client IP address '192.168.10.77' matches with Ports bandwidth table...");
    EXPECT_OUTPUT_HAS(run, "SpeedLimit:" + c.limit + " Kb/s)...");
    if (c.match.empty()) {
        EXPECT_EQ(std::string::npos, run.output.find("matches with '")) << run.output;
    } else {
        EXPECT_OUTPUT_HAS(run, "Client IP address '192.168.10.77' matches with '" + c.match +
                                   "'. Max. bandwidth will be set to " + c.limit + " Kb/s.");
    }
}

INSTANTIATE_TEST_SUITE_P(Tables, ClientPrintBandwidth, ::testing::Values(
    BandwidthTableCase{"Network", "Paris=10.1.0.0/16/512;;Lab=192.168.10.0/24/300", {}, "300", "Lab"},
    BandwidthTableCase{"FirstOfTwoWins", "Site=192.168.0.0/255.255.0.0/128;Desk=192.168.10.77//64", {}, "128", "Site"},
    BandwidthTableCase{"NoMatch", "Paris=10.1.0.0/16/512;Other=192.168.10.78", {}, "0", ""},
    BandwidthTableCase{"MaskZeroMatchesAll", "bad;a=b=c;All=1.2.3.4/0/700", {}, "700", "All"},
    BandwidthTableCase{"SingleHostNoLimit", "Me=192.168.10.77", {"-MaxBandwidth", "0"}, "0", "Me"},
    BandwidthTableCase{"NoNumberIsAbsent", "Lab=192.168.10.0/24/300", {"-MaxBandwidth", "fast"}, "300", "Lab"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ClientCommands, OutsideASessionTheTableIsAskedForNoAddress)
{
    // The "-u" pair removes QUORVANE_SESSION from the environment, so the utility belongs to no
    // session and has no client address: it asks the table for 0.0.0.0. The command fails in the
    // end, but the address of the printer must already have its port by then.
    const UtilRun run = RunUtil(
        {"ClientNetPrintFile", "5", "Z:\\none.prn", "printer01"},
        UtilRunSetting{.environment = {"-u", "QUORVANE_SESSION", std::string("QUORVANE_LIB_PATH=") + QV_WTS_LIB_DIR}});
    EXPECT_EQ(1, run.exitCode);
    EXPECT_NE(std::string::npos,
              run.output.find("Checking if client IP address '0.0.0.0' matches with Ports bandwidth table..."))
        << run.output;
    EXPECT_NE(std::string::npos, run.output.find("'client://printer01:9100'")) << run.output;
}

} // namespace
