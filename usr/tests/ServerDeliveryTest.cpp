// The engine's deliveries over the print protocol, against the testbed's
// print service: a print-server job raw or as a PDF, the printer choice when
// the port names no printer, and documents filed in the archive.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cjson/cJSON.h"
#include "foundation/JSon.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/UiTest.h"
#include "platform/win32/Locale.h"
#include "printconfig/QuorvaneCommonNetwork.h"
#include "settings/QuorvaneSettings.h"
#include "testing/GhostscriptSample.h"
#include "usr/PrintersChoiceDlg.h"
#include "EnginePageTestSupport.h"
#include "GhostscriptFolder.h"
#include "PrintServiceProcess.h"
#include "UserAtDialog.h"

using namespace CQuorvaneCommon;

namespace {

namespace fs = std::filesystem;

// These tests write a job file, hand it straight to the engine page with PrintOnServer,
// ConvertAndArchive or ArchiveFile, and then read the result from the other side: the numbered
// requests the print service received, its state.json and the files in its folder. ServerJob
// describes the job and ServerPrinter an entry of the user's printer list, which the engine turns
// to when the record names no server and printer. A test that expects the choice dialog registers
// the user's answer first, because the dialog comes and goes inside the PrintOnServer call.
// Message boxes are collected instead of watched, so an empty collection proves silence.
constexpr int IDC_PRINTERS_COMBO = 1078;
// The list's label: the engine page has a combo box 1078 of its own.
constexpr int IDC_PRINTERS_LABEL = 1092;
// The base name comes back in the results: "job 12.spl" is delivered as "job 12.pdf", which the
// print service stores with the account name and a hyphen in front.
const char kSpool[] = "C:\\Work\\job 12.spl";

// Empty server and printer texts leave the destination to the user's printer list. A nonzero
// direct asks for the raw bytes, zero for a PDF, but a printer chosen from the list brings its own
// flag.
CPrintDatasUSR ServerJob(const CString& server, const char* printer, DWORD direct, const char* document = "report")
{
    CPrintDatasUSR record;
    // Fields not set below keep what the empty header gives them, so a test only has to state what
    // it varies.
    record.Header = UsrEmptyHeader();
    UsrSetHeaderText(record.Header.DocName, document);
    UsrSetHeaderText(record.Header.PrinterName, "QV-Server printer");
    UsrSetHeaderText(record.Header.RemoteHost, server);
    UsrSetHeaderText(record.Header.RemotePrinter, printer);
    record.Header.PortType = 6;
    record.Header.DirectPrinting = direct;
    return record;
}

// The label is fixed because no test here reads it; server and direct flag are what the choice
// must carry over into the job.
TPrinter ServerPrinter(const char* name, const CString& server, int direct)
{
    TPrinter printer;
    printer.PrinterName = name;
    printer.ServerHost = server;
    printer.ServerLabel = "Paris";
    printer.DirectPrinting = direct;
    return printer;
}

// The member of the archive record of the stand-in.
std::string Member(const cJSON* record, const char* name)
{
    const cJSON* item = cJSON_GetObjectItemCaseSensitive(record, name);
    if (cJSON_IsString(item))
        return item->valuestring;
    // Going through an integer makes a stored 1.0 read "1" and not "1.000000". A missing member or
    // another type gives an empty text, so the comparison fails with a message and nothing
    // dereferences null.
    return cJSON_IsNumber(item) ? std::to_string((long long)item->valuedouble) : std::string();
}

class ServerDeliveryTest : public EnginePageTest
{
protected:
    void SetUp() override
    {
        EnginePageTest::SetUp();
        // Set before the page starts, since the connection failure test compares English caption
        // and text.
        ASSERT_TRUE(RegSetHKCUQuorvaneLanguage(LANG_ENGLISH));
        ASSERT_NO_FATAL_FAILURE(MakeGhostscriptFolder());
        StartPage(std::make_unique<CPPBackProcess>());
        ASSERT_TRUE(m_service.Started());
        // Throws away boxes recorded before the test, so the counts below start from none.
        QvTakeMessageBoxes();
    }

    void TearDown() override
    {
        // The scripted user ends first, while what the base fixture set up is still there.
        m_user.Finish();
        EnginePageTest::TearDown();
    }

    // Puts a Ghostscript sample at kSpool, a real document that can be converted. A fatal
    // assertion only leaves this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop as
    // well.
    void WritePostScriptJob()
    {
        const std::string sample = GhostscriptSample("align.ps");
        ASSERT_FALSE(sample.empty()) << "Ghostscript's examples are not installed";
        WriteHostFile(kSpool, ReadHost(sample));
    }

    // Members are destroyed in reverse order, so the saved variables outlive the service process
    // and the scripted user.
    SavedVariables m_saved;
    // Constructed with the fixture, before SetUp runs; SetUp therefore only checks that it
    // started.
    PrintServiceProcess m_service;
    CUserAtDialog m_user{IDC_PRINTERS_LABEL};
};

// The record names both server and printer, so the list must not be consulted and no dialog answer
// is registered.
TEST_F(ServerDeliveryTest, DirectJobGoesRawToThePortsPrinterWithoutAsking)
{
    // A decoy on the same server: had the engine used the list, the request would name "Other".
    m_page->GetUserPrinters().Add(ServerPrinter("Other", m_service.Server(), 0));
    // Escape and line-end characters would show any text conversion on the way. The hex escape
    // ends at the percent sign, which is no hex digit.
    const std::string bytes = "\x1b%-12345X@PJL raw job bytes\r\n";
    WriteHostFile(kSpool, bytes);

    m_page->PrintOnServer(kSpool, ServerJob(m_service.Server(), "Laser 5", 1));

    const CString user = CPPBackProcess::GetAccountUserName();
    EXPECT_EQ(std::vector<std::string>{"Laser 5|" + std::string(user)}, m_service.Requests(30));
    EXPECT_EQ(std::vector<std::string>{std::string(user) + "-report"}, m_service.Requests(32));
    EXPECT_EQ(bytes, ReadHost(m_service.Dir().File("job-1.prn")));
    EXPECT_TRUE(m_service.Requests(90).empty()) << "a direct job is not made a PDF";
    EXPECT_TRUE(QvTakeMessageBoxes().empty());
}

TEST_F(ServerDeliveryTest, PostScriptJobIsPrintedAsItsPdfWithItsCopies)
{
    ASSERT_NO_FATAL_FAILURE(WritePostScriptJob());

    m_page->PrintOnServer(kSpool, ServerJob(m_service.Server(), "Laser 5", 0));

    const std::vector<std::string> prints = m_service.Requests(90);
    ASSERT_EQ(1u, prints.size());
    const std::string user(CPPBackProcess::GetAccountUserName());
    // "<service path>*<printer>*<copies>*<user>"
    EXPECT_EQ("%QUORVANESVCWORKDIR%\\" + user + "-job 12.pdf*Laser 5*1*" + user, prints[0]);
    // The variable at the head of the requested path stands for the service's work folder, so the
    // PDF must already lie there under the same name.
    EXPECT_TRUE(fs::exists(m_service.Dir().File("work/" + user + "-job 12.pdf")));
    EXPECT_TRUE(m_service.Requests(30).empty());
}

// The record names no destination and the list is empty, so there is nothing to choose from and
// the call ends at the message.
TEST_F(ServerDeliveryTest, WithoutAnyPrintServerPrinterOnlyTheMessageShows)
{
    WriteHostFile(kSpool, "raw");

    m_page->PrintOnServer(kSpool, ServerJob("", "", 1));

    const std::vector<QvMessageBoxRecord> boxes = QvTakeMessageBoxes();
    ASSERT_EQ(1u, boxes.size());
    // The text is expected in French although SetUp selects English; translating it would break
    // this comparison.
    EXPECT_EQ("Aucune imprimante QuorvaneS définie.", boxes[0].text);
    EXPECT_FALSE(m_service.AnyRequest());
}

TEST_F(ServerDeliveryTest, CancelledChoiceSendsNothingAndKeepsTheSetting)
{
    ASSERT_TRUE(RegSetHKCUQuorvaneUSRDefaultQVPrinterName("Before"));
    m_page->GetUserPrinters().Add(ServerPrinter("Laser 5", m_service.Server(), 1));
    WriteHostFile(kSpool, "raw");
    bool shown = false;
    // The handler can be called with NULL when no dialog came up; shown then stays false and the
    // test fails below.
    m_user.Then([&](HWND dialog) {
        shown = dialog != NULL;
        if (dialog)
            QvUiClick(GetDlgItem(dialog, IDCANCEL));
    });

    m_page->PrintOnServer(kSpool, ServerJob("", "", 0));

    EXPECT_TRUE(shown);
    EXPECT_FALSE(m_service.AnyRequest());
    EXPECT_STREQ("Before", RegGetHKCUQuorvaneUSRDefaultQVPrinterName());
}

TEST_F(ServerDeliveryTest, ChosenPrinterTakesItsServerAndDirectFlagAndIsRemembered)
{
    // The remembered name belongs to the second entry, so a preselection by position would offer
    // "Laser 5" and be noticed.
    ASSERT_TRUE(RegSetHKCUQuorvaneUSRDefaultQVPrinterName("Ink 2"));
    m_page->GetUserPrinters().Add(ServerPrinter("Laser 5", "127.0.0.1:1", 0));
    m_page->GetUserPrinters().Add(ServerPrinter("Ink 2", m_service.Server(), 1));
    const std::string bytes = "raw job";
    WriteHostFile(kSpool, bytes);
    std::string preselected;
    m_user.Then([&](HWND dialog) {
        ASSERT_TRUE(dialog);
        HWND combo = GetDlgItem(dialog, IDC_PRINTERS_COMBO);
        char text[256] = "";
        GetWindowTextA(combo, text, sizeof text);
        preselected = text;
        QvUiClick(GetDlgItem(dialog, IDOK));
    });

    // The record asks for no direct printing while "Ink 2" does; the raw request below shows that
    // the printer's flag wins.
    m_page->PrintOnServer(kSpool, ServerJob("", "", 0));

    // A find result of 0 means "starts with": the combo's text may go on after the printer's name.
    EXPECT_EQ(0u, preselected.find("Ink 2")) << "the last printer chosen is offered first";
    EXPECT_EQ(1u, m_service.Requests(30).size()) << "the chosen printer prints directly";
    EXPECT_EQ(0u, m_service.Requests(30)[0].find("Ink 2|"));
    EXPECT_EQ(bytes, ReadHost(m_service.Dir().File("job-1.prn")));
    EXPECT_STREQ("Ink 2", RegGetHKCUQuorvaneUSRDefaultQVPrinterName());
}

TEST_F(ServerDeliveryTest, UnreachableServerIsShownOnlyWhenUsersAreAlerted)
{
    WriteHostFile(kSpool, "raw");
    const CString closed = "127.0.0.1:1";
    // The silent pass runs first, so the one box of the second pass can only come from the changed
    // setting.
    for (int alert : {0, 1}) {
        ASSERT_TRUE(RegSetHKLMQuorvaneUSRAlertFinalUsers(alert));
        m_page->PrintOnServer(kSpool, ServerJob(closed, "Laser", 1));
        const std::vector<QvMessageBoxRecord> boxes = QvTakeMessageBoxes();
        ASSERT_EQ(alert ? 1u : 0u, boxes.size()) << alert;
        if (alert) {
            EXPECT_EQ("Error", boxes[0].caption);
            EXPECT_NE(std::string::npos, boxes[0].text.find("Unable to connect to Quorvane server '127.0.0.1:1'"))
                << boxes[0].text;
            EXPECT_EQ(UINT(MB_ICONERROR), boxes[0].type & MB_ICONERROR);
        }
    }
}

// Both negative settings give the same 60 seconds, whatever their size, while 0 stays 0 and is not
// taken for a missing value.
TEST(ServiceReplyTimeout, NegativeMeansSixtySeconds)
{
    const struct {
        int setting;
        DWORD seconds;
    } cases[] = {{-1, 60}, {-30, 60}, {0, 0}, {25, 25}};
    for (const auto& c : cases) {
        ASSERT_TRUE(RegSetHKLMQuorvaneUSRSocketWaitRecvTimeOut(c.setting));
        EXPECT_EQ(c.seconds, CPPBackProcess::GetServiceReplyTimeout()) << c.setting;
    }
}

// The first number is taken as found, not expected to be 1, because other tests of the same
// process may have used the counter.
TEST(ServiceConnectionNumber, EachConnectionTakesTheNext)
{
    const int first = CPPBackProcess::NextConnectionNumber();
    EXPECT_GE(first, 1);
    EXPECT_EQ(first + 1, CPPBackProcess::NextConnectionNumber());
}

TEST_F(ServerDeliveryTest, ArchivePortJobIsFiledAsItsPdfUnderTheAccountsIdentifier)
{
    ASSERT_NO_FATAL_FAILURE(WritePostScriptJob());
    // The archive server comes from this setting; the record's own server and printer stay empty.
    ASSERT_TRUE(RegSetHKLMQuorvaneArcServerHostname(m_service.Server()));
    // The bar and the line break could be taken for separators in a request, so the name must come
    // back from the archive unchanged.
    CPrintDatasUSR record = ServerJob("", "", 0, "Q3 | sales\r\nfinal");
    record.Header.PortType = 8;
    // The port type already leads to the archive and the flag asks for it again; only one filing
    // may result.
    record.Header.Flags = USR_FLAG_ARCHIVED | USR_FLAG_NOTIFY_USER;

    m_page->ConvertAndArchive(kSpool, record);

    CString sid;
    ASSERT_TRUE(CPPBackProcess::GetAccountSidText(sid));
    EXPECT_EQ(std::vector<std::string>{std::string(sid)}, m_service.Requests(50));
    ASSERT_EQ(1u, m_service.Requests(51).size()) << "the job is filed once, though its port also asks for it";
    // The cJSON pointers below point into this object's tree, so it has to live as long as they
    // are used.
    CJSon state = m_service.State();
    const cJSON* archive = cJSON_GetObjectItemCaseSensitive(state.GetNode(), "archive");
    ASSERT_EQ(1, cJSON_GetArraySize(archive)) << ReadHost(m_service.Dir().File("state.json"));
    const cJSON* filed = cJSON_GetArrayItem(archive, 0);
    EXPECT_EQ(std::string(sid), Member(filed, "SID"));
    EXPECT_EQ(std::string(CPPBackProcess::GetAccountUserName()), Member(filed, "ownerName"));
    EXPECT_EQ("QV-Server printer", Member(filed, "printerName"));
    EXPECT_EQ("Q3 | sales\r\nfinal", Member(filed, "documentName")) << "a separator in a value stays in its value";
    EXPECT_EQ("job 12.pdf", Member(filed, "originalFileName"));
    EXPECT_EQ("1", Member(filed, "pageCount"));
    // The name is the service's choice, so the test only asks that there is one and that the file
    // exists under it.
    const std::string archived = Member(filed, "archiveFileName");
    ASSERT_FALSE(archived.empty());
    EXPECT_TRUE(fs::exists(m_service.Dir().File("work/archive/" + archived)));
}

// A failed archive connection must neither disturb the user nor consume the job file, which the
// caller still has to deal with.
TEST_F(ServerDeliveryTest, ArchiveServerThatCannotBeReachedIsOnlyLogged)
{
    ASSERT_TRUE(RegSetHKLMQuorvaneArcServerHostname("127.0.0.1:1"));
    WriteHostFile(kSpool, "raw");
    CPrintDatasUSR record = ServerJob("", "", 0);

    ArchiveFile(m_page.get(), kSpool, record, 1);

    EXPECT_TRUE(QvTakeMessageBoxes().empty());
    EXPECT_TRUE(fs::exists(QvHostPath(kSpool))) << "the file stays the routing's";
}

} // namespace
