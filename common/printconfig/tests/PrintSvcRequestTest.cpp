// The print-service requests against a small service on loopback: the exact
// frames each operation sends, in order, and what it makes of the replies.
#include <gtest/gtest.h>

#include <cjson/cJSON.h>

#include <functional>
#include <optional>

#include "PrintConfigTestSupport.h"
#include "PrintSvcTestSupport.h"
#include "platform/mfc/File.h"
#include "platform/registry/WinReg.h"
#include "testing/MachineFolder.h"
#include "platform/win32/File.h"
#include "settings/QuorvaneSettings.h"

namespace {

using namespace std::string_literals;

// A frame the service must receive: its command, its data ("*" for any) and
// whether it came compressed.
struct PsExpectedFrame {
    // Compared with the header's command field, so a row also fixes the order of the operation's
    // steps.
    int command;
    // Text requests carry their terminating zero on the wire, so it is part of the expected data.
    std::string data;
    bool compressed;
};

// JSON requests are compared member by member, in order, as compact text.
std::string PsCompactJson(const PsBytes& data)
{
    // The payload has no terminator of its own. Copying it into a string supplies the one that
    // cJSON_Parse needs.
    cJSON* node = cJSON_Parse(std::string(data.begin(), data.end()).c_str());
    char* text = node ? cJSON_PrintUnformatted(node) : nullptr;
    // A payload that does not parse becomes a marker text, so the comparison fails with a readable
    // message instead of using a null pointer.
    std::string compact = text ? text : "[not JSON]";
    cJSON_free(text);
    cJSON_Delete(node);
    return compact;
}

// Gives one entry per printer as name, port, default flag and job count, each closed by a
// semicolon. An empty list gives an empty string.
std::string PsPrintersText(const TPrinterArray& printers)
{
    std::string out;
    for (INT_PTR i = 0; i < printers.GetSize(); ++i) {
        const TPrinter& p = printers[i];
        out += std::string(p.PrinterName) + "," + std::string(p.PortName) + "," + std::to_string(p.IsDefault) + "," +
               std::to_string(p.Jobs) + ";";
    }
    return out;
}

const char kLocalFile[] = "C:\\Temp\\doc.pdf";
const char kRegistryKey[] = "Software\\Maltro\\Quorvane";

// Runs one operation on a connected client and returns its result. What the operation handed back
// goes into the string, so that rows with different outputs can be compared in the same way.
typedef std::function<BOOL(CPrintSvcClient&, std::string&)> PsCall;

// One operation with the service's scripted replies on one side, and on the other the frames,
// result, error text and output it must produce.
struct PsRequestCase {
    const char* name;
    PsCall call;
    // Used in order, one for each request that is answered. Data writes get no reply, so a row may
    // list fewer replies than frames.
    std::vector<PsReply> replies;
    std::vector<PsExpectedFrame> frames;
    BOOL ok;
    // Compared on success too, so an operation that succeeds must leave no error text behind.
    std::string error;
    std::string out;
    // Written to kLocalFile before the call when set.
    std::optional<std::string> localFile = std::nullopt;
};

class PrintSvcRequests : public ::testing::TestWithParam<PsRequestCase> {};

// Connects a new client to a scripted service, runs the row's call, and compares the outcome first
// and the recorded frames after that.
TEST_P(PrintSvcRequests, SendTheirFramesAndReadTheReplies)
{
    MachineFolder machine;
    const PsRequestCase& c = GetParam();
    // An empty string and no value differ: the first creates an empty file, the second creates
    // none.
    if (c.localFile) {
        // The result is not checked, as the folder may exist already. If it is really missing, the
        // Open below fails the test.
        CreateDirectoryA("C:\\Temp", nullptr);
        CFile file;
        ASSERT_TRUE(file.Open(kLocalFile, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary));
        file.Write(c.localFile->data(), UINT(c.localFile->size()));
        file.Close();
    }
    PsService service(c.replies);
    // Declared outside the block so that the recorded frames outlive the client, which disconnects
    // at the closing brace.
    std::vector<PsFrame> frames;
    {
        CPrintSvcClient client;
        // Long enough for a slow machine, since rows with scripted replies do not wait it out. The
        // row that tests the timeout lowers it itself.
        client.SetReplyTimeout(10);
        ASSERT_TRUE(client.Connect(service.Address())) << client.GetLastErrorText();
        std::string out;
        EXPECT_EQ(c.ok, c.call(client, out));
        // Read before anything else is done with the client, so that it is still the text left by
        // the row's call.
        EXPECT_EQ(c.error, std::string(client.GetLastErrorText()));
        EXPECT_EQ(c.out, out);
        // Writes are not acknowledged, so the call may return before the service has read its last
        // frame. The expected number is passed along, and the client stays connected meanwhile.
        frames = service.Requests(c.frames.size());
    }
    // An assertion rather than an expectation, because the loop below indexes both lists with the
    // same counter.
    ASSERT_EQ(c.frames.size(), frames.size());
    for (size_t i = 0; i < frames.size(); ++i) {
        const PsExpectedFrame& expected = c.frames[i];
        EXPECT_EQ(expected.command, frames[i].command) << "frame " << i;
        // Only the presence of the flag is checked. The data below is compared in its inflated
        // form.
        EXPECT_EQ(expected.compressed, frames[i].flag != 0) << "frame " << i;
        if (expected.data == "*")
            continue;
        // JSON is parsed and printed again, so spacing does not matter but the order of members
        // does. Other commands are compared byte for byte, including the final zero.
        const std::string data = expected.command == PrintSvcJsonRequest ? PsCompactJson(frames[i].data)
                                                                         : PsTextOf(frames[i].data);
        EXPECT_EQ(expected.data, data) << "frame " << i;
    }
}

std::vector<PsRequestCase> PsRequestCases()
{
    // Longer than the 260 characters that the create request keeps, so the cut shows in the frame.
    const std::string longPath(300, 'p');
    // Longer than the 511 characters that are kept of a refusal's reason.
    const std::string longKo(600, 'k');
    const std::string pdfPath = "%QUORVANESVCWORKDIR%\\user1-doc.pdf";
    // The numbers are the Windows constants in decimal: -2147483646 is HKEY_LOCAL_MACHINE
    // (0x80000002) as a signed 32-bit value, 4 is REG_DWORD and 131097 is KEY_READ (0x20019).
    const std::string registryGet = R"({"command":"getRegistryValue","key":-2147483646,)"
                                    R"("subKey":"Software\\Maltro\\Quorvane","valueType":4,)"
                                    R"("valueName":"QuorvanePortMonUsrBase","desiredAccess":131097})";
    // The s suffix on the expected texts keeps their embedded final zero, which a plain literal
    // would lose on its way into std::string. Fields within a request are joined with a bar,
    // except for host and port, which take a colon, and the PDF request, which takes stars.
    return {
        {"CreateFileCutsThePathAt260",
         [=](CPrintSvcClient& c, std::string&) { return c.CreateRemoteFile(longPath.c_str()); },
         {PsOk()}, {{10, std::string(260, 'p') + "\0"s, false}}, TRUE, "", ""},
        {"AckKoKeepsTheFirst511BytesOfTheReason",
         [](CPrintSvcClient& c, std::string&) { return c.OpenRemoteFile("C:\\x"); },
         {PsKo(longKo)}, {{11, "C:\\x\0"s, false}}, FALSE, "Ack KO (" + std::string(511, 'k') + ")", ""},
        {"OpenWinPrinterSendsThePrinterThenTheUser",
         [](CPrintSvcClient& c, std::string&) { return c.OpenWinPrinter("[QuorvaneS]", "Laser"); },
         {PsOk()}, {{30, "Laser|[QuorvaneS]\0"s, false}}, TRUE, "", ""},
        {"OpenNetPrinterJoinsHostAndPort",
         [](CPrintSvcClient& c, std::string&) { return c.OpenNetPrinter("10.0.0.9", "9100"); },
         {PsOk()}, {{40, "10.0.0.9:9100\0"s, false}}, TRUE, "", ""},
        {"CopyRemoteFileJoinsSourceAndDestination",
         [](CPrintSvcClient& c, std::string&) { return c.CopyFile("a.ps", "b.ps"); },
         {PsOk()}, {{19, "a.ps|b.ps\0"s, false}}, TRUE, "", ""},
        {"CloseIsAnEmptyFrame", [](CPrintSvcClient& c, std::string&) { return c.CloseWinPrinter(); },
         {PsOk()}, {{31, "", false}}, TRUE, "", ""},
        {"WritesAreCompressedAndNotAnswered",
         [](CPrintSvcClient& c, std::string& out) {
             DWORD wire = 0;
             // The temporary string lives until the end of the full expression, so its buffer
             // stays valid throughout the call.
             const BOOL ok = c.WriteNetPrinter(std::string(1000, 'x').data(), 1000, &wire);
             // Only the relation is compared, as the exact compressed size depends on the deflate
             // library. A thousand equal characters must shrink even with the header counted.
             out = wire < 1000 ? "smaller" : "larger";
             return ok;
         },
         {}, {{42, std::string(1000, 'x'), true}}, TRUE, "", "smaller"},
        {"SendPDFPrintJoinsWithStars",
         [=](CPrintSvcClient& c, std::string&) { return c.SendPDFPrint("user1", pdfPath.c_str(), "Laser", 1); },
         {PsOk()}, {{90, pdfPath + "*Laser*1*user1\0"s, false}}, TRUE, "", ""},
        {"VersionOfThreeFieldsHasNoUpTime",
         [](CPrintSvcClient& c, std::string& out) {
             CString version, date, computer;
             // Preset to 99 to show that a reply of three fields sets the up time to 0 instead of
             // leaving it alone.
             DWORD upTime = 99;
             const BOOL ok = c.GetVersion(version, date, computer, upTime);
             out = std::string(version) + "/" + std::string(date) + "/" + std::string(computer) + "/" +
                   std::to_string(upTime);
             return ok;
         },
         {PsOk("4.7.0220|Dec 16 2026|PRINTSRV")}, {{9, "", false}}, TRUE, "", "4.7.0220/Dec 16 2026/PRINTSRV/0"},
        {"VersionReplyMayComeCompressed",
         [](CPrintSvcClient& c, std::string& out) {
             // The reply has a fourth field, the up time of 3600, and arrives compressed. The
             // client must inflate an acknowledgement before it splits the text.
             CString version, date, computer;
             DWORD upTime = 0;
             const BOOL ok = c.GetVersion(version, date, computer, upTime);
             out = std::string(computer) + "/" + std::to_string(upTime);
             return ok;
         },
         {PsOk("4.7.0220|d|SITE2|3600", true)}, {{9, "", false}}, TRUE, "", "SITE2/3600"},
        {"RemoteExitRefused", [](CPrintSvcClient& c, std::string&) { return c.RemoteExit(2, 1); },
         {PsKo("busy")}, {{8, "2|1\0"s, false}}, FALSE, "Unable to exit (busy)", ""},
        {"PrintersListIsParsed",
         [](CPrintSvcClient& c, std::string& out) {
             // Stars separate the printers and exclamation marks their fields. In the first record
             // the ninth field, 2, becomes the job count and the tenth, QV01:, the port. The
             // second record has empty fields, which must still be counted or the port would move.
             TPrinterArray printers;
             const BOOL ok = c.GetPrintersList(printers);
             out = PsPrintersText(printers);
             return ok;
         },
         {PsOk("P1!c!l!d!1!s!0!0!2!QV01:!0!*P2!!!!0!!1!0!0!QV02:!1!")}, {{39, "", false}}, TRUE, "",
         "P1,QV01:,0,2;P2,QV02:,1,0;"},
        {"PrintersListRefused",
         [](CPrintSvcClient& c, std::string&) {
             // This request reports a bare "Ack KO" and drops the service's reason, unlike the
             // user's list below, which puts it in brackets.
             TPrinterArray printers;
             return c.GetPrintersList(printers);
         },
         {PsKo("no spooler")}, {{39, "", false}}, FALSE, "Ack KO", ""},
        {"PrintersListWhenTheServiceHangsUp",
         [](CPrintSvcClient& c, std::string&) {
             // A hang-up is told apart from a refusal by its text, although both make the call
             // return FALSE.
             TPrinterArray printers;
             return c.GetPrintersList(printers);
         },
         {PsCloseConnection()}, {{39, "", false}}, FALSE, "Connection closed by remote host", ""},
        {"UserPrintersListSendsSixFieldsAndReadsTheList",
         [](CPrintSvcClient& c, std::string& out) {
             TPrinterArray printers;
             // The order on the wire differs from that of the arguments: user, 1, address, domain,
             // 2, workstation. The reply "P9!" ends after the name, and the fields it lacks come
             // out empty or zero.
             const BOOL ok = c.GetUserPrintersList("user1", "DOM", printers, 1, "10.0.0.1", "WS1", 2);
             out = PsPrintersText(printers);
             return ok;
         },
         {PsOk("P9!")}, {{38, "user1|1|10.0.0.1|DOM|2|WS1\0"s, false}}, TRUE, "", "P9,,0,0;"},
        {"UserPrintersListRefusedNamesNoPrinter",
         [](CPrintSvcClient& c, std::string& out) {
             TPrinterArray printers;
             const BOOL ok = c.GetUserPrintersList("user1", "DOM", printers, 1, "10.0.0.1", "WS1", 2);
             // A refusal must not be parsed as a list. If it were, its reason "refused" would
             // appear here as a printer's name.
             out = PsPrintersText(printers);
             return ok;
         },
         {PsKo("refused")}, {{38, "user1|1|10.0.0.1|DOM|2|WS1\0"s, false}}, FALSE,
         "Unable to get user's printers list (refused)", ""},
        {"IdentGivesTheAttachedPort",
         [](CPrintSvcClient& c, std::string& out) {
             CString port;
             // The text of the acknowledgement is itself the result: "4600" is handed back
             // unchanged as the port.
             const BOOL ok = c.ZOdozeVIdent("site7", "10.0.0.2", "4558", port);
             out = port;
             return ok;
         },
         {PsOk("4600")}, {{201, "site7|10.0.0.2|4558\0"s, false}}, TRUE, "", "4600"},
        {"IdentRefused",
         [](CPrintSvcClient& c, std::string&) {
             CString port;
             // The service's reason "full" is wrapped twice, first in the processing text and then
             // in the operation's own error text.
             return c.ZOdozeVIdent("site7", "10.0.0.2", "4558", port);
         },
         {PsKo("full")}, {{201, "site7|10.0.0.2|4558\0"s, false}}, FALSE,
         "ZOdozeVIdent: error (Error while processing ZOdozeVIdent (full)).", ""},
        {"ExecuteCommandFields",
         [](CPrintSvcClient& c, std::string&) { return c.ExecuteCommand("cmd.exe", "/c dir", -1, 0x10005); },
         {PsOk("done")}, {{70, "cmd.exe|/c dir|-1|5\0"s, false}}, TRUE, "", ""},
        {"ExecuteCommandRefused",
         [](CPrintSvcClient& c, std::string&) { return c.ExecuteCommand("x", "", 0, 1); },
         {PsKo("denied")}, {{70, "x||0|1\0"s, false}}, FALSE,
         "ExecuteCommand: error (Error while processing ExecuteCommand (denied)).", ""},
        {"UserNameRoundTrip",
         [](CPrintSvcClient& c, std::string& out) {
             CString name;
             // The second request is sent only if the first succeeds. The replies are used in that
             // order, so the text "set" answers the first call and must not turn up as the name.
             const BOOL ok = c.SetUserName("bob") && c.GetUserName(name);
             out = name;
             return ok;
         },
         {PsOk("set"), PsOk("alice")}, {{301, "bob\0"s, false}, {302, "", false}}, TRUE, "", "alice"},
        {"SetUserNameRefused", [](CPrintSvcClient& c, std::string&) { return c.SetUserName("bob"); },
         {PsKo("no")}, {{301, "bob\0"s, false}}, FALSE,
         "SetUserName: error (Error while processing SetUserName (no)).", ""},
        {"SetUserNameUnanswered",
         [](CPrintSvcClient& c, std::string&) {
             // No reply is scripted, so the call has to run into its timeout. Lowering it from 10
             // to 1 keeps the test short.
             c.SetReplyTimeout(1);
             return c.SetUserName("bob");
         },
         {}, {{301, "bob\0"s, false}}, FALSE, "SetUserName: error (wait for receive timed out).", ""},
        {"SetUserNameWhenTheServiceHangsUpKeepsTheText",
         [](CPrintSvcClient& c, std::string&) { return c.SetUserName("bob"); },
         {PsCloseConnection()}, {{301, "bob\0"s, false}}, FALSE, "", ""},
        {"RegisterKeepsTheNonEmptyTexts",
         [](CPrintSvcClient& c, std::string& out) {
             int id = 0;
             CString login;
             CStringArray texts;
             // An old entry shows that the call replaces the array's contents instead of adding to
             // them.
             texts.Add("stale");
             // The reply's first two fields become the id and the login. The third is split at
             // each "##", so "a####b##" gives a, an empty text, b and another empty text, of which
             // a and b are kept. Of the number 0x1040C only the low 16 bits are sent: 0x040C, or
             // 1036.
             const BOOL ok = c.RegisterUser("S-1-5-21", "bob", "dev1", "ios", 0x1040C, id, login, texts);
             out = std::to_string(id) + "/" + std::string(login) + "/";
             for (INT_PTR i = 0; i < texts.GetSize(); ++i)
                 out += std::string(texts[i]) + ",";
             return ok;
         },
         {PsOk("12|2026-12-01|a####b##")}, {{401, "S-1-5-21|bob|dev1|ios|1036\0"s, false}}, TRUE, "",
         "12/2026-12-01/a,b,"},
        {"RegisterWithAnEmptyThirdField",
         [](CPrintSvcClient& c, std::string& out) {
             int id = 0;
             CString login;
             CStringArray texts;
             // A negative id is taken as it is. An empty third field gives no texts at all, not
             // one empty text.
             const BOOL ok = c.RegisterUser("S", "u", "d", "t", 0, id, login, texts);
             out = std::to_string(id) + "/" + std::string(login) + "/" + std::to_string(texts.GetSize());
             return ok;
         },
         {PsOk("-5|never|")}, {{401, "S|u|d|t|0\0"s, false}}, TRUE, "", "-5/never/0"},
        {"UnregisterRefused",
         [](CPrintSvcClient& c, std::string&) { return c.UnregisterDevice("S", "u", "d", "t"); },
         {PsKo("unknown")}, {{402, "S|u|d|t\0"s, false}}, FALSE,
         "UnregisterDevice: error (Error while processing UnregisterDevice (unknown)).", ""},
        {"RegistryDwordOfTheLargestNumber",
         [](CPrintSvcClient& c, std::string& out) {
             DWORD value = 0;
             const BOOL ok =
                 c.GetRegistryDword(HKEY_LOCAL_MACHINE, kRegistryKey, "QuorvanePortMonUsrBase", KEY_READ, value);
             out = std::to_string(value);
             return ok;
         },
         {PsOk(R"({"result":true,"value":"4294967295"})")}, {{501, registryGet, true}}, TRUE, "", "4294967295"},
        {"RegistryIntOfANegativeText",
         [](CPrintSvcClient& c, std::string& out) {
             int value = 0;
             // The value " -12x" is read leniently: the leading space is skipped and reading stops
             // at the x, which leaves -12.
             const BOOL ok = c.GetRegistryInt(HKEY_LOCAL_MACHINE, kRegistryKey, "QuorvaneLanguage", KEY_READ, value);
             out = std::to_string(value);
             return ok;
         },
         {PsOk(R"({"result":true,"value":" -12x"})")}, {{501, "*", true}}, TRUE, "", "-12"},
        {"RegistryWordOfTheLargestNumber",
         [](CPrintSvcClient& c, std::string&) {
             // A WORD is written as REG_DWORD, type 4, with its value as the text "65535". The
             // access mask 983103 is KEY_ALL_ACCESS (0xF003F).
             return c.SetRegistryWord(HKEY_LOCAL_MACHINE, kRegistryKey, "QuorvanePortMonUsrBase", KEY_ALL_ACCESS,
                                      65535);
         },
         {PsOk(R"({"result":true})")},
         {{501,
           R"({"command":"setRegistryValue","key":-2147483646,"subKey":"Software\\Maltro\\Quorvane",)"
           R"("valueType":4,"valueName":"QuorvanePortMonUsrBase","value":"65535","desiredAccess":983103})",
           true}},
         TRUE, "", ""},
        {"RegistryStringRefusedKeepsTheOutput",
         [](CPrintSvcClient& c, std::string& out) {
             // Preset so that the row can show the output untouched after a refusal. The error
             // text comes from the reply's msg member.
             CString value = "keep";
             const BOOL ok = c.GetRegistryString(HKEY_LOCAL_MACHINE, kRegistryKey, "GSPath", KEY_READ, value);
             out = value;
             return ok;
         },
         {PsOk(R"({"result":false,"msg":"access denied"})")}, {{501, "*", true}}, FALSE, "access denied", "keep"},
        {"JsonResultFalseWithoutMessage",
         [](CPrintSvcClient& c, std::string&) {
             // The frame itself is acknowledged and the refusal stands only in the JSON result.
             // Without a msg member the call fails with an empty text, so callers must go by the
             // return value.
             return c.SetRegistryString(HKEY_LOCAL_MACHINE, kRegistryKey, "GSPath", KEY_ALL_ACCESS, "GS");
         },
         {PsOk(R"({"result":false})")}, {{501, "*", true}}, FALSE, "", ""},
        {"JsonReplyThatIsNotJson",
         [](CPrintSvcClient& c, std::string&) {
             CJSon request, reply;
             request.AddString("command", "enumPrinterDrivers");
             // The acknowledgement is positive, but its text does not parse, so the call still
             // fails. It leaves no error text.
             return c.JsonRequest(request, reply);
         },
         {PsOk("garbage")}, {{501, R"({"command":"enumPrinterDrivers"})", true}}, FALSE, "", ""},
        {"JsonReplyKo",
         [](CPrintSvcClient& c, std::string&) {
             CJSon request, reply;
             request.AddString("command", "addPort");
             // Here the refusal is in the acknowledgement, not in a JSON result, so its plain text
             // "denied" goes into the error.
             return c.JsonRequest(request, reply);
         },
         {PsKo("denied")}, {{501, "*", true}}, FALSE, "Error while processing JSon command (denied)", ""},
        {"PutFileOfAnEmptyFileSendsNoWrite",
         [](CPrintSvcClient& c, std::string& out) {
             // Both counters start at 9 to show that they are set to 0 even when nothing is
             // written. The remote file is still created and closed, with commands 10 and 12.
             DWORD data = 9, wire = 9;
             const BOOL ok = c.PutFile(kLocalFile, "C:\\Spool\\doc.pdf", &data, &wire);
             out = std::to_string(data) + "/" + std::to_string(wire);
             return ok;
         },
         {PsOk(), PsOk()}, {{10, "C:\\Spool\\doc.pdf\0"s, false}, {12, "", false}}, TRUE, "", "0/0", ""s},
        {"PutFileInFramesOfTheLargestSize",
         [](CPrintSvcClient& c, std::string& out) {
             DWORD data = 0, wire = 0;
             // 600000 bytes need three writes: twice 262144 and then 75712. Only the create and
             // the close are answered, so two replies serve five frames.
             const BOOL ok = c.PutFile(kLocalFile, "r", &data, &wire);
             out = std::to_string(data) + (wire < data ? "/compressed" : "/not compressed");
             return ok;
         },
         {PsOk(), PsOk()},
         {{10, "r\0"s, false},
          {13, std::string(262144, 'z'), true},
          {13, std::string(262144, 'z'), true},
          {13, std::string(75712, 'z'), true},
          {12, "", false}},
         TRUE, "", "600000/compressed", std::string(600000, 'z')},
        {"PutFileWhoseCloseIsRefused",
         [](CPrintSvcClient& c, std::string&) { return c.PutFile(kLocalFile, "r"); },
         {PsOk(), PsKo("disk full")}, {{10, "r\0"s, false}, {13, "abc", true}, {12, "", false}}, FALSE,
         "Ack KO (disk full)", "", "abc"s},
        {"PutFileOfAMissingFileSendsNothing",
         [](CPrintSvcClient& c, std::string&) { return c.PutFile("C:\\Temp\\missing.pdf", "r"); }, {}, {},
         FALSE,
         "unable to open local file 'C:\\Temp\\missing.pdf' (The system cannot find the file specified. (2/00000002h))",
         "", ""s},
        {"GetFileOfAnEmptyRemoteFile",
         [](CPrintSvcClient& c, std::string& out) {
             DWORD data = 9, wire = 9;
             // The first read is answered with an empty frame, which means the end of the file.
             // The transfer still succeeds, and the old local contents give way to a file of
             // length 0.
             const BOOL ok = c.GetFile(kLocalFile, "remote.txt", &data, &wire);
             CFile file;
             file.Open(kLocalFile, CFile::modeRead);
             out = std::to_string(data) + "/" + std::to_string(wire) + "/" + std::to_string(file.GetLength());
             return ok;
         },
         {PsOk(), PsEmpty(), PsOk()}, {{11, "remote.txt\0"s, false}, {14, "", false}, {12, "", false}}, TRUE, "",
         "0/0/0", "old contents"s},
        {"GetFileAppendsEachPiece",
         [](CPrintSvcClient& c, std::string& out) {
             DWORD data = 0;
             // Reading goes on until an empty frame arrives, so two pieces take three requests
             // with command 14. The count is 6 + 6 = 12 bytes, and the local text "stale" is gone.
             const BOOL ok = c.GetFile(kLocalFile, "remote.txt", &data);
             CFile file;
             file.Open(kLocalFile, CFile::modeRead);
             // Sized from the file's length before the read, so the text holds the whole file and
             // anything left of the old contents would show.
             std::string text(size_t(file.GetLength()), '\0');
             file.Read(text.data(), UINT(text.size()));
             out = std::to_string(data) + "/" + text;
             return ok;
         },
         {PsOk(), PsData(PsBytesOf("first,")), PsData(PsBytesOf("second")), PsEmpty(), PsOk()},
         {{11, "*", false}, {14, "", false}, {14, "", false}, {14, "", false}, {12, "", false}}, TRUE, "",
         "12/first,second", "stale"s},
        {"GetFileCutOffKeepsTheOldFile",
         [](CPrintSvcClient& c, std::string& out) {
             // The first piece has already arrived when the service hangs up, yet the local file
             // must still hold "stale". Received data may therefore not replace the old file
             // before the transfer is complete. No close request follows, as the connection is
             // gone.
             const BOOL ok = c.GetFile(kLocalFile, "remote.txt");
             CFile file;
             file.Open(kLocalFile, CFile::modeRead);
             std::string text(size_t(file.GetLength()), '\0');
             file.Read(text.data(), UINT(text.size()));
             out = text;
             return ok;
         },
         {PsOk(), PsData(PsBytesOf("first,")), PsCloseConnection()},
         {{11, "*", false}, {14, "", false}, {14, "", false}}, FALSE, "Connection closed by remote host", "stale",
         "stale"s},
        {"RawPrintFileRunsTheWholeDocument",
         [](CPrintSvcClient& c, std::string& out) {
             DWORD data = 0;
             // The commands nest: 30 opens the printer, 32 starts the document, 34 writes, 33 ends
             // the document and 31 closes the printer. The write is unanswered, so four replies
             // serve five frames. When the start is refused, as in the next row, command 31
             // follows at once.
             const BOOL ok = c.RAWPrintFile("bob", kLocalFile, "Laser", "Report", &data);
             out = std::to_string(data);
             return ok;
         },
         {PsOk(), PsOk(), PsOk(), PsOk()},
         {{30, "Laser|bob\0"s, false}, {32, "Report\0"s, false}, {34, "%!PS", true}, {33, "", false},
          {31, "", false}},
         TRUE, "", "4", "%!PS"s},
        {"RawPrintRefusedDocumentStillClosesThePrinter",
         [](CPrintSvcClient& c, std::string&) { return c.RAWPrintFile("bob", kLocalFile, "Laser", "Report"); },
         {PsOk(), PsKo("no doc"), PsOk()}, {{30, "*", false}, {32, "*", false}, {31, "", false}}, FALSE,
         "Ack KO (no doc)", "", "%!PS"s},
        {"RawPrintRefusedEndLeavesThePrinterOpen",
         [](CPrintSvcClient& c, std::string&) { return c.RAWPrintFile("bob", kLocalFile, "Laser", "Report"); },
         {PsOk(), PsOk(), PsKo("end")}, {{30, "*", false}, {32, "*", false}, {34, "*", true}, {33, "", false}},
         FALSE, "Ack KO (end)", "", "%!PS"s},
        {"NetPrintFileOpensWritesAndCloses",
         [](CPrintSvcClient& c, std::string&) { return c.NetPrintFile(kLocalFile, "printer7", "9100"); },
         {PsOk(), PsOk()}, {{40, "printer7:9100\0"s, false}, {42, "%!PS", true}, {41, "", false}}, TRUE, "", "",
         "%!PS"s},
        {"PDFPrintFilePutsThenPrints",
         [](CPrintSvcClient& c, std::string&) { return c.PDFPrintFile("user1", kLocalFile, "Laser", 1); },
         {PsOk(), PsOk(), PsOk()},
         {{10, pdfPath + "\0"s, false},
          {13, "%PDF", true},
          {12, "", false},
          {90, pdfPath + "*Laser*1*user1\0"s, false}},
         TRUE, "", "", "%PDF"s},
    };
}

INSTANTIATE_TEST_SUITE_P(Cases, PrintSvcRequests, ::testing::ValuesIn(PsRequestCases()),
                         [](const ::testing::TestParamInfo<PsRequestCase>& info) {
                             // GoogleTest builds the test's name from this, so row names must be
                             // unique and made of letters, digits and underscores.
                             return std::string(info.param.name);
                         });

TEST(PrintSvcRemoteExit, AnnouncesTheRequest)
{
    LineCapture& capture = CaptureOf("qorlog.Quorvane.SockZ");
    // Without this the line looked for below might come from an earlier test that also asked for a
    // remote exit.
    capture.Clear();
    PsService service({PsOk()});
    CPrintSvcClient client;
    client.SetReplyTimeout(10);
    ASSERT_TRUE(client.Connect(service.Address())) << client.GetLastErrorText();
    EXPECT_TRUE(client.RemoteExit(1, 0)) << client.GetLastErrorText();
    // The two arguments appear in the order they were passed: exit code 1, then restart flag 0.
    EXPECT_TRUE(capture.Has("Requesting for remote exiting (ExitCode:1,RestartHidden:0)...")) << capture.Text();
}

TEST(PrintSvcConnect, TakesTheCompressionLevelFromTheMachineSetting)
{
    MachineFolder machine;
    // Must come before Connect, which is where the client picks up the machine's setting.
    ASSERT_TRUE(CQuorvaneCommon::RegSetHKLMQuorvaneCompressionLevel(0));
    // No replies are needed, as the only request sent here is a write, which the service does not
    // answer.
    PsService service({});
    CPrintSvcClient client;
    ASSERT_TRUE(client.Connect(service.Address())) << client.GetLastErrorText();
    EXPECT_EQ(0, client.GetCompressionLevel());
    // Data that would shrink at the usual levels, so a payload that grows can only mean that the
    // level was applied.
    const PsBytes data = PsPattern(5000, true);
    ASSERT_TRUE(client.WriteRemoteFile(data.data(), DWORD(data.size())));
    const std::vector<PsFrame> frames = service.Requests(1);
    // Guards the access to the first element below.
    ASSERT_EQ(1u, frames.size());
    EXPECT_EQ(data, frames[0].data);
    // Stored deflate blocks add a few bytes of framing, so the payload must be slightly larger
    // than its 5000 bytes of input.
    EXPECT_GT(frames[0].wire, frames[0].inflate) << "level 0 stores the data";
}

TEST(PrintSvcConnect, AFailedConnectionKeepsTheSocketsErrorText)
{
    // The probe socket is used before there is a client, so the test starts the socket layer
    // itself. The matching cleanup comes last, after the probe and the client are destroyed.
    ASSERT_TRUE(CSock::StartupWinsock());
    // Kept outside the block, as the number is needed after the probe is closed.
    WORD port = 0;
    {
        // A port that was just free: nothing listens there any more.
        CSock probe;
        // Port 0 lets the system choose a free one. GetSockName then tells which it was.
        ASSERT_TRUE(probe.OpenListener(CSockAddressList("127.0.0.1"), CSockPort(WORD(0))));
        CSockAddressList local;
        ASSERT_TRUE(probe.GetSockName(local, port));
    }
    {
        CPrintSvcClient client;
        CString address;
        // The cast matches the %u format, which reads an unsigned int from the variable arguments.
        address.Format("127.0.0.1:%u", (unsigned)port);
        EXPECT_FALSE(client.Connect(address));
        EXPECT_FALSE(client.IsConnected());
        // The wording depends on the system, so the test asks only that there is a text and that
        // it is the socket's own.
        EXPECT_STRNE("", client.GetLastErrorText());
        EXPECT_EQ(client.GetSocketErrorText(), client.GetLastErrorText());
    }
    CSock::CleanupWinsock();
}

} // namespace
