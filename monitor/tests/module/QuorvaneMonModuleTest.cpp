// The deliverable QuorvaneMon.so as the spooler and its user-interface route
// load it: its exports, its load through the in-process spooler with the
// banner, the event-log report and the registered event source, its ports
// through the spooler, the port user interface through the client API and
// its own table, and a second process beside this one. The module stays
// loaded for the rest of the program once loaded, so the cases share one
// load and come in one test.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "../PortKeys.h"
#include "printconfig/WideText.h"
#include "settings/QuorvaneSettings.h"
#include "platform/registry/WinReg.h"
#include "platform/spooler/SpoolerEngine.h"
#include "platform/spooler/WinSpool.h"
#include "platform/spooler/WinSplp.h"
#include "platform/win32/EventLog.h"
#include "platform/win32/Machine.h"
#include "platform/win32/Memory.h"
#include "platform/win32/Module.h"
#include "testing/ChildProcess.h"
#include "testing/WaitFor.h"

namespace {

// Loads the module into this process through the spooler, then checks what it leaves behind in the
// registry, the log files and the event log. The helpers read that state afresh at every call, so
// a string kept from an earlier call is a snapshot. The long test is one ordered story: its
// sections build on the port keys, log text and event count left by those before. Child processes
// load the module a second time to show start-up under other conditions. The spooler's restart
// comes last because it takes away a handle in use.
const char kPortsKey[] = "SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\Quorvane Monitor\\Ports";
const char kEventKey[] = "SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\Quorvane Monitor";
const char kInstallDir[] = "C:\\Quorvane";
const char kLogDir[] = "C:\\Quorvane\\QuorvaneMonLogDir";

std::string ReadHostFile(const std::string& path)
{
    // A file that can't be opened gives an empty string, not an error. A check that some text is
    // absent would then pass too, so it needs a positive check on the same log beside it.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string LogFile(const std::string& name)
{
    return ReadHostFile(QvHostPath((std::string(kLogDir) + "\\" + name).c_str()));
}

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// The symbols the module defines for the dynamic linker.
std::vector<std::string> DynamicSymbols(const std::string& path)
{
    std::vector<std::string> names;
    // nm prints an address, a type letter and the name, as in "0000000000001139 T
    // InitializePrintMonitor"; --defined-only leaves out the symbols the module imports.
    const std::string command = "nm -D --defined-only '" + path + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return names;
    char line[1024];
    while (std::fgets(line, sizeof(line), pipe)) {
        std::string text(line);
        // The line end goes first, or it would stay attached to the name. On a blank line the
        // search gives npos, and npos + 1 is 0, so the whole text is erased.
        text.erase(text.find_last_not_of("\r\n") + 1);
        names.push_back(text.substr(text.find_last_of(' ') + 1));
    }
    ::pclose(pipe);
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> PortKeys()
{
    // The order in which the registry lists keys is not relied on; sorting lets the result be
    // compared with a literal list.
    std::vector<std::string> names = portkeys::SubkeyNames(kPortsKey);
    std::sort(names.begin(), names.end());
    return names;
}

// Both ends are included. A key that exists already is opened and kept, so a range may overlap
// ports made earlier.
void MakePortKeys(int first, int last)
{
    portkeys::MakePortKeys(kPortsKey, first, last);
}

// The monitor's reports to the event log, oldest first.
std::vector<QvEventRecord> MonitorEvents()
{
    // Other sources may write to the same log, so the records are filtered by source. Records add
    // up over the test: the callers expect one, then two, then three.
    std::vector<QvEventRecord> events;
    for (const QvEventRecord& record : QvReadEventLog())
        if (record.source == "Quorvane Monitor")
            events.push_back(record);
    return events;
}

// Gives a value of the event source's key as text: a DWORD 7 becomes "7", other types are read up
// to the first zero byte. A missing key gives "" and leaves the type as the caller set it.
std::string ReadValue(const char* name, DWORD* type)
{
    HKEY key = nullptr;
    char data[512] = {};
    DWORD size = sizeof(data);
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kEventKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return "";
    RegQueryValueExA(key, name, nullptr, type, reinterpret_cast<BYTE*>(data), &size);
    RegCloseKey(key);
    return *type == REG_DWORD ? std::to_string(*reinterpret_cast<DWORD*>(data)) : std::string(data);
}

TEST(QuorvaneMonModule, ShowsOnlyItsThreeExports)
{
    // The whole list is compared, so an extra symbol fails as surely as a missing one. The
    // expected names stand in sorted order, '2' before 'U'.
    EXPECT_EQ(std::vector<std::string>({"InitializePrintMonitor", "InitializePrintMonitor2", "InitializePrintMonitorUI"}),
              DynamicSymbols(QV_MONITOR_MODULE_PATH));
}

TEST(QuorvaneMonModule, LoadsThroughTheSpoolerAndServesItsPortsAndItsUserInterface)
{
    ::setenv("QUORVANE_LIB_PATH", QV_MONITOR_MODULE_DIR, 1);
    // Must come before the load: the start-up report names this folder, and the log files are
    // looked for below it.
    ASSERT_TRUE(CQuorvaneCommon::RegSetHKLMQuorvaneInstallDir(kInstallDir));

    // ---- the load, through the spooler's AddMonitor
    MONITOR_INFO_2A info = {const_cast<char*>("Quorvane Monitor"), nullptr, const_cast<char*>("QuorvaneMon.dll")};
    ASSERT_TRUE(AddMonitorA(nullptr, 2, reinterpret_cast<LPBYTE>(&info))) << GetLastError();
    // The load happens within AddMonitorA, so the start-up lines can be read at once, without
    // waiting.
    const std::string log = LogFile("QuorvaneMon.log");
    EXPECT_TRUE(Contains(log, std::string(58, '=')));
    EXPECT_TRUE(Contains(log, "Loading QuorvaneMon Version 4.7.0220 ")) << log;
    EXPECT_TRUE(Contains(log, "Main log file name:C:\\Quorvane\\QuorvaneMonLogDir\\QuorvaneMon.log"));
    EXPECT_TRUE(Contains(log, "Stat file name    :C:\\Quorvane\\QuorvaneMonLogDir\\QuorvaneMon.stat.csv"));
    EXPECT_TRUE(Contains(log, "QuorvaneMon loaded."));
    EXPECT_FALSE(Contains(log, "Debug Trace mode activated."));
    // A wide module: it looks the extended open up, and says so only at Debug.
    EXPECT_FALSE(Contains(log, "Not a unicode module")) << log;
    EXPECT_FALSE(Contains(log, "OpenPrinter2W")) << log;

    std::vector<QvEventRecord> events = MonitorEvents();
    // An assertion that stops the test, since the lines below index into the list. This one record
    // is also the base for the later counts.
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ(EVENTLOG_INFORMATION_TYPE, events[0].type);
    EXPECT_EQ(1u, events[0].eventId);
    EXPECT_EQ(0, events[0].category);
    ASSERT_EQ(1u, events[0].strings.size());
    const std::string& text = events[0].strings[0];
    EXPECT_TRUE(Contains(text, "\nQuorvaneMon version:4.7.0220\nInstall dir:C:\\Quorvane\n")) << text;
    EXPECT_TRUE(Contains(text, "Info: Logging configuration successfully loaded\n"));
    EXPECT_TRUE(Contains(text, "Info: Logging factory successfully started\n"));
    EXPECT_TRUE(Contains(text, "rolling parameters: MaxFileSize:10000 KBs, MaxBackupIndex:15\n"));
    // The first process owns the statistics logger; the second process's report is checked below
    // for the lack of this same name.
    EXPECT_TRUE(Contains(text, "qorlog.Quorvane.QuorvaneMon.Statistics"));
    DWORD type = 0;
    EXPECT_EQ("C:\\Quorvane\\QuorvaneSvc.exe", ReadValue("EventMessageFile", &type));
    EXPECT_EQ((DWORD)REG_EXPAND_SZ, type);
    // 7 is 1 + 2 + 4, the error, warning and information event types together.
    EXPECT_EQ("7", ReadValue("TypesSupported", &type));

    // ---- ports through the spooler: added by the user-interface route, which
    // loads the module's own table in this process
    MakePortKeys(1, 2);
    // Leaves a gap at 03. The port added next must fill it: counting the keys and adding one would
    // give the taken 04, and going past the highest would give 05.
    MakePortKeys(4, 4);
    ASSERT_TRUE(AddPortA(nullptr, nullptr, "Quorvane Monitor")) << GetLastError();
    EXPECT_EQ(std::vector<std::string>({"QuorvanePort01:", "QuorvanePort02:", "QuorvanePort03:", "QuorvanePort04:"}),
              PortKeys());
    DWORD needed = 0, count = 0;
    std::vector<BYTE> buffer(4096);
    ASSERT_TRUE(EnumPortsA(nullptr, 2, buffer.data(), (DWORD)buffer.size(), &needed, &count)) << GetLastError();
    int listed = 0;
    for (DWORD i = 0; i < count; ++i) {
        auto& port = reinterpret_cast<PORT_INFO_2A*>(buffer.data())[i];
        // The spooler may list ports of other monitors too, so those with this prefix are picked
        // out; rfind from position 0 matches at the start of the name alone.
        if (std::string(port.pPortName).rfind("QuorvanePort0", 0) == 0) {
            ++listed;
            EXPECT_STREQ("Quorvane Monitor", port.pMonitorName);
            EXPECT_STREQ("Quorvane Port", port.pDescription);
        }
    }
    EXPECT_EQ(4, listed);
    EXPECT_TRUE(DeletePortA(nullptr, nullptr, "QuorvanePort03:")) << GetLastError();
    EXPECT_FALSE(DeletePortA(nullptr, nullptr, "QuorvanePort09:")) << "no such port for the spooler to name";
    EXPECT_TRUE(ConfigurePortA(nullptr, nullptr, "QuorvanePort01:")) << GetLastError();
    // 03 is gone, the refused deletion of 09 removed nothing, and configuring 01 left the keys as
    // they were.
    EXPECT_EQ(std::vector<std::string>({"QuorvanePort01:", "QuorvanePort02:", "QuorvanePort04:"}), PortKeys());
    const std::string afterUi = LogFile("QuorvaneMon.log");
    EXPECT_TRUE(Contains(afterUi, "AddPortUI port 'QuorvanePort03:' successfully added."));
    EXPECT_TRUE(Contains(afterUi, "Opening printer[2] ',XcvMonitor Quorvane Monitor'...")) << afterUi;
    EXPECT_TRUE(Contains(afterUi, "DeletePortUI port 'QuorvanePort03:' successfully deleted."));
    EXPECT_FALSE(Contains(afterUi, "DeletePortUI port 'QuorvanePort09:' successfully deleted."));

    // ---- the user-interface table itself, with the process's one last error
    HMODULE module = LoadLibraryA("QuorvaneMon.dll");
    ASSERT_NE(nullptr, module);
    // The module is loaded already, so this reaches the same instance the spooler uses. The
    // address goes through void* because its real signature differs from the generic one
    // GetProcAddress returns.
    auto initializeUi = reinterpret_cast<PFN_INITIALIZEPRINTMONITORUI>(
        reinterpret_cast<void*>(GetProcAddress(module, "InitializePrintMonitorUI")));
    ASSERT_NE(nullptr, initializeUi);
    PMONITORUI ui = initializeUi();
    ASSERT_NE(nullptr, ui);
    // With 8-byte pointers: the size field padded to 8, plus three functions of 8 bytes, gives 32.
    EXPECT_EQ(32u, ui->dwMonitorUISize);
    auto initialize2 = reinterpret_cast<PFN_INITIALIZEPRINTMONITOR2>(
        reinterpret_cast<void*>(GetProcAddress(module, "InitializePrintMonitor2")));
    auto initialize = reinterpret_cast<PFN_INITIALIZEPRINTMONITOR>(
        reinterpret_cast<void*>(GetProcAddress(module, "InitializePrintMonitor")));
    ASSERT_TRUE(initialize2 && initialize);
    MONITORINIT init = {sizeof(MONITORINIT), nullptr, nullptr, nullptr, TRUE, u"\\\\HOST"};
    HANDLE monitorHandle = nullptr;
    LPMONITOR2 table = initialize2(&init, &monitorHandle);
    ASSERT_NE(nullptr, table);
    // 8 bytes for the padded size field and 19 function pointers: 8 + 152 = 160.
    EXPECT_EQ(160u, table->cbSize);
    // The handle is the address of the caller's own record, not a copy, so the record has to
    // outlive any use of the handle.
    EXPECT_EQ((HANDLE)&init, monitorHandle);
    EXPECT_NE(nullptr, table->pfnXcvDataPort);
    EXPECT_EQ(nullptr, table->pfnGetPrinterDataFromPort);
    // The root is the monitor's key without "\\Ports". It is a mutable string because the legacy
    // entry point takes a non-const pointer.
    std::u16string legacyRoot = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\Quorvane Monitor";
    LPMONITOREX legacy = initialize(legacyRoot.data());
    ASSERT_NE(nullptr, legacy);
    // This size covers the inner Monitor table, 14 pointers of 8 bytes, and not the size field in
    // front of it.
    EXPECT_EQ(112u, legacy->dwMonitorSize);
    EXPECT_EQ(nullptr, legacy->Monitor.pfnOpenPortEx);
    EXPECT_NE(nullptr, legacy->Monitor.pfnGetPrinterDataFromPort);
    // A value no call here would set, so that the ERROR_SUCCESS read afterwards must have been
    // written by the module.
    SetLastError(77);
    EXPECT_TRUE(ui->pfnConfigurePortUI(nullptr, nullptr, u"QuorvanePort01:"));
    EXPECT_EQ((DWORD)ERROR_SUCCESS, GetLastError()) << "the module's last error is the test's";
    // The two sides of the length limit: 51 characters pass the module's own check, 52 do not.
    const std::u16string longest(51, u'p'), tooLong(52, u'p');
    SetLastError(4321);
    EXPECT_FALSE(ui->pfnDeletePortUI(nullptr, nullptr, tooLong.c_str()));
    // Still the value set above, so nothing on the refusal path touched the last error.
    EXPECT_EQ(4321u, GetLastError()) << "refused before any call";
    // The spooler itself refuses an Xcv channel to a port it does not know.
    EXPECT_FALSE(ui->pfnDeletePortUI(nullptr, nullptr, longest.c_str()));
    EXPECT_EQ((DWORD)ERROR_INVALID_PRINTER_NAME, GetLastError()) << "a 51-character name is tried";
    EXPECT_FALSE(ui->pfnDeletePortUI(nullptr, nullptr, u"QuorvanePort09:"));
    EXPECT_EQ((DWORD)ERROR_INVALID_PRINTER_NAME, GetLastError());
    PWSTR added = nullptr;
    ASSERT_TRUE(ui->pfnAddPortUI(nullptr, nullptr, u"Quorvane Monitor", &added)) << GetLastError();
    ASSERT_NE(nullptr, added);
    // 03 is the lowest free number again because it was deleted through the spooler above.
    EXPECT_EQ("QuorvanePort03:", std::string(FromWideText(added, 64)));
    // The name is allocated for the caller, who releases it with GlobalFree; null is its success
    // result.
    EXPECT_EQ(nullptr, GlobalFree(added));

    // ---- a second process finds the main log held: a log of its own, no statistics
    {
        ChildProcess peer({QV_MONITOR_PEER});
        std::vector<std::string> loaded = peer.WaitFor("loaded ([0-9A-F]{8})");
        // Two entries are the whole match and the captured eight hex digits, which also name the
        // peer's log file.
        ASSERT_EQ(2u, loaded.size()) << peer.Output();
        const std::string own = "QuorvaneMon-" + loaded[1] + ".log";
        EXPECT_TRUE(Contains(LogFile(own), "Main log file name:C:\\Quorvane\\QuorvaneMonLogDir\\" + own));
        EXPECT_TRUE(Contains(LogFile(own), "QuorvaneMon loaded."));
        // The peer holds the module until it gets a line of input. The unloading lines are checked
        // after its exit, when they must have been written.
        peer.Type("\n");
        EXPECT_EQ(0, peer.WaitExit());
        EXPECT_TRUE(Contains(LogFile(own), "Unloading QuorvaneMon - Version 4.7.0220 ")) << LogFile(own);
        EXPECT_TRUE(Contains(LogFile(own), std::string(58, '-')));
        events = MonitorEvents();
        ASSERT_EQ(2u, events.size());
        EXPECT_EQ(EVENTLOG_INFORMATION_TYPE, events[1].type) << "held files are no failed load: " << events[1].strings.at(0);
        EXPECT_FALSE(Contains(events[1].strings.at(0), "qorlog.Quorvane.QuorvaneMon.Statistics"))
            << "the second instance has no statistics logger";
        EXPECT_FALSE(Contains(LogFile("QuorvaneMon.log"), "Unloading QuorvaneMon")) << "the first one is still loaded";
    }

    // ---- a configuration file that does not load, and the debug mode
    {
        // The temporary stream closes at the end of the statement, so the file is complete on disk
        // before the peer starts and reads it.
        std::ofstream(QvHostPath("C:\\Quorvane\\QuorvaneMon.qorlog.xml")) << "<logger:configuration><broken";
        ASSERT_TRUE(CQuorvaneCommon::RegSetHKLMQuorvaneMonDebugMode(1));
        ChildProcess peer({QV_MONITOR_PEER});
        std::vector<std::string> loaded = peer.WaitFor("loaded ([0-9A-F]{8})");
        ASSERT_EQ(2u, loaded.size()) << peer.Output();
        const std::string own = LogFile("QuorvaneMon-" + loaded[1] + ".log");
        EXPECT_TRUE(Contains(own, "Error while loading logging factory:\n")) << own;
        EXPECT_TRUE(Contains(own, "Debug Trace mode activated."));
        events = MonitorEvents();
        ASSERT_EQ(3u, events.size());
        EXPECT_EQ(EVENTLOG_WARNING_TYPE, events[2].type);
        // A load with a broken configuration reports a warning with id 2, against information with
        // id 1 for a good one. The module still loads.
        EXPECT_EQ(2u, events[2].eventId);
        EXPECT_TRUE(Contains(events[2].strings.at(0), "Error while loading logging factory :\n"));
        peer.Type("\n");
        EXPECT_EQ(0, peer.WaitExit());
    }

    // ---- the preparation of printer opening, in a configuration that asks for its Debug lines
    {
        // Overwrites the broken file. The root stays at error while one category is lowered to
        // Debug, which brings out the lines looked for below.
        std::ofstream(QvHostPath("C:\\Quorvane\\QuorvaneMon.qorlog.xml"))
            << "<logger:configuration replace=\"false\">\n"
               "    <category name=\"qorlog.Quorvane.Common.MonitorUtilities\" additivity=\"false\">\n"
               "        <priority value=\"Debug\"/>\n"
               "    </category>\n"
               "    <root><priority value=\"error\"/></root>\n"
               "</logger:configuration>\n";
        ChildProcess peer({QV_MONITOR_PEER});
        std::vector<std::string> loaded = peer.WaitFor("loaded ([0-9A-F]{8})");
        ASSERT_EQ(2u, loaded.size()) << peer.Output();
        const std::string own = LogFile("QuorvaneMon-" + loaded[1] + ".log");
        size_t at = own.find("Loading new system calls...");
        for (const char* line : {"'WINSPOOL.DRV' library loaded.", "Trying to get proc address for 'OpenPrinter2W'...",
                                 "'OpenPrinter2W' function supported on this OS.", "QuorvaneMon loaded."}) {
            // Each search starts where the previous line was found, so the lines must appear in
            // this order. The check covers the previous search, before its position is used; the
            // last one is checked after the loop.
            ASSERT_NE(std::string::npos, at) << own;
            at = own.find(line, at);
        }
        EXPECT_NE(std::string::npos, at) << own;
        peer.Type("\n");
        EXPECT_EQ(0, peer.WaitExit());
    }

    // ---- a channel that fails stops the search for a free name at once
    MakePortKeys(1, 500);
    // Starts as TRUE, so the FALSE expected at the end can come from the call alone.
    BOOL result = TRUE;
    DWORD error = 0;
    // The search runs on its own thread so that this one can restart the spooler meanwhile. With 1
    // to 500 all taken, it can't end early by finding a free name.
    std::thread adding([&] {
        result = ui->pfnAddPortUI(nullptr, nullptr, u"Quorvane Monitor", nullptr);
        // Read on the calling thread straight after the call, before anything else can replace the
        // error.
        error = GetLastError();
    });
    // The spooler's restart, early in the search, takes the Xcv handle away.
    EXPECT_TRUE(qvtest::WaitFor([] { return Contains(LogFile("QuorvaneMon.log"), "'QuorvanePort10:'"); }));
    QvRestartSpooler();
    // The thread writes to this scope's variables by reference, so it must have ended before they
    // are read.
    adding.join();
    EXPECT_FALSE(result);
    EXPECT_EQ((DWORD)ERROR_INVALID_HANDLE, error);
    const std::string afterFailure = LogFile("QuorvaneMon.log");
    EXPECT_TRUE(Contains(afterFailure, "AddPortUI/XcvData/PortExists '"));
    EXPECT_FALSE(Contains(afterFailure, "Max ports allocation reached."));
    // The keys were made without the module, so 499 could enter the log through the search alone.
    // Its absence shows that the search stopped at the failure and did not run through the
    // remaining names.
    EXPECT_FALSE(Contains(afterFailure, "QuorvanePort499:")) << "no name tried after the failure";
    // Gives back the reference taken by LoadLibraryA, after the last use of the table's functions.
    FreeLibrary(module);
}

} // namespace
