// The JSON administration requests against a small service on loopback: the
// exact object each operation sends, that jq reads every one of them as
// JSON, and what the operation makes of the reply, failures included.
#include <gtest/gtest.h>

#include <cjson/cJSON.h>

#include <functional>

#include "JqCheck.h"
#include "PrintConfigTestSupport.h"
#include "PrintSvcTestSupport.h"
#include "printconfig/PrinterConfig.h"

namespace {

// Puts JSON text into one spelling by parsing it and printing it without whitespace, so a request
// matches however it was laid out. Member order survives the round trip, which makes comparisons
// sensitive to the order in which members are sent. Text that does not parse gives "[not JSON]",
// which no expected request equals.
std::string Compact(const std::string& text)
{
    cJSON* node = cJSON_Parse(text.c_str());
    char* printed = node ? cJSON_PrintUnformatted(node) : nullptr;
    // The text is copied before the buffer from cJSON is freed. Both releases below also accept
    // null, so the path for unparsable text needs no branch of its own.
    std::string compact = printed ? printed : "[not JSON]";
    cJSON_free(printed);
    cJSON_Delete(node);
    return compact;
}

// Prints the node held by the wrapper and frees only the printed text, since the node still
// belongs to the CJSon. An object without a node gives "[empty]", so a result that was never
// filled in cannot pass for an empty JSON object.
std::string Compact(const CJSon& json)
{
    char* printed = json.GetNode() ? cJSON_PrintUnformatted(json.GetNode()) : nullptr;
    std::string compact = printed ? printed : "[empty]";
    cJSON_free(printed);
    return compact;
}

// Flattens a port list into one string, with ";" closing each port. The eight members that
// enumPorts fills stand before the "/", and those it leaves at their defaults follow it.
// "QV02:,,0,,,,4,0/000;" is a port with a name and type 4, nothing else set, an empty type name
// and three flags at zero.
std::string PortsText(const CArray<TPort>& ports)
{
    std::string out;
    for (INT_PTR i = 0; i < ports.GetSize(); ++i) {
        const TPort& p = ports[i];
        out += std::string(p.PortName) + "," + std::string(p.RemotePrinter) + "," + std::to_string(p.DynamicHosting) +
               "," + std::string(p.DynamicIdentifier) + "," + std::string(p.RemoteHost) + "," +
               std::string(p.Description) + "," + std::to_string(p.PortType) + "," + std::to_string(p.Archived) +
               "/" + std::string(p.PortTypeName) + std::to_string(p.NetPrinting) +
               std::to_string(p.UseLocalPrinterName) + std::to_string(p.Leased) + ";";
    }
    return out;
}

// Flattens a port configuration for comparison. Neighbouring flags are written without commas:
// "101" means NetPrinting on, UseLocalPrinterName off and NoCompression on, and a final "10" means
// CreateSpoolFile on and Leased off.
std::string PortText(const CPortConfig& c)
{
    return std::to_string(c.GetPortType()) + "," + std::string(c.GetDescription()) + "," +
           std::to_string(c.GetNetPrinting()) + std::to_string(c.GetUseLocalPrinterName()) +
           std::to_string(c.GetNoCompression()) + "," + std::string(c.GetRemoteHost()) + "," +
           std::string(c.GetRemotePrinter()) + "," + std::to_string(c.GetArchived()) + "," +
           std::to_string(c.GetMaxBandwidth()) + "," + std::to_string(c.GetDynamicHosting()) + "," +
           std::string(c.GetDynamicIdentifier()) + "," + std::string(c.GetDynamicHostsList()) + "," +
           std::to_string(c.GetCreateSpoolFile()) + std::to_string(c.GetLeased());
}

// Flattens a printer configuration for comparison. The two direct flags run together, so "10" is
// direct printing without net USB.
std::string PrinterText(const CPrinterConfig& c)
{
    return std::string(c.GetPrinterName()) + "," + std::string(c.GetComment()) + "," + std::string(c.GetLocation()) +
           "," + std::string(c.GetDriverName()) + "," + std::string(c.GetPortName()) + "," +
           std::to_string(c.GetJobs()) + "," + std::to_string(c.GetStatus()) + "," + std::to_string(c.GetPortType()) +
           "," + std::string(c.GetLocalPrinterName()) + "," + std::to_string(c.GetIsDirectPrinting()) +
           std::to_string(c.GetIsDirectNetUSB()) + "," + std::string(c.GetRemoteHost());
}

// Closes every entry with ";" instead of separating them, so an empty list gives "" while a list
// holding one empty string gives ";".
std::string ListText(const CStringArray& list)
{
    std::string out;
    for (INT_PTR i = 0; i < list.GetSize(); ++i)
        out += std::string(list[i]) + ";";
    return out;
}

// Appends without clearing first; the cases use it on fresh lists, either as request input or to
// plant an entry whose survival shows whether a reply replaced the list.
void Fill(CStringArray& list, std::initializer_list<const char*> items)
{
    for (const char* item : items)
        list.Add(item);
}

// Plants a recognisable entry before a call. If "KEPT:" is still there afterwards the list was
// left alone; if it is gone the list was replaced.
void OnePort(CArray<TPort>& ports)
{
    TPort port;
    port.PortName = "KEPT:";
    ports.Add(port);
}

// The attributes of a printer request without jobs, status or a monitor port
// type of its own, as every printer request sends them.
std::string PrinterMembers(const std::string& name, const std::string& comment, const std::string& location,
                           const std::string& driver, const std::string& port, const std::string& local, bool direct,
                           bool netUsb, const std::string& remote)
{
    // The arguments go between the quotes as they are, so a caller must pass text that is already
    // JSON-escaped, as the case with quotes and line breaks does. The result has neither braces
    // nor a trailing comma, which lets callers put members before and after it.
    return R"("PrinterName":")" + name + R"(","Comment":")" + comment + R"(","Location":")" + location +
           R"(","DriverName":")" + driver + R"(","PortName":")" + port +
           R"(","Jobs":0,"Status":0,"PortType":999,"PortTypeStr":"[Unknown port type]","LocalPrinterName":")" + local +
           R"(","IsDirectPrinting":)" + (direct ? "true" : "false") + R"(,"IsDirectNetUSB":)" +
           (netUsb ? "true" : "false") + R"(,"RemoteHost":")" + remote + R"(")";
}

// Shared by both setPortConfig cases, so the overload taking a configuration and the one taking
// separate values are held to the same members in the same order. The braces and the leading
// command and portName come from the caller.
const char kPortAttributes[] =
    R"("PortType":6,"Description":"east","NetPrinting":true,"UseLocalPrinterName":false,"NoCompression":true,)"
    R"("RemoteHost":"srv1;srv2","RemotePrinter":"Laser","Archived":true,"MaxBandwidth":-1,"DynamicHosting":false,)"
    R"("DynamicIdentifier":"site7","CreateSpoolFile":true)";

// Runs one operation on a connected client and returns its result. The string receives whatever
// output the case wants compared, already flattened to text.
typedef std::function<BOOL(CPrintSvcClient&, std::string&)> AdminCall;

struct AdminCase {
    // Becomes the last part of the test name, so it must be unique within the table and made of
    // characters that googletest accepts in a name.
    const char* name;
    AdminCall call;
    // What the service answers. An empty list means the request gets no reply, and the call ends
    // through the client's timeout.
    std::vector<PsReply> replies;
    // The request as compact text.
    std::string request;
    BOOL ok;
    // Compared exactly with the client's last error text. It can be empty even when ok is FALSE,
    // as for a refusal that carries no message.
    std::string error;
    // Stays empty for operations without output, whose calls never touch the string.
    std::string out;
};

class PrintSvcAdministration : public ::testing::TestWithParam<AdminCase> {};

// Runs one row in two stages. With the client connected, it makes the call and compares the
// result, the error text and the output, then fetches the recorded frames. After the client is
// gone, it checks that exactly one frame was sent and that its text is the expected request.
TEST_P(PrintSvcAdministration, SendsItsObjectAndReadsTheReply)
{
    const AdminCase& c = GetParam();
    PsService service(c.replies);
    // Declared outside the inner block so that the frames outlive the client whose requests they
    // record.
    std::vector<PsFrame> frames;
    {
        CPrintSvcClient client;
        // A default for all rows; a call can still shorten it, as the unanswered case does,
        // because it receives the same client.
        client.SetReplyTimeout(10);
        ASSERT_TRUE(client.Connect(service.Address())) << (LPCTSTR)client.GetLastErrorText();
        std::string out;
        EXPECT_EQ(c.ok, c.call(client, out));
        // Read straight after the call, before anything else uses the client, so the text belongs
        // to this operation.
        EXPECT_EQ(c.error, std::string(client.GetLastErrorText()));
        EXPECT_EQ(c.out, out);
        frames = service.Requests(1);
    }
    // An assertion that stops the test, because the lines below index the first frame. It also
    // catches an operation that sends a second request.
    ASSERT_EQ(1u, frames.size());
    EXPECT_EQ(PrintSvcJsonRequest, frames[0].command);
    // Must stop the test too: back() and end() - 1 below are undefined on an empty buffer.
    ASSERT_FALSE(frames[0].data.empty());
    EXPECT_EQ(0, frames[0].data.back()) << "the text goes with its terminating zero";
    // Drops the terminating zero, which is part of the frame but not of the JSON text.
    const std::string text(frames[0].data.begin(), frames[0].data.end() - 1);
    // Judges the text as it was sent, not its compact form, so jq's verdict does not depend on
    // what cJSON tolerates or tidies up.
    EXPECT_TRUE(JqAccepts(text)) << text;
    EXPECT_EQ(c.request, Compact(text));
}

// Each row gives the name, the call, the replies, the expected request, the result, the error text
// and the output. Calls with an output usually start from a marker value, so that a result which
// was written can be told from one left untouched.
std::vector<AdminCase> AdminCases()
{
    return {
        {"AddPortSendsNothingButTheCommand",
         [](CPrintSvcClient& c, std::string& out) {
             // The starting name must not reach the service: the expected request holds only the
             // command. After success it has been replaced by the name in the reply.
             CString port = "old";
             const BOOL ok = c.AddPort(port);
             out = port;
             return ok;
         },
         {PsOk(R"({"result":true,"portName":"QV07:"})")}, R"({"command":"addPort"})", TRUE, "", "QV07:"},
        {"AddPortWhenTheServiceHangsUpKeepsTheName",
         [](CPrintSvcClient& c, std::string& out) {
             // With the connection closed instead of a reply there is no new name, and the
             // caller's string has to remain "old".
             CString port = "old";
             const BOOL ok = c.AddPort(port);
             out = port;
             return ok;
         },
         {PsCloseConnection()}, R"({"command":"addPort"})", FALSE, "Connection closed by remote host", "old"},
        {"DeletePort",
         [](CPrintSvcClient& c, std::string&) { return c.DeletePort("QV07:"); },
         {PsOk(R"({"result":true})")}, R"({"command":"deletePort","portName":"QV07:"})", TRUE, "", ""},
        {"DeletePortRefusedWithoutMessage",
         [](CPrintSvcClient& c, std::string&) { return c.DeletePort("QV07:"); },
         {PsOk(R"({"result":false})")}, R"({"command":"deletePort","portName":"QV07:"})", FALSE, "", ""},
        {"IsPortExist",
         [](CPrintSvcClient& c, std::string& out) {
             // Neither 0 nor 1, so the output proves that the call stored an answer. The reply
             // also spells its result member in capitals, so names must be matched without regard
             // to case.
             DWORD exists = 7;
             const BOOL ok = c.IsPortExist("QV01:", exists);
             out = std::to_string(exists);
             return ok;
         },
         {PsOk(R"({"RESULT":true,"Exist":true})")}, R"({"command":"isPortExist","portName":"QV01:"})", TRUE, "", "1"},
        {"IsPortExistFailedIsZero",
         [](CPrintSvcClient& c, std::string& out) {
             // Unlike the calls that leave their output alone on failure, this one overwrites it:
             // 7 becomes 0, so a failed query reads as "does not exist".
             DWORD exists = 7;
             const BOOL ok = c.IsPortExist("QV01:", exists);
             out = std::to_string(exists);
             return ok;
         },
         {PsKo("busy")}, R"({"command":"isPortExist","portName":"QV01:"})", FALSE,
         "Error while processing JSon command (busy)", "0"},
        {"EnumPortsReadsTheEightMembersInOrder",
         [](CPrintSvcClient& c, std::string& out) {
             // The first port in the reply also carries NetPrinting and Leased as true, yet the
             // expected text ends in "/000" because enumeration does not take them. The second
             // port uses lower-case names and omits most members, which then read as empty or
             // zero.
             CArray<TPort> ports;
             OnePort(ports);
             const BOOL ok = c.EnumPorts(ports, "Quorvane Monitor");
             out = PortsText(ports);
             return ok;
         },
         {PsOk(R"({"result":true,"ports":[)"
               R"({"PortName":"QV01:","RemotePrinter":"rp","DynamicHosting":true,"DynamicIdentifier":"id",)"
               R"("RemoteHost":"h1","Description":"d","PortType":6,"Archived":true,"NetPrinting":true,"Leased":true},)"
               R"({"portname":"QV02:","porttype":4}]})")},
         R"({"command":"enumPorts","monitorName":"Quorvane Monitor"})", TRUE, "",
         "QV01:,rp,1,id,h1,d,6,1/000;QV02:,,0,,,,4,0/000;"},
        {"EnumPortsWithoutPortsIsAnEmptyList",
         [](CPrintSvcClient& c, std::string& out) {
             CArray<TPort> ports;
             // A successful reply without a ports member still empties the list, so the count goes
             // from 1 to 0.
             OnePort(ports);
             const BOOL ok = c.EnumPorts(ports, "Quorvane Monitor");
             out = std::to_string(ports.GetSize());
             return ok;
         },
         {PsOk(R"({"result":true})")}, R"({"command":"enumPorts","monitorName":"Quorvane Monitor"})", TRUE, "", "0"},
        {"EnumPortsRefusedKeepsTheList",
         [](CPrintSvcClient& c, std::string& out) {
             CArray<TPort> ports;
             // The refusal does contain a ports array, but result is false, so the array is
             // ignored and the planted entry stays. The empty monitor name is sent as an empty
             // string, not left out.
             OnePort(ports);
             const BOOL ok = c.EnumPorts(ports, "");
             out = PortsText(ports);
             return ok;
         },
         {PsOk(R"({"result":false,"msg":"no monitor","ports":[{"PortName":"X"}]})")},
         R"({"command":"enumPorts","monitorName":""})", FALSE, "no monitor", "KEPT:,,0,,,,0,0/000;"},
        {"GetPortConfigOfADynamicPortTakesTheHostList",
         [](CPrintSvcClient& c, std::string& out) {
             // The reply has DynamicHosting true, so the remote host "fixed" gives way to
             // DynamicHostsList. That is why the two addresses appear twice in the expected text,
             // once as the host and once as the list itself.
             CPortConfig config;
             const BOOL ok = c.GetPortConfig("QV03:", config, "Quorvane Monitor");
             out = PortText(config);
             return ok;
         },
         {PsOk(R"({"result":true,"PortType":7,"Description":"dyn","RemoteHost":"fixed","DynamicHosting":true,)"
               R"("DynamicIdentifier":"site","DynamicHostsList":"10.0.0.1;10.0.0.2","MaxBandwidth":2048,)"
               R"("Leased":true})")},
         R"({"command":"getPortConfig","portName":"QV03:","monitorName":"Quorvane Monitor"})", TRUE, "",
         "7,dyn,000,10.0.0.1;10.0.0.2,,0,2048,1,site,10.0.0.1;10.0.0.2,01"},
        {"GetPortConfigOfAFixedPortKeepsItsHosts",
         [](CPrintSvcClient& c, std::string& out) {
             // DynamicHosting is absent and reads as 0, so RemoteHost stays "fixed" although a
             // host list is present. The list is still stored and shows up as "other".
             CPortConfig config;
             const BOOL ok = c.GetPortConfig("QV03:", config, "Quorvane Monitor");
             out = PortText(config);
             return ok;
         },
         {PsOk(R"({"result":true,"PortType":4,"RemoteHost":"fixed","DynamicHostsList":"other",)"
               R"("NetPrinting":true,"NoCompression":true,"Archived":true,"CreateSpoolFile":true})")},
         R"({"command":"getPortConfig","portName":"QV03:","monitorName":"Quorvane Monitor"})", TRUE, "",
         "4,,101,fixed,,1,0,0,,other,10"},
        {"SetPortConfigFromAConfiguration",
         [](CPrintSvcClient& c, std::string&) {
             CPortConfig config;
             // PortName, Leased and DynamicHostsList are set here but must not appear in the
             // request; the port name sent is the argument "QV03:". DynamicHosting is not given
             // and goes out as false.
             config.ReadJson(CJSon(R"({"PortName":"ignored","PortType":6,"Description":"east","NetPrinting":true,)"
                                   R"("NoCompression":true,"RemoteHost":"srv1;srv2","RemotePrinter":"Laser",)"
                                   R"("Archived":true,"MaxBandwidth":-1,"DynamicIdentifier":"site7",)"
                                   R"("CreateSpoolFile":true,"Leased":true,"DynamicHostsList":"x"})"));
             return c.SetPortConfig("QV03:", config);
         },
         {PsOk(R"({"result":true})")},
         std::string(R"({"command":"setPortConfig","portName":"QV03:",)") + kPortAttributes + "}", TRUE, "", ""},
        {"SetPortConfigFromEachAttribute",
         [](CPrintSvcClient& c, std::string&) {
             // The bandwidth 0xFFFFFFFF has to be sent as -1, that is, as a signed 32-bit number.
             // The other values equal those of the configuration case above, so both requests come
             // out the same.
             return c.SetPortConfig("QV03:", 6, "east", 1, 0, 1, "srv1;srv2", "Laser", 1, 0xFFFFFFFF, 0, "site7", 1);
         },
         {PsOk(R"({"result":true})")},
         std::string(R"({"command":"setPortConfig","portName":"QV03:",)") + kPortAttributes + "}", TRUE, "", ""},
        {"AddPrinterSendsTheAttributesAndTheSubstitute",
         [](CPrintSvcClient& c, std::string&) {
             // The arguments are not in the order of the members sent: "HP on ws7" becomes
             // LocalPrinterName, "HP Universal" the substitution driver, "Floor 2" the location
             // and "Colour" the comment. Distinct values make a swap of two strings visible.
             return c.AddPrinter("Laser", "HP on ws7", "ws7", "QV05:", "Quorvane PS", "HP Universal", 1, 0, "Floor 2",
                                 "Colour");
         },
         {PsOk(R"({"result":true})")},
         R"({"command":"addPrinter",)" +
             PrinterMembers("Laser", "Colour", "Floor 2", "Quorvane PS", "QV05:", "HP on ws7", true, false, "ws7") +
             R"(,"substitutionDriverName":"HP Universal"})",
         TRUE, "", ""},
        {"AddPrinterTextsAreEscaped",
         [](CPrintSvcClient& c, std::string&) {
             // Quotes, a backslash, a line break and a tab each need an escape in JSON, while "|"
             // must pass unchanged. The expected members are raw literals that already hold the
             // escaped form.
             return c.AddPrinter("A \"q\" \\ b", "", "", "QV05:", "D", "", 0, 1, "", "line 1\nline 2|tab\t");
         },
         {PsOk(R"({"result":true})")},
         R"({"command":"addPrinter",)" +
             PrinterMembers(R"(A \"q\" \\ b)", R"(line 1\nline 2|tab\t)", "", "D", "QV05:", "", false, true, "") +
             R"(,"substitutionDriverName":""})",
         TRUE, "", ""},
        {"AddPrinterFromAConfigurationSendsNoJobsStatusOrType",
         [](CPrintSvcClient& c, std::string&) {
             CPrinterConfig config;
             // Jobs 5, status 3 and port type 6 are set so that their absence can be seen: the
             // request carries 0, 0 and 999. The name "Other" likewise gives way to the name
             // passed to AddPrinter.
             config.Set("Other", "c", "l", "D", "QV06:", 5, 3, 6, "local", 0, 1, "host");
             return c.AddPrinter("Laser", config);
         },
         {PsOk(R"({"result":true})")},
         R"({"command":"addPrinter",)" + PrinterMembers("Laser", "c", "l", "D", "QV06:", "local", false, true, "host") +
             R"(,"substitutionDriverName":""})",
         TRUE, "", ""},
        {"DeletePrinter",
         [](CPrintSvcClient& c, std::string&) { return c.DeletePrinter("Laser", 30, 1); },
         {PsOk(R"({"result":true})")},
         R"({"command":"deletePrinter","printerName":"Laser","maxWaitTimeForCancelJob":30,"forcePrinterDeletion":true})",
         TRUE, "", ""},
        {"GetPrinterConfigReadsTheAttributes",
         [](CPrintSvcClient& c, std::string& out) {
             CPrinterConfig config;
             const BOOL ok = c.GetPrinterConfig("Laser", config);
             out = PrinterText(config);
             return ok;
         },
         {PsOk(R"({"result":true,"PrinterName":"Laser","Comment":"c","Location":"l","DriverName":"D",)"
               R"("PortName":"QV05:","Jobs":2,"Status":8,"PortType":6,"PortTypeStr":"QuorvaneThin",)"
               R"("LocalPrinterName":"HP","IsDirectPrinting":true,"IsDirectNetUSB":false,"RemoteHost":"ws7"})")},
         R"({"command":"getPrinterConfig","printerName":"Laser"})", TRUE, "", "Laser,c,l,D,QV05:,2,8,6,HP,10,ws7"},
        {"GetPrinterConfigRefusedKeepsTheConfiguration",
         [](CPrintSvcClient& c, std::string& out) {
             CPrinterConfig config;
             // Sets up a configuration to be preserved. The refusal names the printer "Other", and
             // taking any member from it would change the expected "Kept".
             config.Set("Kept", "", "", "", "", 0, 0, 1, "", 0, 0, "");
             const BOOL ok = c.GetPrinterConfig("Laser", config);
             out = PrinterText(config);
             return ok;
         },
         {PsOk(R"({"result":false,"msg":"Unknown printer","PrinterName":"Other"})")},
         R"({"command":"getPrinterConfig","printerName":"Laser"})", FALSE, "Unknown printer", "Kept,,,,,0,0,1,,00,"},
        {"SetPrinterConfigSendsTheNewNameFirst",
         [](CPrintSvcClient& c, std::string&) {
             // The printer is still addressed by its current name in PrinterName, while the new
             // name travels separately in newPrinterName, ahead of the attributes.
             return c.SetPrinterConfig("Laser", "Laser 2", "HP", "ws7", "QV05:", "D", 0, 0, "c", "l");
         },
         {PsOk(R"({"result":true})")},
         R"({"command":"setPrinterConfig","newPrinterName":"Laser 2",)" +
             PrinterMembers("Laser", "c", "l", "D", "QV05:", "HP", false, false, "ws7") + "}",
         TRUE, "", ""},
        {"GetPrinterSpecialRightsReplacesEachList",
         [](CPrintSvcClient& c, std::string& out) {
             CStringArray users, subnets, units, stations;
             // Each of the four lists gets a stale entry. The reply has an empty adOUs array and
             // no workstations member at all, and both lists must end up empty.
             for (CStringArray* list : {&users, &subnets, &units, &stations})
                 Fill(*list, {"stale"});
             const BOOL ok = c.GetPrinterSpecialRights("Laser", users, subnets, units, stations);
             out = ListText(users) + "/" + ListText(subnets) + "/" + ListText(units) + "/" + ListText(stations);
             return ok;
         },
         {PsOk(R"({"result":true,"users":["alice","bob"],"subnets":["10.0.0.0/8"],"adOUs":[]})")},
         R"({"command":"getPrinterSpecialRights","printerName":"Laser"})", TRUE, "", "alice;bob;/10.0.0.0/8;//"},
        {"GetPrinterSpecialRightsRefusedKeepsTheLists",
         [](CPrintSvcClient& c, std::string& out) {
             CStringArray users, subnets, units, stations;
             // The refusal lists a user "x", which must not replace or join the existing entry.
             Fill(users, {"kept"});
             const BOOL ok = c.GetPrinterSpecialRights("Laser", users, subnets, units, stations);
             out = ListText(users);
             return ok;
         },
         {PsOk(R"({"result":false,"msg":"denied","users":["x"]})")},
         R"({"command":"getPrinterSpecialRights","printerName":"Laser"})", FALSE, "denied", "kept;"},
        {"SetPrinterSpecialRights",
         [](CPrintSvcClient& c, std::string&) {
             // subnets is left empty on purpose: it must be sent as an empty array, not dropped
             // from the request.
             CStringArray users, subnets, units, stations;
             Fill(users, {"alice"});
             Fill(units, {"OU=Sales", "OU=HR"});
             Fill(stations, {"WS1"});
             return c.SetPrinterSpecialRights("Laser", users, subnets, units, stations);
         },
         {PsOk(R"({"result":true})")},
         R"({"command":"setPrinterSpecialRights","printerName":"Laser","users":["alice"],"subnets":[],)"
         R"("adOUs":["OU=Sales","OU=HR"],"workstations":["WS1"]})",
         TRUE, "", ""},
        {"EnumPrinterDriversReplacesTheList",
         [](CPrintSvcClient& c, std::string& out) {
             CStringArray drivers;
             Fill(drivers, {"stale"});
             const BOOL ok = c.EnumPrinterDrivers(drivers);
             out = ListText(drivers);
             return ok;
         },
         {PsOk(R"({"result":true,"printerDrivers":["Quorvane PS","HP Universal"]})")},
         R"({"command":"enumPrinterDrivers"})", TRUE, "", "Quorvane PS;HP Universal;"},
        {"EnumPrinterDriversUnansweredKeepsTheList",
         [](CPrintSvcClient& c, std::string& out) {
             // Overrides the 10 set by the test body, since this case has to wait out the whole
             // timeout: the service has no reply to give. The list must survive that failure as
             // well.
             c.SetReplyTimeout(1);
             CStringArray drivers;
             Fill(drivers, {"kept"});
             const BOOL ok = c.EnumPrinterDrivers(drivers);
             out = ListText(drivers);
             return ok;
         },
         {}, R"({"command":"enumPrinterDrivers"})", FALSE, "wait for receive timed out", "kept;"},
        {"GetPortsPrintersConfigCopiesTheObject",
         [](CPrintSvcClient& c, std::string& out) {
             // Starts without content, so the compared text can only come from the
             // ConfigPortsPrinters object. The surrounding result member must not be copied with
             // it.
             CJSon config;
             const BOOL ok = c.GetPortsPrintersConfig(TRUE, FALSE, 3, config);
             out = Compact(config);
             return ok;
         },
         {PsOk(R"({"result":true,"ConfigPortsPrinters":{"ports":[{"PortName":"QV01:"}],"printers":[]}})")},
         R"({"command":"getPortsPrintersConfig","wantAllPrinters":true,"excludeSharedPorts":false,"printersCount":3})",
         TRUE, "", R"({"ports":[{"PortName":"QV01:"}],"printers":[]})"},
        {"GetServerConfigCopiesTheObject",
         [](CPrintSvcClient& c, std::string& out) {
             // The reply names the object "configserver" in lower case, so this lookup has to
             // ignore case too.
             CJSon config;
             const BOOL ok = c.GetServerConfig(TRUE, config);
             out = Compact(config);
             return ok;
         },
         {PsOk(R"({"result":true,"configserver":{"odbc":["DSN1"],"port":4558}})")},
         R"({"command":"getServerConfig","withODBCSources":true})", TRUE, "", R"({"odbc":["DSN1"],"port":4558})"},
        {"SetServerConfigSendsACopy",
         [](CPrintSvcClient& c, std::string& out) {
             CJSon config(R"({"port":4558,"name":"east \"1\""})");
             const BOOL ok = c.SetServerConfig(config);
             // Printed after the call to show that the caller's object is intact. Had the request
             // taken over its node instead of a copy, the text here could not be relied on to
             // match.
             out = Compact(config);
             return ok;
         },
         {PsOk(R"({"result":true})")},
         R"({"command":"setServerConfig","ConfigServer":{"port":4558,"name":"east \"1\""}})", TRUE, "",
         R"({"port":4558,"name":"east \"1\""})"},
    };
}

// Uses the row's name in place of googletest's default index, so a failure or a test filter names
// the operation directly.
INSTANTIATE_TEST_SUITE_P(Cases, PrintSvcAdministration, ::testing::ValuesIn(AdminCases()),
                         [](const ::testing::TestParamInfo<AdminCase>& info) { return std::string(info.param.name); });

// Checks the log lines around an operation, which the table does not look at; AddPort serves as
// the example.
TEST(PrintSvcAdministrationLog, AnnouncesTheRequestAndItsSuccess)
{
    LineCapture& capture = CaptureOf("qorlog.Quorvane.SockZ");
    // Emptied first, so that lines logged by earlier tests in the same process cannot satisfy the
    // checks below.
    capture.Clear();
    PsService service({PsOk(R"({"result":true,"portName":"QV07:"})")});
    CPrintSvcClient client;
    client.SetReplyTimeout(10);
    ASSERT_TRUE(client.Connect(service.Address())) << (LPCTSTR)client.GetLastErrorText();
    CString port;
    ASSERT_TRUE(client.AddPort(port)) << (LPCTSTR)client.GetLastErrorText();
    EXPECT_TRUE(capture.Has("Adding port...")) << capture.Text();
    // The port variable started empty, so the name in this line can only come from the reply. The
    // leading space is part of the text looked for.
    EXPECT_TRUE(capture.Has(" Add port 'QV07:' OK")) << capture.Text();
}

} // namespace
