// The spooler as its own process behind the "Spooler" service: clients in
// other processes and accounts, a client killed mid-document, a stop with
// queued jobs and a job printing, and requests that are not well formed.
#include <gmock/gmock.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/service/WinSvc.h"
#include "platform/spooler/SpoolerWire.h"
#include "platform/spooler/WinSpool.h"
#include "platform/win32/Machine.h"
#include "testing/ChildProcess.h"
#include "testing/JobSink.h"
#include "testing/RawTcpPrinter.h"
#include "testing/CpuTime.h"
#include "testing/WaitFor.h"

namespace {

using qvtest::WaitFor;

// The host's listening socket lies in the machine directory, so the path follows whatever
// QvMachineDir returns at the moment of the call.
std::string SocketPath()
{
    return QvMachineDir() + "/spoolss.sock";
}

// Connects straight to the host's socket without going through the winspool calls, so that a test
// can send bytes no proper client would send. Returns -1 when the connection fails; otherwise the
// caller owns the descriptor and closes it.
int ConnectRaw(const std::string& path = SocketPath())
{
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    // The structure was zeroed and one byte is held back, so the path stays null-terminated even
    // when it is too long and gets cut.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (::connect(fd, (sockaddr*)&address, sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The result of the reply to a frame, or -1 when the host closed instead;
// the reply's body in *reply when asked for.
long Exchange(int fd, const std::vector<BYTE>& frame, std::vector<BYTE>* reply = nullptr)
{
    // MSG_NOSIGNAL turns a write to a connection the host has closed into an error return; without
    // it SIGPIPE would end the whole test program. A send that takes only part of the frame counts
    // as a failure too.
    if (::send(fd, frame.data(), frame.size(), MSG_NOSIGNAL) != (ssize_t)frame.size())
        return -1;
    BYTE header[kQvWireHeader];
    size_t got = 0;
    // A stream socket may hand over the reply in pieces, so read on until the header is whole.
    // Zero from recv means that the host closed the connection.
    while (got < sizeof header) {
        ssize_t n = ::recv(fd, header + got, sizeof header - got, 0);
        if (n <= 0)
            return -1;
        got += (size_t)n;
    }
    DWORD size = 0, result = 0;
    if (!QvWireReplyHeader(header, &size, &result))
        return -1;
    std::vector<BYTE> body(size);
    // A reply without a body has size 0 and skips this loop.
    for (got = 0; got < size;) {
        ssize_t n = ::recv(fd, body.data() + got, size - got, 0);
        if (n <= 0)
            return -1;
        got += (size_t)n;
    }
    if (reply)
        *reply = body;
    // The 32-bit result widens to a 64-bit long without turning negative, so no result of the host
    // can be mistaken for the -1 of a lost connection.
    return result;
}

// The exit code of a child that talks to the host on a connection of its
// own as uid 65534 (3 and 4: it could not become that user or connect), -1
// when it did not exit. Needs root.
int TalkAsNobody(const std::function<int(int fd)>& talk)
{
    // Worked out before the fork, so that the child needs nothing but the socket once it has
    // become the other user.
    const std::string path = SocketPath();
    pid_t child = ::fork();
    // The child leaves through _exit on every path. An ordinary return would carry on with the
    // remaining tests in a second copy of the program.
    if (child == 0) {
        // The group has to change first: once setuid has given up root, setgid would be refused.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(3);
        int fd = ConnectRaw(path);
        ::_exit(fd < 0 ? 4 : talk(fd));
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    // This is the value talk returned, cut to eight bits by the exit status, so the callbacks keep
    // to small numbers: 0 for success and 5 or 6 for the step that failed.
    return WEXITSTATUS(status);
}

// The numbers of the engine's methods on the wire, as a client of this build sends them.
enum : WORD { kOpen = 0, kClose = 1, kEnumPrinterInfo = 4, kXcvCall = 19, kStartDoc = 20, kEndDoc = 24, kSetDefault = 30 };

// A small well-formed request, used as a probe of whether a connection is still served. Its body
// is 8 bytes: a zero text length and the flags.
std::vector<BYTE> EnumPrintersFrame()
{
    QvWireWriter w;
    w.Put(std::string());
    w.Put((DWORD)PRINTER_ENUM_LOCAL);
    return w.Request(kEnumPrinterInfo);
}

// The result of ControlService is left aside because a service that is already stopped refuses the
// control. What counts is the state polled afterwards, so calling this after a test has stopped
// the host itself still succeeds.
bool StopService(SC_HANDLE service)
{
    SERVICE_STATUS status = {};
    ControlService(service, SERVICE_CONTROL_STOP, &status);
    return WaitFor([&] { return QueryServiceStatus(service, &status) && status.dwCurrentState == SERVICE_STOPPED; });
}

// Runs the real host as the "Spooler" service for each test, with one raw TCP printer whose far
// end is m_sink. The winspool calls of the test process then go to the host, and stopping and
// starting m_service gives the same queues a new host process.
class SpoolerHost : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
        ASSERT_NE(nullptr, m_manager) << GetLastError();
        m_service = CreateServiceA(m_manager, "Spooler", "Print Spooler", SERVICE_ALL_ACCESS,
                                   SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START, SERVICE_ERROR_NORMAL,
                                   QvWindowsPath(QV_SPOOLER_HOST).c_str(), nullptr, nullptr, nullptr, nullptr,
                                   nullptr);
        ASSERT_NE(nullptr, m_service) << GetLastError();
        // The host has to run before the printer is added: with the service registered but not
        // started, winspool calls fail with RPC_S_SERVER_UNAVAILABLE.
        ASSERT_TRUE(StartServiceA(m_service, 0, nullptr)) << GetLastError();
        // A fatal failure inside a helper returns from that helper only, so it is checked here to
        // end the set-up as well.
        ASSERT_NO_FATAL_FAILURE(
            qvtest::AddRawTcpPrinter("HostPrinter", u"IP_host", "Host Driver", "host.dll", m_sink.Port()));
    }

    void TearDown() override
    {
        // TearDown runs even when SetUp gave up half way, so either handle may still be null. The
        // service is stopped before it is deleted, and m_sink outlives both because members are
        // destroyed after TearDown.
        if (m_service) {
            EXPECT_TRUE(StopService(m_service));
            DeleteService(m_service);
            CloseServiceHandle(m_service);
        }
        if (m_manager)
            CloseServiceHandle(m_manager);
    }

    // A paused printer keeps its jobs in the queue, which lets a test look at them or cancel them
    // without racing the printing. Pausing takes administrative access to the printer, hence the
    // explicit defaults.
    void Pause(bool paused)
    {
        HANDLE printer = nullptr;
        PRINTER_DEFAULTSA admin = {nullptr, nullptr, PRINTER_ALL_ACCESS};
        ASSERT_TRUE(OpenPrinterA("HostPrinter", &printer, &admin)) << GetLastError();
        ASSERT_TRUE(SetPrinterA(printer, 0, nullptr, paused ? PRINTER_CONTROL_PAUSE : PRINTER_CONTROL_RESUME));
        ClosePrinter(printer);
    }

    // The jobs of the printer as (id, status); empty when none or on failure.
    std::vector<std::pair<DWORD, DWORD>> Jobs(const char* name = "HostPrinter")
    {
        std::vector<std::pair<DWORD, DWORD>> jobs;
        HANDLE printer = nullptr;
        if (!OpenPrinterA(name, &printer, nullptr))
            return jobs;
        std::vector<BYTE> buffer(16384);
        DWORD needed = 0, count = 0;
        // The buffer has a fixed size, shared by up to 100 entries and the strings they point to.
        // The entries stand one after another at its start, which is why they can be indexed as an
        // array.
        if (EnumJobsA(printer, 0, 100, 1, buffer.data(), (DWORD)buffer.size(), &needed, &count))
            for (DWORD i = 0; i < count; ++i) {
                auto* job = reinterpret_cast<JOB_INFO_1A*>(buffer.data()) + i;
                jobs.emplace_back(job->JobId, job->Status);
            }
        ClosePrinter(printer);
        return jobs;
    }

    // Spools one whole document of the given size and returns its job id. It uses EXPECT rather
    // than ASSERT because gtest's fatal checks work only in functions that return void. The RAW
    // datatype lets tests compare the size the sink received with the size given here.
    DWORD Print(size_t size, const char* name = "HostPrinter")
    {
        HANDLE printer = nullptr;
        EXPECT_TRUE(OpenPrinterA(name, &printer, nullptr)) << GetLastError();
        DOC_INFO_1A doc = {const_cast<char*>("host.prn"), nullptr, const_cast<char*>("RAW")};
        DWORD id = StartDocPrinterA(printer, 1, reinterpret_cast<LPBYTE>(&doc));
        std::string data(size, 'q');
        DWORD written = 0;
        EXPECT_TRUE(WritePrinter(printer, data.data(), (DWORD)data.size(), &written)) << GetLastError();
        EXPECT_EQ(size, written);
        EXPECT_TRUE(EndDocPrinter(printer)) << GetLastError();
        ClosePrinter(printer);
        return id;
    }

    // Constructed with the fixture, so its port is known by the time SetUp adds the printer.
    qvtest::JobSink m_sink;
    SC_HANDLE m_manager = nullptr;
    SC_HANDLE m_service = nullptr;
};

// Runs the peer program under an account name and returns what the pattern matched in its output:
// the whole match first, then its groups. The variable is set only while the child is started,
// which inherits it; the test's own calls afterwards run without it. The peer has exited by the
// time this returns.
std::vector<std::string> Peer(const std::vector<std::string>& arguments, const char* user, const std::string& wait)
{
    ::setenv("QUORVANE_USER", user, 1);
    std::vector<std::string> argv = {QV_SPOOLER_PEER};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    ChildProcess peer(argv);
    ::unsetenv("QUORVANE_USER");
    std::vector<std::string> found = peer.WaitFor(wait);
    peer.WaitExit();
    return found;
}

TEST_F(SpoolerHost, JobsBelongToTheAccountThatSubmittedThem)
{
    // The job must still be in the queue when the other accounts ask about it.
    Pause(true);
    std::vector<std::string> job = Peer({"print", "HostPrinter", "10", "0"}, "alice", "job (\\d+)");
    // Two elements are the whole match and the captured job id; a peer that failed to print gives
    // another count.
    ASSERT_EQ(2u, job.size());
    const std::string id = job[1];
    EXPECT_THAT(Peer({"owner", "HostPrinter", id}, "bob", "owner (\\w+)"), ::testing::ElementsAre("owner alice", "alice"));
    // Another user may not cancel it; its owner may.
    EXPECT_THAT(Peer({"control", "HostPrinter", id, "3"}, "bob", "error \\d+|ok"), ::testing::ElementsAre("error 5"));
    ASSERT_EQ(1u, Jobs().size());
    EXPECT_THAT(Peer({"control", "HostPrinter", id, "3"}, "alice", "error \\d+|ok"), ::testing::ElementsAre("ok"));
    EXPECT_TRUE(WaitFor([&] { return Jobs().empty(); }));
}

// A client on the raw socket names "root" as its account while its process runs as uid 65534. The
// request succeeds, but the default printer it sets must land on "nobody". The machine directory
// gets mode 0711 so that this uid can pass through it to the socket.
TEST_F(SpoolerHost, AnotherUserCannotDeclareAnAccount)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to play another host user";
    ::chmod(QvMachineDir().c_str(), 0711);
    // The host's own user declares the account it plays; nobody else can.
    QvWireWriter request;
    request.Put(std::string("root"));
    request.Put(std::string("HostPrinter"));
    const std::vector<BYTE> frame = request.Request(kSetDefault);
    // Exit code 5 means that the host refused the request or closed the connection, which keeps it
    // apart from the 3 and 4 of TalkAsNobody.
    ASSERT_EQ(0, TalkAsNobody([&](int fd) { return Exchange(fd, frame) == ERROR_SUCCESS ? 0 : 5; }));
    char name[256];
    DWORD size = sizeof name;
    ::setenv("QUORVANE_USER", "nobody", 1);
    EXPECT_TRUE(GetDefaultPrinterA(name, &size)) << GetLastError();
    EXPECT_STREQ("HostPrinter", name);
    ::setenv("QUORVANE_USER", "root", 1);
    // The size is both input and output: the call before left the length of the name in it, so it
    // must be set back to the full buffer.
    size = sizeof name;
    EXPECT_FALSE(GetDefaultPrinterA(name, &size));
    ::unsetenv("QUORVANE_USER");
}

// The job is submitted over the raw socket with a session number the client made up. The shadow
// file the host writes for the job is then searched for the session it recorded.
TEST_F(SpoolerHost, AnotherUsersJobKeepsTheSessionOfItsProcessNotTheOneItDeclares)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to play another host user";
    ::chmod(QvMachineDir().c_str(), 0711);
    // Paused, so that the job and its shadow file are still there when the files are read.
    Pause(true);
    // The three requests share one connection because a handle is valid only on the connection
    // that opened it. Exit code 5 marks a failed open, 6 a failed start or end of the document.
    ASSERT_EQ(0, TalkAsNobody([](int fd) {
        QvWireWriter open;
        open.Put(std::string());
        open.Put(std::string("HostPrinter"));
        open.Put((DWORD)0);
        std::vector<BYTE> reply;
        // The body must be exactly one handle before it is copied out; a shorter one would make
        // the memcpy read past its end.
        if (Exchange(fd, open.Request(kOpen), &reply) != ERROR_SUCCESS || reply.size() != sizeof(QvSpoolHandle))
            return 5;
        QvSpoolHandle handle = 0;
        std::memcpy(&handle, reply.data(), sizeof handle);
        QvDocState doc;
        doc.document = "claimed.prn";
        doc.datatype = "RAW";
        doc.sessionId = 7;
        QvWireWriter start;
        start.Put((uint64_t)handle);
        start.Put(doc);
        QvWireWriter end;
        end.Put((uint64_t)handle);
        const bool printed = Exchange(fd, start.Request(kStartDoc)) == ERROR_SUCCESS &&
                             Exchange(fd, end.Request(kEndDoc)) == ERROR_SUCCESS;
        return printed ? 0 : 6;
    }));
    ASSERT_EQ(1u, Jobs().size());
    std::string sessions;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(QvMachineDir()))
        if (entry.path().extension() == ".SHD") {
            std::ifstream file(entry.path());
            // Searching backwards from position 0 can match only at the start, so this picks the
            // lines that begin with the key.
            for (std::string line; std::getline(file, line);)
                if (line.rfind("Session=", 0) == 0)
                    sessions += line + ";";
        }
    // This check gives the next one its meaning: if no session line were found at all, the absence
    // of session 7 would prove nothing.
    EXPECT_NE(std::string::npos, sessions.find("Session=")) << sessions;
    // The semicolon added after each line ends the number, so that a real session 70 or 71 is not
    // taken for 7.
    EXPECT_EQ(std::string::npos, sessions.find("Session=7;")) << sessions;
}

// Asks twice: the first call has no buffer and only reports the size needed, the second fills a
// buffer of that size. The names point into that buffer and are copied before it goes. A failed
// second call gives an empty list.
std::vector<std::string> FormNames(HANDLE printer)
{
    std::vector<std::string> names;
    DWORD needed = 0, count = 0;
    EnumFormsA(printer, 1, nullptr, 0, &needed, &count);
    std::vector<BYTE> buffer(needed);
    if (EnumFormsA(printer, 1, buffer.data(), needed, &needed, &count))
        for (DWORD i = 0; i < count; ++i)
            names.push_back(reinterpret_cast<FORM_INFO_1A*>(buffer.data())[i].pName);
    return names;
}

// A form added through the handle of the server must show up through the handle of a printer,
// opened after the first one is closed. The form therefore lives in the host and not in a client's
// handle.
TEST_F(SpoolerHost, DriverAndFormCallsReachTheHost)
{
    char directory[MAX_PATH] = {};
    DWORD needed = 0;
    ASSERT_TRUE(GetPrinterDriverDirectoryA(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(directory),
                                           sizeof directory, &needed))
        << GetLastError();
    EXPECT_THAT(directory, ::testing::HasSubstr("spool"));
    HANDLE server = nullptr;
    // Opening a null name gives the print server itself, and adding a form to it takes the right
    // to administer it.
    PRINTER_DEFAULTSA admin = {nullptr, nullptr, SERVER_ACCESS_ADMINISTER};
    ASSERT_TRUE(OpenPrinterA(nullptr, &server, &admin)) << GetLastError();
    EXPECT_THAT(FormNames(server), ::testing::Contains("A4"));
    // Forms are measured in thousandths of a millimetre, so this label is 50 mm by 30 mm and its
    // printable area covers all of it.
    FORM_INFO_1A form = {FORM_USER, const_cast<char*>("Host Label"), {50000, 30000}, {0, 0, 50000, 30000}};
    ASSERT_TRUE(AddFormA(server, 1, reinterpret_cast<LPBYTE>(&form))) << GetLastError();
    ClosePrinter(server);
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterA("HostPrinter", &printer, nullptr));
    EXPECT_THAT(FormNames(printer), ::testing::Contains("Host Label"));
    ClosePrinter(printer);
}

TEST_F(SpoolerHost, AClientKilledMidDocumentLeavesNoJob)
{
    Pause(true);
    ::setenv("QUORVANE_USER", "alice", 1);
    ChildProcess peer({QV_SPOOLER_PEER, "print", "HostPrinter", "4096", "1"});
    ::unsetenv("QUORVANE_USER");
    // The kill must come after the peer has reported its job id, otherwise there might be no job
    // yet to clean up.
    ASSERT_EQ(2u, peer.WaitFor("job (\\d+)").size());
    ASSERT_EQ(1u, Jobs().size());
    ::kill(peer.Pid(), SIGKILL);
    // WaitExit reports death by a signal as 128 plus its number, which makes 137 for SIGKILL.
    EXPECT_EQ(128 + SIGKILL, peer.WaitExit());
    // The host deals with the lost client in its own time, after the process has gone, so the
    // queue and then the spool file are polled.
    EXPECT_TRUE(WaitFor([&] { return Jobs().empty(); }));
    // Its spool files went with it.
    const std::string spool = QvHostPath("C:\\Windows\\System32\\spool\\PRINTERS");
    EXPECT_TRUE(WaitFor([&] { return ::access((spool + "/00001.SPL").c_str(), F_OK) != 0; }));
}

// WritePrinter may report success before the host has answered for the data. An error the host
// sends for one write therefore surfaces in a later one, and this test checks that it does
// surface, with the right code.
TEST_F(SpoolerHost, AWriteRefusedByTheHostFailsALaterWrite)
{
    Pause(true);
    HANDLE printer = nullptr;
    PRINTER_DEFAULTSA all = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterA("HostPrinter", &printer, &all));
    DOC_INFO_1A doc = {const_cast<char*>("cut.prn"), nullptr, const_cast<char*>("RAW")};
    const DWORD id = StartDocPrinterA(printer, 1, reinterpret_cast<LPBYTE>(&doc));
    ASSERT_NE(0u, id);
    std::string data(256 * 1024, 'c');
    DWORD written = 0;
    ASSERT_TRUE(WritePrinter(printer, data.data(), (DWORD)data.size(), &written));
    // The job is cancelled while its document is still open on the same handle, so whatever is
    // written from here on is for the host to refuse.
    ASSERT_TRUE(SetJobA(printer, id, 0, nullptr, JOB_CONTROL_CANCEL)) << GetLastError();
    // The host's refusals of the slices still in flight come back within the window.
    BOOL ok = TRUE;
    // At most 100 writes of 256 KiB, 25 MiB in all. The loop ends at the first failure, so both
    // the last error and the count of bytes checked below belong to the call that failed.
    for (int i = 0; ok && i < 100; ++i)
        ok = WritePrinter(printer, data.data(), (DWORD)data.size(), &written);
    EXPECT_FALSE(ok);
    EXPECT_EQ((DWORD)ERROR_PRINT_CANCELLED, GetLastError());
    EXPECT_EQ(0u, written);
    // The result is not checked, since the document has already been cancelled.
    EndDocPrinter(printer);
    ClosePrinter(printer);
    EXPECT_TRUE(WaitFor([&] { return Jobs().empty(); }));
}

// A renderer writes its document in many small pieces: far more replies
// than the socket holds are then due, and neither side may wait on the other.
TEST_F(SpoolerHost, AJobWrittenInSmallPiecesArrivesWhole)
{
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterA("HostPrinter", &printer, nullptr)) << GetLastError();
    DOC_INFO_1A doc = {const_cast<char*>("pieces.prn"), nullptr, const_cast<char*>("RAW")};
    ASSERT_NE(0u, StartDocPrinterA(printer, 1, reinterpret_cast<LPBYTE>(&doc))) << GetLastError();
    // This makes 400,000 bytes in 40,000 separate writes; the sink has to receive exactly that
    // total as one job.
    const size_t pieces = 40000, piece = 10;
    const std::string data(piece, 'p');
    for (size_t i = 0; i < pieces; ++i) {
        DWORD written = 0;
        ASSERT_TRUE(WritePrinter(printer, const_cast<char*>(data.data()), (DWORD)piece, &written)) << i;
    }
    EXPECT_TRUE(EndDocPrinter(printer)) << GetLastError();
    ClosePrinter(printer);
    EXPECT_TRUE(m_sink.WaitForJob(pieces * piece));
}

TEST_F(SpoolerHost, StopKeepsQueuedJobsAndReprintsTheOneCutShort)
{
    // The first job fills the sink's buffers and stays printing.
    const size_t large = 32u << 20;
    // Held before anything is printed: a sink that went on reading could finish the first job
    // before the stop arrives.
    m_sink.Hold(true);
    const DWORD first = Print(large);
    const DWORD second = Print(1000);
    // Wait until the first job is really printing, so that the stop cuts it short instead of
    // finding it queued.
    ASSERT_TRUE(WaitFor([&] {
        auto jobs = Jobs();
        return !jobs.empty() && jobs[0].first == first && (jobs[0].second & JOB_STATUS_PRINTING);
    }));
    SERVICE_STATUS status = {};
    ASSERT_TRUE(ControlService(m_service, SERVICE_CONTROL_STOP, &status)) << GetLastError();
    m_sink.Hold(false);
    ASSERT_TRUE(WaitFor([&] { return QueryServiceStatus(m_service, &status) && status.dwCurrentState == SERVICE_STOPPED; }));
    // Without its host the spooler is unavailable, as Windows reports it.
    DWORD needed = 0, count = 0;
    // With no buffer this call could also fail for lack of space, so it is the error code checked
    // next that shows the host is gone.
    EXPECT_FALSE(EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &count));
    EXPECT_EQ((DWORD)RPC_S_SERVER_UNAVAILABLE, GetLastError());

    ASSERT_TRUE(StartServiceA(m_service, 0, nullptr)) << GetLastError();
    // The sink may also have recorded the part of the first job it got before the stop. The search
    // therefore looks for the full 33,554,432 bytes and then for 1000 from that point on, which
    // proves both the reprint and the order of the queue.
    EXPECT_TRUE(WaitFor([&] {
        auto sizes = m_sink.Sizes();
        auto whole = std::find(sizes.begin(), sizes.end(), large);
        return whole != sizes.end() && std::find(whole, sizes.end(), (size_t)1000) != sizes.end();
    }, 60));
    EXPECT_TRUE(WaitFor([&] { return Jobs().empty(); }));
    (void)second;
}

// Printers that fall silent: what the spooler is asked meanwhile must not
// wait for them.
struct SilentPrinter {
    // Also used as the name of the test instance, so it may hold only letters, digits and
    // underscores.
    const char* what;
    bool connects;   // it takes the job's connection, and then reads no more
    size_t jobSize;  // enough to fill the sockets' buffers
};

// gtest finds this overload through the type of its argument and uses it to show the parameter in
// its output; otherwise it would print raw bytes.
void PrintTo(const SilentPrinter& printer, std::ostream* out)
{
    *out << printer.what;
}

// Runs each test against two kinds of silence. One is the base fixture's printer with its sink
// held, the other a second printer whose port completes no connection. The tests use m_printer and
// so need not know which one they have.
class SpoolerHostSilentPrinter : public SpoolerHost, public ::testing::WithParamInterface<SilentPrinter>
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(SpoolerHost::SetUp());
        m_sink.Hold(true);
        if (GetParam().connects)
            return;
        // A listen queue already full: the kernel leaves further SYNs unanswered.
        m_deaf = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The port stays 0, so the kernel picks a free one; getsockname then reads it back for the
        // filler's connection and for the printer.
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ASSERT_EQ(0, ::bind(m_deaf, (sockaddr*)&address, sizeof address));
        // On Linux a backlog of 0 still admits one connection. The filler takes that place and
        // nothing accepts it, so the place stays taken.
        ASSERT_EQ(0, ::listen(m_deaf, 0));
        ASSERT_EQ(0, ::getsockname(m_deaf, (sockaddr*)&address, &length));
        m_filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_EQ(0, ::connect(m_filler, (sockaddr*)&address, sizeof address));
        // Added only after the filler has connected, so that the spooler cannot get the one free
        // place in the queue.
        ASSERT_NO_FATAL_FAILURE(
            qvtest::AddRawTcpPrinter("DeafPrinter", u"IP_deaf", "Host Driver", "host.dll", ntohs(address.sin_port)));
        m_printer = "DeafPrinter";
    }

    // The base stops the host while both sockets are still open, so the printer stays silent to
    // the end. Closing the listener first would have the kernel refuse the connection, which is a
    // different case from no answer.
    void TearDown() override
    {
        SpoolerHost::TearDown();
        for (int fd : {m_filler, m_deaf})
            if (fd >= 0)
                ::close(fd);
    }

    // The job printing, with the printer silent.
    DWORD PrintToSilence()
    {
        // Print returns although the printer is silent, because the document goes to the spool and
        // not straight to the port. The wait then makes sure that the host has begun to send it.
        const DWORD id = Print(GetParam().jobSize, m_printer);
        EXPECT_TRUE(WaitFor([&] {
            auto jobs = Jobs(m_printer);
            return jobs.size() == 1 && jobs[0].first == id && (jobs[0].second & JOB_STATUS_PRINTING);
        }));
        return id;
    }

    // The queue under test; SetUp changes it for the printer that takes no connection.
    const char* m_printer = "HostPrinter";
    // The listening socket whose connections are never accepted, or -1 when the sink plays the
    // printer.
    int m_deaf = -1;
    // The connection that occupies the listener's queue. It has to stay open as long as the
    // printer must stay deaf.
    int m_filler = -1;
};

TEST_P(SpoolerHostSilentPrinter, ACancelRemovesTheJob)
{
    // Each round has to leave the queue empty, since PrintToSilence expects its own job to be the
    // only one.
    for (DWORD command : {DWORD(JOB_CONTROL_CANCEL), DWORD(JOB_CONTROL_DELETE)}) {
        SCOPED_TRACE(command);
        const DWORD id = PrintToSilence();
        HANDLE printer = nullptr;
        PRINTER_DEFAULTSA all = {nullptr, nullptr, PRINTER_ALL_ACCESS};
        ASSERT_TRUE(OpenPrinterA(m_printer, &printer, &all)) << GetLastError();
        EXPECT_TRUE(SetJobA(printer, id, 0, nullptr, command)) << GetLastError();
        ClosePrinter(printer);
        // The limit of 10 is part of the test: the cancel has to take effect while the printer is
        // still silent.
        EXPECT_TRUE(WaitFor([&] { return Jobs(m_printer).empty(); }, 10));
    }
}

TEST_P(SpoolerHostSilentPrinter, AStopEndsAndKeepsTheJob)
{
    const DWORD id = PrintToSilence();
    SERVICE_STATUS status = {};
    ASSERT_TRUE(ControlService(m_service, SERVICE_CONTROL_STOP, &status)) << GetLastError();
    EXPECT_TRUE(WaitFor([&] { return QueryServiceStatus(m_service, &status) && status.dwCurrentState == SERVICE_STOPPED; }, 10));
    // The job cut short waits in its spool files for the printer to answer again.
    ASSERT_TRUE(StartServiceA(m_service, 0, nullptr)) << GetLastError();
    // The same id after the restart shows that this is the old job read back and not a new one.
    EXPECT_TRUE(WaitFor([&] {
        auto jobs = Jobs(m_printer);
        return jobs.size() == 1 && jobs[0].first == id;
    }));
    // Only the sink can be made to answer again. It must then receive the full size, so the job is
    // sent from its beginning and not from where it was cut.
    if (GetParam().connects) {
        m_sink.Hold(false);
        EXPECT_TRUE(m_sink.WaitForJob(GetParam().jobSize));
        EXPECT_TRUE(WaitFor([&] { return Jobs().empty(); }));
    }
}

INSTANTIATE_TEST_SUITE_P(Printers, SpoolerHostSilentPrinter, ::testing::Values(
    SilentPrinter{.what = "StoppedReading", .connects = true, .jobSize = 32u << 20},
    SilentPrinter{.what = "TakesNoConnection", .connects = false, .jobSize = 1000}),
    [](const ::testing::TestParamInfo<SilentPrinter>& info) { return std::string(info.param.what); });

// Pauses longer than a send's look at its job, too short for its time-out.
TEST_F(SpoolerHost, ASlowPrinterGetsTheWholeJob)
{
    // Six MiB with a pause of 400 ms for each MiB comes to about 2.4 seconds, during which the
    // sends stall again and again without the printer having failed.
    m_sink.Pace(1u << 20, std::chrono::milliseconds(400));
    const size_t size = 6u << 20;
    Print(size);
    EXPECT_TRUE(m_sink.WaitForJob(size));
    EXPECT_TRUE(WaitFor([&] { return Jobs().empty(); }));
}

// Frames a client may send by mistake or on purpose: each gets its error and
// the host goes on serving, the same connection too unless its frame cannot
// be told from what follows.
struct BadFrame {
    // Shown by SCOPED_TRACE, so that a failed check tells which row it came from.
    const char* what;
    std::vector<BYTE> frame;
    long result;  // -1: the host answers and closes the connection
    // Whether a proper request sent next on the same connection is still answered; when false,
    // that request must find the connection closed.
    bool keepsConnection;
};

// Builds a frame by hand so that its header can lie about the body: announced replaces the real
// length unless it is negative, and reserved fills two bytes that are otherwise zero. The header
// is little-endian, with four bytes of size, two of method and two reserved. For example Frame(4,
// {}, 1) gives 00 00 00 00 04 00 01 00.
std::vector<BYTE> Frame(WORD method, std::vector<BYTE> body, WORD reserved = 0, long announced = -1)
{
    const DWORD size = announced < 0 ? (DWORD)body.size() : (DWORD)announced;
    std::vector<BYTE> frame = {BYTE(size), BYTE(size >> 8), BYTE(size >> 16), BYTE(size >> 24),
                               BYTE(method), BYTE(method >> 8), BYTE(reserved), BYTE(reserved >> 8)};
    frame.insert(frame.end(), body.begin(), body.end());
    return frame;
}

// Returns the encoded arguments without the header, ready to be shortened, lengthened or put under
// another header by Frame. The copy leaves the caller's writer untouched.
std::vector<BYTE> Body(const QvWireWriter& writer, WORD method)
{
    QvWireWriter copy = writer;
    std::vector<BYTE> frame = copy.Request(method);
    return std::vector<BYTE>(frame.begin() + kQvWireHeader, frame.end());
}

std::vector<BadFrame> BadFrames()
{
    QvWireWriter enumerate;
    enumerate.Put(std::string());
    enumerate.Put((DWORD)PRINTER_ENUM_LOCAL);
    // Eight bytes: a zero text length and the flags. Cutting two bytes below splits the flags, and
    // the extra byte follows arguments that are complete in themselves.
    std::vector<BYTE> good = Body(enumerate, kEnumPrinterInfo);
    std::vector<BYTE> trailing = good;
    trailing.push_back(0);
    // The length says 65,535 bytes, but only one follows.
    std::vector<BYTE> shortText = {0xFF, 0xFF, 0x00, 0x00, 'a'};
    QvWireWriter close;
    // No handle is ever opened on these connections, so any number would do here.
    close.Put((uint64_t)0x1000);
    QvWireWriter xcv;
    xcv.Put((uint64_t)0x1000);
    xcv.Put(std::string("AddPort"));
    // Taken as a block length with nothing behind it. The value sits close to the top of 32 bits
    // on purpose: 23 bytes come before the block's data, and 23 plus this length wraps to 7 in
    // 32-bit arithmetic, which would look as if it fitted.
    xcv.Put((DWORD)0xFFFFFFF0);
    return {
        {"an unknown method", Frame(0x7777, {}), ERROR_NOT_SUPPORTED, true},
        {"a body cut short", Frame(kEnumPrinterInfo, std::vector<BYTE>(good.begin(), good.end() - 2)),
         ERROR_INVALID_PARAMETER, true},
        {"bytes after the arguments", Frame(kEnumPrinterInfo, trailing), ERROR_INVALID_PARAMETER, true},
        {"a text longer than the body", Frame(kOpen, shortText), ERROR_INVALID_PARAMETER, true},
        {"a block longer than the body", Frame(kXcvCall, Body(xcv, kXcvCall)), ERROR_INVALID_PARAMETER, true},
        {"a handle the connection never opened", Frame(kClose, Body(close, kClose)), ERROR_INVALID_HANDLE, true},
        {"a body over the maximum", Frame(kEnumPrinterInfo, {}, 0, (long)kQvWireMaxBody + 1),
         ERROR_INVALID_PARAMETER, false},
        {"a header with its reserved bytes set", Frame(kEnumPrinterInfo, {}, 1), ERROR_INVALID_PARAMETER, false},
    };
}

TEST_F(SpoolerHost, MalformedRequestsGetAnErrorAndTheHostGoesOn)
{
    for (const BadFrame& row : BadFrames()) {
        SCOPED_TRACE(row.what);
        // Each row gets a connection of its own, so that one closed by a bad frame does not spoil
        // the rows after it.
        int fd = ConnectRaw();
        ASSERT_GE(fd, 0);
        // The frame over the maximum only announces its body and sends none, so its error has to
        // come from the header alone.
        EXPECT_EQ(row.result, Exchange(fd, row.frame));
        EXPECT_EQ(row.keepsConnection ? (long)ERROR_SUCCESS : -1L, Exchange(fd, EnumPrintersFrame()));
        ::close(fd);
        // A second connection shows that the host itself goes on, even where the first one was
        // closed.
        int other = ConnectRaw();
        EXPECT_EQ((long)ERROR_SUCCESS, Exchange(other, EnumPrintersFrame()));
        ::close(other);
    }
}

TEST_F(SpoolerHost, AStalledClientHoldsUpNoOther)
{
    int fd = ConnectRaw();
    ASSERT_GE(fd, 0);
    // The header announces 100 bytes and 10 follow, which leaves the host waiting for 90 more on
    // this connection while the printer is opened and closed over another.
    std::vector<BYTE> frame = Frame(kEnumPrinterInfo, std::vector<BYTE>(10), 0, 100);
    ASSERT_EQ((ssize_t)frame.size(), ::send(fd, frame.data(), frame.size(), MSG_NOSIGNAL));
    HANDLE printer = nullptr;
    EXPECT_TRUE(OpenPrinterA("HostPrinter", &printer, nullptr)) << GetLastError();
    EXPECT_TRUE(ClosePrinter(printer));
    ::close(fd);
}

// The host started under a limit of its account: what it cannot give a new
// connection (a thread, a descriptor) it must neither die of nor spin on.
struct HostLimit {
    const char* what;
    std::vector<std::string> launcher;  // run before the host, with the limit
    bool otherAccount;                  // root's limits on threads bind no root process
    // The idle connections to open; this has to be more than the limit lets the host serve at
    // once.
    size_t connections;
};

void PrintTo(const HostLimit& limit, std::ostream* out)
{
    *out << limit.what;
}

// Does not build on SpoolerHost: no service is registered here, and the host is started directly
// as a child so that the launcher can set its limits first.
class SpoolerHostUnderLimit : public ::testing::TestWithParam<HostLimit> {};

// A connection to the host that does not wait for it; -1 when none.
int ConnectNow()
{
    // On a non-blocking socket a full listen queue gives an error at once, which the callers
    // answer by trying again. Once connected, the flag is cleared so that the reads in Exchange
    // wait for the reply.
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, SocketPath().c_str(), sizeof address.sun_path - 1);
    if (::connect(fd, (sockaddr*)&address, sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, 0);
    return fd;
}

TEST_P(SpoolerHostUnderLimit, LivesServesAndStaysIdle)
{
    const HostLimit& limit = GetParam();
    if (limit.otherAccount && ::geteuid() != 0)
        GTEST_SKIP() << "needs root to run the host as another account";
    // Entries that begin with a slash are the programs to run, the others their options, so only
    // the former are looked up.
    for (const std::string& program : limit.launcher)
        if (program.front() == '/' && ::access(program.c_str(), X_OK) != 0)
            GTEST_SKIP() << program << " is missing";
    if (limit.otherAccount) {
        // The host's account keeps the machine's registry and spool files.
        const auto open = [](const std::filesystem::path& path) {
            std::filesystem::permissions(path, std::filesystem::perms::all, std::filesystem::perm_options::add);
        };
        // The recursive walk visits what is inside the directory but not the directory itself,
        // which is why that is opened separately.
        open(QvMachineDir());
        for (const auto& entry : std::filesystem::recursive_directory_iterator(QvMachineDir()))
            open(entry.path());
    }
    std::vector<std::string> argv = limit.launcher;
    argv.push_back(QV_SPOOLER_HOST);
    // setpriv and prlimit replace themselves with the program they launch, so the process id of
    // this child is that of the host; the CPU measurement and the signals below depend on it.
    ChildProcess host(argv);
    // The socket can be relied on only after the host has said that it is serving.
    ASSERT_EQ(1u, host.WaitFor("QvSpooler: serving").size()) << host.Output();

    // The listen queue may be full for a moment while the host takes the first ones.
    std::vector<int> idle;
    for (size_t i = 0; i < limit.connections; ++i) {
        int fd = -1;
        WaitFor([&] { return (fd = ConnectNow()) >= 0; }, 5);
        idle.push_back(fd);
    }
    // Every connection must be made, including those beyond the limit: a client in the listen
    // queue counts as connected before the host accepts it.
    EXPECT_EQ(idle.end(), std::find(idle.begin(), idle.end(), -1));
    // The first connections got what they need before the limit and are served.
    EXPECT_EQ((long)ERROR_SUCCESS, Exchange(idle.front(), EnumPrintersFrame())) << host.Output();
    // The CPU time used is divided by the time that passed. Over 1.5 seconds the bound of 0.2
    // allows about 0.3 seconds of work, while a host that retried a failing accept without pause
    // would come close to 1.
    const double before = qvtest::ProcessCpuSeconds(host.Pid());
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const double busy = (qvtest::ProcessCpuSeconds(host.Pid()) - before)
        / std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(busy, 0.2) << "of a core";
    EXPECT_EQ(0, ::kill(host.Pid(), 0));

    for (int fd : idle)
        if (fd >= 0)
            ::close(fd);
    // With the idle connections closed, the host must get back what they held and serve a new
    // client. This may take a moment, so each try opens and closes a connection of its own.
    EXPECT_TRUE(WaitFor([] {
        int fd = ConnectNow();
        const bool served = fd >= 0 && Exchange(fd, EnumPrintersFrame()) == ERROR_SUCCESS;
        if (fd >= 0)
            ::close(fd);
        return served;
    }, 10)) << host.Output();
    ::kill(host.Pid(), SIGTERM);
    // Exit code 0 after SIGTERM means that the host ended in order; a death by the signal would
    // show up as 143.
    EXPECT_EQ(0, host.WaitExit()) << host.Output();
}

// Both rows ask for more than the limit gives: 20 connections with 6 processes or threads for the
// account, and 80 connections with 64 descriptors.
INSTANTIATE_TEST_SUITE_P(Limits, SpoolerHostUnderLimit, ::testing::Values(
    HostLimit{.what = "threads",
              .launcher = {"/usr/bin/setpriv", "--reuid=47421", "--regid=47421", "--clear-groups",
                           "/usr/bin/prlimit", "--nproc=6", "--"},
              .otherAccount = true, .connections = 20},
    HostLimit{.what = "descriptors", .launcher = {"/usr/bin/prlimit", "--nofile=64", "--"},
              .otherAccount = false, .connections = 80}),
    [](const ::testing::TestParamInfo<HostLimit>& info) { return std::string(info.param.what); });

// A process's winspool calls follow its own service calls: the engine is the
// host's from the moment the "Spooler" service is added (a host not started
// answers nothing), and the in-process one again once it is removed.
TEST(SpoolerChoice, FollowsTheServiceTableOfTheProcess)
{
    // Gives the outcome and the error as a pair. The error is read only after a failure, since a
    // successful call need not reset it.
    const auto enumerates = [] {
        DWORD needed = 0, count = 0;
        std::vector<BYTE> buffer(4096);
        const BOOL ok = EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, buffer.data(), (DWORD)buffer.size(), &needed,
                                      &count);
        return std::make_pair(ok, ok ? DWORD(0) : GetLastError());
    };
    EXPECT_EQ(std::make_pair(TRUE, DWORD(0)), enumerates());
    SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    ASSERT_NE(nullptr, manager) << GetLastError();
    SC_HANDLE service = CreateServiceA(manager, "Spooler", "Print Spooler", SERVICE_ALL_ACCESS,
                                       SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START, SERVICE_ERROR_NORMAL,
                                       QvWindowsPath(QV_SPOOLER_HOST).c_str(), nullptr, nullptr, nullptr, nullptr,
                                       nullptr);
    ASSERT_NE(nullptr, service) << GetLastError();
    // The service exists but was never started. The in-process engine no longer answers, so being
    // registered is what decides and not being in the running state.
    EXPECT_EQ(std::make_pair(FALSE, DWORD(RPC_S_SERVER_UNAVAILABLE)), enumerates());
    EXPECT_TRUE(DeleteService(service)) << GetLastError();
    CloseServiceHandle(service);
    CloseServiceHandle(manager);
    EXPECT_EQ(std::make_pair(TRUE, DWORD(0)), enumerates());
}

// One request as it goes on the wire, byte for byte.
TEST(SpoolerWire, RequestLayout)
{
    // The body is 15 bytes, 0x0F: a length of 4 and 2 characters, a length of 4 and 1 character,
    // and a 4-byte number. The size in the header leaves out the header's own 8 bytes, and texts
    // carry no terminating null.
    QvWireWriter w;
    w.Put(std::string("al"));
    w.Put(std::string("P"));
    w.Put((DWORD)0x8);
    const std::vector<BYTE> expected = {0x0F, 0, 0, 0, kOpen, 0, 0, 0,  // body size, method, reserved
                                        2, 0, 0, 0, 'a', 'l', 1, 0, 0, 0, 'P', 8, 0, 0, 0};
    EXPECT_EQ(expected, w.Request(kOpen));
    QvWireWriter reply;
    // Every byte of the number is different, so a wrong byte order would show. A reply's header
    // holds the body size and then the result in four bytes, here 8 and 5.
    reply.Put((uint64_t)0x0102030405060708ull);
    const std::vector<BYTE> expectedReply = {8, 0, 0, 0, 5, 0, 0, 0, 8, 7, 6, 5, 4, 3, 2, 1};
    EXPECT_EQ(expectedReply, reply.Reply(5));
}

} // namespace
