// The port entry points of both tables against the port store, in both of
// its modes: the listing's layout and sizes, the generated port names, the
// port handles, the legacy additions and deletions, and the entries that are
// present but not implemented.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "PortStoreSupport.h"
#include "monitor/Monitor2.h"
#include "monitor/MonitorCommon.h"
#include "monitor/MonitorEx.h"
#include "monitor/MonitorLog.h"
#include "monitor/MonitorProcess.h"
#include "monitor/MonitorTables.h"
#include "monitor/MonitorUI.h"
#include "monitor/PortData.h"
#include "platform/registry/WinReg.h"
#include "platform/spooler/WinSpool.h"
#include "platform/win32/LastError.h"
#include "printconfig/WideText.h"
#include "testing/LogCapture.h"

// The client API's name of the spooler call, not the monitor's entry point.
#undef AddPortEx

using portstore::Mode;
using portstore::TestMonitor;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

std::string Narrow(LPCWSTR text)
{
    // The converted text is a temporary that lives until the end of this statement, long enough
    // for the returned string to copy it. A null pointer gets its own text, so it can't pass for
    // an empty name.
    return text ? (LPCTSTR)FromWideText(text, (size_t)-1) : "(null)";
}

// Runs each test once per mode against its own store. The helpers hide the one difference in
// calling: the current entries take the monitor handle as first argument, the legacy ones have
// none.
class PortEntries : public ::testing::TestWithParam<Mode>
{
protected:
    PortEntries() : monitor(GetParam()) {}

    bool Current() const { return GetParam() == Mode::Current; }

    BOOL Enum(DWORD level, LPBYTE buffer, DWORD size, DWORD* needed, DWORD* count)
    {
        // A value no entry sets by itself, so a test that then reads ERROR_SUCCESS knows the entry
        // has set it, on success too.
        SetLastError(0xDEAD);
        return Current() ? CMonitor2::EnumPortsW(monitor.Handle(), nullptr, level, buffer, size, needed, count)
                         : CMonitorEx::monexEnumPorts(nullptr, level, buffer, size, needed, count);
    }

    BOOL AddPort(const char16_t* server = nullptr)
    {
        // The entries take writable text, so the arguments are copied into local strings that live
        // through the call. A null server must stay null: a name there, unlike null, has the call
        // refused.
        std::u16string serverName = server ? server : u"", monitorName = u"Quorvane Monitor";
        LPWSTR serverArg = server ? serverName.data() : nullptr;
        SetLastError(0xDEAD);
        return Current() ? CMonitor2::AddPortW(monitor.Handle(), serverArg, nullptr, monitorName.data())
                         : CMonitorEx::monexAddPort(serverArg, nullptr, monitorName.data());
    }

    // The listed port names, as a spooler reads them at level 1.
    std::vector<std::string> Listed()
    {
        // The spooler's usual two calls: the first, without a buffer, only asks for the size, the
        // second fills a buffer of exactly that size. With no ports the size is 0 and the second
        // call succeeds with a count of 0.
        DWORD needed = 0, count = 0;
        Enum(1, nullptr, 0, &needed, &count);
        std::vector<BYTE> buffer(needed);
        std::vector<std::string> names;
        // A failed listing also comes back as an empty list, so a test that expects no ports can't
        // tell the two apart here.
        if (!Enum(1, buffer.data(), needed, &needed, &count))
            return names;
        for (DWORD i = 0; i < count; ++i)
            names.push_back(Narrow(reinterpret_cast<PORT_INFO_1W*>(buffer.data())[i].pName));
        return names;
    }

    TestMonitor monitor;
};

TEST_P(PortEntries, Level2FillsRecordsFromTheStartAndTextsFromTheEndOfAnExactBuffer)
{
    monitor.MakeKey("QuorvanePort01:");
    monitor.MakeKey("QuorvanePort02:");
    DWORD needed = 0, count = 0;
    EXPECT_FALSE(Enum(2, nullptr, 0, &needed, &count));
    EXPECT_EQ((DWORD)ERROR_INSUFFICIENT_BUFFER, GetLastError());
    // Characters of the port name, the monitor name and the description, each with its terminator:
    // 15 + 1, 16 + 1 and 13 + 1. For two ports that is 94 characters or 188 bytes, and with two
    // records of 32 bytes the whole size is 252.
    const DWORD texts = 2 * (16 + 17 + 14) * sizeof(WCHAR);
    ASSERT_EQ(2 * 32 + texts, needed);

    // One byte more than needed, never announced to the entry, shows a write past the end. The
    // fill value shows any write at all.
    std::vector<BYTE> buffer(needed + 1, 0xEE);
    DWORD shortNeeded = 0;
    // A single byte too few is enough for a refusal, which still reports the full size and a count
    // of 0.
    EXPECT_FALSE(Enum(2, buffer.data(), needed - 1, &shortNeeded, &count));
    EXPECT_EQ((DWORD)ERROR_INSUFFICIENT_BUFFER, GetLastError());
    EXPECT_EQ(needed, shortNeeded);
    EXPECT_EQ(0u, count);
    EXPECT_EQ(std::vector<BYTE>(needed + 1, 0xEE), buffer) << "nothing written into a short buffer";

    ASSERT_TRUE(Enum(2, buffer.data(), needed, &needed, &count)) << GetLastError();
    EXPECT_EQ((DWORD)ERROR_SUCCESS, GetLastError());
    ASSERT_EQ(2u, count);
    auto* records = reinterpret_cast<PORT_INFO_2W*>(buffer.data());
    // The texts may begin only after the last record; every text pointer must lie between here and
    // the end of the given size.
    const BYTE* textsStart = buffer.data() + 2 * 32;
    for (DWORD i = 0; i < count; ++i) {
        EXPECT_EQ("QuorvanePort0" + std::to_string(i + 1) + ":", Narrow(records[i].pPortName));
        EXPECT_EQ("Quorvane Monitor", Narrow(records[i].pMonitorName));
        EXPECT_EQ("Quorvane Port", Narrow(records[i].pDescription));
        EXPECT_EQ((DWORD)PORT_TYPE_WRITE, records[i].fPortType);
        EXPECT_EQ(0u, records[i].Reserved);
        for (LPWSTR text : {records[i].pPortName, records[i].pMonitorName, records[i].pDescription}) {
            EXPECT_GE((const BYTE*)text, textsStart);
            EXPECT_LT((const BYTE*)text, buffer.data() + needed);
        }
    }
    // The first port's texts come last in the buffer, its name at the very end.
    EXPECT_EQ(buffer.data() + needed - 16 * sizeof(WCHAR), (const BYTE*)records[0].pPortName);
    EXPECT_EQ(0xEE, buffer[needed]) << "nothing past the given size";
}

TEST_P(PortEntries, Level1ListsNamesAndOtherLevelsAreRefused)
{
    // A registry key name can't hold a backslash, so a comma stands for it in the key and is
    // turned back in the listing: "a,b" is listed as "a\b".
    monitor.MakeKey("a,b");
    DWORD needed = 0, count = 0;
    EXPECT_FALSE(Enum(1, nullptr, 0, &needed, &count));
    // One record holding a single pointer, plus three characters and the terminator: 16 bytes.
    EXPECT_EQ(8u + 4 * sizeof(WCHAR), needed);
    EXPECT_THAT(Listed(), ElementsAre("a\\b"));

    std::vector<BYTE> buffer(256);
    // Values that are not zero, so the zeros checked below must have been written by the refused
    // call. The buffer is large enough, which leaves the level as the only reason to refuse.
    needed = count = 99;
    EXPECT_FALSE(Enum(3, buffer.data(), (DWORD)buffer.size(), &needed, &count));
    EXPECT_EQ((DWORD)ERROR_INVALID_LEVEL, GetLastError());
    EXPECT_EQ(0u, needed);
    EXPECT_EQ(0u, count);
}

TEST_P(PortEntries, TheStoreIsReadAtEveryCall)
{
    DWORD needed = 99, count = 99;
    EXPECT_TRUE(Enum(2, nullptr, 0, &needed, &count)) << "no Ports key: no ports, no error";
    EXPECT_EQ(0u, needed);
    EXPECT_EQ(0u, count);
    monitor.MakeKey("Direct:");
    EXPECT_THAT(Listed(), ElementsAre("Direct:"));
    // Removes the port's key but leaves its parent, so the checks after this meet an empty Ports
    // key, where the first ones met none.
    ASSERT_EQ(ERROR_SUCCESS, RegDeleteKeyA(HKEY_LOCAL_MACHINE, (monitor.PortsPath() + "\\Direct:").c_str()));
    EXPECT_THAT(Listed(), IsEmpty());
    needed = count = 99;
    EXPECT_TRUE(Enum(2, nullptr, 0, &needed, &count)) << "an empty Ports key asks for no buffer either";
    EXPECT_EQ((DWORD)ERROR_SUCCESS, GetLastError());
    EXPECT_EQ(0u, needed);
}

// Ports present before AddPort, and the name it adds.
struct UniqueNameCase {
    // Becomes the end of the test's name, so it may hold only letters and digits.
    const char* name;
    std::vector<std::string> present;
    // The one name the call must create, for the ports listed as present.
    const char* added;
};

// Has no monitor of its own: the mode is only one half of the parameter, so the test body builds
// the monitor and then creates the ports of the case.
class AddPortUnique : public ::testing::TestWithParam<std::tuple<Mode, UniqueNameCase>>
{
};

TEST_P(AddPortUnique, TakesTheSmallestNumberNoPortUses)
{
    TestMonitor monitor(std::get<0>(GetParam()));
    const UniqueNameCase& c = std::get<1>(GetParam());
    for (const std::string& name : c.present)
        monitor.MakeKey(name);
    std::u16string monitorName = u"Quorvane Monitor";
    SetLastError(0xDEAD);
    // The handle itself tells the mode here: the legacy monitor has none, and then the legacy
    // entry is called.
    const BOOL added = monitor.Handle() ? CMonitor2::AddPortW(monitor.Handle(), nullptr, nullptr, monitorName.data())
                                        : CMonitorEx::monexAddPort(nullptr, nullptr, monitorName.data());
    EXPECT_TRUE(added) << GetLastError();
    EXPECT_EQ((DWORD)ERROR_SUCCESS, GetLastError());
    std::vector<std::string> keys = monitor.KeyNames();
    // Exactly one key more than before: the existing ports are kept and nothing else is created.
    EXPECT_EQ(c.present.size() + 1, keys.size());
    EXPECT_NE(keys.end(), std::find(keys.begin(), keys.end(), c.added));
}

// Each case runs in both modes. With ports 1 and 3 present the gap at 2 is filled, not 4 added. In
// the last case the result 02 shows that 01 was read from "Test7Port01:"; had the 7 been read, 1
// would still be free and the answer 01.
INSTANTIATE_TEST_SUITE_P(Cases, AddPortUnique, ::testing::Combine(
    ::testing::Values(Mode::Current, Mode::Legacy),
    ::testing::Values(
        UniqueNameCase{"NoPortsKey", {}, "QuorvanePort01:"},
        UniqueNameCase{"GapAtTwo", {"QuorvanePort01:", "QuorvanePort03:"}, "QuorvanePort02:"},
        UniqueNameCase{"NoDigitsAfterTheMarkerBlockNothing", {"MyPrinter:", "QuorvanePort02:"}, "QuorvanePort01:"},
        UniqueNameCase{"NamesWithoutTheMarkerAreSkipped", {"LPR1:", "QuorvanePort01:"}, "QuorvanePort02:"},
        UniqueNameCase{"TheLastMarkerCounts", {"Test7Port01:"}, "QuorvanePort02:"})),
    [](const auto& info) {
        // The mode goes in front because the same case runs in both modes and test names must
        // differ.
        return std::string(portstore::ModeName(std::get<0>(info.param))) + std::get<1>(info.param).name;
    });

TEST(AddPortUniqueAtTheLimit, FiveHundredPortsTakenGives501)
{
    TestMonitor monitor(Mode::Current);
    // A fatal failure inside the helper only ends the helper; the macro ends this test too, so it
    // doesn't go on with too few ports.
    ASSERT_NO_FATAL_FAILURE(portkeys::MakePortKeys(monitor.PortsPath(), 1, 500));
    std::u16string monitorName = u"Quorvane Monitor";
    EXPECT_TRUE(CMonitor2::AddPortW(monitor.Handle(), nullptr, nullptr, monitorName.data())) << GetLastError();
    std::vector<std::string> keys = monitor.KeyNames();
    EXPECT_EQ(501u, keys.size());
    // The number grows to three digits where it needs them; the two digits of the smaller names
    // are a minimum width.
    EXPECT_NE(keys.end(), std::find(keys.begin(), keys.end(), "QuorvanePort501:"));
}

TEST_P(PortEntries, AddPortWithAServerNameIsRefusedAndAddsNothing)
{
    // Adding is for the local machine only. The key list below shows that the refusal comes before
    // anything is written to the store.
    EXPECT_FALSE(AddPort(u"\\\\OTHER"));
    EXPECT_EQ((DWORD)ERROR_ACCESS_DENIED, GetLastError());
    EXPECT_THAT(monitor.KeyNames(), IsEmpty());
}

TEST_P(PortEntries, PortHandlesNeedNoKeyAndKeepAtMost63Characters)
{
    struct OpenCase { std::u16string name; DWORD error; std::string kept; };
    // Longer than the port keeps: 63 of the 70 characters remain, and the open succeeds without
    // any error.
    const std::u16string longName(70, u'x');
    for (const OpenCase& c : {OpenCase{u"NoKey:", ERROR_SUCCESS, "NoKey:"},
                              OpenCase{longName, ERROR_SUCCESS, std::string(63, 'x')},
                              OpenCase{u"", ERROR_INVALID_PARAMETER, ""}}) {
        std::u16string name = c.name;
        // Not null beforehand, so the null seen after a refused open was put there by the entry.
        HANDLE port = (HANDLE)1;
        SetLastError(0xDEAD);
        const BOOL opened = Current() ? CMonitor2::OpenPort(monitor.Handle(), name.data(), &port)
                                      : CMonitorEx::monexOpenPort(name.data(), &port);
        EXPECT_EQ(c.error == ERROR_SUCCESS, opened != FALSE);
        EXPECT_EQ(c.error, GetLastError());
        if (!opened) {
            EXPECT_EQ(nullptr, port);
            // A refused open gives no handle, so there is nothing to look into or to close.
            continue;
        }
        ASSERT_NE(nullptr, port);
        // The handle given to the spooler is the address of the port object, which lets the test
        // read the name it kept.
        EXPECT_EQ(c.kept, (LPCTSTR)static_cast<CPortData*>(port)->GetPortName());
        EXPECT_TRUE(Current() ? CMonitor2::ClosePort(port) : CMonitorEx::monexClosePort(port));
        EXPECT_EQ((DWORD)ERROR_SUCCESS, GetLastError());
    }
    EXPECT_THAT(monitor.KeyNames(), IsEmpty()) << "opening looks at no key";
}

TEST_P(PortEntries, DocumentEntriesOfAPortWithoutConfiguration)
{
    std::u16string name = u"QuorvanePort01:", printer = u"P";
    HANDLE port = nullptr;
    // Opens through the function that returns an error code instead of setting the last error; the
    // document entries tested here are the same for both tables.
    ASSERT_TRUE(monitorOpenPort(name.c_str(), &port) == ERROR_SUCCESS);
    BYTE data[4] = {1, 2, 3, 4};
    DWORD written = 7, read = 7;
    SetLastError(0);
    // Fails before a job exists, and that sets up the next check: a write without a job reports
    // all 4 bytes as taken, so the caller has no rest to offer again.
    EXPECT_FALSE(CMonitorCommon::monStartDocPort(port, printer.data(), 1, 1, nullptr));
    EXPECT_EQ((DWORD)ERROR_INTERNAL_ERROR, GetLastError()) << "the port has no key to read";
    EXPECT_TRUE(CMonitorCommon::monWritePort(port, data, 4, &written)) << "no job started: the data are dropped";
    EXPECT_EQ(4u, written);
    // Reading is a success that brings no data: the count goes from 7 to 0.
    EXPECT_TRUE(CMonitorCommon::monReadPort(port, data, 4, &read));
    EXPECT_EQ(0u, read);
    EXPECT_TRUE(CMonitorCommon::monSetPortTimeOuts(port, nullptr, 0));
    // The last argument is reserved and must be 0; any other value is refused, here with the same
    // null time-outs that passed just before.
    EXPECT_FALSE(CMonitorCommon::monSetPortTimeOuts(port, nullptr, 1));
    EXPECT_EQ((DWORD)ERROR_INVALID_PARAMETER, GetLastError());
    monitorClosePort(port);
}

INSTANTIATE_TEST_SUITE_P(Modes, PortEntries, ::testing::Values(Mode::Current, Mode::Legacy),
                         [](const auto& info) { return std::string(portstore::ModeName(info.param)); });

TEST(Monitor2Entries, TheUnimplementedOnesFailWithInternalError)
{
    // Static, so the capture is attached only once in a process, and never deleted, so the
    // logger's target stays valid until the process ends. Clearing it then drops the lines of an
    // earlier run of this test.
    static qvtest::LogCapture* log =
        &(new qvtest::LogCapture("Monitor2Capture"))->Attach("qorlog.Quorvane.QuorvaneMon.Monitor2", LogLevelDebug);
    log->Clear();
    TestMonitor monitor(Mode::Current);
    std::u16string name = u"QuorvanePort01:";
    // A proper record with a name, so the failure can't be put down to a bad argument.
    PORT_INFO_1W record = {name.data()};
    HANDLE port = (HANDLE)1;
    // The names are spelled as the log spells them, because the expected log line is built from
    // them. Shutdown returns nothing; its wrapper returns FALSE only to fit the list, and the last
    // error and the log line are its real checks.
    const std::vector<std::pair<const char*, std::function<BOOL()>>> entries = {
        {"OpenPortEx", [&] { return CMonitor2::OpenPortEx(monitor.Handle(), nullptr, name.data(), name.data(), &port,
                                                          nullptr); }},
        {"AddPortEx", [&] { return CMonitor2::AddPortEx(monitor.Handle(), nullptr, 1, (LPBYTE)&record, nullptr); }},
        {"ConfigurePort", [&] { return CMonitor2::ConfigurePortW(monitor.Handle(), nullptr, nullptr, name.data()); }},
        {"DeletePort", [&] { return CMonitor2::DeletePortW(monitor.Handle(), nullptr, nullptr, name.data()); }},
        {"Shutdown", [&] { CMonitor2::Shutdown(monitor.Handle()); return FALSE; }}};
    for (const auto& [entry, call] : entries) {
        SetLastError(0);
        EXPECT_FALSE(call()) << entry;
        EXPECT_EQ((DWORD)ERROR_INTERNAL_ERROR, GetLastError()) << entry;
        EXPECT_TRUE(log->Has(std::string("<m2.") + entry + " ('##### NOT IMPLEMENTED ##### ')")) << entry;
    }
    // OpenPortEx failed but still set the handle to null, so a caller that ignores the result
    // isn't left with the old value.
    EXPECT_EQ(nullptr, port);
    EXPECT_THAT(monitor.KeyNames(), IsEmpty());
}

TEST(MonitorExEntries, AddPortExAddsTheRecordsPortAndDeletePortRemovesIt)
{
    TestMonitor monitor(Mode::Legacy);
    std::u16string name = u"Legacy01:", other = u"Legacy02:", server = u"\\\\OTHER";
    PORT_INFO_1W level1 = {name.data()};
    // The monitor name and description are null: adding needs only the port's name from a level 2
    // record.
    PORT_INFO_2W level2 = {other.data(), nullptr, nullptr, 0, 0};
    struct AddCase { std::u16string* server; DWORD level; LPBYTE record; DWORD error; };
    // The order of the rows matters: the second repeats the first and is refused only because that
    // one has created the port. The row with level 3 passes a good record, so the level alone is
    // at fault there, and the last differs from the first only by its server.
    for (const AddCase& c : {AddCase{nullptr, 1, (LPBYTE)&level1, ERROR_SUCCESS},
                             AddCase{nullptr, 1, (LPBYTE)&level1, ERROR_ALREADY_EXISTS},
                             AddCase{nullptr, 2, (LPBYTE)&level2, ERROR_SUCCESS},
                             AddCase{nullptr, 3, (LPBYTE)&level1, ERROR_INVALID_LEVEL},
                             AddCase{nullptr, 1, nullptr, ERROR_INVALID_PARAMETER},
                             AddCase{&server, 1, (LPBYTE)&level1, ERROR_ACCESS_DENIED}}) {
        SetLastError(0xDEAD);
        EXPECT_EQ(c.error == ERROR_SUCCESS,
                  CMonitorEx::monexAddPortEx(c.server ? c.server->data() : nullptr, c.level, c.record, nullptr) != FALSE);
        EXPECT_EQ(c.error, GetLastError()) << "level " << c.level;
    }
    // Six calls and two ports: none of the four refused ones has left a key.
    EXPECT_THAT(monitor.KeyNames(), ElementsAre("Legacy01:", "Legacy02:"));

    EXPECT_TRUE(CMonitorEx::monexDeletePort(nullptr, nullptr, name.data()));
    EXPECT_EQ((DWORD)ERROR_SUCCESS, GetLastError());
    // The same name a second time: its key is gone, so the port is now unknown, and the other port
    // is untouched.
    EXPECT_FALSE(CMonitorEx::monexDeletePort(nullptr, nullptr, name.data()));
    EXPECT_EQ((DWORD)ERROR_UNKNOWN_PORT, GetLastError());
    EXPECT_THAT(monitor.KeyNames(), ElementsAre("Legacy02:"));

    // Nothing to configure: the message box is answered and the port stays.
    EXPECT_TRUE(CMonitorEx::monexConfigurePort(nullptr, nullptr, other.data()));
    DWORD returned = 9;
    // Succeeds without delivering anything, and sets the returned size to 0 even with no buffer
    // given.
    EXPECT_TRUE(CMonitorEx::monexGetPrinterDataFromPort((HANDLE)1, 0, nullptr, nullptr, 0, nullptr, 0, &returned));
    EXPECT_EQ(0u, returned);
}

TEST(EntryTables, HaveTheSizesAndTheMonitorHandleTheSpoolerExpects)
{
    MONITORINIT init = {sizeof(MONITORINIT), nullptr, nullptr, nullptr, TRUE, u"\\\\HOST"};
    HANDLE handle = nullptr;
    // The second round shows that a repeated call gives the same size and handle again.
    for (int call = 0; call < 2; ++call) {
        LPMONITOR2 table = InitializeMonitor2Table(&init, &handle);
        ASSERT_NE(nullptr, table);
        // On 64 bits this is the size field, padded to 8 bytes, and 19 function pointers: 8 + 19 *
        // 8.
        EXPECT_EQ(160u, table->cbSize) << "no Windows 2000 here, also when called again";
        // The monitor handle is the address of the spooler's own structure, not a copy, so that
        // structure must live as long as the handle is used.
        EXPECT_EQ((HANDLE)&init, handle);
        EXPECT_EQ(nullptr, table->pfnGetPrinterDataFromPort);
        EXPECT_EQ(nullptr, table->pfnSendRecvBidiDataFromPort);
        EXPECT_EQ(&CMonitor2::XcvDataPort, table->pfnXcvDataPort);
    }
    EXPECT_FALSE(IsWindows2000());

    std::u16string root = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\Quorvane Monitor";
    LPMONITOREX legacy = InitializeMonitorExTable(root.data());
    ASSERT_NE(nullptr, legacy);
    // Counts only the 14 function pointers of the inner table, 14 * 8, and not the size field in
    // front of them.
    EXPECT_EQ(112u, legacy->dwMonitorSize);
    EXPECT_EQ(nullptr, legacy->Monitor.pfnOpenPortEx);
    EXPECT_EQ(&CMonitorEx::monexGetPrinterDataFromPort, legacy->Monitor.pfnGetPrinterDataFromPort);
    // The legacy entries get no handle, so the path of their keys is kept from this call on: the
    // given root with "\Ports" added.
    EXPECT_STREQ("SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\Quorvane Monitor\\Ports",
                 GetLegacyPortsKeyPath());

    PMONITORUI ui = InitializeMonitorUITable();
    ASSERT_NE(nullptr, ui);
    // The size field, padded to 8 bytes, and three function pointers.
    EXPECT_EQ(32u, ui->dwMonitorUISize);
}

} // namespace

namespace {

// Every way out of an entry point leaves the trace depth where it was.
TEST(EntryTraces, BracketEveryWayOut)
{
    static qvtest::LogCapture* log =
        &(new qvtest::LogCapture("MonitorTraceCapture"))->Attach("qorlog.Quorvane.QuorvaneMon.Monitor", LogLevelTrace);
    log->Clear();
    TestMonitor monitor(Mode::Current);
    std::u16string name = u"QuorvanePort01:", empty = u"";
    // Sixty characters, meant to send the dialog entry out by an early way instead of into a
    // dialog.
    const std::u16string longMonitor(60, u'm');
    DWORD needed = 0, count = 0;
    HANDLE port = nullptr;
    // Each call takes an early way out, such as an unknown level, an empty name, an entry not
    // implemented or a null port, because those are the returns where a closing trace is most
    // easily missed.
    const std::vector<std::pair<const char*, std::function<void()>>> calls = {
        {"CMonitor2::EnumPortsW", [&] { CMonitor2::EnumPortsW(monitor.Handle(), nullptr, 3, nullptr, 0, &needed, &count); }},
        {"CMonitor2::OpenPort", [&] { CMonitor2::OpenPort(monitor.Handle(), empty.data(), &port); }},
        {"CMonitor2::DeletePortW", [&] { CMonitor2::DeletePortW(monitor.Handle(), nullptr, nullptr, name.data()); }},
        {"CMonitorEx::monexAddPortEx", [&] { CMonitorEx::monexAddPortEx(nullptr, 3, nullptr, nullptr); }},
        {"CMonitorUI::muiAddPortUI", [&] { CMonitorUI::muiAddPortUI(nullptr, nullptr, longMonitor.c_str(), nullptr); }},
        {"CMonitorCommon::monEndDocPort", [&] { CMonitorCommon::monEndDocPort(nullptr); }}};
    for (const auto& [entry, call] : calls) {
        call();
        // The depth is shared by all entries: if one left it at 1, each later trace would show a
        // wrong level, so it is checked after every call.
        EXPECT_EQ(0, GetTraceDepth()) << entry;
        // The number in brackets is the depth: 01 once the entry is entered, 00 when it is left.
        EXPECT_TRUE(log->Has(std::string("<cs for ") + entry + " (01).")) << entry;
        EXPECT_TRUE(log->Has(std::string(">cs for ") + entry + " (00).")) << entry;
    }
    // The logger is shared by the whole process, so it goes back to info here and later tests
    // don't run with tracing on.
    CLogFactory::Get().GetLogger("qorlog.Quorvane.QuorvaneMon.Monitor").SetPriority(LogLevelInfo);
}

} // namespace
