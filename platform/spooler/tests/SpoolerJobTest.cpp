// Monitors, ports, Xcv and the job cycle as the callers rely on them: loading
// and refusing monitor modules, ports of several monitors, Xcv access, and
// jobs through a scripted monitor (retry, re-offer, release from EndDocPort,
// impersonation, restart) and through the Standard TCP/IP Port monitor.
#include <gmock/gmock.h>

#include <arpa/inet.h>
#include <sys/stat.h>
#include <poll.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "SpoolerTestSupport.h"
#include "platform/registry/RegImport.h"
#include "platform/registry/WinReg.h"
#include "platform/spooler/SpoolerEngine.h"
#include "platform/spooler/TcpXcv.h"
#include "platform/spooler/WinSpool.h"
#include "platform/win32/Machine.h"
#include "platform/win32/Module.h"
#include "platform/win32/TestClock.h"
#include "platform/win32/Time.h"
#include "testing/GhostscriptSample.h"
#include "testing/MachineFolder.h"
#include "testing/WaitFor.h"

namespace {

using ::testing::Contains;
using ::testing::HasSubstr;

// Registry text that SetUp imports before the test body runs. AddTestPrinter depends on the driver
// name given here, and the job tests on port QV1: of Quorvane Monitor, so a renamed entry has to
// be changed in those places too.
const char kMonitorFixture[] = R"(Windows Registry Editor Version 5.00

[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\Print\Environments\Windows x64\Drivers\Version-3\QV Test Driver]
"Driver"="qvtest.dll"

[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\Print\Monitors\Quorvane Monitor]
"Driver"="QvTestMon.dll"

[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\Print\Monitors\Quorvane Monitor\Ports\QV1:]
"Description"="Quorvane Port"
)";

// The arguments by position, as the callers fill them: starts that fail, writes that take nothing,
// whether the monitor releases its job, whether it throws at the start, and whether it hands out a
// short table. Three neighbouring bools are easy to swap, and the compiler won't notice.
typedef void (*ScriptFn)(int, int, bool, bool, bool);
// Fills both targets in one call: the logged event lines and the bytes the port has taken.
typedef void (*SeenFn)(std::vector<std::string>*, std::string*);
// Ends a run of empty writes early. A case that blocks the port until its action is done would
// otherwise never finish.
typedef void (*AcceptFn)();

using qvtest::WaitFor;

// Counts events that start with the prefix. rfind with position 0 can match only at the start, so
// "OpenPort" doesn't count a line such as "XcvOpenPort QV1: ...".
int CountPrefix(const std::vector<std::string>& events, const std::string& prefix)
{
    int seen = 0;
    for (const std::string& e : events)
        seen += e.rfind(prefix, 0) == 0;
    return seen;
}

class SpoolerJobs : public ::testing::Test
{
protected:
    // The registry entries go in first, so that the spooler finds the monitor, driver and port
    // when a test first calls it. A failed ASSERT here keeps the test body from running with null
    // function pointers.
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(QvRegImport(kMonitorFixture, &error)) << error;
        // The tests steer the monitor through this handle, which works because the spooler's
        // monitor and the handle share one loaded module and so one script and one event log. The
        // fixture keeps the handle, and the three function pointers stay valid with it.
        HMODULE module = LoadLibraryA("QvTestMon.dll");
        ASSERT_NE(nullptr, module);
        // Nothing checks the cast against the exported function, so ScriptFn, SeenFn and AcceptFn
        // must be kept in step with the module by hand. A missing export gives null, which the
        // check after the three lookups catches.
        m_script = reinterpret_cast<ScriptFn>(reinterpret_cast<void*>(GetProcAddress(module, "QvTestMonitorScript")));
        m_seen = reinterpret_cast<SeenFn>(reinterpret_cast<void*>(GetProcAddress(module, "QvTestMonitorSeen")));
        m_accept = reinterpret_cast<AcceptFn>(reinterpret_cast<void*>(GetProcAddress(module, "QvTestMonitorAcceptWrites")));
        ASSERT_TRUE(m_script && m_seen && m_accept);
        // Start from a monitor that behaves normally. The script lives in the module, not in this
        // object, so settings of an earlier test in the same process could otherwise carry over.
        m_script(0, 0, false, false, false);
    }

    // Runs before the fixture's members are destroyed, so the engine and its monitors end while
    // the machine folder still exists.
    void TearDown() override { QvRestartSpooler(); }

    // Only name, port and driver are set; the rest of the level 2 record is zero. The port and
    // driver must already be known. An ASSERT that fails here leaves this helper only, and the
    // calling test goes on.
    void AddTestPrinter(const char* name, const char* port)
    {
        PRINTER_INFO_2A info = {};
        info.pPrinterName = const_cast<char*>(name);
        info.pPortName = const_cast<char*>(port);
        info.pDriverName = const_cast<char*>("QV Test Driver");
        HANDLE printer = AddPrinterA(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
        ASSERT_NE(nullptr, printer) << GetLastError();
        ClosePrinter(printer);
    }

    // Sends one document of a single page and returns its job number. It returns once the document
    // is spooled, not printed, so callers wait for JobCount to reach 0 before they look at the
    // result. The checks are EXPECTs because ASSERT can't be used in a function that returns a
    // value.
    DWORD Print(const char* printer, const std::string& data, const char* document = "Doc.txt")
    {
        HANDLE handle = nullptr;
        EXPECT_TRUE(OpenPrinterA(printer, &handle, nullptr)) << GetLastError();
        DOC_INFO_1A doc = {const_cast<char*>(document), nullptr, const_cast<char*>("RAW")};
        DWORD job = StartDocPrinterA(handle, 1, reinterpret_cast<LPBYTE>(&doc));
        EXPECT_NE(0u, job) << GetLastError();
        DWORD written = 0;
        EXPECT_TRUE(StartPagePrinter(handle));
        EXPECT_TRUE(WritePrinter(handle, const_cast<char*>(data.data()), (DWORD)data.size(), &written));
        EXPECT_EQ(data.size(), written);
        EXPECT_TRUE(EndPagePrinter(handle));
        EXPECT_TRUE(EndDocPrinter(handle)) << GetLastError();
        ClosePrinter(handle);
        return job;
    }

    // Works out the count from the buffer size EnumJobs asks for. JOB_INFO_3 holds no strings, so
    // the size is a plain multiple: two jobs need 2 * sizeof(JOB_INFO_3). A printer that can't be
    // opened gives 999, so that a wait for 0 doesn't pass by mistake.
    DWORD JobCount(const char* printer)
    {
        HANDLE handle = nullptr;
        if (!OpenPrinterA(printer, &handle, nullptr))
            return 999;
        DWORD needed = 0, returned = 0;
        // With no buffer the call can't deliver jobs, so its result is ignored and needed is what
        // counts.
        EnumJobsA(handle, 0, 9999, 3, nullptr, 0, &needed, &returned);
        ClosePrinter(handle);
        return needed / sizeof(JOB_INFO_3);
    }

    // The job's status as GetJob gives it; 0 when it is gone.
    DWORD JobStatus(const char* printer, DWORD job)
    {
        HANDLE handle = nullptr;
        if (!OpenPrinterA(printer, &handle, nullptr))
            return 0;
        // Has to hold the record and its strings. If it were too small, GetJob would fail and the
        // job would look as if it were gone.
        BYTE buffer[1024];
        DWORD needed = 0;
        const BOOL found = GetJobA(handle, job, 1, buffer, sizeof(buffer), &needed);
        ClosePrinter(handle);
        // A job without any status bit gives 0 as well, so callers should test for bits that are
        // set and not take 0 as proof that the job has left.
        return found ? reinterpret_cast<JOB_INFO_1A*>(buffer)->Status : 0;
    }

    // A snapshot: the spooler's worker may log more right after it. Inside WaitFor it is therefore
    // called anew on each try, and final checks come after the queue is empty.
    std::vector<std::string> Events()
    {
        std::vector<std::string> events;
        std::string data;
        m_seen(&events, &data);
        return events;
    }

    std::string Data()
    {
        std::vector<std::string> events;
        std::string data;
        m_seen(&events, &data);
        return data;
    }

    // Built before SetUp and destroyed after TearDown, so it outlasts the spooler's work in a
    // test. Tests use it to turn a Windows path into the host path behind it.
    MachineFolder m_machine;
    ScriptFn m_script = nullptr;
    SeenFn m_seen = nullptr;
    AcceptFn m_accept = nullptr;
};

// ---------------------------------------------------------------- monitors

struct LoadCase {
    const char* label;
    const char* dll;
    // Passed to the script before the monitor is added, so that the same module can succeed in one
    // case and be refused in another.
    bool shortTable;
    // The error AddMonitor must leave; 0 means that the monitor must load.
    DWORD error;
};

// GoogleTest uses this to show a failing case by its label instead of as raw bytes.
std::ostream& operator<<(std::ostream& out, const LoadCase& c)
{
    return out << c.label;
}

class SpoolerMonitorLoad : public SpoolerJobs, public ::testing::WithParamInterface<LoadCase> {};

// Checks the outcome in three places that must agree: the call's result, the list of monitors and
// the registry. A refused module must leave no trace in the last two.
TEST_P(SpoolerMonitorLoad, AddsOnlyAMonitorThatLoads)
{
    const LoadCase& c = GetParam();
    const std::string key = "SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\Second";
    // Replaces SetUp's script and must come before AddMonitor, since the table is judged while the
    // monitor is being added.
    m_script(0, 0, false, false, c.shortTable);
    MONITOR_INFO_2A info = {const_cast<char*>("Second"), nullptr, const_cast<char*>(c.dll)};
    BOOL ok = AddMonitorA(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    EXPECT_EQ(c.error == 0, ok != FALSE);
    if (!ok) {
        EXPECT_EQ(c.error, GetLastError());
    }

    DWORD needed = 0, count = 0;
    // Receives the records followed by their strings. The pName pointers lead into this buffer, so
    // it must stay alive and unchanged while the list is read.
    std::vector<BYTE> buffer(4096);
    ASSERT_TRUE(EnumMonitorsA(nullptr, 2, buffer.data(), (DWORD)buffer.size(), &needed, &count));
    bool listed = false;
    auto* monitors = reinterpret_cast<MONITOR_INFO_2A*>(buffer.data());
    for (DWORD i = 0; i < count; ++i)
        listed = listed || std::string(monitors[i].pName) == "Second";
    EXPECT_EQ(c.error == 0, listed);
    HKEY hkey = nullptr;
    char driver[64] = {};
    DWORD size = sizeof(driver);
    // The value is read only if the key could be opened. If not, hkey stays null and the close
    // below is skipped. A key without a Driver value also counts as not registered.
    bool registered = RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &hkey) == ERROR_SUCCESS
        && RegQueryValueExA(hkey, "Driver", nullptr, nullptr, reinterpret_cast<BYTE*>(driver), &size) == ERROR_SUCCESS;
    if (hkey)
        RegCloseKey(hkey);
    EXPECT_EQ(c.error == 0, registered);
}

// The first and last case name the same module, so only the short table can account for their
// different results.
INSTANTIATE_TEST_SUITE_P(Cases, SpoolerMonitorLoad, ::testing::Values(
    LoadCase{"module loads", "QvTestMon.dll", false, 0},
    LoadCase{"module missing", "QvMissingMon.dll", false, ERROR_MOD_NOT_FOUND},
    LoadCase{"no entry point", "QvNoEntryMon.dll", false, ERROR_PROC_NOT_FOUND},
    LoadCase{"short table", "QvTestMon.dll", true, ERROR_INVALID_PRINT_MONITOR}));

TEST_F(SpoolerJobs, ALegacyModuleGetsItsRegistryRootAndPrints)
{
    MONITOR_INFO_2A info = {const_cast<char*>("Legacy"), nullptr, const_cast<char*>("QvLegacyMon.dll")};
    ASSERT_TRUE(AddMonitorA(nullptr, 2, reinterpret_cast<LPBYTE>(&info))) << GetLastError();
    HKEY port = nullptr;
    // The port is written straight into the registry after the monitor has been added. The printer
    // added next must find it without a spooler restart.
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE,
                                             "SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\Legacy\\Ports\\LG1:",
                                             0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &port, nullptr));
    RegCloseKey(port);
    AddTestPrinter("Old", "LG1:");
    HMODULE module = LoadLibraryA("QvLegacyMon.dll");
    // This module keeps its own event log. m_seen belongs to QvTestMon.dll and would show nothing
    // of this job.
    auto seen = reinterpret_cast<SeenFn>(reinterpret_cast<void*>(GetProcAddress(module, "QvTestMonitorSeen")));
    ASSERT_NE(nullptr, seen);
    Print("Old", "legacy job");
    // Wait for the queue to empty before reading the log, because Print returns while the job may
    // still be on its way to the port.
    ASSERT_TRUE(WaitFor([&] { return JobCount("Old") == 0; }));
    std::vector<std::string> events;
    std::string data;
    seen(&events, &data);
    EXPECT_EQ("legacy job", data);
    EXPECT_THAT(events, Contains("InitializePrintMonitor SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\Legacy as self"));
    EXPECT_THAT(events, Contains(HasSubstr("StartDocPort")));
    // A legacy table without the Xcv entries has no Xcv channel.
    PRINTER_DEFAULTSA defaults = {nullptr, nullptr, SERVER_ACCESS_ADMINISTER};
    HANDLE xcv = nullptr;
    // The monitor does print, so it is the missing Xcv channel and not a failed load that the
    // error reports here.
    EXPECT_FALSE(OpenPrinterA(",XcvMonitor Legacy", &xcv, &defaults));
    EXPECT_EQ((DWORD)ERROR_INVALID_PRINT_MONITOR, GetLastError());
    FreeLibrary(module);
}

// Goes through the refusals first and then one monitor's whole life: a name already in use, a
// caller without rights, a monitor with a printer on its port, an unknown name, and last an add
// and delete that succeed.
TEST_F(SpoolerJobs, MonitorsNeedServerAdministrationAndAnUnusedName)
{
    MONITOR_INFO_2A info = {const_cast<char*>("Quorvane Monitor"), nullptr, const_cast<char*>("QvTestMon.dll")};
    EXPECT_FALSE(AddMonitorA(nullptr, 2, reinterpret_cast<LPBYTE>(&info)));
    EXPECT_EQ((DWORD)ERROR_PRINT_MONITOR_ALREADY_INSTALLED, GetLastError());
    ::setenv("QUORVANE_USER", "alice", 1);
    // Same module under a new name. The name alone must be unused; the later add shows that two
    // monitors may share a module.
    info.pName = const_cast<char*>("Third");
    EXPECT_FALSE(AddMonitorA(nullptr, 2, reinterpret_cast<LPBYTE>(&info)));
    EXPECT_EQ((DWORD)ERROR_ACCESS_DENIED, GetLastError());
    ::unsetenv("QUORVANE_USER");
    // A printer on QV1: is what puts Quorvane Monitor in use and blocks its deletion.
    AddTestPrinter("P", "QV1:");
    EXPECT_FALSE(DeleteMonitorA(nullptr, nullptr, const_cast<char*>("Quorvane Monitor")));
    EXPECT_EQ((DWORD)ERROR_PRINT_MONITOR_IN_USE, GetLastError());
    EXPECT_FALSE(DeleteMonitorA(nullptr, nullptr, const_cast<char*>("Nope")));
    EXPECT_EQ((DWORD)ERROR_UNKNOWN_PRINT_MONITOR, GetLastError());

    // A monitor no printer uses goes, and its module is shut down.
    info.pName = const_cast<char*>("Third");
    ASSERT_TRUE(AddMonitorA(nullptr, 2, reinterpret_cast<LPBYTE>(&info))) << GetLastError();
    m_script(0, 0, false, false, false);
    // The environment is named here and null in the other calls.
    ASSERT_TRUE(DeleteMonitorA(nullptr, const_cast<char*>("Windows x64"), const_cast<char*>("Third")))
        << GetLastError();
    EXPECT_THAT(Events(), Contains("Shutdown as self"));
    HKEY key = nullptr;
    // Deletion has to remove the registry key too, or the monitor could come back the next time
    // the spooler reads its monitors.
    EXPECT_EQ(ERROR_FILE_NOT_FOUND,
              RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\Third", 0,
                            KEY_READ, &key));
    EXPECT_FALSE(DeleteMonitorA(nullptr, nullptr, const_cast<char*>("Third")));
    EXPECT_EQ((DWORD)ERROR_UNKNOWN_PRINT_MONITOR, GetLastError());
}

// ---------------------------------------------------------------- ports and Xcv

PORT_DATA_1 TcpPort(const char* name, const char* host, DWORD number)
{
    // The zeroed record supplies the terminators for both names, because the loops copy only the
    // characters before the end. Each char is widened as it is, which is right for ASCII. Names
    // must be shorter than their arrays, as the loops check no bounds.
    PORT_DATA_1 data = {};
    for (size_t i = 0; name[i]; ++i)
        data.sztPortName[i] = (WCHAR)name[i];
    for (size_t i = 0; host[i]; ++i)
        data.sztHostAddress[i] = (WCHAR)host[i];
    data.dwVersion = 1;
    data.dwProtocol = PROTOCOL_RAWTCP_TYPE;
    data.cbSize = sizeof(data);
    data.dwPortNumber = number;
    return data;
}

// Opens the Xcv object, sends one command, closes it and folds three outcomes into one code: the
// error of a failed open, the error of a failed call, or else the status the monitor returned.
// Callers can thus compare a single value, but can't tell which stage it came from.
DWORD XcvCommand(const char* object, const char16_t* command, void* input, DWORD inputSize, void* output = nullptr,
                 DWORD outputSize = 0, DWORD* needed = nullptr)
{
    PRINTER_DEFAULTSA defaults = {nullptr, nullptr, SERVER_ACCESS_ADMINISTER};
    HANDLE xcv = nullptr;
    if (!OpenPrinterA(object, &xcv, &defaults))
        return GetLastError();
    DWORD need = 0, status = 0;
    BOOL ok = XcvDataW(xcv, command, static_cast<PBYTE>(input), inputSize, static_cast<PBYTE>(output), outputSize,
                       &need, &status);
    ClosePrinter(xcv);
    // Handed over even when the command failed, since the size is just what a caller with a short
    // buffer wants to know. After a failed open it is left untouched.
    if (needed)
        *needed = need;
    return ok ? status : GetLastError();
}

TEST_F(SpoolerJobs, PortsOfTwoMonitorsAreListedTogetherAndXcvReachesTheirOwner)
{
    PORT_DATA_1 add = TcpPort("IP_10.0.0.9", "10.0.0.9", 9100);
    ASSERT_EQ((DWORD)ERROR_SUCCESS, XcvCommand(",XcvMonitor Standard TCP/IP Port", u"AddPort", &add, sizeof(add)));
    // The same record a second time: a port name can be added only once.
    EXPECT_EQ((DWORD)ERROR_ALREADY_EXISTS,
              XcvCommand(",XcvMonitor Standard TCP/IP Port", u"AddPort", &add, sizeof(add)));

    DWORD needed = 0, count = 0;
    std::vector<BYTE> buffer(8192);
    ASSERT_TRUE(EnumPortsA(nullptr, 2, buffer.data(), (DWORD)buffer.size(), &needed, &count));
    std::vector<std::string> ports;
    auto* info = reinterpret_cast<PORT_INFO_2A*>(buffer.data());
    // Joins port and monitor into one string, as in "QV1:|Quorvane Monitor", so that a match
    // proves the port is listed under its own monitor.
    for (DWORD i = 0; i < count; ++i)
        ports.push_back(std::string(info[i].pPortName) + "|" + info[i].pMonitorName);
    EXPECT_THAT(ports, Contains("LPT1:|Local Port"));
    EXPECT_THAT(ports, Contains("QV1:|Quorvane Monitor"));
    EXPECT_THAT(ports, Contains("IP_10.0.0.9|Standard TCP/IP Port"));

    CONFIG_INFO_DATA_1 request = {};
    request.dwVersion = 1;
    PORT_DATA_1 config = {};
    DWORD need = 0;
    // config is large enough, but the call is told 100 bytes. That brings out the short-buffer
    // error together with the full size in need.
    EXPECT_EQ((DWORD)ERROR_INSUFFICIENT_BUFFER,
              XcvCommand(",XcvPort IP_10.0.0.9", u"GetConfigInfo", &request, sizeof(request), &config, 100, &need));
    EXPECT_EQ(sizeof(PORT_DATA_1), need);
    ASSERT_EQ((DWORD)ERROR_SUCCESS, XcvCommand(",XcvPort IP_10.0.0.9", u"GetConfigInfo", &request, sizeof(request),
                                               &config, sizeof(config), &need));
    EXPECT_EQ(9100u, config.dwPortNumber);
    EXPECT_EQ(u'1', config.sztHostAddress[0]);

    // The test monitor's handle names the object and the access granted.
    EXPECT_EQ((DWORD)ERROR_INVALID_PARAMETER, XcvCommand(",XcvPort QV1:", u"Nothing", nullptr, 0));
    // The text stops at the space after the port name, so the test fixes the object's name but
    // leaves the logged access value open.
    EXPECT_THAT(Events(), Contains(HasSubstr("XcvOpenPort QV1: ")));

    DELETE_PORT_DATA_1 remove = {};
    // Both names are arrays inside their records, not pointers, so sizeof gives the whole field
    // and the terminator is copied with the name.
    std::memcpy(remove.psztPortName, add.sztPortName, sizeof(remove.psztPortName));
    remove.dwVersion = 1;
    EXPECT_EQ((DWORD)ERROR_SUCCESS, XcvCommand(",XcvMonitor Standard TCP/IP Port", u"DeletePort", &remove,
                                               sizeof(remove)));
    // With the port deleted, its XcvPort name must be refused and must not lead to a port that is
    // still remembered.
    EXPECT_EQ((DWORD)ERROR_INVALID_PRINTER_NAME, XcvCommand(",XcvPort IP_10.0.0.9", u"GetConfigInfo", &request,
                                                            sizeof(request)));
}

TEST_F(SpoolerJobs, RegistryCallbacksWorkBelowTheMonitorsKey)
{
    std::string out(1024, '\0');
    DWORD needed = 0;
    // The module runs through its registry callbacks itself and reports each step as text, so the
    // test needs just one command and one comparison.
    ASSERT_EQ((DWORD)ERROR_SUCCESS, XcvCommand(",XcvMonitor Quorvane Monitor", u"RegistryWalk", nullptr, 0,
                                               out.data(), (DWORD)out.size(), &needed));
    // Cuts the 1024 zero bytes down to the length the module reported; otherwise the comparison
    // would fail on the padding.
    out.resize(needed);
    // The text is compared as a whole, so the order of the steps counts as well as their results.
    // A new step in the module's walk needs its line here.
    EXPECT_EQ("create=0 disposition=1\n"
              "plain=Tee\n"
              "value Description type=1 size=8\n"
              "value Num type=4 size=4\n"
              "enum end=259\n"
              "short=234 needed=8\n"
              "values=1\n"
              "delete=0\n"
              "open=2\n",
              out);
}

TEST_F(SpoolerJobs, XcvMonitorNeedsServerAdministration)
{
    ::setenv("QUORVANE_USER", "alice", 1);
    PRINTER_DEFAULTSA defaults = {nullptr, nullptr, SERVER_ACCESS_ADMINISTER};
    HANDLE xcv = nullptr;
    EXPECT_FALSE(OpenPrinterA(",XcvMonitor Standard TCP/IP Port", &xcv, &defaults));
    EXPECT_EQ((DWORD)ERROR_ACCESS_DENIED, GetLastError());
    // Enumeration alone is allowed, and the monitor refuses the change.
    PORT_DATA_1 add = TcpPort("IP_1", "10.0.0.1", 9100);
    // Same user, same object, less access: now the open must succeed, which shows that the first
    // refusal was about the access asked for.
    defaults.DesiredAccess = SERVER_ACCESS_ENUMERATE;
    ASSERT_TRUE(OpenPrinterA(",XcvMonitor Standard TCP/IP Port", &xcv, &defaults)) << GetLastError();
    DWORD needed = 0, status = 0;
    // Two results are kept apart: the call itself succeeds because the command reached the
    // monitor, and status carries the monitor's refusal. Testing the return value alone would miss
    // it.
    ASSERT_TRUE(XcvDataW(xcv, u"AddPort", reinterpret_cast<PBYTE>(&add), sizeof(add), nullptr, 0, &needed, &status));
    EXPECT_EQ((DWORD)ERROR_ACCESS_DENIED, status);
    ClosePrinter(xcv);
    ::unsetenv("QUORVANE_USER");
}

// The log must show both steps: the question over Xcv for the monitor's UI module, and the call
// into that module. Contains doesn't check their order.
TEST_F(SpoolerJobs, AddPortGoesThroughTheMonitorsUiModule)
{
    ASSERT_TRUE(AddPortA(nullptr, nullptr, "Quorvane Monitor")) << GetLastError();
    EXPECT_THAT(Events(), Contains(HasSubstr("XcvDataPort Quorvane Monitor MonitorUI")));
    EXPECT_THAT(Events(), Contains(HasSubstr("AddPortUI Quorvane Monitor")));
}

// ---------------------------------------------------------------- jobs

// What the test does to the job while the port takes nothing.
enum class Action { None, Cancel, Restart, Pause };

// One run of the job cycle. The last two fields have defaults, so rows that don't care about the
// exact retry time leave them out.
struct JobCase {
    const char* label;
    int failStarts;
    int emptyWrites;  // -1: until the action is done
    bool release;
    bool throwAtStart;
    Action action;
    int retrySeconds = 60;     // how far the test clock moves on for each retry
    bool quietBefore = false;  // and that a second less brings no retry
};

std::ostream& operator<<(std::ostream& out, const JobCase& c)
{
    return out << c.label;
}

class SpoolerJobCycle : public SpoolerJobs, public ::testing::WithParamInterface<JobCase> {};

// Runs in three stages: failed starts, each released by moving the test clock; then the action, if
// there is one, while the port takes nothing; and last the wait for an empty queue and the checks
// on data and events.
TEST_P(SpoolerJobCycle, PrintsTheWholeJobOnceAsItsOwner)
{
    const JobCase& c = GetParam();
    AddTestPrinter("P", "QV1:");
    FILETIME now;
    // Pins the clock to one moment, so that a retry comes due when the test moves the clock and
    // not because time passes.
    GetSystemTimeAsFileTime(&now);
    QvSetTestClock(&now);
    // A value of -1 becomes 1 << 30 empty writes, over a billion, so the port stays blocked until
    // m_accept or a cancel ends it.
    m_script(c.failStarts, c.emptyWrites < 0 ? 1 << 30 : c.emptyWrites, c.release, c.throwAtStart, false);
    std::string data(5000, 'x');
    // A repeating alphabet instead of equal bytes, so that a part written twice, lost or out of
    // order changes the content as well as the length.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = (char)('a' + i % 26);
    DWORD job = Print("P", data);
    // A throw counts as one more failed start. "start fails twice" gives 2 and "monitor throws at
    // start" gives 1.
    const int starts = c.failStarts + (c.throwAtStart ? 1 : 0);
    // Sets the clock to a distance from the pinned start, not from its last position. FILETIME
    // counts units of 100 ns, hence 10000000 per second: 60 s add 600000000. The sum is made in 64
    // bits so that a carry reaches the high half.
    auto setClock = [&](ULONGLONG seconds) {
        ULARGE_INTEGER later;
        later.LowPart = now.dwLowDateTime;
        later.HighPart = now.dwHighDateTime;
        later.QuadPart += seconds * 10000000;
        FILETIME next = {later.LowPart, later.HighPart};
        QvSetTestClock(&next);
    };
    for (int i = 0; i < starts; ++i) {
        // Each failed start waits for the retry time, which the test clock
        // passes once the worker has set it after the failure.
        ASSERT_TRUE(WaitFor([&] { return CountPrefix(Events(), "StartDocPort") > i; }));
        // The event alone comes too early. If the clock moved before the worker had recorded the
        // failure, the retry time would be counted from the new time and the retry wouldn't come.
        // The error bit without the printing bit marks that the attempt is over.
        ASSERT_TRUE(WaitFor([&] {
            const DWORD status = JobStatus("P", job);
            return (status & JOB_STATUS_ERROR) && !(status & JOB_STATUS_PRINTING);
        }));
        ASSERT_EQ(1u, JobCount("P"));
        // Each wait starts at the time of the previous failure, so the distances add up: with 60 s
        // the clock goes to 60 after the first failure and to 120 after the second.
        const ULONGLONG retry = ULONGLONG(c.retrySeconds) * (i + 1);
        if (c.quietBefore) {
            // For the 45 s case the clock stands at 44 here and at 45 below, which pins the retry
            // to that very second. The other rows just step past it with 60.
            setClock(retry - 1);
            // The worker looks at the clock every few milliseconds.
            EXPECT_FALSE(WaitFor([&] { return CountPrefix(Events(), "StartDocPort") > i + 1; }, 1))
                << "retried before " << retry << " s";
        }
        setClock(retry);
    }
    if (c.action != Action::None) {
        // An empty write proves that the job has started on the port, so the action meets a job in
        // print and not one still waiting.
        ASSERT_TRUE(WaitFor([&] { return CountPrefix(Events(), "WritePort 0") > 0; }));
        HANDLE printer = nullptr;
        ASSERT_TRUE(OpenPrinterA("P", &printer, nullptr));
        // Indexed by Action, so the order must match the enum: None, Cancel, Restart, Pause. A new
        // action needs its entry at the same place.
        const DWORD control[] = {0, JOB_CONTROL_CANCEL, JOB_CONTROL_RESTART, JOB_CONTROL_PAUSE};
        ASSERT_TRUE(SetJobA(printer, job, 0, nullptr, control[(int)c.action])) << GetLastError();
        if (c.action == Action::Pause) {
            // The port takes data again while the job is paused, so from here on only the pause
            // can hold the rest back.
            m_accept();
            // One write may have been under way; no more follow while paused.
            BYTE buffer[1024];
            DWORD needed = 0;
            ASSERT_TRUE(GetJobA(printer, job, 1, buffer, sizeof(buffer), &needed));
            EXPECT_TRUE(reinterpret_cast<JOB_INFO_1A*>(buffer)->Status & JOB_STATUS_PAUSED);
            // Pausing leaves the job on the port: both bits are set together.
            EXPECT_TRUE(reinterpret_cast<JOB_INFO_1A*>(buffer)->Status & JOB_STATUS_PRINTING);
            // The job has 5000 bytes. Up to 1000 leaves room for the one write that was under way,
            // but not for the printing to go on.
            EXPECT_LE(Data().size(), 1000u);
            ASSERT_TRUE(SetJobA(printer, job, 0, nullptr, JOB_CONTROL_RESUME));
        }
        if (c.action == Action::Restart) {
            // The job ends on the port and starts again from its beginning.
            ASSERT_TRUE(WaitFor([&] { return CountPrefix(Events(), "StartDocPort") == 2; }));
            // Must wait until the second start. Opened earlier, the port could take data in the
            // first run, and the job's beginning would then arrive twice.
            m_accept();
        }
        ClosePrinter(printer);
    }
    // The job leaves the queue after its last call to the monitor, so the events and data read
    // from here on are complete.
    ASSERT_TRUE(WaitFor([&] { return JobCount("P") == 0; }));
    std::vector<std::string> events = Events();
    const std::string me = QvAccountName() + "/1";
    // In the cancel case the port was never opened for data, so nothing at all may have arrived.
    // In the others the job must be there once, after retries and a restart too.
    EXPECT_EQ(c.action == Action::Cancel ? std::string() : data, Data());
    // The spooler opens the port as itself, while the document calls below run as the job's owner.
    EXPECT_THAT(events, Contains("OpenPort QV1: as self"));
    // Retries and a restart start the document anew on a port that stays open.
    EXPECT_EQ(1, CountPrefix(events, "OpenPort"));
    // Failed starts, the one that succeeds, and one more for a restart: "start fails twice" gives
    // 2 + 1 + 0 = 3, "restart while printing" 0 + 1 + 1 = 2.
    EXPECT_EQ(starts + 1 + (c.action == Action::Restart ? 1 : 0), CountPrefix(events, "StartDocPort"));
    EXPECT_THAT(events, Contains("StartDocPort " + std::to_string(job) + " Doc.txt as " + me));
    // With -1 the number of empty writes depends on timing and isn't compared. With 3, exactly
    // three must be logged, so a write that took nothing is offered again and not skipped.
    if (c.emptyWrites >= 0) {
        EXPECT_EQ(c.emptyWrites, std::count(events.begin(), events.end(), "WritePort 0"));
    }
    if (c.release) {
        EXPECT_THAT(events, Contains("EndDocPort " + std::to_string(job) + " user=" + QvAccountName()
                                     + " queue=1 released as " + me));
    } else {
        EXPECT_THAT(events, Contains("EndDocPort " + std::to_string(job) + " as " + me));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SpoolerJobCycle, ::testing::Values(
    JobCase{"plain", 0, 0, false, false, Action::None},
    JobCase{"start fails twice", 2, 0, false, false, Action::None},
    JobCase{"start retried at 45 s by default", 1, 0, false, false, Action::None, 45, true},
    JobCase{"writes take nothing", 0, 3, false, false, Action::None},
    JobCase{"monitor releases its job", 0, 0, true, false, Action::None},
    JobCase{"monitor throws at start", 0, 0, false, true, Action::None},
    JobCase{"cancel while printing", 0, -1, false, false, Action::Cancel},
    JobCase{"restart while printing", 0, -1, false, false, Action::Restart},
    JobCase{"pause while printing", 0, -1, false, false, Action::Pause}));

TEST_F(SpoolerJobs, AJobPrintsWhileItIsSpooled)
{
    AddTestPrinter("P", "QV1:");
    HANDLE handle = nullptr;
    ASSERT_TRUE(OpenPrinterA("P", &handle, nullptr));
    DOC_INFO_1A doc = {const_cast<char*>("Streamed"), nullptr, nullptr};
    ASSERT_NE(0u, StartDocPrinterA(handle, 1, reinterpret_cast<LPBYTE>(&doc)));
    // Different letters for the two parts, so that a mix-up of their order would show.
    std::string first(3000, 'a'), second(2000, 'b');
    DWORD written = 0;
    ASSERT_TRUE(WritePrinter(handle, first.data(), (DWORD)first.size(), &written));
    // The port has the first part before the document is ended.
    EXPECT_TRUE(WaitFor([&] { return Data() == first; }));
    ASSERT_TRUE(WritePrinter(handle, second.data(), (DWORD)second.size(), &written));
    ASSERT_TRUE(EndDocPrinter(handle));
    ClosePrinter(handle);
    ASSERT_TRUE(WaitFor([&] { return JobCount("P") == 0; }));
    EXPECT_EQ(first + second, Data());
    // Having caught up with the spooled data, the worker must wait for more within the same
    // document. A second start would mean that it had ended the document and begun again.
    EXPECT_EQ(1, CountPrefix(Events(), "StartDocPort"));
}

TEST_F(SpoolerJobs, ADocumentAbortedWhilePrintingEndsOnThePort)
{
    AddTestPrinter("P", "QV1:");
    HANDLE handle = nullptr;
    ASSERT_TRUE(OpenPrinterA("P", &handle, nullptr));
    DOC_INFO_1A doc = {const_cast<char*>("Aborted"), nullptr, nullptr};
    DWORD job = StartDocPrinterA(handle, 1, reinterpret_cast<LPBYTE>(&doc));
    ASSERT_NE(0u, job);
    std::string first(500, 'a');
    DWORD written = 0;
    ASSERT_TRUE(WritePrinter(handle, first.data(), (DWORD)first.size(), &written));
    // The abort must meet a job that is already on the port; without this wait it might be gone
    // before it started.
    ASSERT_TRUE(WaitFor([&] { return Data() == first; }));
    ASSERT_TRUE(AbortPrinter(handle));
    // The abort ends the document but not the handle, so the handle is still usable: the write is
    // refused for want of a document, and the handle has to be closed as usual.
    EXPECT_FALSE(WritePrinter(handle, first.data(), (DWORD)first.size(), &written));
    EXPECT_EQ((DWORD)ERROR_SPL_NO_STARTDOC, GetLastError());
    ClosePrinter(handle);
    ASSERT_TRUE(WaitFor([&] { return JobCount("P") == 0; }));
    // The monitor must still get its EndDocPort, as the job's owner, so that it can let go of the
    // document it started.
    EXPECT_THAT(Events(), Contains("EndDocPort " + std::to_string(job) + " as " + QvAccountName() + "/1"));
}

TEST_F(SpoolerJobs, QueuedJobsSurviveARestartAndWaitForThePrinter)
{
    AddTestPrinter("P", "QV1:");
    HANDLE admin = nullptr;
    PRINTER_DEFAULTSA defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterA("P", &admin, &defaults));
    // Paused before anything is printed, otherwise the jobs could be gone before the restart. The
    // pause needs a handle with more than the default access.
    ASSERT_TRUE(SetPrinterA(admin, 0, nullptr, PRINTER_CONTROL_PAUSE));
    ClosePrinter(admin);
    DWORD first = Print("P", "first ");
    DWORD second = Print("P", "second");
    ASSERT_EQ(2u, JobCount("P"));

    m_script(0, 0, false, false, false);
    QvRestartSpooler();
    // The engine's end shuts its monitors down.
    EXPECT_THAT(Events(), Contains("Shutdown as self"));
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterA("P", &printer, &defaults));
    std::vector<BYTE> buffer(4096);
    DWORD needed = 0, count = 0;
    ASSERT_TRUE(EnumJobsA(printer, 0, 10, 2, buffer.data(), (DWORD)buffer.size(), &needed, &count));
    ASSERT_EQ(2u, count);
    // The job records lie in the buffer that GetPrinter fills again below, so everything wanted
    // from them must be read before that call.
    auto* jobs = reinterpret_cast<JOB_INFO_2A*>(buffer.data());
    EXPECT_EQ(first, jobs[0].JobId);
    EXPECT_EQ(second, jobs[1].JobId);
    EXPECT_STREQ("Doc.txt", jobs[0].pDocument);
    EXPECT_EQ(QvAccountName(), jobs[0].pUserName);
    // "first " is six bytes with its trailing space, and the one page comes from the single
    // StartPagePrinter in Print.
    EXPECT_EQ(6u, jobs[0].Size);
    EXPECT_EQ(1u, jobs[0].TotalPages);
    EXPECT_EQ(2u, jobs[1].Position);
    ASSERT_TRUE(GetPrinterA(printer, 2, buffer.data(), (DWORD)buffer.size(), &needed));
    EXPECT_EQ(2u, reinterpret_cast<PRINTER_INFO_2A*>(buffer.data())->cJobs);
    // The pause outlasts the restart as well. Otherwise the jobs would have started to print by
    // themselves.
    EXPECT_TRUE(reinterpret_cast<PRINTER_INFO_2A*>(buffer.data())->Status & PRINTER_STATUS_PAUSED);

    // The second job is cancelled while it waits; the first prints on resume.
    ASSERT_TRUE(SetJobA(printer, second, 0, nullptr, JOB_CONTROL_CANCEL));
    ASSERT_TRUE(SetPrinterA(printer, 0, nullptr, PRINTER_CONTROL_RESUME));
    ClosePrinter(printer);
    ASSERT_TRUE(WaitFor([&] { return JobCount("P") == 0; }));
    // Nothing of "second" reached the port, since it was cancelled before the printer was resumed.
    EXPECT_EQ("first ", Data());
}

TEST_F(SpoolerJobs, QueuedJobsFollowARenamedPrinterAndGoWithADeletedOne)
{
    AddTestPrinter("P", "QV1:");
    HANDLE admin = nullptr;
    PRINTER_DEFAULTSA defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterA("P", &admin, &defaults));
    ASSERT_TRUE(SetPrinterA(admin, 0, nullptr, PRINTER_CONTROL_PAUSE));
    Print("P", "queued");
    std::vector<BYTE> buffer(4096);
    DWORD needed = 0;
    ASSERT_TRUE(GetPrinterA(admin, 2, buffer.data(), (DWORD)buffer.size(), &needed));
    // Only this pointer is changed. The record's other strings still lie in the buffer, so the
    // whole of it goes back to SetPrinter with the remaining settings as they were.
    reinterpret_cast<PRINTER_INFO_2A*>(buffer.data())->pPrinterName = const_cast<char*>("Q");
    ASSERT_TRUE(SetPrinterA(admin, 2, buffer.data(), 0)) << GetLastError();
    // A printer Q that didn't exist would give 999 here, so the 1 shows both the new name and the
    // job that came along.
    EXPECT_EQ(1u, JobCount("Q"));
    // The handle was opened under the old name P and still stands for the renamed printer.
    ASSERT_TRUE(DeletePrinter(admin));
    ClosePrinter(admin);
    // A new printer under the deleted one's name must start empty; jobs belong to the printer and
    // not to its name.
    AddTestPrinter("Q", "QV1:");
    EXPECT_EQ(0u, JobCount("Q"));
}

// What a job's views show of it: its own printer's name and driver as they
// are now, its owner and its place in that printer's queue.
struct JobViewRow {
    DWORD jobId;
    std::string printer;
    std::string driver;  // level 2 only
    std::string user;
    DWORD position;
    // Compares all fields, so a new field takes part in the checks by itself, but must be added to
    // the output operator to show up in a failure.
    bool operator==(const JobViewRow&) const = default;
};

std::ostream& operator<<(std::ostream& out, const JobViewRow& r)
{
    return out << r.jobId << " " << r.printer << " " << r.driver << " " << r.user << " " << r.position;
}

// The printer's jobs through EnumJobs at level 2, and each through GetJob at
// level 1; both must agree with the expected rows.
void ExpectJobViews(const char* printerName, const std::vector<JobViewRow>& expected)
{
    // Adds the printer's name to each failure below, as the helper is called for several printers
    // in one test.
    SCOPED_TRACE(printerName);
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterA(printerName, &printer, nullptr)) << GetLastError();
    std::vector<BYTE> buffer(16384);
    DWORD needed = 0, count = 0;
    ASSERT_TRUE(EnumJobsA(printer, 0, 99, 2, buffer.data(), (DWORD)buffer.size(), &needed, &count));
    std::vector<JobViewRow> listed;
    for (DWORD i = 0; i < count; ++i) {
        const JOB_INFO_2A& job = reinterpret_cast<const JOB_INFO_2A*>(buffer.data())[i];
        // Copies the strings out of the buffer. The GetJob calls below overwrite it, and pointers
        // kept from here would then show other text.
        listed.push_back({job.JobId, job.pPrinterName, job.pDriverName, job.pUserName, job.Position});
    }
    EXPECT_EQ(expected, listed);
    for (const JobViewRow& row : expected) {
        ASSERT_TRUE(GetJobA(printer, row.jobId, 1, buffer.data(), (DWORD)buffer.size(), &needed)) << GetLastError();
        const JOB_INFO_1A& job = *reinterpret_cast<const JOB_INFO_1A*>(buffer.data());
        // Level 1 has no driver name, so that field is left empty on both sides. The extra
        // parentheses keep the macro from splitting the braces at their commas.
        EXPECT_EQ((JobViewRow{row.jobId, row.printer, "", row.user, row.position}),
                  (JobViewRow{job.JobId, job.pPrinterName, "", job.pUserName, job.Position}));
    }
    ClosePrinter(printer);
}

TEST_F(SpoolerJobs, JobViewsShowTheirPrinterAsItIsNowWithSeveralQueued)
{
    std::string error;
    // The second driver must be registered before the printer can be switched to it further down.
    ASSERT_TRUE(QvRegImport("Windows Registry Editor Version 5.00\n\n"
                            "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\Windows x64"
                            "\\Drivers\\Version-3\\QV Other Driver]\n\"Driver\"=\"qvother.dll\"\n",
                            &error))
        << error;
    AddTestPrinter("P", "QV1:");
    AddTestPrinter("R", "QV1:");
    PRINTER_DEFAULTSA defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE admin = nullptr, other = nullptr;
    ASSERT_TRUE(OpenPrinterA("P", &admin, &defaults));
    ASSERT_TRUE(OpenPrinterA("R", &other, &defaults));
    ASSERT_TRUE(SetPrinterA(admin, 0, nullptr, PRINTER_CONTROL_PAUSE));
    ASSERT_TRUE(SetPrinterA(other, 0, nullptr, PRINTER_CONTROL_PAUSE));
    // The name expected for jobs printed outside the AsUser blocks.
    const std::string host = QvAccountName();
    DWORD first, second, third, fourth;
    {
        // The other identity lasts as long as this object, so the block's end returns to the
        // normal user before the next job is printed.
        AsUser alice("alice");
        first = Print("P", "one");
    }
    second = Print("R", "two");
    {
        AsUser bob("bob");
        third = Print("P", "three");
    }
    fourth = Print("P", "four");
    // Places are counted per printer: R's job was spooled between the first and third, yet P's
    // queue runs 1, 2, 3 without a gap.
    ExpectJobViews("P", {{first, "P", "QV Test Driver", "alice", 1},
                         {third, "P", "QV Test Driver", "bob", 2},
                         {fourth, "P", "QV Test Driver", host, 3}});
    ExpectJobViews("R", {{second, "R", "QV Test Driver", host, 1}});
    // A job is found only through its own printer.
    BYTE buffer[4096];
    DWORD needed = 0;
    EXPECT_FALSE(GetJobA(other, first, 1, buffer, sizeof(buffer), &needed));
    EXPECT_EQ((DWORD)ERROR_INVALID_PARAMETER, GetLastError());

    ASSERT_TRUE(GetPrinterA(admin, 2, buffer, sizeof(buffer), &needed));
    auto* changed = reinterpret_cast<PRINTER_INFO_2A*>(buffer);
    changed->pPrinterName = const_cast<char*>("P2");
    changed->pDriverName = const_cast<char*>("QV Other Driver");
    changed->pParameters = const_cast<char*>("tray=2");
    ASSERT_TRUE(SetPrinterA(admin, 2, buffer, 0)) << GetLastError();
    // The jobs were queued under the old name and driver but must show the new ones, while owner
    // and place stay. R shares the port and must not change.
    ExpectJobViews("P2", {{first, "P2", "QV Other Driver", "alice", 1},
                          {third, "P2", "QV Other Driver", "bob", 2},
                          {fourth, "P2", "QV Other Driver", host, 3}});
    ExpectJobViews("R", {{second, "R", "QV Test Driver", host, 1}});
    std::vector<BYTE> jobs(16384);
    DWORD count = 0;
    // The first job is counted from 0, so start 1 and count 1 give the second in P's queue, which
    // is third. Its Position stays 2, the place in the whole queue and not in the part listed.
    ASSERT_TRUE(EnumJobsA(admin, 1, 1, 2, jobs.data(), (DWORD)jobs.size(), &needed, &count));
    ASSERT_EQ(1u, count);
    const JOB_INFO_2A& job = *reinterpret_cast<const JOB_INFO_2A*>(jobs.data());
    EXPECT_EQ(third, job.JobId);
    EXPECT_EQ(2u, job.Position);
    // These parameters were set on the printer after the job was queued.
    EXPECT_STREQ("tray=2", job.pParameters);
    EXPECT_STREQ("winprint", job.pPrintProcessor);
    ClosePrinter(admin);
    ClosePrinter(other);
}

TEST_F(SpoolerJobs, OnlyTheOwnerOrAnAdministratorControlsAJob)
{
    AddTestPrinter("P", "QV1:");
    HANDLE admin = nullptr;
    PRINTER_DEFAULTSA defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    // Opened under the test's normal user before the name is switched, so it can serve as the
    // administrator's handle at the end.
    ASSERT_TRUE(OpenPrinterA("P", &admin, &defaults));
    ASSERT_TRUE(SetPrinterA(admin, 0, nullptr, PRINTER_CONTROL_PAUSE));
    ::setenv("QUORVANE_USER", "alice", 1);
    DWORD job = Print("P", "alice's");
    ::setenv("QUORVANE_USER", "bob", 1);
    HANDLE bob = nullptr;
    ASSERT_TRUE(OpenPrinterA("P", &bob, nullptr));
    // Opening the printer was allowed; it is the control of another user's job that is refused.
    EXPECT_FALSE(SetJobA(bob, job, 0, nullptr, JOB_CONTROL_PAUSE));
    EXPECT_EQ((DWORD)ERROR_ACCESS_DENIED, GetLastError());
    ClosePrinter(bob);
    ::setenv("QUORVANE_USER", "alice", 1);
    HANDLE alice = nullptr;
    ASSERT_TRUE(OpenPrinterA("P", &alice, nullptr));
    EXPECT_TRUE(SetJobA(alice, job, 0, nullptr, JOB_CONTROL_PAUSE)) << GetLastError();
    // A job number that doesn't exist gives a different error from one that belongs to somebody
    // else.
    EXPECT_FALSE(SetJobA(alice, job + 100, 0, nullptr, JOB_CONTROL_PAUSE));
    EXPECT_EQ((DWORD)ERROR_INVALID_PARAMETER, GetLastError());
    ClosePrinter(alice);
    ::unsetenv("QUORVANE_USER");
    EXPECT_TRUE(SetJobA(admin, job, 0, nullptr, JOB_CONTROL_DELETE));
    // A waiting job must be gone as soon as the call returns, so there is no WaitFor here.
    EXPECT_EQ(0u, JobCount("P"));
    ClosePrinter(admin);
}

TEST_F(SpoolerJobs, ASpoolFileThatCannotBeWrittenFailsTheWriteAndNothingPrints)
{
    AddTestPrinter("P", "QV1:");
    std::string folder = m_machine.Host("C:\\Windows\\System32\\spool\\PRINTERS");
    HANDLE handle = nullptr;
    ASSERT_TRUE(OpenPrinterA("P", &handle, nullptr));
    // The first job's spool file is the device that is always full.
    ASSERT_EQ(0, ::symlink("/dev/full", (folder + "/00001.SPL").c_str()));
    DOC_INFO_1A doc = {const_cast<char*>("Full"), nullptr, nullptr};
    // The number must be 1, because the link was laid under the name 00001.SPL before the job
    // existed.
    ASSERT_EQ(1u, StartDocPrinterA(handle, 1, reinterpret_cast<LPBYTE>(&doc)));
    char data[100] = {};
    DWORD written = 0;
    EXPECT_FALSE(WritePrinter(handle, data, sizeof(data), &written));
    EXPECT_EQ((DWORD)ERROR_DISK_FULL, GetLastError());
    // The failure sticks to the document: ending it reports the full disk again, and the job is
    // dropped instead of being printed in part.
    EXPECT_FALSE(EndDocPrinter(handle));
    EXPECT_EQ((DWORD)ERROR_DISK_FULL, GetLastError());
    ClosePrinter(handle);
    EXPECT_EQ(0u, JobCount("P"));
    EXPECT_TRUE(Events().empty() || Events()[0].rfind("StartDocPort", 0) != 0);
}

TEST_F(SpoolerJobs, AJobsFilesAreTheSpoolersAlone)
{
    AddTestPrinter("P", "QV1:");
    std::string folder = m_machine.Host("C:\\Windows\\System32\\spool\\PRINTERS");
    // With a umask of 0 the files get exactly the mode the spooler asks for, so a mode that is
    // private just thanks to the umask would be found out. The variable hides the function of the
    // same name, hence the :: in the calls.
    const mode_t umask = ::umask(0);
    HANDLE handle = nullptr;
    ASSERT_TRUE(OpenPrinterA("P", &handle, nullptr));
    DOC_INFO_1A doc = {const_cast<char*>("Private"), nullptr, nullptr};
    const DWORD job = StartDocPrinterA(handle, 1, reinterpret_cast<LPBYTE>(&doc));
    ::umask(umask);
    ASSERT_NE(0u, job);
    for (const char* kind : {"SPL", "SHD"}) {
        struct stat info {};
        char name[16];
        // Job 1 gives "/00001.SPL". The files are looked at before EndDocPrinter, while the job
        // can't yet be finished and cleaned up.
        std::snprintf(name, sizeof name, "/%05u.%s", (unsigned)job, kind);
        ASSERT_EQ(0, ::stat((folder + name).c_str(), &info)) << name;
        // The mask drops the file type bits; what is left must be read and write for the owner and
        // nothing for the others.
        EXPECT_EQ(0600u, info.st_mode & 0777) << name;
    }
    EXPECT_TRUE(EndDocPrinter(handle));
    ClosePrinter(handle);
}

// The Local Port monitor's kinds of port: a file path added through its Xcv
// channel, the device files of LPT1:, and FILE: with the document's output file;
// a document's output file wins over the port.
struct LocalPortCase {
    const char* label;
    const char* port;
    // Null when the document names no output file and the port decides.
    const char* outputFile;
    const char* hostFile;  // where the job lands, below the machine folder
};

std::ostream& operator<<(std::ostream& out, const LocalPortCase& c)
{
    return out << c.label;
}

class SpoolerLocalPort : public SpoolerJobs, public ::testing::WithParamInterface<LocalPortCase> {};

TEST_P(SpoolerLocalPort, WritesTheJobWhereThePortSays)
{
    const LocalPortCase& c = GetParam();
    // A backslash marks the path ports, which have to be added first. LPT1: and FILE: are used as
    // they are.
    if (std::string(c.port).find('\\') != std::string::npos) {
        std::u16string port;
        for (const char* p = c.port; *p; ++p)
            port += (char16_t)*p;
        // The size is in bytes and includes the terminator: "C:\out\job.prn" has 14 characters, so
        // (14 + 1) * 2 = 30. The folder is made after this, so adding the port doesn't depend on
        // it.
        ASSERT_EQ((DWORD)ERROR_SUCCESS, XcvCommand(",XcvMonitor Local Port", u"AddPort", port.data(),
                                                   (DWORD)(port.size() + 1) * 2));
        ::mkdir(m_machine.Host("C:\\out").c_str(), 0700);
    }
    AddTestPrinter("L", c.port);
    HANDLE handle = nullptr;
    ASSERT_TRUE(OpenPrinterA("L", &handle, nullptr));
    DOC_INFO_1A doc = {const_cast<char*>("Local"), const_cast<char*>(c.outputFile), nullptr};
    ASSERT_NE(0u, StartDocPrinterA(handle, 1, reinterpret_cast<LPBYTE>(&doc))) << GetLastError();
    std::string data = "local port job\f";
    DWORD written = 0;
    ASSERT_TRUE(WritePrinter(handle, data.data(), (DWORD)data.size(), &written));
    ASSERT_TRUE(EndDocPrinter(handle));
    ClosePrinter(handle);
    ASSERT_TRUE(WaitFor([&] { return JobCount("L") == 0; }));
    // Read in binary mode and after the job has left the queue, so the file is complete and its
    // bytes are compared unchanged.
    std::ifstream file(m_machine.Dir() + "/" + c.hostFile, std::ios::binary);
    std::string landed((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(data, landed);
}

INSTANTIATE_TEST_SUITE_P(Cases, SpoolerLocalPort, ::testing::Values(
    LocalPortCase{"file path port", "C:\\out\\job.prn", nullptr, "drive_c/out/job.prn"},
    LocalPortCase{"parallel port", "LPT1:", nullptr, "devices/LPT1"},
    LocalPortCase{"FILE: with an output file", "FILE:", "C:\\printed.prn", "drive_c/printed.prn"},
    LocalPortCase{"parallel port with an output file", "LPT1:", "C:\\redirected.prn", "drive_c/redirected.prn"}));

TEST_F(SpoolerJobs, PortsOfAMonitorWithoutUiGoToItsTable)
{
    // The TCP/IP monitor names no UI module and has no AddPort entry.
    EXPECT_FALSE(AddPortA(nullptr, nullptr, "Standard TCP/IP Port"));
    EXPECT_EQ((DWORD)ERROR_NOT_SUPPORTED, GetLastError());
    PORT_INFO_1A info = {const_cast<char*>("X1:")};
    // This monitor does take new ports through AddPort and its UI module; AddPortEx is a separate
    // way in that it doesn't offer.
    EXPECT_FALSE(AddPortExA(nullptr, 1, reinterpret_cast<LPBYTE>(&info), "Quorvane Monitor"));
    EXPECT_EQ((DWORD)ERROR_NOT_SUPPORTED, GetLastError());
    EXPECT_FALSE(DeletePortA(nullptr, nullptr, "NOPE:"));
    EXPECT_EQ((DWORD)ERROR_UNKNOWN_PORT, GetLastError());
}

TEST_F(SpoolerJobs, ARealJobReachesARawPrinterByteExact)
{
    std::string sample = GhostscriptSample("align.ps");
    if (sample.empty())
        sample.clear();
    ASSERT_FALSE(sample.empty()) << "no Ghostscript example installed";
    std::ifstream in(sample, std::ios::binary);
    std::string job((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port number stays 0, so the system picks a free one, and getsockname below tells which.
    // A fixed number could clash with another program.
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(0, ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)));
    // Listening starts before the job is sent, so the system can accept the connection even if the
    // thread hasn't got to accept yet.
    ASSERT_EQ(0, ::listen(listener, 1));
    socklen_t length = sizeof(address);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    // The address record holds the number in network byte order, while the port data wants it as a
    // plain number.
    PORT_DATA_1 add = TcpPort("IP_127.0.0.1", "127.0.0.1", ntohs(address.sin_port));
    ASSERT_EQ((DWORD)ERROR_SUCCESS, XcvCommand(",XcvMonitor Standard TCP/IP Port", u"AddPort", &add, sizeof(add)));
    AddTestPrinter("Net", "IP_127.0.0.1");
    std::string received;
    // Plays the printer: takes one connection and reads until the other side closes it, as a raw
    // job carries no end mark of its own. The 20 s limit on the wait keeps join from hanging when
    // no connection comes; the data is then empty and the checks fail.
    std::thread printer([&] {
        pollfd ready = {listener, POLLIN, 0};
        if (::poll(&ready, 1, 20000) != 1)
            return;
        int peer = ::accept(listener, nullptr, nullptr);
        char buffer[65536];
        for (ssize_t n; (n = ::read(peer, buffer, sizeof(buffer))) > 0;)
            received.append(buffer, (size_t)n);
        ::close(peer);
    });

    Print("Net", job, "align.ps");
    // received is written by the thread without a lock, so it may be read only after the join.
    printer.join();
    ::close(listener);
    EXPECT_TRUE(WaitFor([&] { return JobCount("Net") == 0; }));
    EXPECT_EQ(job.size(), received.size());
    // Compared through EXPECT_TRUE so that a failure doesn't print the whole job; the size check
    // above gives the readable hint.
    EXPECT_TRUE(job == received);
}

} // namespace
