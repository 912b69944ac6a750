// The archive commands run as an administrator runs them, against the
// testbed's print service: the record that reaches the service for a put,
// the listing of what it keeps, and the failures with their exit code.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "UtilRun.h"
#include "foundation/SystemInfo.h"
#include "platform/win32/Machine.h"
#include "printconfig/QuorvaneCommonNetwork.h"
#include "testing/ChildProcess.h"
#include "testing/MachineFolder.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

class ArchiveCommands : public ::testing::Test
{
protected:
    static UtilRun Run(const std::vector<std::string>& arguments)
    {
        // Passes a limit of 90 seconds for each command run in these tests.
        return RunUtil(arguments, UtilRunSetting{.seconds = 90});
    }

    // The print service stand-in with the options; its address.
    std::string StartService(const std::vector<std::string>& options = {})
    {
        // The service gets a folder of its own inside the machine's, apart from the local files
        // the tests write.
        const std::string dir = machine.Dir() + "/service";
        ::mkdir(dir.c_str(), 0700);
        std::vector<std::string> arguments = {QV_PRINTSERVICE_PATH, "--dir", dir};
        arguments.insert(arguments.end(), options.begin(), options.end());
        service = std::make_unique<ChildProcess>(arguments);
        // The service prints its port once it has one, so waiting for that line also delays the
        // test until there is an address to use. The result holds the whole match and the number,
        // hence the size of 2.
        const std::vector<std::string> port = service->WaitFor(R"(port (\d+))");
        EXPECT_EQ(2u, port.size()) << service->Output();
        // ASSERT cannot be used in a function that returns a value. If no port came, port 1 stands
        // in, so the test goes on to a failed connection instead of reading past the end of the
        // match.
        return port.size() == 2 ? "127.0.0.1:" + port[1] : "127.0.0.1:1";
    }

    // The text of the service's first request of that code, within the bound.
    std::string RequestText(int command)
    {
        // The closing line feed in the pattern makes it wait for the complete line, so a record
        // only partly printed is not taken. Without a match the placeholder makes the caller's
        // comparison fail with a readable text.
        const std::vector<std::string> match =
            service->WaitFor("request \\d+ " + std::to_string(command) + " \\d+ \\d+ ([^\\n]*)\\n", 10);
        return match.size() > 1 ? match[1] : "<none>";
    }

    // A local file as the utility is given it: a Windows path.
    std::string LocalFile(const std::string& name, const std::string& content = "%!PS\n") const
    {
        const std::string path = machine.Dir() + "/" + name;
        std::ofstream(path, std::ios::binary) << content;
        return QvWindowsPath(path);
    }

    // Looks up the current account's SID, so the expected values hold on whatever account runs the
    // tests.
    static std::string Sid()
    {
        CString sid;
        EXPECT_TRUE(CQuorvaneCommon::GetUserSid("", QvAccountName().c_str(), sid));
        return (LPCTSTR)sid;
    }

    MachineFolder machine;
    // Declared after the machine and therefore destroyed before it, so the child process object
    // goes while the folder it was given still exists.
    std::unique_ptr<ChildProcess> service;
};

// What a put sends as the document's record, by the local file's name.
struct TPutCase {
    std::string name;
    bool forwardSlashes;
    std::vector<std::string> options;
    std::string document;  // "<path>" stands for the path as given, less its extension
    // "1" or "0" as sent in the record; it also decides between Yes and No in the expected output.
    std::string notifyUser;
};

class ArchivePut : public ArchiveCommands, public ::testing::WithParamInterface<TPutCase> {};

TEST_P(ArchivePut, SendsTheDocumentsRecord)
{
    const TPutCase& c = GetParam();
    const std::string address = StartService();
    // The content is 24 bytes, 15 for the first line and 9 for the second, which is the
    // ArchiveFileSize expected below. Changing the text means changing that number.
    std::string local = LocalFile(c.name, "%!PS-Adobe-3.0\nshowpage\n");
    if (c.forwardSlashes)
        std::replace(local.begin(), local.end(), '\\', '/');
    std::vector<std::string> arguments = {"SvcPutUserArchivedFile", address, local};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const UtilRun run = Run(arguments);
    ASSERT_EQ(0, run.exitCode) << run.output;
    EXPECT_THAT(run.output, HasSubstr("Archiving file '" + local + "' on '" + address + "' (notifyUser:"
                                      + (c.notifyUser == "1" ? "Yes" : "No") + ")..."));
    EXPECT_THAT(run.output, HasSubstr("File " + local + " archived successfully"));

    // Only backslashes separate folders when the original name is derived. A path with forward
    // slashes is sent whole, and its document name is that path less the last extension, ending in
    // "notes.v2" for notes.v2.txt.
    const std::string original = c.forwardSlashes ? local : c.name;
    const std::string document =
        c.document == "<path>" ? local.substr(0, local.rfind('.')) : c.document;
    const std::string record = RequestText(51);
    // Each field is looked for with a bar on both sides, so PageCount=1 does not match
    // PageCount=10. The bar put before the record lets its first field match too. The order of the
    // fields is not checked.
    for (const std::string& field : {"SID=" + Sid(), "Owner=" + QvAccountName(),
                                     "Server=" + std::string(GetComputerNameString()), std::string("Printer=noprinter"),
                                     "Document=" + document, "OriginalFileName=" + original,
                                     "NotifyUser=" + c.notifyUser, std::string("PageCount=1"),
                                     std::string("ArchiveFileSize=24")})
        EXPECT_THAT("|" + record, HasSubstr("|" + field + "|"));
}

// "report.final.pdf" loses only its last extension, and "plain" has none to lose. -NotifyUser and
// -nu both set the flag; without either it is sent as 0.
INSTANTIATE_TEST_SUITE_P(
    Names, ArchivePut,
    ::testing::Values(TPutCase{"report.final.pdf", false, {"-NotifyUser"}, "report.final", "1"},
                      TPutCase{"plain", false, {"-nu"}, "plain", "1"},
                      // The domain left empty: the account is looked up by its name alone.
                      TPutCase{"notes.v2.txt", true, {"-d", ""}, "<path>", "0"}));

TEST_F(ArchiveCommands, ListShowsEachRecordInOrder)
{
    const std::string address = StartService();
    // The contents of 5 and 7 bytes give the two files different sizes in the listing, so swapped
    // records would be noticed.
    ASSERT_EQ(0, Run({"SvcPutUserArchivedFile", address, LocalFile("first.doc.pdf", "12345")}).exitCode);
    ASSERT_EQ(0, Run({"SvcPutUserArchivedFile", address, LocalFile("second.ps", "1234567"), "-notify"}).exitCode);

    const UtilRun run = Run({"SvcGetUserArchivedFiles", address});
    ASSERT_EQ(0, run.exitCode) << run.output;
    const std::string sid = Sid();
    const std::vector<std::string> lines = {
        " Document name     : 'first.doc'", "    ID             : 1  ", "    Orig. file name: first.doc.pdf  ",
        "    Arch. file name: " + sid + "-1.pdf  ", "    Arch. file size: 5  ",
        " Document name     : 'second'", "    ID             : 2  ", "    Orig. file name: second.ps  ",
        "    Arch. file name: " + sid + "-2.pdf  ", "    Arch. file size: 7  ", "2 files"};
    // The search position moves behind each line found, so a line that appears only earlier in the
    // output counts as missing. The two trailing blanks in the expected lines are part of the
    // match, since the line feed must follow directly.
    size_t at = 0;
    for (const std::string& line : lines) {
        const size_t found = run.output.find(line + "\n", at);
        ASSERT_NE(std::string::npos, found) << "'" << line << "' missing or out of order in:\n" << run.output;
        at = found + line.size();
    }
    EXPECT_THAT(run.output, HasSubstr("Getting archived files on '" + address + "' for '"));
    // The request for the list carries nothing but the user's SID.
    EXPECT_EQ(sid, RequestText(53));
}

TEST_F(ArchiveCommands, EmptyListShowsOnlyTheCount)
{
    const std::string address = StartService();
    const UtilRun run = Run({"SvcGetUserArchivedFiles", address});
    ASSERT_EQ(0, run.exitCode) << run.output;
    EXPECT_THAT(run.output, HasSubstr("0 files\n"));
    EXPECT_THAT(run.output, Not(HasSubstr("Document name")));
}

// Each failure is reported with its text and ends the command with 1.
struct TArchiveFailure {
    std::vector<std::string> serviceOptions;
    std::vector<std::string> arguments;  // "{service}" and "{file}" stand for the service and a local file
    std::string says;
};

class ArchiveFailures : public ArchiveCommands, public ::testing::WithParamInterface<TArchiveFailure> {};

TEST_P(ArchiveFailures, AreReportedWithExitCodeOne)
{
    const TArchiveFailure& c = GetParam();
    const std::string address = StartService(c.serviceOptions);
    const std::string file = LocalFile("doc.pdf");
    std::vector<std::string> arguments;
    std::string says = c.says;
    // Taken by value, so replacing a placeholder leaves the shared test parameter unchanged. An
    // argument is replaced only if it equals the placeholder as a whole.
    for (std::string argument : c.arguments) {
        if (argument == "{service}")
            argument = address;
        else if (argument == "{file}")
            argument = file;
        arguments.push_back(argument);
    }
    // In the expected text a placeholder may stand inside a longer message, so it is searched for,
    // and its first occurrence is replaced.
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"{service}", address}, {"{file}", file}})
        if (size_t at = says.find(from); at != std::string::npos)
            says.replace(at, from.size(), to);
    const UtilRun run = Run(arguments);
    EXPECT_EQ(1, run.exitCode) << run.output;
    EXPECT_THAT(run.output, HasSubstr(says));
}

// The empty domain leaves a blank before the account name in the message. Connection failures rely
// on nothing listening on port 1; the service started for the case is not used there. Several
// texts stop at an opening parenthesis or before the port, because what follows varies. --refuse
// makes the service turn down one request code, 53 for the list and 51 for the put.
INSTANTIATE_TEST_SUITE_P(
    Cases, ArchiveFailures,
    ::testing::Values(
        TArchiveFailure{{}, {"SvcGetUserArchivedFiles", "{service}", "-u", "no-such-account", "-d", ""},
                        "Unable to get SID for ' no-such-account'"},
        TArchiveFailure{{}, {"SvcPutUserArchivedFile", "{service}", "{file}", "-u", "no-such-account", "-d", ""},
                        "Unable to get SID for ' no-such-account'"},
        TArchiveFailure{{}, {"SvcGetUserArchivedFiles", "127.0.0.1:1"}, "error while connecting to 127.0.0.1:1 ("},
        TArchiveFailure{{}, {"SvcPutUserArchivedFile", "127.0.0.1:1", "{file}"},
                        "error while connecting to 127.0.0.1:1 ("},
        TArchiveFailure{{"--refuse", "53=no archive"}, {"SvcGetUserArchivedFiles", "{service}"},
                        "error while getting archived files on 127.0.0.1:"},
        TArchiveFailure{{}, {"SvcPutUserArchivedFile", "{service}", "C:\\no\\such.pdf"},
                        "error while archiving C:\\no\\such.pdf ("},
        TArchiveFailure{{"--refuse", "51=database down"}, {"SvcPutUserArchivedFile", "{service}", "{file}"},
                        "error while archiving {file} ("}));

} // namespace
