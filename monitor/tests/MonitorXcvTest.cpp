/*
 * Drives the monitor's Xcv interface the way a spooler client does: open a handle on an object
 * name, send a named command with input and output buffers, close the handle. The helpers build
 * the binary inputs, XcvFixture supplies a store with one configured port and an open handle, and
 * a large table checks status, needed size, output and remaining ports for each command. The
 * single tests after it cover stored values, log lines, the exact bytes of the returned record,
 * and opening and closing. Output buffers and sizes are filled with marker values first, so that
 * untouched memory can be told from written memory.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "PortStoreSupport.h"
#include "monitor/Monitor2.h"
#include "monitor/MonitorProcess.h"
#include "monitor/MonitorRegistry.h"
#include "monitor/MonitorXcv.h"
#include "platform/spooler/WinSpool.h"
#include "platform/win32/LastError.h"
#include "platform/win32/Module.h"
#include "printconfig/WideText.h"
#include "printconfig/XcvPortRecord.h"
#include "testing/ChildProcess.h"
#include "testing/LogCapture.h"
#include "testing/MachineFolder.h"

using portstore::Mode;
using portstore::TestMonitor;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace {

typedef std::vector<BYTE> Bytes;

const char kExisting[] = "Existing";

// One capture serves all tests and is never freed. XcvFixture clears it after its setup, so a test
// that opens further ports has to clear it again itself.
qvtest::LogCapture& XcvLog()
{
    static qvtest::LogCapture* capture = [] {
        auto* made = new qvtest::LogCapture("MonitorXcvCapture");
        made->Attach("qorlog.Quorvane.QuorvaneMon.MonitorCommon", LogLevelDebug);
        // Error level is enough here: the "Unable to get" lines for unreadable values, which two
        // tests look for, come from this logger.
        made->Attach("qorlog.Quorvane.QuorvaneMon.MonitorRegistry", LogLevelError);
        made->Attach("qorlog.Quorvane.QuorvaneMon.Monitor2", LogLevelDebug);
        return made;
    }();
    return *capture;
}

// The reference settings of a port, with different texts and several different numbers so that
// mixed-up fields show. GetConfigRecordMatchesAnIndependentEncoder repeats the same values as
// script arguments, so a change here must be made there too.
TXcvPortValues Configured(LPCTSTR name)
{
    TXcvPortValues values;
    values.PortName = name;
    values.Description = "Étage 2";
    values.RemoteHost = "srv1:4558,srv2";
    values.PortType = 4;
    values.NoCompression = 1;
    values.NetPrinting = 1;
    values.UseLocalPrinterName = 0;
    values.Archived = 1;
    values.MaxBandwidth = 512;
    values.DynamicHosting = 1;
    values.RemotePrinter = "\\\\srv1\\HP LaserJet";
    values.DynamicIdentifier = "floor-2";
    values.CreateSpoolFile = 1;
    return values;
}

Bytes Record(const TXcvPortValues& values)
{
    Bytes data(XCV_PORT_CONFIG_SIZE);
    EncodeXcvPortConfig(values, data.data());
    return data;
}

// Sets only the version apart from the reference settings, for the commands that check it and
// those that ignore it.
Bytes Record(LPCTSTR name, DWORD version)
{
    TXcvPortValues values = Configured(name);
    values.Version = version;
    return Record(values);
}

// Builds a valid query and then changes it. A smaller size cuts the end off: 135 gives a query one
// byte short of the 136 that are accepted.
Bytes Query(DWORD version, DWORD size = XCV_PORT_QUERY_SIZE)
{
    Bytes data(XCV_PORT_QUERY_SIZE);
    EncodeXcvPortQuery("", data.data());
    // Just the byte at offset 128 is replaced, which is enough for the small version numbers used
    // here.
    data[128] = (BYTE)version;
    data.resize(size);
    return data;
}

Bytes Deletion(LPCTSTR name)
{
    Bytes data(XCV_PORT_DELETE_SIZE);
    EncodeXcvPortDelete(name, data.data());
    return data;
}

// A name as UTF-16 with its zero.
Bytes Name(LPCTSTR name)
{
    const std::u16string wide = ToWideText(name);
    // The buffer starts out zeroed and has one unit more than the text, which leaves the closing
    // zero in place. "Existing" gives 18 bytes.
    Bytes data((wide.size() + 1) * 2, 0);
    std::memcpy(data.data(), wide.data(), wide.size() * 2);
    return data;
}

std::string ModulePath()
{
    char path[2048] = "";
    GetModuleFileNameA(GetMonitorModule(), path, sizeof(path));
    return path;
}

// What "MonitorUI" must return. The size of this result, in bytes and with the closing zero, is
// also the needed size it reports.
Bytes ModulePathBytes()
{
    return Name(ModulePath().c_str());
}

// An open Xcv handle of the current interface on a store with the port
// "Existing" fully configured.
class XcvFixture
{
public:
    XcvFixture(LPCTSTR object, ACCESS_MASK access) : monitor(Mode::Current)
    {
        // EXPECT and not ASSERT, because a constructor cannot return early the way a failed ASSERT
        // requires.
        EXPECT_EQ((DWORD)ERROR_SUCCESS, AddPortFromRecord(monitor.Handle(), Configured(kExisting)));
        const std::u16string wide = ToWideText(object);
        // The object need not be an existing port: opening "Missing" works, and the command sent
        // later reports the problem.
        EXPECT_TRUE(CMonitor2::XcvOpenPort(monitor.Handle(), wide.c_str(), access, &xcv));
        // Setup writes log lines of its own; without this, the tests would find them among those
        // of their command.
        XcvLog().Clear();
    }
    // The handle is closed here, before the members are destroyed, so the monitor it was opened on
    // is still there.
    ~XcvFixture() { CMonitor2::XcvClosePort(xcv); }
    XcvFixture(const XcvFixture&) = delete;
    XcvFixture& operator=(const XcvFixture&) = delete;

    // Sends one command and keeps the results in output and needed. Input is taken by value
    // because the call wants a writable pointer.
    DWORD Run(LPCTSTR command, Bytes input, DWORD outputSize)
    {
        const std::u16string wide = ToWideText(command);
        // Marker contents: a byte still 0xEE or a needed size still 12345 afterwards was not
        // written by the command.
        output.assign(outputSize, 0xEE);
        needed = 12345;
        // Empty buffers are passed as null with size 0, so the table also covers calls without any
        // input or output.
        return CMonitor2::XcvDataPort(xcv, wide.c_str(), input.empty() ? nullptr : input.data(), (DWORD)input.size(),
                                      output.empty() ? nullptr : output.data(), outputSize, &needed);
    }

    TestMonitor monitor;
    HANDLE xcv = nullptr;
    Bytes output;
    DWORD needed = 0;
};

// Untouched means that each byte still has its marker. Zero means the command cleared the buffer
// before it failed. The other two name the expected contents.
enum class Output { Untouched, Zero, Config, ModulePath };
enum class Needed { Untouched, ModulePath };

// One command on a fresh store. The object decides what the handle refers to, the monitor or a
// port, and the access decides whether commands that need administration rights are refused.
struct XcvCase {
    const char* label;
    const char* object;
    ACCESS_MASK access;
    const char* command;
    Bytes input;
    DWORD outputSize;
    DWORD status;
    Needed needed;
    Output output;
    std::vector<std::string> keys;    // the port keys afterwards
};

// Changing commands and reading a configuration need the administer right; "PortExists" and
// "MonitorUI" must work with kUser alone.
const ACCESS_MASK kAdmin = SERVER_ACCESS_ADMINISTER | SERVER_ACCESS_ENUMERATE;
const ACCESS_MASK kUser = SERVER_ACCESS_ENUMERATE;
const char kMonitorName[] = "Quorvane Monitor";

class XcvCommands : public ::testing::TestWithParam<XcvCase> {};

TEST_P(XcvCommands, GiveStatusNeededSizeOutputAndPorts)
{
    const XcvCase& c = GetParam();
    XcvFixture fixture(c.object, c.access);
    // The command returns its status and also leaves it as the last error; clearing it first makes
    // sure that an old value isn't mistaken for the new one.
    SetLastError(0);
    EXPECT_EQ(c.status, fixture.Run(c.command, c.input, c.outputSize));
    EXPECT_EQ(c.status, GetLastError());
    // Only "MonitorUI" writes the needed size, even when it fails for lack of room. In all other
    // cases the marker must survive.
    EXPECT_EQ(c.needed == Needed::ModulePath ? (DWORD)ModulePathBytes().size() : 12345u, fixture.needed);
    switch (c.output) {
    case Output::Untouched:
        EXPECT_EQ(Bytes(c.outputSize, 0xEE), fixture.output);
        break;
    case Output::Zero:
        EXPECT_EQ(Bytes(c.outputSize, 0), fixture.output);
        break;
    case Output::Config: {
        TXcvPortValues values;
        // ASSERT, because the fields below mean nothing if the record could not be decoded.
        ASSERT_TRUE(DecodeXcvPortConfig(fixture.output.data(), (DWORD)fixture.output.size(), values));
        EXPECT_STREQ(kExisting, values.PortName);
        EXPECT_STREQ("floor-2", values.DynamicIdentifier);
        break;
    }
    case Output::ModulePath: {
        Bytes expected = ModulePathBytes();
        // The path fills just the start of the 2048 bytes; the rest must still have the marker, so
        // writing past the path's end would fail the comparison.
        expected.resize(c.outputSize, 0xEE);
        EXPECT_EQ(expected, fixture.output);
        break;
    }
    }
    EXPECT_THAT(fixture.monitor.KeyNames(), ElementsAreArray(c.keys));
}

// The keys after a command that fails or merely reads: the fixture's own port and no other.
const std::vector<std::string> kOnlyExisting = {kExisting};

// Statuses are Win32 codes: 5 access denied, 87 invalid parameter, 122 wrong buffer size, 124
// unsupported version, 183 port already there, 1796 unknown port. "PortExists" answers 1802 when
// the port exists and 0 when it doesn't. "AddPort" and "DeletePort" take either a full record or a
// bare name. "GetConfig" wants exactly 4276 bytes of output, so 4277 fails as 0 does; for a
// missing port it clears the output before it fails.
INSTANTIATE_TEST_SUITE_P(
    Cases, XcvCommands,
    ::testing::Values(
        XcvCase{"AddPortRecordAnyVersion", kMonitorName, kAdmin, "AddPort", Record("New", 7), 0, 0,
                Needed::Untouched, Output::Untouched, {kExisting, "New"}},
        XcvCase{"AddPortByName", kMonitorName, kAdmin, "AddPort", Name("QuorvanePort07:"), 0, 0, Needed::Untouched,
                Output::Untouched, {kExisting, "QuorvanePort07:"}},
        XcvCase{"AddPortNameInOtherCase", kMonitorName, kAdmin, "AddPort", Name("EXISTING"), 0, 183,
                Needed::Untouched, Output::Untouched, kOnlyExisting},
        XcvCase{"AddPortRecordOfExisting", kMonitorName, kAdmin, "AddPort", Record(kExisting, 1), 0, 183,
                Needed::Untouched, Output::Untouched, kOnlyExisting},
        XcvCase{"AddPortEmptyName", kMonitorName, kAdmin, "AddPort", {}, 0, 87, Needed::Untouched,
                Output::Untouched, kOnlyExisting},
        XcvCase{"AddPortNotAdmin", kMonitorName, kUser, "AddPort", Name("New"), 0, 5, Needed::Untouched,
                Output::Untouched, kOnlyExisting},
        XcvCase{"DeletePortRecord", kMonitorName, kAdmin, "DeletePort", Deletion(kExisting), 0, 0, Needed::Untouched,
                Output::Untouched, {}},
        XcvCase{"DeletePortByName", kMonitorName, kAdmin, "DeletePort", Name(kExisting), 0, 0, Needed::Untouched,
                Output::Untouched, {}},
        XcvCase{"DeletePortMissing", kMonitorName, kAdmin, "DeletePort", Name("Missing"), 0, 1796, Needed::Untouched,
                Output::Untouched, kOnlyExisting},
        XcvCase{"DeletePortEmptyName", kMonitorName, kAdmin, "DeletePort", {}, 0, 1796, Needed::Untouched,
                Output::Untouched, kOnlyExisting},
        XcvCase{"DeletePortNotAdmin", kMonitorName, kUser, "DeletePort", Name(kExisting), 0, 5, Needed::Untouched,
                Output::Untouched, kOnlyExisting},
        XcvCase{"GetConfig", kExisting, kAdmin, "GetConfig", Query(1), 4276, 0, Needed::Untouched, Output::Config,
                kOnlyExisting},
        XcvCase{"GetConfigInfo", kExisting, kAdmin, "GetConfigInfo", Query(1), 4276, 0, Needed::Untouched,
                Output::Config, kOnlyExisting},
        XcvCase{"GetConfigVersion2", kExisting, kAdmin, "GetConfig", Query(2), 4276, 124, Needed::Untouched,
                Output::Untouched, kOnlyExisting},
        XcvCase{"GetConfigOutputOneOver", kExisting, kAdmin, "GetConfig", Query(1), 4277, 122, Needed::Untouched,
                Output::Untouched, kOnlyExisting},
        XcvCase{"GetConfigNoOutput", kExisting, kAdmin, "GetConfig", Query(1), 0, 122, Needed::Untouched,
                Output::Untouched, kOnlyExisting},
        XcvCase{"GetConfigShortInput", kExisting, kAdmin, "GetConfig", Query(1, 135), 4276, 122, Needed::Untouched,
                Output::Untouched, kOnlyExisting},
        XcvCase{"GetConfigMissingPort", "Missing", kAdmin, "GetConfig", Query(1), 4276, 1796, Needed::Untouched,
                Output::Zero, kOnlyExisting},
        XcvCase{"GetConfigNotAdmin", kExisting, kUser, "GetConfig", Query(1), 4276, 5, Needed::Untouched,
                Output::Untouched, kOnlyExisting},
        XcvCase{"SetConfigMissingPortCreatesNone", "Missing", kAdmin, "SetConfig", Record("Missing", 1), 0, 1796,
                Needed::Untouched, Output::Untouched, kOnlyExisting},
        XcvCase{"SetConfigVersion2", kExisting, kAdmin, "SetConfig", Record(kExisting, 2), 0, 124,
                Needed::Untouched, Output::Untouched, kOnlyExisting},
        XcvCase{"SetConfigQuerySized", kExisting, kAdmin, "SetConfigInfo", Query(1), 0, 122, Needed::Untouched,
                Output::Untouched, kOnlyExisting},
        XcvCase{"SetConfigNotAdmin", kExisting, kUser, "SetConfig", Record(kExisting, 1), 0, 5, Needed::Untouched,
                Output::Untouched, kOnlyExisting},
        XcvCase{"PortExistsNotAdmin", kMonitorName, kUser, "PortExists", Name(kExisting), 0, 1802,
                Needed::Untouched, Output::Untouched, kOnlyExisting},
        XcvCase{"PortExistsRecord", kMonitorName, kUser, "PortExists", Record(kExisting, 1), 0, 1802,
                Needed::Untouched, Output::Untouched, kOnlyExisting},
        XcvCase{"PortExistsMissing", kMonitorName, kUser, "PortExists", Name("Missing"), 0, 0, Needed::Untouched,
                Output::Untouched, kOnlyExisting},
        XcvCase{"PortExistsNoInput", kMonitorName, kUser, "PortExists", {}, 0, 0, Needed::Untouched,
                Output::Untouched, kOnlyExisting},
        XcvCase{"MonitorUISmallOutput", kMonitorName, kUser, "MonitorUI", {}, 10, 122, Needed::ModulePath,
                Output::Untouched, kOnlyExisting},
        XcvCase{"MonitorUINoOutputTellsTheSize", kMonitorName, kUser, "MonitorUI", {}, 0, 122, Needed::ModulePath,
                Output::Untouched, kOnlyExisting},
        XcvCase{"MonitorUI", kMonitorName, kUser, "MonitorUI", {}, 2048, 0, Needed::ModulePath, Output::ModulePath,
                kOnlyExisting},
        XcvCase{"CommandInOtherCase", kMonitorName, kAdmin, "addport", Name("New"), 0, 87, Needed::Untouched,
                Output::Untouched, kOnlyExisting}),
    [](const auto& info) { return std::string(info.param.label); });

std::vector<std::string> ValuesOf(TestMonitor& monitor, const char* port)
{
    return monitor.ValueNames(port);
}

// The names are compared in this order, so a change in the order of writing can fail the test even
// when all twelve are there.
const std::vector<std::string> kTwelveValues = {"PortType",      "Description",    "NetPrinting",       "UseLocalPrinterName",
                                                "NoCompression", "RemoteHost",     "RemotePrinter",     "Archived",
                                                "MaxBandwidth",  "DynamicHosting", "DynamicIdentifier", "CreateSpoolFile"};

TEST(MonitorXcv, AddPortFromARecordWritesTheTwelveValues)
{
    XcvFixture fixture(kMonitorName, kAdmin);
    EXPECT_EQ(0u, fixture.Run("AddPort", Record("New", 0), 0));
    EXPECT_THAT(ValuesOf(fixture.monitor, "New"), ElementsAreArray(kTwelveValues));
    // A bare name creates the key alone. Such a port has no settings until "SetConfig" writes
    // them.
    EXPECT_EQ(0u, fixture.Run("AddPort", Name("Bare"), 0));
    EXPECT_THAT(ValuesOf(fixture.monitor, "Bare"), IsEmpty());
}

TEST(MonitorXcv, SetConfigWritesThePortOfTheHandleNotTheRecords)
{
    XcvFixture fixture(kExisting, kAdmin);
    // The record names a port other than the handle's. The name has to be ignored: "Other" must
    // not appear and "Existing" must get the new settings.
    TXcvPortValues changed = Configured("Other");
    changed.Description = "changed";
    changed.MaxBandwidth = 64;
    EXPECT_EQ(0u, fixture.Run("SetConfig", Record(changed), 0));
    EXPECT_THAT(fixture.monitor.KeyNames(), ElementsAre(kExisting));
    EXPECT_EQ(0u, fixture.Run("GetConfig", Query(1), 4276));
    TXcvPortValues read;
    ASSERT_TRUE(DecodeXcvPortConfig(fixture.output.data(), 4276, read));
    EXPECT_STREQ(kExisting, read.PortName);
    EXPECT_STREQ("changed", read.Description);
    EXPECT_EQ(64u, read.MaxBandwidth);
    // The query asks for version 1, yet the returned record leaves its own version and size fields
    // at 0.
    EXPECT_EQ(0u, read.Version);
    EXPECT_EQ(0u, read.Size);
}

TEST(MonitorXcv, GetConfigOfAPortAddedByNameIsZeroAfterOneErrorPerValue)
{
    XcvFixture fixture(kMonitorName, kAdmin);
    ASSERT_EQ(0u, fixture.Run("AddPort", Name("Bare"), 0));
    HANDLE bare = nullptr;
    // The fixture's handle is on the monitor, so reading the new port's settings takes a second
    // handle on the same store.
    ASSERT_TRUE(CMonitor2::XcvOpenPort(fixture.monitor.Handle(), u"Bare", kAdmin, &bare));
    // Cleared again, because adding and opening have logged since the fixture's own clearing and
    // the errors are counted below.
    XcvLog().Clear();
    Bytes query = Query(1), output(4276, 0xEE);
    DWORD needed = 0;
    EXPECT_EQ(0u, CMonitor2::XcvDataPort(bare, u"GetConfig", query.data(), 136, output.data(), 4276, &needed));
    EXPECT_TRUE(CMonitor2::XcvClosePort(bare));
    // The name stands at the very start of the record, 10 bytes for "Bare" with its zero.
    // Everything after it must be zero, so no marker byte may remain.
    Bytes expected(4276, 0);
    const Bytes name = Name("Bare");
    std::copy(name.begin(), name.end(), expected.begin());
    EXPECT_EQ(expected, output);
    int errors = 0;
    for (const std::string& line : XcvLog().Lines())
        errors += line.rfind("Unable to get reg", 0) == 0;
    // One line for each missing value: eight numbers and four texts. Reading goes on after a
    // failure, and the command still succeeds.
    EXPECT_EQ(12, errors);
}

TEST(MonitorXcv, DescriptionOf1024CharactersComesBackEmpty)
{
    XcvFixture fixture(kExisting, kAdmin);
    {
        CMonregKey port(fixture.monitor.Handle(), monregOpenPort(fixture.monitor.Handle(), kExisting));
        // With its zero the text needs 1025 places, one more than the 1024 that are read, so it is
        // left out whole and not cut. The values after it must still arrive.
        ASSERT_TRUE(myRegSetString(port.Get(), "Description", std::string(1024, 'd').c_str()));
    }
    EXPECT_EQ(0u, fixture.Run("GetConfig", Query(1), 4276));
    TXcvPortValues read;
    ASSERT_TRUE(DecodeXcvPortConfig(fixture.output.data(), 4276, read));
    EXPECT_STREQ("", read.Description);
    EXPECT_STREQ("floor-2", read.DynamicIdentifier);
    EXPECT_TRUE(XcvLog().Mentions("Unable to get registry value ('Description', TCHAR *)"));
}

// Outcomes a caller asks about are no errors of the entry point.
TEST(MonitorXcv, OnlyFailuresGiveTheEntryPointsErrorLine)
{
    struct Call {
        const char* object;
        const char* command;
        Bytes input;
        DWORD status;
        bool errorLine;
    };
    const Call calls[] = {{"Missing", "GetConfig", Query(1), 1796, false},
                          {kMonitorName, "PortExists", Name(kExisting), 1802, false},
                          {kMonitorName, "PortExists", Name("Missing"), 0, false},
                          {kMonitorName, "AddPort", Name(kExisting), 183, true},
                          {kExisting, "GetConfig", Query(2), 124, true}};
    for (const Call& call : calls) {
        // Declared before the fixture, so it is destroyed after it, and each round starts with a
        // new one.
        MachineFolder machine;
        XcvFixture fixture(call.object, kAdmin);
        EXPECT_EQ(call.status, fixture.Run(call.command, call.input, 4276)) << call.command;
        bool errorLine = false;
        // The entry point's own error line begins with its trace name. Looking for both parts in
        // one line keeps error messages from deeper functions from counting.
        for (const std::string& line : XcvLog().Lines())
            errorLine |= line.rfind("<m2.XcvDataPort", 0) == 0 && line.find(") error ") != std::string::npos;
        EXPECT_EQ(call.errorLine, errorLine) << call.command << " " << call.status;
    }
}

TEST(MonitorXcv, UnknownCommandIsWarned)
{
    // Command names are case-sensitive, so "addport" is unknown here even though "AddPort" with
    // the same input would succeed.
    XcvFixture fixture(kMonitorName, kAdmin);
    EXPECT_EQ(87u, fixture.Run("addport", Name("New"), 0));
    EXPECT_TRUE(XcvLog().Has("Unknown input data name : 'addport'"));
}

// The record "GetConfig" returns, byte for byte as an encoder written from
// the record's table makes it.
TEST(MonitorXcv, GetConfigRecordMatchesAnIndependentEncoder)
{
    XcvFixture fixture(kExisting, kAdmin);
    ASSERT_EQ(0u, fixture.Run("GetConfig", Query(1), 4276));
    // The script lies beside this source file, so its folder is cut from the path the compiler
    // puts in __FILE__. The test therefore needs the source tree at run time, and Python at the
    // path below.
    const std::string script = std::string(__FILE__).substr(0, std::string(__FILE__).rfind('/')) +
                               "/encode_port_config.py";
    ChildProcess encoder({"/usr/bin/python3", script, "PortName=Existing", "Description=Étage 2",
                          "RemoteHost=srv1:4558,srv2", "PortType=4", "NoCompression=1", "NetPrinting=1",
                          "UseLocalPrinterName=0", "Archived=1", "MaxBandwidth=512", "DynamicHosting=1",
                          "RemotePrinter=\\\\srv1\\HP LaserJet", "DynamicIdentifier=floor-2", "CreateSpoolFile=1"});
    ASSERT_TRUE(encoder.Started());
    ASSERT_EQ(0, encoder.WaitExit());
    std::string hex = encoder.Output();
    // The script's output may end with a line break, which would upset the length check.
    while (!hex.empty() && (hex.back() == '\n' || hex.back() == '\r'))
        hex.pop_back();
    std::string returned;
    // Two hex digits and the closing zero.
    char digits[3];
    for (BYTE byte : fixture.output) {
        std::snprintf(digits, sizeof(digits), "%02x", byte);
        returned += digits;
    }
    // Two digits per byte make 8552 characters. The length has to be right before the loop, which
    // cuts pieces out of both texts by position.
    ASSERT_EQ(2u * 4276, hex.size()) << hex;
    // Comparing byte by byte stops at the first difference and names its offset in the record,
    // which a comparison of the whole texts would not.
    for (size_t at = 0; at < hex.size(); at += 2)
        ASSERT_EQ(hex.substr(at, 2), returned.substr(at, 2)) << "first difference at byte " << at / 2;
}

TEST(MonitorXcv, OpenKeepsAtMost63CharactersAndRefusesAnEmptyName)
{
    TestMonitor monitor(Mode::Current);
    // Any value but null: a refused open must set the handle to null, and this shows that it does.
    HANDLE xcv = reinterpret_cast<HANDLE>(1);
    SetLastError(0);
    EXPECT_FALSE(CMonitor2::XcvOpenPort(monitor.Handle(), u"", kAdmin, &xcv));
    EXPECT_EQ((DWORD)ERROR_INVALID_PARAMETER, GetLastError());
    EXPECT_EQ(nullptr, xcv);
    EXPECT_FALSE(CMonitor2::XcvOpenPort(monitor.Handle(), nullptr, kAdmin, &xcv));
    EXPECT_EQ((DWORD)ERROR_INVALID_PARAMETER, GetLastError());

    const std::string longName(70, 'L');
    // A port with the shortened name has to exist, or "GetConfig" through the handle below would
    // fail with 1796.
    ASSERT_TRUE(AddPortByName(monitor.Handle(), std::string(63, 'L').c_str()) == 0);
    ASSERT_TRUE(CMonitor2::XcvOpenPort(monitor.Handle(), ToWideText(longName.c_str()).c_str(), kAdmin, &xcv));
    EXPECT_EQ(0u, GetLastError());
    // The handle points to an XcvHandle, so the stored name can be read directly: the last 7 of
    // the 70 characters are gone.
    EXPECT_STREQ(std::string(63, 'L').c_str(), static_cast<XcvHandle*>(xcv)->objectName);
    // The cut name is the port the commands work on.
    Bytes query(136);
    EncodeXcvPortQuery("", query.data());
    Bytes output(4276);
    DWORD needed = 0;
    EXPECT_EQ(0u, CMonitor2::XcvDataPort(xcv, u"GetConfig", query.data(), 136, output.data(), 4276, &needed));
    EXPECT_TRUE(CMonitor2::XcvClosePort(xcv));
}

// Both entry points must check for a null handle before they use it. "MonitorUI" is a command that
// needs no port and no administration rights, so the missing handle is the reason for the failure.
TEST(MonitorXcv, MissingHandlesFailWith87)
{
    DWORD needed = 0;
    SetLastError(0);
    EXPECT_EQ(87u, CMonitor2::XcvDataPort(nullptr, u"MonitorUI", nullptr, 0, nullptr, 0, &needed));
    EXPECT_EQ(87u, GetLastError());
    SetLastError(0);
    EXPECT_FALSE(CMonitor2::XcvClosePort(nullptr));
    EXPECT_EQ(87u, GetLastError());
}

} // namespace
