// A port's configuration in the monitor's registry key as the programs read
// and write it, and the monitor's ports as the spooler lists them.
#include "printconfig/PortConfig.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "PortConfigTestSupport.h"
#include "PrintConfigTestSupport.h"
#include "foundation/Registry.h"
#include "printconfig/MonitorPrinters.h"

namespace {

using ::testing::Contains;
using ::testing::ElementsAre;

struct KeyNameCase {
    const char* portName;
    const char* keyName;
};

class PortKeyNames : public ::testing::TestWithParam<KeyNameCase> {};

// Each case runs both ways, so a port name must survive the trip to a key name and back.
TEST_P(PortKeyNames, BackslashesBecomeCommasAndBack)
{
    const KeyNameCase& c = GetParam();
    EXPECT_STREQ(c.keyName, ConvertPortKeyName(c.portName, PortNameToKeyName));
    EXPECT_STREQ(c.portName, ConvertPortKeyName(c.keyName, KeyNameToPortName));
}

// A backslash separates levels in a registry path, so a key name cannot hold one. The UNC name has
// three, two in front and one in the middle, and each becomes one comma: ",,server,printer".
INSTANTIATE_TEST_SUITE_P(Cases, PortKeyNames, ::testing::Values(
    KeyNameCase{"QV01:", "QV01:"},
    KeyNameCase{"\\\\server\\printer", ",,server,printer"},
    KeyNameCase{"", ""}));

TEST(PortConfigKey, IsTheMonitorsPortsSubkeyOfThePortsKeyName)
{
    // Without a second argument the path is that of the product's own monitor.
    EXPECT_STREQ("SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\Quorvane Monitor\\Ports\\,,srv,p1",
                 GetPortKeyPath("\\\\srv\\p1"));
    EXPECT_STREQ("SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\Other\\Ports\\P", GetPortKeyPath("P", "Other"));
}

TEST(PortConfigWrite, AUncNameIsStoredWithCommasAndReadsBackUnderItsOwnName)
{
    const char* port = "\\\\server\\printer";
    ASSERT_TRUE(WritePortConfig(port, PortTypeQuorvaneD, "Hall printer", 1, 1, 1, "host1:4558,host2", "queue", 1,
                                512, 1, "Site", 1));
    EXPECT_TRUE(CRegistry::KeyExists(HKEY_LOCAL_MACHINE,
        "SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\Quorvane Monitor\\Ports\\,,server,printer"));

    CPortConfig config;
    ASSERT_TRUE(config.Read(port));
    // The name comes back with its backslashes, not in the comma form of the key.
    EXPECT_STREQ(port, config.GetPortName());
    EXPECT_EQ(PortTypeQuorvaneD, config.GetPortType());
    EXPECT_STREQ("QuorvaneD", config.GetPortTypeName());
    EXPECT_STREQ("Hall printer", config.GetDescription());
    EXPECT_EQ(1, config.GetNetPrinting());
    EXPECT_EQ(1, config.GetUseLocalPrinterName());
    EXPECT_EQ(1, config.GetNoCompression());
    EXPECT_STREQ("queue", config.GetRemotePrinter());
    EXPECT_EQ(1, config.GetArchived());
    EXPECT_EQ(512u, config.GetMaxBandwidth());
    EXPECT_EQ(1, config.GetDynamicHosting());
    EXPECT_STREQ("Site", config.GetDynamicIdentifier());
    EXPECT_EQ(1, config.GetCreateSpoolFile());
    // WritePortConfig takes no lease argument, so a newly written port reads as not leased.
    EXPECT_EQ(0, config.GetLeased());
    // A dynamic port's hosts are its dynamic list, which has none yet.
    EXPECT_STREQ("", config.GetRemoteHost());
    // The fixed hosts are stored all the same; it is the read that puts the dynamic list in their
    // place.
    EXPECT_STREQ("host1:4558,host2", PortText(port, "RemoteHost").c_str());

    // The spooler lists it under its own name.
    CStringArray names;
    ASSERT_TRUE(EnumMonitorPortNames(names, kMonitor));
    // The enumeration turns the key name back into the port name, so the commas do not show here
    // either.
    EXPECT_THAT(Strings(names), ElementsAre(port));
}

TEST(PortConfigWrite, LeavesTheLeaseAndTheDynamicListsAndWritesNullTextsEmpty)
{
    // Three of these values have no argument in WritePortConfig and must stay as they are.
    // Description has one, so "old" must give way to the null text, stored as empty.
    SetPortValues("QV01:", {{"Leased", DWORD(1)}, {"DynamicHostsList", "a,b"},
                            {"DynamicHostsTimestamps", "1,2"}, {"Description", "old"}});
    ASSERT_TRUE(WritePortConfig("QV01:", PortTypeQuorvaneThin, nullptr, 0, 0, 0, nullptr, nullptr, 0, 0, 0,
                                nullptr, 0));
    EXPECT_EQ(1, PortNumber("QV01:", "Leased"));
    EXPECT_EQ("a,b", PortText("QV01:", "DynamicHostsList"));
    EXPECT_EQ("1,2", PortText("QV01:", "DynamicHostsTimestamps"));
    for (const char* text : {"Description", "RemoteHost", "RemotePrinter", "DynamicIdentifier"})
        EXPECT_EQ("", PortText("QV01:", text)) << text;
    // Every number was passed as 0 except the type, and PortTypeQuorvaneThin is 1.
    for (const char* number : {"PortType", "NetPrinting", "UseLocalPrinterName", "NoCompression", "Archived",
                               "MaxBandwidth", "DynamicHosting", "CreateSpoolFile"})
        EXPECT_EQ(number == std::string("PortType") ? 1 : 0, PortNumber("QV01:", number)) << number;
}

TEST(PortConfigWrite, LogsTheConfigurationWithTypeNameAndFlagsAsWords)
{
    CPortConfig bindsTheLogger;
    LineCapture& log = CaptureOf("qorlog.Quorvane.PortConfig");
    log.Clear();
    ASSERT_TRUE(WritePortConfig("QV01:", PortTypeQuorvanePDF, "d", 1, 0, 1, "h", "p", 0, 64, 0, "id", 0));
    // The flags 1, 0, 1 come out as yes, no, yes in the order of the arguments, and the type is
    // written as its name.
    EXPECT_TRUE(log.Has("Setting port config - type:QuorvanePDF, description:'d', remoteHosts:'h', "
                        "remotePrinterName:'p', netPrinting:yes, useLocalPrinterName:no, noCompression:yes, "
                        "Archived:no, max. bandwidth:64(Kb/s), DynamicHosting:no, DynamicIdentifier:'id'"));
}

TEST(PortConfigWrite, AnEmptyPortNameIsRefusedAndWritesNothing)
{
    for (LPCTSTR name : {(LPCTSTR) nullptr, ""}) {
        EXPECT_FALSE(WritePortConfig(name, 1, "d", 0, 0, 0, "", "", 0, 0, 0, "", 0));
        EXPECT_EQ(DWORD(ERROR_INVALID_NAME), GetLastError());
    }
    // An empty name would end the key path at the Ports key itself, so the test checks that not
    // even this parent was created.
    EXPECT_FALSE(CRegistry::KeyExists(HKEY_LOCAL_MACHINE,
                                      "SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\Quorvane Monitor\\Ports"));
}

// The default type is QuorvaneThin, not 0; texts are empty and the other numbers 0. The port name
// is left out, because a read sets it even when it fails.
void ExpectDefaults(const CPortConfig& config)
{
    EXPECT_EQ(PortTypeQuorvaneThin, config.GetPortType());
    EXPECT_STREQ("", config.GetDescription());
    EXPECT_STREQ("", config.GetRemoteHost());
    EXPECT_STREQ("", config.GetRemotePrinter());
    EXPECT_STREQ("", config.GetDynamicIdentifier());
    EXPECT_STREQ("", config.GetDynamicHostsList());
    EXPECT_EQ(0u, config.GetMaxBandwidth());
    for (int flag : {config.GetNetPrinting(), config.GetArchived(), config.GetLeased(), config.GetUseLocalPrinterName(),
                     config.GetNoCompression(), config.GetDynamicHosting(), config.GetCreateSpoolFile()})
        EXPECT_EQ(0, flag);
}

// A configuration that has read a port with every value set, so that a
// later read shows what it resets.
void ReadFullPort(CPortConfig& config)
{
    // A failed ASSERT inside a helper only leaves that helper. The wrapper makes the caller stop
    // too, so that no test goes on with a half-written port.
    ASSERT_NO_FATAL_FAILURE(SetPortValues("FULL:", {{"PortType", DWORD(4)}, {"Description", "d"},
        {"NetPrinting", DWORD(1)}, {"UseLocalPrinterName", DWORD(1)}, {"NoCompression", DWORD(1)},
        {"RemoteHost", "h"}, {"RemotePrinter", "p"}, {"Archived", DWORD(1)}, {"MaxBandwidth", DWORD(9)},
        {"DynamicHosting", DWORD(1)}, {"DynamicIdentifier", "i"}, {"DynamicHostsList", "d1,d2"},
        {"CreateSpoolFile", DWORD(1)}, {"Leased", DWORD(1)}}));
    ASSERT_TRUE(config.Read("FULL:"));
    // The port is dynamic, so its hosts are the list and not "h". This makes sure that the object
    // really holds something other than defaults before a test relies on it.
    ASSERT_STREQ("d1,d2", config.GetRemoteHost());
}

TEST(PortConfigRead, AKeyWithoutValuesReadsAsDefaults)
{
    CPortConfig config;
    ASSERT_NO_FATAL_FAILURE(ReadFullPort(config));
    // Creates the key with no values in it, unlike NOKEY: in the next test, which has no key at
    // all.
    SetPortValues("EMPTY:", {});
    // Missing values are no error: the read succeeds, and each field falls back to its default
    // instead of keeping what FULL: left there.
    ASSERT_TRUE(config.Read("EMPTY:"));
    EXPECT_STREQ("EMPTY:", config.GetPortName());
    ExpectDefaults(config);
}

TEST(PortConfigRead, APortWithoutKeyFailsWithTheConfigurationReset)
{
    CPortConfig config;
    ASSERT_NO_FATAL_FAILURE(ReadFullPort(config));
    EXPECT_FALSE(config.Read("NOKEY:"));
    EXPECT_EQ(DWORD(ERROR_FILE_NOT_FOUND), GetLastError());
    // The object takes the name of the port asked for although the read failed, while the rest
    // goes back to defaults.
    EXPECT_STREQ("NOKEY:", config.GetPortName());
    ExpectDefaults(config);
    // Another monitor's key is another place.
    EXPECT_FALSE(config.Read("FULL:", "Other Monitor"));
    // An empty name is refused with an error of its own, not reported as a missing key.
    EXPECT_FALSE(config.Read(""));
    EXPECT_EQ(DWORD(ERROR_INVALID_NAME), GetLastError());
}

TEST(PortConfigRead, ADynamicPortTakesItsRemoteHostFromTheDynamicList)
{
    SetPortValues("DYN:", {{"DynamicHosting", DWORD(1)}, {"RemoteHost", "fixed"}, {"DynamicHostsList", "d1,d2"}});
    // Differs from DYN: only in the DynamicHosting flag, so the flag alone decides which hosts are
    // used.
    SetPortValues("FIX:", {{"DynamicHosting", DWORD(0)}, {"RemoteHost", "fixed"}, {"DynamicHostsList", "d1,d2"}});
    CPortConfig config;
    ASSERT_TRUE(config.Read("DYN:"));
    EXPECT_STREQ("d1,d2", config.GetRemoteHost());
    EXPECT_STREQ("d1,d2", config.GetEffectiveRemoteHosts());
    ASSERT_TRUE(config.Read("FIX:"));
    EXPECT_STREQ("fixed", config.GetRemoteHost());
    // A port with fixed hosts still reports its dynamic list; the list just does not replace the
    // remote host.
    EXPECT_STREQ("d1,d2", config.GetDynamicHostsList());
    EXPECT_STREQ("fixed", config.GetEffectiveRemoteHosts());
}

TEST(PortConfigRead, ADynamicPortWithoutListGetsNoHostsOfAPortReadBefore)
{
    SetPortValues("DYN1:", {{"DynamicHosting", DWORD(1)}, {"DynamicHostsList", "other-site"}});
    SetPortValues("DYN2:", {{"DynamicHosting", DWORD(1)}, {"RemoteHost", "fixed"}});
    CPortConfig config;
    ASSERT_TRUE(config.Read("DYN1:"));
    ASSERT_TRUE(config.Read("DYN2:"));
    // Neither "other-site" from the port read before nor the port's own "fixed" may appear: a
    // dynamic port without a list has no hosts.
    EXPECT_STREQ("", config.GetRemoteHost());
    EXPECT_STREQ("", config.GetEffectiveRemoteHosts());
}

// A text of the length against whether the field takes it: the longest text
// of each capacity reads, one more keeps the default.
struct CapacityCase {
    // The registry value that gets the text; Field finds the matching getter by the same name.
    const char* value;
    std::string text;
    bool read;
};

class PortConfigCapacity : public ::testing::TestWithParam<CapacityCase> {};

// A name that matches none of the branches gives the dynamic hosts list, so a case for a further
// value needs its own branch here.
std::string Field(const CPortConfig& config, const std::string& value)
{
    if (value == "Description")
        return (LPCTSTR)config.GetDescription();
    if (value == "RemoteHost")
        return (LPCTSTR)config.GetRemoteHost();
    if (value == "RemotePrinter")
        return (LPCTSTR)config.GetRemotePrinter();
    if (value == "DynamicIdentifier")
        return (LPCTSTR)config.GetDynamicIdentifier();
    return (LPCTSTR)config.GetDynamicHostsList();
}

TEST_P(PortConfigCapacity, TextsUpToTheCapacityReadLongerOnesKeepTheDefault)
{
    const CapacityCase& c = GetParam();
    // Type 4 differs from the default 1, so a read that gave up at the long text would show.
    SetPortValues("CAP:", {{c.value, c.text}, {"PortType", DWORD(4)}});
    CPortConfig config;
    ASSERT_TRUE(config.Read("CAP:"));
    // A text that is too long is dropped whole, not cut to the capacity.
    EXPECT_EQ(c.read ? c.text : "", Field(config, c.value));
    // The read goes on past the value.
    EXPECT_EQ(PortTypeQuorvaneD, config.GetPortType());
}

// Repeats a whole string, because one character of UTF-8 may take several bytes and the fill
// constructor of std::string repeats a single char only.
std::string Repeat(const char* piece, size_t count)
{
    std::string text;
    for (size_t i = 0; i < count; ++i)
        text += piece;
    return text;
}

// Limits are in UTF-16 characters: 1023 two-byte letters read although they take 2046 bytes. For
// RemoteHost, 65 characters beyond the first plane count as 130, and the "h" brings them to the
// limit of 131; 66 of them count as 132 and are dropped.
INSTANTIATE_TEST_SUITE_P(Cases, PortConfigCapacity, ::testing::Values(
    CapacityCase{"Description", std::string(1023, 'd'), true},
    CapacityCase{"Description", std::string(1024, 'd'), false},
    // Capacities count characters, not the bytes of their UTF-8 form.
    CapacityCase{"Description", Repeat("\xC3\xA9", 1023), true},
    CapacityCase{"Description", Repeat("\xC3\xA9", 1024), false},
    // The Xcv record takes 131 characters of remote hosts.
    CapacityCase{"RemoteHost", std::string(131, 'h'), true},
    CapacityCase{"RemoteHost", std::string(132, 'h'), false},
    CapacityCase{"RemoteHost", Repeat("\xE2\x82\xAC", 131), true},
    CapacityCase{"RemoteHost", Repeat("\xE2\x82\xAC", 131) + "h", false},
    // Beyond the first plane a character is two UTF-16 characters.
    CapacityCase{"RemoteHost", Repeat("\xF0\x9F\x96\xA8", 65) + "h", true},
    CapacityCase{"RemoteHost", Repeat("\xF0\x9F\x96\xA8", 66), false},
    CapacityCase{"RemotePrinter", std::string(511, 'p'), true},
    CapacityCase{"RemotePrinter", std::string(512, 'p'), false},
    CapacityCase{"DynamicIdentifier", std::string(249, 'i'), true},
    CapacityCase{"DynamicIdentifier", std::string(250, 'i'), false},
    CapacityCase{"DynamicHostsList", std::string(1023, 'l'), true},
    CapacityCase{"DynamicHostsList", std::string(1024, 'l'), false}));

struct TypeOfPortCase {
    const char* port;
    PortType type;
};

class PortTypeOfPort : public ::testing::TestWithParam<TypeOfPortCase> {};

// The result 0 means that no configuration could be read. It differs from every stored type used
// here and from the default type 1.
TEST_P(PortTypeOfPort, IsTheStoredTypeOr0WhenTheConfigurationCannotBeRead)
{
    SetPortValues("DAEMON:", {{"PortType", DWORD(4)}});
    SetPortValues("PLAIN:", {});
    const TypeOfPortCase& c = GetParam();
    EXPECT_EQ(c.type, GetPortTypeOfPort(c.port));
}

// "daemon:" finds the key of DAEMON: because registry key names ignore case. PLAIN: has a key
// without a type, so it gives the default 1 and not 0.
INSTANTIATE_TEST_SUITE_P(Cases, PortTypeOfPort, ::testing::Values(
    TypeOfPortCase{"DAEMON:", 4},
    TypeOfPortCase{"daemon:", 4},
    TypeOfPortCase{"PLAIN:", 1},
    TypeOfPortCase{"NOKEY:", 0},
    TypeOfPortCase{"", 0},
    TypeOfPortCase{nullptr, 0}));

// Ports of the product's monitor in the spooler's order, and one of another
// monitor whose type would match.
class MonitorPortsWorld : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(WritePortConfig("QV01:", PortTypeQuorvaneThin, "thin", 0, 1, 0, "", "", 1, 0, 0, "", 0));
        ASSERT_TRUE(WritePortConfig("QV02:", PortTypeQuorvaneD, "daemon", 1, 0, 1, "fixed:4558", "lp", 0, 100, 1,
                                    "Site", 0));
        // WritePortConfig has no arguments for these two values, so they are set directly in the
        // port's key.
        SetPortValues("QV02:", {{"DynamicHostsList", "d1,d2"}, {"Leased", DWORD(1)}});
        ASSERT_TRUE(WritePortConfig("QV03:", PortTypeQuorvaneD, "daemon 2", 0, 0, 0, "h3", "", 0, 0, 0, "", 0));
        // WritePortConfig takes no monitor name, so the port of the other monitor is written
        // through the registry.
        CRegistry other(HKEY_LOCAL_MACHINE,
                        "SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\Other Monitor\\Ports\\OT01:");
        ASSERT_TRUE(other.Open(TRUE));
        ASSERT_TRUE(other.SetValue("PortType", DWORD(PortTypeQuorvanePDF)));
    }
};

TEST_F(MonitorPortsWorld, LoadMonitorPortsGivesOneEntryPerPortInSpoolerOrder)
{
    CArray<TPort> ports;
    // The entry must be gone after the load, or the count below would be 4.
    ports.Add(TPort());
    ASSERT_TRUE(LoadMonitorPorts(ports, kMonitor));
    ASSERT_EQ(3, ports.GetSize());
    EXPECT_STREQ("QV01:", ports[0].PortName);
    EXPECT_STREQ("QuorvaneThin", ports[0].PortTypeName);
    EXPECT_EQ(1, ports[0].UseLocalPrinterName);
    EXPECT_EQ(1, ports[0].Archived);
    const TPort& daemon = ports[1];
    EXPECT_STREQ("QV02:", daemon.PortName);
    EXPECT_STREQ("daemon", daemon.Description);
    EXPECT_STREQ("QuorvaneD", daemon.PortTypeName);
    EXPECT_EQ(4, daemon.PortType);
    // The hosts come from the dynamic list, not from the "fixed:4558" written in SetUp, so an
    // entry holds what a read of the port gives.
    EXPECT_STREQ("d1,d2", daemon.RemoteHost);
    EXPECT_STREQ("lp", daemon.RemotePrinter);
    EXPECT_EQ(1, daemon.NetPrinting);
    EXPECT_EQ(0, daemon.Archived);
    EXPECT_EQ(1, daemon.DynamicHosting);
    EXPECT_STREQ("Site", daemon.DynamicIdentifier);
    EXPECT_EQ(1, daemon.Leased);
    EXPECT_STREQ("h3", ports[2].RemoteHost);

    // The name selects both the ports and the key their configuration is read from, and it ignores
    // case. The three entries from before must be replaced.
    ASSERT_TRUE(LoadMonitorPorts(ports, "other monitor"));
    ASSERT_EQ(1, ports.GetSize());
    EXPECT_STREQ("QuorvanePDF", ports[0].PortTypeName);
}

TEST_F(MonitorPortsWorld, LoadMonitorPortsStopsAtAPortWhoseConfigurationCannotBeRead)
{
    CPortConfig bindsTheLogger;
    LineCapture& log = CaptureOf("qorlog.Quorvane.PortConfig");
    log.Clear();
    // Without a monitor every port is listed, and the other monitors' ports
    // have no key under the product's monitor.
    CArray<TPort> ports;
    EXPECT_FALSE(LoadMonitorPorts(ports, nullptr));
    CStringArray all;
    ASSERT_TRUE(EnumMonitorPortNames(all, nullptr));
    // Counts the product's ports at the head of the full list. The first name that does not start
    // with "QV" is the port where the load has to stop.
    INT_PTR firstForeign = 0;
    while (firstForeign < all.GetSize() && CString(all[firstForeign]).Left(2) == "QV")
        ++firstForeign;
    // There must be a foreign port, or the index used below would lie past the end of the list.
    ASSERT_LT(firstForeign, all.GetSize());
    // The ports read before the failure stay in the array, so a caller that gets FALSE may hold
    // part of a list.
    EXPECT_EQ(firstForeign, ports.GetSize());
    EXPECT_TRUE(log.Has("Unable to read port config: " + std::string((LPCTSTR)all[firstForeign])));
}

TEST_F(MonitorPortsWorld, FindPortOfTypeGivesTheFirstPortOfTheType)
{
    CString name = "unchanged";
    // QV02: and QV03: both have this type; the first in spooler order wins.
    ASSERT_TRUE(FindPortOfType(name, PortTypeQuorvaneD));
    EXPECT_STREQ("QV02:", name);
    ASSERT_TRUE(FindPortOfType(name, PortTypeQuorvaneThin));
    EXPECT_STREQ("QV01:", name);
    // Only the product's monitor counts.
    name = "unchanged";
    // OT01: has this type, but it belongs to Other Monitor.
    EXPECT_FALSE(FindPortOfType(name, PortTypeQuorvanePDF));
    // When nothing is found, the caller's string keeps its value.
    EXPECT_STREQ("unchanged", name);
}

TEST_F(MonitorPortsWorld, ContainsPortAndGetPortMonitorNameIgnoreCase)
{
    CArray<TPort> ports;
    ASSERT_TRUE(LoadMonitorPorts(ports, kMonitor));
    EXPECT_TRUE(ContainsPort(ports, "qv02:"));
    EXPECT_FALSE(ContainsPort(ports, "OT01:"));
    // A null name is simply not in the list.
    EXPECT_FALSE(ContainsPort(ports, nullptr));

    CString monitor = "unchanged";
    EXPECT_TRUE(GetPortMonitorName("qv03:", monitor));
    EXPECT_STREQ("Quorvane Monitor", monitor);
    EXPECT_TRUE(GetPortMonitorName("ot01:", monitor));
    EXPECT_STREQ("Other Monitor", monitor);
    EXPECT_TRUE(GetPortMonitorName("lpt1:", monitor));
    EXPECT_STREQ("Local Port", monitor);
    // No monitor has this port, yet the call succeeds and names Local Port. TRUE therefore does
    // not prove that the port exists.
    EXPECT_TRUE(GetPortMonitorName("NONE:", monitor));
    EXPECT_STREQ("Local Port", monitor);
}

} // namespace
