// The user-printer and archive requests against a small service on
// loopback: the frames each operation sends, in order, the parameters files
// carried between the backup directory and the service, the archive record's
// text, and what names from outside can and cannot do to a request or to
// the local folders.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

#include "PrintConfigTestSupport.h"
#include "PrintSvcTestSupport.h"
#include "platform/mfc/File.h"
#include "platform/win32/File.h"
#include "printconfig/ArchiveFileInfos.h"

namespace {

using namespace std::string_literals;

const char kBackup[] = "C:\\Backup";
// The file name is put together from the client name WS1 and the printer name Laser that Create
// passes by default. The service gets the part between percent signs literally; the client does
// not expand it.
const char kParameters[] = "%QUORVANESVCWORKDIR%\\WS1~-~Laser~-~PrinterConfig.qvc";

// It returns nothing because a fatal assertion needs a void function. Such a failure leaves only
// this helper, so the calling test goes on.
void WriteLocal(const std::string& path, const std::string& content)
{
    CFile file;
    ASSERT_TRUE(file.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite | CFile::typeBinary)) << path;
    file.Write(content.data(), UINT(content.size()));
}

// "name=content;" for every file of the folder, in name order; "[none]" when
// the folder does not exist.
std::string FolderFiles(const std::string& folder)
{
    // A folder that exists but holds no files gives an empty string, not "[none]", so a test can
    // tell a folder that was never made from one left empty.
    WIN32_FIND_DATAA data = {};
    HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return "[none]";
    std::vector<std::string> names;
    // The first find has already filled in an entry, so the body must run before the next one is
    // asked for, or that entry would be lost.
    do {
        const std::string name = data.cFileName;
        if (name != "." && name != "..")
            names.push_back(name);
    } while (FindNextFileA(find, &data));
    FindClose(find);
    // The order in which the system lists entries is not guaranteed; sorting lets a case compare
    // the whole result with one fixed string.
    std::sort(names.begin(), names.end());
    std::string out;
    for (const std::string& name : names) {
        CFile file;
        std::string content;
        // A file that cannot be opened is still listed, with empty content, so its presence does
        // not go unnoticed.
        if (file.Open((folder + "\\" + name).c_str(), CFile::modeRead | CFile::typeBinary)) {
            content.resize(size_t(file.GetLength()));
            file.Read(content.data(), UINT(content.size()));
        }
        out += name + "=" + content + ";";
    }
    return out;
}

// A remote file read: open, its data pieces, the end, close.
std::vector<PsReply> Fetch(const std::string& content)
{
    // The four replies answer commands 11, 14, 14 and 12 in that order. The reply without data is
    // what tells the client that the file has ended, which is why even a short file takes two
    // reads. The content travels compressed unless it is empty.
    return {PsOk(), PsData(PsBytesOf(content)), PsEmpty(), PsOk()};
}

// Chains single replies and whole fetches into one script. The order matters, since the service
// hands out replies by position and does not look at which command it is answering.
std::vector<PsReply> Join(std::initializer_list<std::vector<PsReply>> parts)
{
    std::vector<PsReply> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Text requests and remote file names end in a zero byte on the wire, and the expected data has to
// include it. File content under command 13 goes without one, and commands 12 and 14 carry no data
// at all.
struct PsFrameText {
    int command;
    // The frame's data as text, "*" for any.
    std::string data;
};

// Makes one client call and puts its outputs into a single string, so that one test body can serve
// operations with different parameters.
typedef std::function<BOOL(CPrintSvcClient&, std::string&)> UserCall;

struct UserCase {
    const char* name;
    UserCall call;
    // One reply for each request other than a data write, which the service does not answer. A put
    // followed by a create sends 10, 13, 12 and 60, yet needs three replies.
    std::vector<PsReply> replies;
    // The complete list in sending order: a missing frame fails the case, and so does an extra
    // one.
    std::vector<PsFrameText> frames;
    BOOL ok;
    // "*" for any: a best-effort step may leave its own.
    std::string error;
    // What the call wrapper made of the output parameters; "old" in it means that the client left
    // that parameter alone.
    std::string out;
    // Files of the backup directory before the call, as "name" and content.
    std::vector<std::pair<std::string, std::string>> backup = {};
    // The backup directory's files after the call, unless not given.
    std::optional<std::string> backupAfter = std::nullopt;
};

class PrintSvcUserPrinters : public ::testing::TestWithParam<UserCase> {};

TEST_P(PrintSvcUserPrinters, SendTheirFramesAndCarryTheFiles)
{
    const UserCase& c = GetParam();
    // The directory is made only for cases that put files in it, so the others meet a backup
    // directory that does not exist. The assertion also needs it to be absent at the start,
    // because creating an existing directory fails.
    if (!c.backup.empty()) {
        ASSERT_TRUE(CreateDirectoryA(kBackup, nullptr));
    }
    for (const auto& file : c.backup)
        WriteLocal(std::string(kBackup) + "\\" + file.first, file.second);
    // The service listens before its constructor returns, so the client can connect at once and
    // the address already holds the port the system chose.
    PsService service(c.replies);
    std::vector<PsFrame> frames;
    {
        // The client lives in a block of its own because its destructor must run before the
        // requests are collected. The closed connection makes the service's read fail, and that
        // marks the session as done.
        CPrintSvcClient client;
        client.SetReplyTimeout(10);
        ASSERT_TRUE(client.Connect(service.Address())) << (LPCTSTR)client.GetLastErrorText();
        std::string out;
        EXPECT_EQ(c.ok, c.call(client, out));
        // The error is compared after successful calls too, since a put or fetch that failed along
        // the way leaves its text there while the call itself returns TRUE.
        if (c.error != "*") {
            EXPECT_EQ(c.error, std::string(client.GetLastErrorText()));
        }
        EXPECT_EQ(c.out, out);
        // Closing the client ends the service's wait: what it has then is all.
    }
    // Asking for one frame more than expected makes the wait last until the session is done. With
    // the exact count it could return before a surplus frame had arrived, and that frame would go
    // unnoticed.
    frames = service.Requests(c.frames.size() + 1);
    ASSERT_EQ(c.frames.size(), frames.size());
    for (size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(c.frames[i].command, frames[i].command) << "frame " << i;
        // The star waives only the data; the command was compared above in any case.
        if (c.frames[i].data != "*") {
            EXPECT_EQ(c.frames[i].data, PsTextOf(frames[i].data)) << "frame " << i;
        }
    }
    if (c.backupAfter) {
        EXPECT_EQ(*c.backupAfter, FolderFiles(kBackup));
    }
}

// The defaults produce the request that most create cases expect. The parameters after save are
// ordered by how often a case changes them, not by their place in the request, where user and
// client come first.
BOOL Create(CPrintSvcClient& c, std::string& out, DWORD save, const char* printer = "Laser",
            const char* driver = "Quorvane PS", const char* client = "WS1", const char* user = "bob")
{
    // Old text in both outputs shows what a failure does to each: the first keeps it, while the
    // second is emptied, or filled when the refusal has a second field. A refusal "no
    // driver|QV09:|more" thus ends as "old/QV09:".
    CString infos = "old", second = "old";
    // The save value is not a field of the request, which ends in 1|0 either way. It shows only in
    // the reference to the parameters file and in the put that may come first.
    const BOOL ok = c.CreateUserPrinter(user, client, 3, "host1", printer, driver, 1, 0, "QV05:",
                                        PortTypeQuorvaneThin, save, kBackup, infos, second);
    out = std::string(infos) + "/" + std::string(second);
    return ok;
}

BOOL DestroyAll(CPrintSvcClient& c, std::string& out, DWORD save, const char* text = "",
                const char* port = "QV05:")
{
    CString infos = "old";
    // Here save does travel, as the last field of request 61, and it also decides whether the
    // files named in the reply are fetched.
    const BOOL ok = c.DestroyUserPrinters("bob", "WS1", 3, text, 30, 1, port, save, kBackup, infos);
    out = infos;
    return ok;
}

BOOL DestroyOne(CPrintSvcClient& c, std::string& out, DWORD save, const char* printer = "Laser")
{
    CString infos = "old";
    // Request 62 has neither the session number nor the port of request 61; save is again its last
    // field. The information keeps its old text when the service refuses.
    const BOOL ok = c.DestroyUserPrinter("bob", "WS1", printer, 30, 0, save, kBackup, infos);
    out = infos;
    return ok;
}

// Each entry pairs a script with the exact frames it must bring about. A create or destroy
// succeeds or fails by the reply to 60, 61 or 62 alone: trouble with a parameters file leaves the
// result TRUE and shows only in the error text.
std::vector<UserCase> UserCases()
{
    // The s suffix keeps the final zero byte, which a plain literal would lose on conversion to a
    // string. The empty field after the port is the place of the parameters reference. It stays
    // empty without saving, even if a saved file exists, and also after a failed put, so that the
    // service is not pointed at a file it did not get.
    const std::string create = "bob|WS1|3|host1|Laser|Quorvane PS|1|QV05:||1|0\0"s;
    // The reference is sent even when there is no local file yet. If there is one, it is put first
    // with commands 10, 13 and 12, so it is in place when 60 names it. In the file name, slashes
    // and backslashes of the client and printer names become underscores, so "\\srv\Laser" gives
    // "__srv_Laser"; the request's own name fields keep them.
    const std::string createSaved = "bob|WS1|3|host1|Laser|Quorvane PS|1|QV05:|"s + kParameters + "|1|0\0"s;
    // The reply is information, then a bar, then file names separated by semicolons; without a bar
    // it is all information. Each file is saved under the part after its last separator, so
    // "\\srv\share/nested\good.qvc" becomes good.qvc. Names ending in "..", "." or nothing, and
    // those with a control character or a colon, are skipped without a request, and later ones are
    // still fetched. A fetch that fails or breaks off leaves an older local file as it was and no
    // partial one.
    const std::string destroyAll = "bob|WS1|3||30|1|QV05:|1\0"s;
    return {
        {"CreateWithoutSavingSendsNoParametersFile",
         [](CPrintSvcClient& c, std::string& out) { return Create(c, out, 0); },
         {PsOk("QV05:|Laser (WS1)")}, {{60, create}}, TRUE, "", "QV05:|Laser (WS1)/",
         {{"WS1~-~Laser~-~PrinterConfig.qvc", "saved"}}},
        {"CreateWithSavingButNoFileYetStillSendsTheReference",
         [](CPrintSvcClient& c, std::string& out) { return Create(c, out, 1); },
         {PsOk("QV05:|Laser")}, {{60, createSaved}}, TRUE, "", "QV05:|Laser/"},
        {"CreateWithSavingPutsTheFileFirst",
         [](CPrintSvcClient& c, std::string& out) { return Create(c, out, 1); },
         {PsOk(), PsOk(), PsOk("QV05:|Laser")},
         {{10, kParameters + "\0"s}, {13, "saved"}, {12, ""}, {60, createSaved}}, TRUE, "", "QV05:|Laser/",
         {{"WS1~-~Laser~-~PrinterConfig.qvc", "saved"}}},
        {"CreateAfterAFailedPutSendsNoReference",
         [](CPrintSvcClient& c, std::string& out) { return Create(c, out, 1); },
         {PsKo("disk full"), PsOk("QV05:|Laser")}, {{10, kParameters + "\0"s}, {60, create}}, TRUE,
         "Ack KO (disk full)",
         "QV05:|Laser/", {{"WS1~-~Laser~-~PrinterConfig.qvc", "saved"}}},
        {"CreateNamesTheParametersFileInsideTheBackupDirectory",
         [](CPrintSvcClient& c, std::string& out) { return Create(c, out, 1, "\\\\srv\\Laser", "D", "WS/1"); },
         {PsOk("ok")},
         {{60, "bob|WS/1|3|host1|\\\\srv\\Laser|D|1|QV05:|%QUORVANESVCWORKDIR%\\WS_1~-~__srv_Laser~-~PrinterConfig.qvc|"
               "1|0\0"s}},
         TRUE, "", "ok/"},
        {"CreateRefusedGivesTheReasonAndTheSecondField",
         [](CPrintSvcClient& c, std::string& out) { return Create(c, out, 0); },
         {PsKo("no driver|QV09:|more")}, {{60, create}}, FALSE, "Unable to create user's printer (no driver)",
         "old/QV09:"},
        {"CreateRefusedWithoutSecondField",
         [](CPrintSvcClient& c, std::string& out) { return Create(c, out, 0); },
         {PsKo("no driver")}, {{60, create}}, FALSE, "Unable to create user's printer (no driver)", "old/"},
        {"CreateWhenTheServiceHangsUp",
         [](CPrintSvcClient& c, std::string& out) { return Create(c, out, 0); },
         {PsCloseConnection()}, {{60, create}}, FALSE, "Connection closed by remote host", "old/"},
        {"DestroyReplyWithoutBarIsAllInformation",
         [](CPrintSvcClient& c, std::string& out) { return DestroyAll(c, out, 1); },
         {PsOk("2 printers removed")}, {{61, destroyAll}}, TRUE, "", "2 printers removed", {}, "[none]"s},
        {"DestroyFetchesEveryParametersFileIntoANewBackupDirectory",
         [](CPrintSvcClient& c, std::string& out) { return DestroyAll(c, out, 1); },
         Join({{PsOk("removed|%QUORVANESVCWORKDIR%\\WS1~-~A~-~PrinterConfig.qvc;"
                     "%QUORVANESVCWORKDIR%\\WS1~-~B~-~PrinterConfig.qvc")},
               Fetch("config A"), Fetch("config B")}),
         {{61, destroyAll},
          {11, "%QUORVANESVCWORKDIR%\\WS1~-~A~-~PrinterConfig.qvc\0"s}, {14, ""}, {14, ""}, {12, ""},
          {11, "%QUORVANESVCWORKDIR%\\WS1~-~B~-~PrinterConfig.qvc\0"s}, {14, ""}, {14, ""}, {12, ""}},
         TRUE, "", "removed", {},
         "WS1~-~A~-~PrinterConfig.qvc=config A;WS1~-~B~-~PrinterConfig.qvc=config B;"s},
        {"DestroyWithoutSavingFetchesNothing",
         [](CPrintSvcClient& c, std::string& out) { return DestroyAll(c, out, 0); },
         {PsOk("removed|%QUORVANESVCWORKDIR%\\WS1~-~A~-~PrinterConfig.qvc")},
         {{61, "bob|WS1|3||30|1|QV05:|0\0"s}}, TRUE, "", "removed", {}, "[none]"s},
        {"DestroyFetchesOnlyNamesOfTheBackupDirectory",
         [](CPrintSvcClient& c, std::string& out) { return DestroyOne(c, out, 1); },
         Join({{PsOk("removed|..;sub\\..;;\\\\srv\\share/nested\\good.qvc;bad\x01name;C:evil;x\\.")},
               Fetch("good")}),
         {{62, "bob|WS1|Laser|30|0|1\0"s},
          {11, "\\\\srv\\share/nested\\good.qvc\0"s}, {14, ""}, {14, ""}, {12, ""}},
         TRUE, "Refused file name of remote file 'x\\.'", "removed", {}, "good.qvc=good;"s},
        {"AFailedFetchLeavesTheSavedFileAsItWas",
         [](CPrintSvcClient& c, std::string& out) { return DestroyOne(c, out, 1); },
         {PsOk("removed|%QUORVANESVCWORKDIR%\\WS1~-~Laser~-~PrinterConfig.qvc"), PsKo("gone")},
         {{62, "bob|WS1|Laser|30|0|1\0"s}, {11, kParameters + "\0"s}}, TRUE, "Ack KO (gone)", "removed",
         {{"WS1~-~Laser~-~PrinterConfig.qvc", "last week"}}, "WS1~-~Laser~-~PrinterConfig.qvc=last week;"s},
        {"AFetchCutShortLeavesNothingThatLooksWhole",
         [](CPrintSvcClient& c, std::string& out) { return DestroyOne(c, out, 1); },
         {PsOk("removed|%QUORVANESVCWORKDIR%\\WS1~-~Laser~-~PrinterConfig.qvc"), PsOk(),
          PsData(PsBytesOf("half of it")), PsCloseConnection()},
         {{62, "bob|WS1|Laser|30|0|1\0"s}, {11, "*"}, {14, ""}, {14, ""}}, TRUE, "*", "removed",
         {{"other.txt", "x"}}, "other.txt=x;"s},
        {"DestroyOneRefused",
         [](CPrintSvcClient& c, std::string& out) { return DestroyOne(c, out, 1); },
         {PsKo("jobs pending")}, {{62, "bob|WS1|Laser|30|0|1\0"s}}, FALSE,
         "Unable to destroy user's printer (jobs pending)", "old"},
        {"DestroyAllRefused",
         [](CPrintSvcClient& c, std::string& out) { return DestroyAll(c, out, 1, "t"); },
         {PsKo("busy|x")}, {{61, "bob|WS1|3|t|30|1|QV05:|1\0"s}}, FALSE, "Unable to destroy user's printers (busy|x)",
         "old"},
    };
}

// The case names become part of the test names, so they must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Printers, PrintSvcUserPrinters, ::testing::ValuesIn(UserCases()),
                         [](const ::testing::TestParamInfo<UserCase>& info) { return std::string(info.param.name); });

// Fields that would end their place in a "|" request: refused before anything is sent.
struct RefusedCase {
    const char* name;
    UserCall call;
    std::string error;
};

class PrintSvcRefusedFields : public ::testing::TestWithParam<RefusedCase> {};

// The call must fail on its own, before the connection is used, with an error that quotes the
// rejected value.
TEST_P(PrintSvcRefusedFields, SendNothing)
{
    // The script holds an agreeing reply on purpose: if a request did go out, the call would
    // succeed and the test would fail at the result as well as at the count.
    PsService service({PsOk("should not be asked")});
    {
        CPrintSvcClient client;
        client.SetReplyTimeout(10);
        ASSERT_TRUE(client.Connect(service.Address())) << (LPCTSTR)client.GetLastErrorText();
        std::string out;
        EXPECT_FALSE(GetParam().call(client, out));
        EXPECT_EQ(GetParam().error, std::string(client.GetLastErrorText()));
    }
    // The client is already closed, so this returns as soon as the service sees the end of the
    // connection instead of waiting ten seconds for a frame that must not come.
    EXPECT_EQ(0u, service.Requests(1).size());
}

// The bar separates fields, and carriage returns and line feeds are refused as well. Between them
// the cases cover user, client, printer, driver, port, free text and SID. The archive calls wrap
// the reason in their own name, as "DeleteUserArchivedFileFromSid: error (...).", while the
// printer calls give it bare. The last case fails whatever its input, with a fixed text.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrintSvcRefusedFields,
    ::testing::Values(
        RefusedCase{"PrinterName", [](CPrintSvcClient& c, std::string& out) { return Create(c, out, 1, "a|b"); },
                    "Invalid character in printer name 'a|b'"},
        RefusedCase{"DriverName",
                    [](CPrintSvcClient& c, std::string& out) { return Create(c, out, 0, "Laser", "D\r\nX"); },
                    "Invalid character in driver name 'D\r\nX'"},
        RefusedCase{"ClientName",
                    [](CPrintSvcClient& c, std::string& out) { return Create(c, out, 0, "Laser", "D", "WS|2"); },
                    "Invalid character in client name 'WS|2'"},
        RefusedCase{"UserName",
                    [](CPrintSvcClient& c, std::string& out) { return Create(c, out, 0, "Laser", "D", "WS", "bob\n"); },
                    "Invalid character in user name 'bob\n'"},
        RefusedCase{"DestroyAllText", [](CPrintSvcClient& c, std::string& out) { return DestroyAll(c, out, 0, "a|b"); },
                    "Invalid character in text 'a|b'"},
        RefusedCase{"DestroyAllPort",
                    [](CPrintSvcClient& c, std::string& out) { return DestroyAll(c, out, 0, "", "QV05:\r"); },
                    "Invalid character in port name 'QV05:\r'"},
        RefusedCase{"DestroyOnePrinter",
                    [](CPrintSvcClient& c, std::string& out) { return DestroyOne(c, out, 0, "a\nb"); },
                    "Invalid character in printer name 'a\nb'"},
        RefusedCase{"ArchivedFileSid",
                    [](CPrintSvcClient& c, std::string&) {
                        CString path;
                        return c.GetUserArchivedFileFromId("S-1|2", 4, "C:\\Archive", path);
                    },
                    "GetUserArchivedFileFromId: error (Invalid character in SID 'S-1|2')."},
        RefusedCase{"DeletedFileSid",
                    [](CPrintSvcClient& c, std::string&) { return c.DeleteUserArchivedFileFromSid("S-1\n", 4); },
                    "DeleteUserArchivedFileFromSid: error (Invalid character in SID 'S-1\n')."},
        RefusedCase{"ArchiveUsersListIsNotOffered", [](CPrintSvcClient& c, std::string&) { return c.GetArchiveUsersList(); },
                    "Archive users list not available"}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

// The archive record's text.
struct FormatCase {
    const char* name;
    // Sets fields on a fresh record, so whatever a case leaves out is checked at its default, such
    // as the owner "nobody" and a page count of 1.
    std::function<void(CArchiveFileInfos&)> fill;
    std::string text;
};

class ArchiveFileInfosFormat : public ::testing::TestWithParam<FormatCase> {};

TEST_P(ArchiveFileInfosFormat, GivesEveryPairOnce)
{
    CArchiveFileInfos infos;
    GetParam().fill(infos);
    EXPECT_EQ(GetParam().text, std::string(infos.Format()));
}

// The pairs come in a fixed order, whatever the order of assignment, and each ends in a bar, the
// last one included. An unset date is written as zeros at full width, not left out.
INSTANTIATE_TEST_SUITE_P(
    Cases, ArchiveFileInfosFormat,
    ::testing::Values(
        FormatCase{"DefaultsWithASid", [](CArchiveFileInfos& i) { i.SID = "S-1-5-21-1"; },
                   "SID=S-1-5-21-1|Owner=nobody|Server=|Printer=|Document=|OriginalFileName=|ArchiveFileName=|"
                   "ArchiveFileSize=0|ArchiveDate=0000/00/00 00:00:00|NotifyUser=0|PageCount=1|"},
        FormatCase{"EveryField",
                   [](CArchiveFileInfos& i) {
                       i.SID = "S-1-5-21-7";
                       i.Owner = "bob";
                       i.Server = "TS1";
                       i.Printer = "Laser";
                       i.Document = "Report.docx";
                       i.OriginalFileName = "C:\\Temp\\job.pdf";
                       i.ArchiveFileName = "S-1-5-21-7-1.pdf";
                       // The largest value of 32 unsigned bits; formatted as a signed number it
                       // would come out as -1.
                       i.ArchiveFileSize = 4294967295u;
                       i.Year = 2026;
                       // Single digits are padded to two, so these give 2026/02/03 04:05:06.
                       i.Month = 2;
                       i.Day = 3;
                       i.Hour = 4;
                       i.Minute = 5;
                       i.Second = 6;
                       i.NotifyUser = 1;
                       i.PageCount = 12;
                       // The identifier has no pair in the text, so 99 must not appear in the
                       // expected string.
                       i.Oid = 99;
                   },
                   "SID=S-1-5-21-7|Owner=bob|Server=TS1|Printer=Laser|Document=Report.docx|"
                   "OriginalFileName=C:\\Temp\\job.pdf|ArchiveFileName=S-1-5-21-7-1.pdf|ArchiveFileSize=4294967295|"
                   "ArchiveDate=2026/02/03 04:05:06|NotifyUser=1|PageCount=12|"},
        FormatCase{"ValuesCannotMakePairsOfTheirOwn",
                   [](CArchiveFileInfos& i) {
                       i.SID = "S";
                       // Unescaped, this would close the document's pair and add a second
                       // NotifyUser. The bars become %7C; the equals sign can stay, since it
                       // starts no new pair without a bar.
                       i.Document = "a|NotifyUser=1|";
                       i.Owner = "x\r\nPageCount=0";
                       // The percent sign is escaped too, giving 100%257C. Otherwise text that
                       // happens to contain %7C could not be told from an escaped bar.
                       i.Printer = "100%7C";
                   },
                   "SID=S|Owner=x%0D%0APageCount=0|Server=|Printer=100%257C|Document=a%7CNotifyUser=1%7C|"
                   "OriginalFileName=|ArchiveFileName=|ArchiveFileSize=0|ArchiveDate=0000/00/00 00:00:00|"
                   "NotifyUser=0|PageCount=1|"}),
    [](const ::testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });

std::string RecordsText(const CArray<CArchiveFileInfos>& list)
{
    std::string out;
    // The identifier is written in front because the record's own text leaves it out.
    for (INT_PTR i = 0; i < list.GetSize(); ++i)
        out += std::to_string(list[i].Oid) + ":" + std::string(list[i].Format()) + "\n";
    return out;
}

// Each archive case writes twelve bytes here, which is where the size 12 in the expected records
// comes from.
const char kLocalPdf[] = "C:\\Temp\\job.pdf";

BOOL Archive(CPrintSvcClient& c, std::string& out)
{
    CArchiveFileInfos infos;
    infos.SID = "S-1-5-21-7";
    infos.Owner = "bob";
    infos.Document = "Report";
    // One call runs the whole sequence: 50 asks for a remote name, 10, 13 and 12 put the file
    // there, and 51 sends the record. A refusal at any step ends it and makes the result FALSE.
    const BOOL ok = c.GetArchiveFileName("S-1-5-21-7", kLocalPdf, infos);
    // The date depends on when the test runs, so only its presence is reported. Name, size and
    // date are filled in once the put has succeeded: a refused name or put leaves "/0/not dated",
    // while a refused record still shows all three. The full text follows on the next line for
    // comparison with the frame sent.
    out = std::string(infos.ArchiveFileName) + "/" + std::to_string(infos.ArchiveFileSize) + "/" +
          (infos.Year >= 2024 ? "dated" : "not dated") + "\n" + std::string(infos.Format());
    return ok;
}

struct ArchiveCase {
    const char* name;
    UserCall call;
    std::vector<PsReply> replies;
    std::vector<PsFrameText> frames;
    BOOL ok;
    // "*" for any.
    std::string error;
    // The output; for the archive put, its record, whose text the last frame must be.
    std::string out;
};

class PrintSvcArchive : public ::testing::TestWithParam<ArchiveCase> {};

TEST_P(PrintSvcArchive, SendTheirFramesAndReadTheReplies)
{
    const ArchiveCase& c = GetParam();
    // The results are ignored because the folders may already exist, which is no reason to fail.
    CreateDirectoryA("C:\\Temp", nullptr);
    CreateDirectoryA("C:\\Archive", nullptr);
    // Written for every case, also those that put nothing: the case with a name leading out of the
    // archive folder lists C:\Temp to show that this file is still there unchanged.
    WriteLocal(kLocalPdf, "%PDF-1.4 job");
    PsService service(c.replies);
    std::string out;
    {
        CPrintSvcClient client;
        client.SetReplyTimeout(10);
        ASSERT_TRUE(client.Connect(service.Address())) << (LPCTSTR)client.GetLastErrorText();
        EXPECT_EQ(c.ok, c.call(client, out));
        if (c.error != "*") {
            EXPECT_EQ(c.error, std::string(client.GetLastErrorText()));
        }
    }
    const std::vector<PsFrame> frames = service.Requests(c.frames.size() + 1);
    ASSERT_EQ(c.frames.size(), frames.size());
    for (size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(c.frames[i].command, frames[i].command) << "frame " << i;
        // "[record]" stands for the text after the first line of the output, plus the zero byte
        // that ends it on the wire. It cannot be written into the case, as it holds the time of
        // the put.
        std::string expected = c.frames[i].data;
        // The record's text carries the date of the put.
        if (expected == "[record]")
            expected = out.substr(out.find('\n') + 1) + "\0"s;
        if (expected != "*") {
            EXPECT_EQ(expected, PsTextOf(frames[i].data)) << "frame " << i;
        }
    }
    // The output may go on after the expected part, but only with a new line. So
    // "S-1-5-21-7-12.pdf/12/dated" matches although the record follows, while a file listed after
    // "old\n" in the cut-short case would fail here.
    EXPECT_EQ(c.out, out.substr(0, c.out.size()));
    if (c.out.size() != out.size()) {
        EXPECT_EQ('\n', out[c.out.size()]) << out;
    }
}

std::vector<ArchiveCase> ArchiveCases()
{
    // The service chooses this name. Its last part, S-1-5-21-7-12.pdf, becomes the archive file
    // name in the record and the local name when the file is fetched back.
    const std::string remote = "%QUORVANESVCWORKDIR%\\archive\\S-1-5-21-7-12.pdf";
    // The second object tests the edges: a size of -5 becomes 0 and a year of 70000 stops at 65535
    // instead of wrapping to 4464. Absent fields read as empty or 0, not as the defaults of a new
    // record, so its owner is empty and its page count 0. The first object's notifyUser of 1 is
    // not taken over.
    const std::string twoFiles =
        R"([{"oid":12,"SID":"S-1-5-21-7","OwnerName":"bob","serverName":"TS1","printerName":"Laser",)"
        R"("documentName":"Report","originalFileName":"job.pdf","archiveFileName":"S-1-5-21-7-12.pdf",)"
        R"("archiveFileSize":4294967295,"year":2026,"month":2,"day":3,"hour":4,"minute":5,"second":6,)"
        R"("pageCount":3,"notifyUser":1},{"oid":-4,"archiveFileSize":-5,"year":70000}])";
    return {
        {"ArchivePutsTheFileThenSavesItsRecord", Archive,
         {PsOk(remote), PsOk(), PsOk(), PsOk("saved")},
         {{50, "S-1-5-21-7\0"s}, {10, remote + "\0"s}, {13, "%PDF-1.4 job"}, {12, ""}, {51, "[record]"}}, TRUE, "",
         "S-1-5-21-7-12.pdf/12/dated"},
        {"ArchiveNameRefused", Archive, {PsKo("no archive")}, {{50, "S-1-5-21-7\0"s}}, FALSE,
         "GetArchiveFileName: error (Unable to get archive file name (no archive)).", "/0/not dated"},
        {"ArchivePutRefused", Archive, {PsOk(remote), PsOk(), PsKo("disk full")},
         {{50, "*"}, {10, "*"}, {13, "*"}, {12, ""}}, FALSE, "PutFile: error (Ack KO (disk full)).",
         "/0/not dated"},
        {"ArchiveRecordRefused", Archive, {PsOk(remote), PsOk(), PsOk(), PsKo("db down")},
         {{50, "*"}, {10, "*"}, {13, "*"}, {12, ""}, {51, "[record]"}}, FALSE,
         "SaveArchiveFileName: error (Unable to save archive file infos (db down)).", "S-1-5-21-7-12.pdf/12/dated"},
        {"ArchivedFileIsFetchedUnderItsName",
         [](CPrintSvcClient& c, std::string& out) {
             CString path = "old";
             const BOOL ok = c.GetUserArchivedFileFromId("S-1-5-21-7", 12, "C:\\Archive", path);
             // Listing the folder shows that the file was stored with its content, and under the
             // bare name without the remote directories.
             out = std::string(path) + "\n" + FolderFiles("C:\\Archive");
             return ok;
         },
         Join({{PsOk(remote)}, Fetch("archived pdf")}),
         {{52, "S-1-5-21-7|12\0"s}, {11, remote + "\0"s}, {14, ""}, {14, ""}, {12, ""}}, TRUE, "",
         "C:\\Archive\\S-1-5-21-7-12.pdf\nS-1-5-21-7-12.pdf=archived pdf;"},
        {"ArchivedFileIntoAFolderEndingInABackslash",
         [](CPrintSvcClient& c, std::string& out) {
             CString path;
             // The folder already ends in a backslash, and the path must not get a second one. The
             // remote name "a/b/doc.pdf" shows that forward slashes are cut off as well.
             const BOOL ok = c.GetUserArchivedFileFromId("S", 1, "C:\\Archive\\", path);
             out = path;
             return ok;
         },
         Join({{PsOk("a/b/doc.pdf")}, Fetch("x")}), {{52, "S|1\0"s}, {11, "*"}, {14, ""}, {14, ""}, {12, ""}}, TRUE, "",
         "C:\\Archive\\doc.pdf"},
        {"ArchivedFileRefused",
         [](CPrintSvcClient& c, std::string& out) {
             CString path = "old";
             const BOOL ok = c.GetUserArchivedFileFromId("S", 1, "C:\\Archive", path);
             out = path;
             return ok;
         },
         {PsKo("unknown id")}, {{52, "S|1\0"s}}, FALSE,
         "GetUserArchivedFileFromId: error (Unable to get user's archived file from SID and file id (unknown id)).",
         "old"},
        {"ArchivedFileWhoseNameLeavesTheFolder",
         [](CPrintSvcClient& c, std::string& out) {
             CString path = "old";
             // The last part of the returned name is "..", so the call fails before command 11 is
             // sent and the path keeps its old text.
             const BOOL ok = c.GetUserArchivedFileFromId("S", 1, "C:\\Archive", path);
             out = std::string(path) + "\n" + FolderFiles("C:\\Temp");
             return ok;
         },
         {PsOk("archive\\..")}, {{52, "S|1\0"s}}, FALSE,
         "GetFile: error (Refused file name of remote file 'archive\\..').", "old\njob.pdf=%PDF-1.4 job;"},
        {"ArchivedFileCutShortLeavesNoFile",
         [](CPrintSvcClient& c, std::string& out) {
             CString path = "old";
             const BOOL ok = c.GetUserArchivedFileFromId("S", 1, "C:\\Archive", path);
             // Half of the content had arrived when the connection closed. The path must still be
             // "old" and the folder empty, so that nobody takes the fragment for the document.
             out = std::string(path) + "\n" + FolderFiles("C:\\Archive");
             return ok;
         },
         {PsOk(remote), PsOk(), PsData(PsBytesOf("first half")), PsCloseConnection()},
         {{52, "*"}, {11, "*"}, {14, ""}, {14, ""}}, FALSE, "*",
         "old\n"},
        {"ArchivedFilesAreAppendedToTheList",
         [=](CPrintSvcClient& c, std::string& out) {
             CArray<CArchiveFileInfos> list;
             // An entry present before the call must stay first, since this call appends, unlike
             // the printers list parser, which starts afresh.
             list.Add(CArchiveFileInfos());
             const BOOL ok = c.GetUserArchivedFilesFromSid("S-1-5-21-7", list);
             out = RecordsText(list);
             return ok;
         },
         {PsOk(twoFiles)}, {{53, "S-1-5-21-7\0"s}}, TRUE, "",
         "0:SID=|Owner=nobody|Server=|Printer=|Document=|OriginalFileName=|ArchiveFileName=|ArchiveFileSize=0|"
         "ArchiveDate=0000/00/00 00:00:00|NotifyUser=0|PageCount=1|\n"
         "12:SID=S-1-5-21-7|Owner=bob|Server=TS1|Printer=Laser|Document=Report|OriginalFileName=job.pdf|"
         "ArchiveFileName=S-1-5-21-7-12.pdf|ArchiveFileSize=4294967295|ArchiveDate=2026/02/03 04:05:06|"
         "NotifyUser=0|PageCount=3|\n"
         "-4:SID=|Owner=|Server=|Printer=|Document=|OriginalFileName=|ArchiveFileName=|ArchiveFileSize=0|"
         "ArchiveDate=65535/00/00 00:00:00|NotifyUser=0|PageCount=0|\n"},
        {"ArchivedFilesReplyThatIsNotJson",
         [](CPrintSvcClient& c, std::string& out) {
             CArray<CArchiveFileInfos> list;
             // An accepted reply that is not JSON counts as no files: the call returns TRUE and
             // the list stays empty.
             const BOOL ok = c.GetUserArchivedFilesFromSid("S", list);
             out = std::to_string(list.GetSize());
             return ok;
         },
         {PsOk("no files")}, {{53, "S\0"s}}, TRUE, "", "0"},
        {"ArchivedFilesRefused",
         [](CPrintSvcClient& c, std::string&) {
             CArray<CArchiveFileInfos> list;
             return c.GetUserArchivedFilesFromSid("S", list);
         },
         {PsKo("db down")}, {{53, "S\0"s}}, FALSE,
         "GetUserArchivedFilesFromSid: error (Unable to get user's archived files (db down)).", ""},
        {"DeleteArchivedFile",
         [](CPrintSvcClient& c, std::string&) { return c.DeleteUserArchivedFileFromSid("S-1", 7); },
         {PsOk("deleted")}, {{54, "S-1|7\0"s}}, TRUE, "", ""},
        {"DeleteArchivedFileRefused",
         [](CPrintSvcClient& c, std::string&) { return c.DeleteUserArchivedFileFromSid("S-1", 7); },
         {PsKo("locked")}, {{54, "S-1|7\0"s}}, FALSE,
         "DeleteUserArchivedFileFromSid: error (Unable to delete user's archived file '7' (locked)).", ""},
    };
}

INSTANTIATE_TEST_SUITE_P(Cases, PrintSvcArchive, ::testing::ValuesIn(ArchiveCases()),
                         [](const ::testing::TestParamInfo<ArchiveCase>& info) { return std::string(info.param.name); });

} // namespace
