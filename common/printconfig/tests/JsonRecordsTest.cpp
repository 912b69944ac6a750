// Port and printer configurations as JSON members, and the print service's
// driver mapping in the registry: the members and their order as the service
// reads them, what a sparse or odd object reads as, and the round trips.
#include <gtest/gtest.h>

#include <cjson/cJSON.h>

#include <string>
#include <vector>

#include "JqCheck.h"
#include "PrintConfigTestSupport.h"
#include "foundation/JSon.h"
#include "foundation/Registry.h"
#include "platform/registry/RegImport.h"
#include "printconfig/DriverMapping.h"
#include "printconfig/PortConfig.h"
#include "printconfig/PrinterConfig.h"

namespace {

// Member names and types in order, as "Name:type".
std::vector<std::string> Members(const CJSon& json)
{
    std::vector<std::string> members;
    // The children form a linked list in the order they were added, so comparing the result checks
    // the order as well. The node must be an object: items of an array carry no name.
    for (const cJSON* child = json.GetNode()->child; child; child = child->next)
        members.push_back(std::string(child->string) + ":" + CJSon::TypeName(CJSon(json, child->string).GetType()));
    return members;
}

// The object as one line of JSON. A failed print gives an empty string, which JqAccepts refuses.
std::string Printed(const CJSon& json)
{
    char* text = cJSON_PrintUnformatted(json.GetNode());
    std::string printed = text ? text : "";
    // The text comes from cJSON's allocator and goes back to it, after the copy is made.
    cJSON_free(text);
    return printed;
}

// The fifteen fields on one line, so that a single comparison covers the configuration and a
// failure shows it whole. Flags stand together without a bar: first NetPrinting,
// UseLocalPrinterName and NoCompression, later CreateSpoolFile and Leased.
std::string PortText(const CPortConfig& c)
{
    return std::string(c.GetPortName()) + "|" + std::to_string(c.GetPortType()) + "|" +
           std::string(c.GetDescription()) + "|" + std::to_string(c.GetNetPrinting()) +
           std::to_string(c.GetUseLocalPrinterName()) + std::to_string(c.GetNoCompression()) + "|" +
           std::string(c.GetRemoteHost()) + "|" + std::string(c.GetRemotePrinter()) + "|" +
           std::to_string(c.GetArchived()) + "|" + std::to_string(c.GetMaxBandwidth()) + "|" +
           std::to_string(c.GetDynamicHosting()) + "|" + std::string(c.GetDynamicIdentifier()) + "|" +
           std::to_string(c.GetCreateSpoolFile()) + std::to_string(c.GetLeased()) + "|" +
           std::string(c.GetDynamicHostsList());
}

// The same for a printer. It includes the share name, which the JSON leaves out, so the tests can
// see it go.
std::string PrinterText(const CPrinterConfig& c)
{
    return std::string(c.GetPrinterName()) + "|" + std::string(c.GetComment()) + "|" + std::string(c.GetLocation()) +
           "|" + std::string(c.GetDriverName()) + "|" + std::string(c.GetShareName()) + "|" +
           std::string(c.GetPortName()) + "|" + std::to_string(c.GetJobs()) + "|" + std::to_string(c.GetStatus()) +
           "|" + std::to_string(c.GetPortType()) + "|" + std::string(c.GetLocalPrinterName()) + "|" +
           std::to_string(c.GetIsDirectPrinting()) + std::to_string(c.GetIsDirectNetUSB()) + "|" +
           std::string(c.GetRemoteHost());
}

// The flag types follow the values of kStoredPort below: a flag stored as 1 is JSonTrue, one
// stored as 0 is JSonFalse. Changing a flag there means changing it here.
const std::vector<std::string> kPortMembers = {
    "PortName:JSonString",       "PortType:JSonNumber",        "Description:JSonString",
    "NetPrinting:JSonTrue",      "UseLocalPrinterName:JSonFalse", "NoCompression:JSonTrue",
    "RemoteHost:JSonString",     "RemotePrinter:JSonString",   "Archived:JSonTrue",
    "MaxBandwidth:JSonNumber",   "DynamicHosting:JSonTrue",    "DynamicIdentifier:JSonString",
    "CreateSpoolFile:JSonFalse", "Leased:JSonTrue",            "DynamicHostsList:JSonString"};

// A port of every field set, as another program stores it.
const char kStoredPort[] = R"(REGEDIT4
[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\Print\Monitors\Quorvane Monitor\Ports\QV01:]
"PortType"=dword:00000006
"Description"="Print server \"east\""
"NetPrinting"=dword:00000001
"UseLocalPrinterName"=dword:00000000
"NoCompression"=dword:00000001
"RemoteHost"="ignored for a dynamic port"
"RemotePrinter"="Laser\\2"
"Archived"=dword:00000001
"MaxBandwidth"=dword:ffffffff
"DynamicHosting"=dword:00000001
"DynamicIdentifier"="site7"
"DynamicHostsList"="10.0.0.1;10.0.0.2"
"CreateSpoolFile"=dword:00000000
"Leased"=dword:00000001
)";

// Takes a port from the registry through CPortConfig into JSON text and back. The quotes and the
// backslash in its texts make the escaping count.
TEST(PortConfigJson, WritesEveryMemberInOrderAndReadsBackTheSame)
{
    std::string error;
    ASSERT_TRUE(QvRegImport(kStoredPort, &error)) << error;
    CPortConfig stored;
    ASSERT_TRUE(stored.Read("QV01:"));
    CJSon json;
    stored.WriteJson(json);
    EXPECT_EQ(kPortMembers, Members(json));
    EXPECT_TRUE(JqAccepts(Printed(json))) << Printed(json);
    // The largest bandwidth travels as -1 and comes back whole.
    EXPECT_EQ(-1, json.GetInt("MaxBandwidth"));

    CPortConfig read;
    // Parsed again from the printed text, not taken from the object at hand, so printing and
    // parsing are part of the round trip.
    read.ReadJson(CJSon(Printed(json).c_str()));
    EXPECT_EQ(PortText(stored), PortText(read));
    // Spelled out because the comparison above would miss an error made alike on both sides. The
    // remote host is the dynamic hosts list, as DynamicHosting is 1, and not the stored
    // RemoteHost. 101 is NetPrinting 1, UseLocalPrinterName 0, NoCompression 1; 4294967295 is
    // dword ffffffff.
    EXPECT_EQ("QV01:|6|Print server \"east\"|101|10.0.0.1;10.0.0.2|Laser\\2|1|4294967295|1|site7|01|10.0.0.1;10.0.0.2",
              PortText(read));
}

// What an object from another program reads as.
struct PortReadCase {
    // Becomes the end of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    // May also be text that is no object, or no JSON at all.
    const char* json;
    // The expected PortText of the configuration after the read.
    std::string port;
};

class PortConfigReadJson : public ::testing::TestWithParam<PortReadCase> {};

TEST_P(PortConfigReadJson, ReadsWhatTheObjectHolds)
{
    CPortConfig config;
    // A configuration read before must leave nothing behind.
    config.ReadJson(CJSon(R"({"PortName":"OLD","PortType":8,"Description":"old","NetPrinting":true,)"
                          R"("RemoteHost":"old","MaxBandwidth":9,"Leased":true,"DynamicHostsList":"old"})"));
    config.ReadJson(CJSon(GetParam().json));
    EXPECT_EQ(GetParam().port, PortText(config));
}

// In the expected lines "|0||000|||0|0|0||00|" is the default port: empty texts, zero numbers,
// cleared flags. Members are not converted, so the string "6" as PortType reads as 0 and the
// number 1 as a flag reads as cleared. An array or broken text still resets the configuration
// instead of leaving the old one.
INSTANTIATE_TEST_SUITE_P(
    Cases, PortConfigReadJson,
    ::testing::Values(
        PortReadCase{"EmptyObjectReadsAsDefaults", "{}", "|0||000|||0|0|0||00|"},
        PortReadCase{"NoMaxBandwidthIsNoLimit", R"({"PortName":"QV02:","PortType":4})", "QV02:|4||000|||0|0|0||00|"},
        PortReadCase{"OnlyJsonTrueIsAFlag",
                     R"({"NetPrinting":1,"UseLocalPrinterName":"true","NoCompression":null,"Archived":true})",
                     "|0||000|||1|0|0||00|"},
        PortReadCase{"NamesInAnyCase", R"({"portname":"QV03:","PORTTYPE":2,"maxbandwidth":512,"leased":true})",
                     "QV03:|2||000|||0|512|0||01|"},
        PortReadCase{"MembersOfAnotherTypeReadAsMissing", R"({"PortName":7,"PortType":"6","Description":[1]})",
                     "|0||000|||0|0|0||00|"},
        PortReadCase{"NotAnObject", "[1,2]", "|0||000|||0|0|0||00|"},
        PortReadCase{"NotJson", "port", "|0||000|||0|0|0||00|"}),
    [](const ::testing::TestParamInfo<PortReadCase>& info) { return std::string(info.param.name); });

// WriteJsonAttributes takes the attributes as plain arguments and writes neither the port's name
// nor its lease and hosts list.
TEST(PortConfigJson, AttributesOfAChangeAreTheMembersBetweenNameAndLease)
{
    CJSon json;
    // Description and RemotePrinter are null here and must come out as empty strings, not as null
    // or missing members.
    CPortConfig::WriteJsonAttributes(json, 9, nullptr, 1, 1, 0, "h", nullptr, 0, 100, 0, "", 1);
    // Drops PortName in front and Leased and DynamicHostsList at the end: 15 members less 3 leaves
    // 12.
    const std::vector<std::string> expected(kPortMembers.begin() + 1, kPortMembers.end() - 2);
    const std::vector<std::string> members = Members(json);
    // Stops the test on a different count, as the loop indexes both lists by the same number.
    ASSERT_EQ(expected.size(), members.size());
    // Compares the part before the colon; the types differ from the list's, since the flags passed
    // here are not those of kStoredPort.
    for (size_t i = 0; i < members.size(); ++i)
        EXPECT_EQ(expected[i].substr(0, expected[i].find(':')), members[i].substr(0, members[i].find(':')));
    EXPECT_EQ(R"({"PortType":9,"Description":"","NetPrinting":true,"UseLocalPrinterName":true,"NoCompression":false,)"
              R"("RemoteHost":"h","RemotePrinter":"","Archived":false,"MaxBandwidth":100,"DynamicHosting":false,)"
              R"("DynamicIdentifier":"","CreateSpoolFile":true})",
              Printed(json));
}

class PrinterConfigJson : public ::testing::Test
{
protected:
    // The printer added below names a driver and a port, and both have to be registered before
    // AddPrinter can accept it.
    void SetUp() override { RegisterDriverAndPorts(); }
};

// Adds a real printer to the spooler, reads it back as a configuration and sends that through JSON
// text.
TEST_F(PrinterConfigJson, KeepsEverythingButTheShareName)
{
    // Plain strings and not literals, since PRINTER_INFO_2 holds pointers to writable text; they
    // must live until AddPrinter returns. The quote, line break and backslash need escaping in
    // JSON.
    std::string name = "Laser \"east\"", port = "QV01:", driver = kDriver, share = "LaserShare";
    std::string comment = "line 1\nline 2", location = "C:\\floor|2";
    PRINTER_INFO_2 info = {};
    info.pPrinterName = name.data();
    info.pPortName = port.data();
    info.pDriverName = driver.data();
    info.pShareName = share.data();
    info.pComment = comment.data();
    info.pLocation = location.data();
    info.Attributes = PRINTER_ATTRIBUTE_SHARED;
    HANDLE printer = AddPrinter(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    ASSERT_NE(nullptr, printer) << GetLastError();
    // These values have no field in PRINTER_INFO_2 and are set through the open handle: the local
    // printer name, IsDirectPrinting 1, IsDirectNetUSB 0 and the remote host.
    CPrinterConfig::SetProductValues(printer, "Local \u00e9", 1, 0, "ws7");
    ClosePrinter(printer);

    CPrinterConfig stored;
    ASSERT_TRUE(stored.ReadPrinterConfig(name.c_str()));
    // Makes sure there is a share name to lose; otherwise the check for an empty one below would
    // prove nothing.
    ASSERT_EQ("LaserShare", std::string(stored.GetShareName()));
    CJSon json;
    stored.WriteJson(json);
    // There is no ShareName in the list, and PortTypeStr stands beside the number as its text.
    EXPECT_EQ((std::vector<std::string>{"PrinterName:JSonString", "Comment:JSonString", "Location:JSonString",
                                        "DriverName:JSonString", "PortName:JSonString", "Jobs:JSonNumber",
                                        "Status:JSonNumber", "PortType:JSonNumber", "PortTypeStr:JSonString",
                                        "LocalPrinterName:JSonString", "IsDirectPrinting:JSonTrue",
                                        "IsDirectNetUSB:JSonFalse", "RemoteHost:JSonString"}),
              Members(json));
    EXPECT_TRUE(JqAccepts(Printed(json))) << Printed(json);

    // Starts as a copy that still holds the share name, so ReadJson has to clear it and not merely
    // leave it alone.
    CPrinterConfig read = stored;
    read.ReadJson(CJSon(Printed(json).c_str()));
    EXPECT_EQ("", std::string(read.GetShareName()));
    std::string withoutShare = PrinterText(stored);
    // Cuts the share name out of the expected line: "|LaserShare|" is 12 characters, and the two
    // bars that stay mark the empty field.
    withoutShare.replace(withoutShare.find("|LaserShare|"), 12, "||");
    EXPECT_EQ(withoutShare, PrinterText(read));
}

struct PrinterReadCase {
    const char* name;
    const char* json;
    // The expected PrinterText after the read.
    std::string printer;
};

class PrinterConfigReadJson : public ::testing::TestWithParam<PrinterReadCase> {};

TEST_P(PrinterConfigReadJson, ReadsWhatTheObjectHolds)
{
    CPrinterConfig config;
    // Fills the fields with values that are not defaults, so that one ReadJson fails to reset
    // shows up in the comparison.
    config.Set("old", "old", "old", "old", "old", 1, 1, 1, "old", 1, 1, "old");
    config.ReadJson(CJSon(GetParam().json));
    EXPECT_EQ(GetParam().printer, PrinterText(config));
}

// Six bars before the first number stand for six empty texts, from the printer name to the port
// name. PortTypeStr is written for readers of the JSON and not read back: the number 6 counts,
// whatever the text says. Jobs of -1 comes back as 4294967295, the same 32 bits without a sign,
// and a PortType of 999 is kept although it is far from the types used elsewhere here.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrinterConfigReadJson,
    ::testing::Values(
        PrinterReadCase{"EmptyObjectReadsAsDefaults", "{}", "||||||0|0|0||00|"},
        PrinterReadCase{"PortTypeStrIsIgnored", R"({"PortType":6,"PortTypeStr":"QuorvaneThin"})",
                        "||||||0|0|6||00|"},
        PrinterReadCase{"OnlyJsonTrueIsAFlag", R"({"IsDirectPrinting":1,"IsDirectNetUSB":true})",
                        "||||||0|0|0||01|"},
        PrinterReadCase{"NamesInAnyCase", R"({"printername":"P","JOBS":3,"status":4096,"remotehost":"ws"})",
                        "P||||||3|4096|0||00|ws"},
        PrinterReadCase{"NegativeNumbersKeepTheirBits", R"({"Jobs":-1,"PortType":999})",
                        "||||||4294967295|0|999||00|"}),
    [](const ::testing::TestParamInfo<PrinterReadCase>& info) { return std::string(info.param.name); });

TEST(PrinterConfigJsonWrite, NamesThePortTypeOfAPortOutsideTheMonitor)
{
    CPrinterConfig config;
    // LPT1: is not one of the monitor's ports, so the configuration carries kNoMonitorPortType,
    // for which WriteJson still has to supply a text.
    config.Set("P", "", "", "D", "LPT1:", 0, 0, CPrinterConfig::kNoMonitorPortType, "", 0, 0, "");
    CJSon json;
    config.WriteJson(json);
    EXPECT_EQ("[Unknown port type]", std::string(json.GetString("PortTypeStr")));
}

// The driver mapping.
typedef std::vector<std::pair<std::string, std::string>> MappingPairs;

// The pairs written as the mapping.
BOOL Write(const MappingPairs& pairs, CString& error)
{
    CArray<TDriverMapping> mapping;
    for (const auto& pair : pairs) {
        TDriverMapping entry;
        entry.Name = pair.first.c_str();
        entry.Value = pair.second.c_str();
        mapping.Add(entry);
    }
    return CQuorvaneCommon::WriteDriverMapping(mapping, error);
}

// The mapping as pairs of standard strings, which compare with == and print in a failure message.
MappingPairs Pairs(const CArray<TDriverMapping>& mapping)
{
    MappingPairs pairs;
    for (INT_PTR i = 0; i < mapping.GetSize(); ++i)
        pairs.emplace_back((LPCTSTR)mapping[i].Name, (LPCTSTR)mapping[i].Value);
    return pairs;
}

// No key is not an error: the read succeeds, and it empties the caller's list, dropping the stale
// entry put there first.
TEST(DriverMapping, MissingKeyIsAnEmptyMapping)
{
    CArray<TDriverMapping> mapping;
    mapping.Add(TDriverMapping{"stale", "entry"});
    CString error;
    EXPECT_TRUE(CQuorvaneCommon::ReadDriverMapping(mapping, error)) << (LPCTSTR)error;
    EXPECT_EQ(0, mapping.GetSize());
}

TEST(DriverMapping, WriteReplacesEveryValueInListOrder)
{
    CString error;
    ASSERT_TRUE(Write({{"Old A", "x"}, {"Old B", "y"}, {"HP 1", "old"}}, error));
    // "HP 1" is in the old mapping as well but comes last here. Had its value been overwritten in
    // place, it would be read back ahead of the others; the expected order needs the old values
    // gone before the new ones are written.
    const MappingPairs written = {{"HP LaserJet 4", "Quorvane PS"}, {"Canon \u00e9", "Generic"}, {"HP 1", "Quorvane PCL"}};
    ASSERT_TRUE(Write(written, error)) << (LPCTSTR)error;
    CArray<TDriverMapping> read;
    ASSERT_TRUE(CQuorvaneCommon::ReadDriverMapping(read, error)) << (LPCTSTR)error;
    EXPECT_EQ(written, Pairs(read));
}

// The empty list removes the values and keeps the key, unlike the missing key above, though both
// read as an empty mapping.
TEST(DriverMapping, WritingAnEmptyListLeavesTheKeyEmpty)
{
    CString error;
    ASSERT_TRUE(Write({{"a", "1"}, {"b", "2"}}, error));
    ASSERT_TRUE(Write({}, error)) << (LPCTSTR)error;
    EXPECT_TRUE(CRegistry::KeyExists(HKEY_LOCAL_MACHINE, CQuorvaneCommon::DriverMappingKeyPath));
    CRegistry key(HKEY_LOCAL_MACHINE, CQuorvaneCommon::DriverMappingKeyPath, NULL, KEY_READ);
    ASSERT_TRUE(key.Open());
    // Counted in the registry itself, without going through ReadDriverMapping.
    EXPECT_EQ(0u, key.GetValueCount());
}

// The limit belongs to the read: writing 250 entries succeeds, and reading returns TRUE with the
// first 200, without an error for the other 50.
TEST(DriverMapping, ReadsTheFirstTwoHundredValues)
{
    MappingPairs written;
    for (int i = 0; i < 250; ++i)
        written.emplace_back("Driver " + std::to_string(i), "Mapped " + std::to_string(i));
    CString error;
    ASSERT_TRUE(Write(written, error)) << (LPCTSTR)error;
    CArray<TDriverMapping> read;
    ASSERT_TRUE(CQuorvaneCommon::ReadDriverMapping(read, error)) << (LPCTSTR)error;
    EXPECT_EQ(MappingPairs(written.begin(), written.begin() + 200), Pairs(read));
}

TEST(DriverMapping, AValueTooLargeToReadFailsAndNamesItsIndex)
{
    CString error;
    // The two lengths sit on either side of the limit: a value of 1023 characters still reads, one
    // of 1024 does not.
    ASSERT_TRUE(Write({{"fits", std::string(1023, 'v')}, {"too large", std::string(1024, 'v')}}, error));
    CArray<TDriverMapping> read;
    EXPECT_FALSE(CQuorvaneCommon::ReadDriverMapping(read, error));
    // rfind with position 0 tests for a prefix. The index counts from 0, so the second value is
    // '1'; what follows the open bracket is left unchecked.
    EXPECT_EQ(0, std::string(error).rfind("Unable to EnumValue '1' for "
                                          "'Software\\Maltro\\Quorvane\\QuorvaneSvc\\QuorvaneDriverMapping' (",
                                          0))
        << (LPCTSTR)error;
    // Entries read before the failure stay in the list, so a caller that gets FALSE may still hold
    // part of the mapping.
    ASSERT_EQ(1, read.GetSize());
    EXPECT_EQ(std::string(1023, 'v'), std::string(read[0].Value));
}

} // namespace
