// The engine's tasks after the start: the workstation's greeting, the send-to
// shortcut and the default printer, remembered and restored.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "../../commonlibcpp/channels/tests/ChannelTestSupport.h"
#include "foundation/PathUtil.h"
#include "foundation/ShellLink.h"
#include "platform/shell/Shell.h"
#include "platform/spooler/WinSpool.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/UiTest.h"
#include "platform/win32/Locale.h"
#include "platform/win32/SystemVersion.h"
#include "platform/wts/ChannelPeer.h"
#include "printconfig/PrinterConfig.h"
#include "settings/QuorvaneSettings.h"
#include "EnginePageTestSupport.h"
#include "PrintServiceProcess.h"
#include "SpoolerPrinters.h"
#include "UserAtDialog.h"

using namespace CQuorvaneCommon;

namespace {

// Printers of "Quorvane Monitor" and one of another monitor, in this order.
void AddPrinters()
{
    // The order decides the prefix lookups below: both "qv-LASER (from PC12)" and "QV-Laser 2"
    // begin with "QV-Laser" when case is ignored, and the first one listed is expected to win.
    // "QV-Other" is on another port, so that a name matching only it finds nothing.
    AddSpoolerPrinters({{"QV-Other", "OT01:"},
                        {"qv-LASER (from PC12)", "QV01:"},
                        {"QV-Laser 2", "QV01:"},
                        {"QV-Color (from PC12)", "QV01:"}});
}

struct NormalizeCase {
    const char* name;
    // With 1 an installed printer's name is cut down to the form that is remembered; with 0 a
    // remembered name is turned back into that of an installed printer.
    int mode;
    const char* expected;
};

class NormalizeDefaultPrinter : public ::testing::TestWithParam<NormalizeCase> {};

TEST_P(NormalizeDefaultPrinter, RemembersTheProductsPrintersWithoutTheirClient)
{
    // A fatal assertion inside a helper only leaves the helper, so the macro is needed to end the
    // test as well.
    ASSERT_NO_FATAL_FAILURE(AddPrinters());
    const NormalizeCase& c = GetParam();
    EXPECT_STREQ(c.expected, NormalizeDefaultPrinterName(c.name, c.mode));
}

// With mode 1 the " (from PC12)" part goes only after a "QV-" prefix in exactly that case, so
// "qv-Laser (from PC12)" stays whole. Mode 0 ignores case, and a name without a match comes back
// unchanged.
INSTANTIATE_TEST_SUITE_P(
    Names, NormalizeDefaultPrinter,
    ::testing::Values(NormalizeCase{"QV-Laser (from PC12)", 1, "QV-Laser"},
                      NormalizeCase{"QV-Laser", 1, "QV-Laser"},
                      NormalizeCase{"Laser (from PC12)", 1, "Laser (from PC12)"},
                      NormalizeCase{"qv-Laser (from PC12)", 1, "qv-Laser (from PC12)"},
                      // The first monitor printer that begins with the name,
                      // in any case; another monitor's printer does not count.
                      NormalizeCase{"QV-Laser", 0, "qv-LASER (from PC12)"},
                      NormalizeCase{"QV-Oth", 0, "QV-Oth"},
                      NormalizeCase{"QV-Gone", 0, "QV-Gone"},
                      NormalizeCase{"Office", 0, "Office"}));

// The engine page of a session whose workstation the client program serves.
class LogonTasksTest : public EnginePageTest
{
protected:
    void Start(const std::vector<std::string>& clientOptions = {}, DWORD latency = 0)
    {
        ASSERT_TRUE(MakeSession(WTS_PROTOCOL_TYPE_RDP, 0, latency));
        m_client = std::make_unique<Workstation>(clientOptions);
        ASSERT_TRUE(m_client->Ready());
        // The dialog caption and the default link name are compared as English text. A test that
        // wants another language sets it after Start.
        ASSERT_TRUE(RegSetHKCUQuorvaneLanguage(LANG_ENGLISH));
        StartPage(std::make_unique<CPPBackProcess>());
        // Takes away the boxes recorded so far, so that a later check sees only those the test
        // itself caused.
        QvTakeMessageBoxes();
    }

    static std::string ComputerName()
    {
        char name[MAX_COMPUTERNAME_LENGTH + 1] = "";
        DWORD size = sizeof name;
        GetComputerNameA(name, &size);
        return name;
    }

    // Held by the fixture so that the client keeps serving the session after Start returns and its
    // journal can be read at the end of the test.
    std::unique_ptr<Workstation> m_client;
};

struct GreetingCase {
    const char* name;
    int compatibility;
    bool oldClient;        // QORPRT opens, but the client drops it at once
    const char* channel;   // where the greeting arrives; NULL: none is sent
    const char* workDirVariable;
};

// The fixture already has the test base class through LogonTasksTest, so only the parameter
// interface is added; TestWithParam would bring in a second one.
class LogonGreeting : public LogonTasksTest, public ::testing::WithParamInterface<GreetingCase> {};

TEST_P(LogonGreeting, ReachesTheClientOnTheChannelItAnswers)
{
    const GreetingCase& c = GetParam();
    // On a slow link the dropped channel is gone before the greeting is sent.
    if (c.oldClient)
        ASSERT_NO_FATAL_FAILURE(Start({"--no-channel", "QORPRT"}, 300));
    else
        ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(RegSetHKLMQuorvaneUSRClientCompatibility(c.compatibility));
    // Listening starts before PostInitTasks, so the page finds QORPRT there to open. In the other
    // cases the handle is NULL and the thread below ends at once.
    HANDLE listener = c.oldClient ? QvChannelListen(TestSession, "QORPRT") : NULL;
    // PostInitTasks occupies the test's own thread, so the connection has to be accepted and
    // dropped from a second one.
    std::thread dropper([listener] {
        if (HANDLE connection = listener ? QvChannelAccept(listener, 10000) : NULL)
            QvChannelClose(connection);
    });

    m_page->PostInitTasks();
    // The thread uses the listener, so it must have ended before the handle is closed; destroying
    // a thread that was not joined would also terminate the program.
    dropper.join();
    if (listener)
        QvChannelClose(listener);

    const std::string greeting = "Quorvane client connected to server : " + ComputerName();
    if (c.channel) {
        EXPECT_TRUE(m_client->JournalGets(std::string("WriteLog ") + c.channel + " 600 " + greeting))
            << m_client->Journal();
    } else {
        EXPECT_EQ(std::string::npos, m_client->Journal().find("WriteLog")) << m_client->Journal();
    }
    EXPECT_STREQ(c.workDirVariable, m_page->GetStationWorkDirVariable());
}

// Level 3 greets on QORPRT, or on QOROLD once QORPRT has been dropped; level 2 sends no greeting.
// The work folder variable follows the channel, not the level: "OlderLevel" still expects
// QUORVANEWORKDIR.
INSTANTIATE_TEST_SUITE_P(
    Clients, LogonGreeting,
    ::testing::Values(GreetingCase{"Current", 3, false, "QORPRT", "QUORVANEWORKDIR"},
                      GreetingCase{"OlderLevel", 2, false, nullptr, "QUORVANEWORKDIR"},
                      GreetingCase{"OldClient", 3, true, "QOROLD", "QOROLDWORKDIR"}),
    [](const ::testing::TestParamInfo<GreetingCase>& info) { return std::string(info.param.name); });

struct SendToCase {
    const char* name;
    int language;
    const char* label;
    const char* linkName;
};

class SendToLink : public LogonTasksTest, public ::testing::WithParamInterface<SendToCase> {};

TEST_P(SendToLink, StartsTheSendToProgramAndGoesWithTheEngine)
{
    const SendToCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Start());
    // Replaces the English that Start has set, and must come before CreateSendToLink, which picks
    // the link's name.
    ASSERT_TRUE(RegSetHKCUQuorvaneLanguage(c.language));
    ASSERT_TRUE(RegSetHKLMQuorvaneUSRSendToLinkQuorvaneClientPrinterCreation(1));
    ASSERT_TRUE(RegSetHKLMQuorvaneUSRSendToLinkQuorvaneClientPrinterLabel(c.label));

    m_page->CreateSendToLink();

    const CString path = m_page->GetSendToLinkPath();
    EXPECT_EQ(GetSpecialFolder(CSIDL_SENDTO) + "\\" + c.linkName + ".lnk", path);
    CShellLink link;
    ASSERT_TRUE(link.Create(path));
    // Reads the link back from disk, so the checks below judge the saved file and not what the
    // page holds in memory.
    ASSERT_TRUE(link.Load());
    CString target, arguments;
    ASSERT_TRUE(link.GetProperties(&target, nullptr, &arguments, nullptr, nullptr, nullptr, nullptr));
    link.Close();
    EXPECT_EQ(GetModuleDirectory() + "\\QuorvaneSendTo.exe", target);
    EXPECT_STREQ("-printpdf", arguments);

    // The window's end is what removes the link. The path was copied earlier, so the page is not
    // asked for it afterwards.
    m_page->DestroyWindow();
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(path)) << "removed when the engine ends";
}

// A configured label is used as the file name as it is; the other two cases differ only in
// language, which picks the default name.
INSTANTIATE_TEST_SUITE_P(
    Labels, SendToLink,
    ::testing::Values(SendToCase{"Configured", LANG_ENGLISH, "Print on my PC", "Print on my PC"},
                      SendToCase{"Default", LANG_ENGLISH, "", "Quorvane printing on workstation"},
                      SendToCase{"DefaultInFrench", LANG_FRENCH, "", "Impression Quorvane sur le poste"}),
    [](const ::testing::TestParamInfo<SendToCase>& info) { return std::string(info.param.name); });

TEST_F(LogonTasksTest, RememberedPrinterIsRestoredAsTheDefault)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(AddPrinters());
    ASSERT_TRUE(RegSetHKLMQuorvaneUSRDefaultPrinter(1));
    // This value in place of a printer name sends the page to the user's remembered name.
    // "QV-Laser" is then resolved as in mode 0 above and gives "qv-LASER (from PC12)".
    ASSERT_TRUE(RegSetHKLMQuorvaneUSRDefaultPrinterName("[DefaultSystemPrinter]"));
    ASSERT_TRUE(RegSetHKCUQuorvaneUSRDefaultSystemPrinterName("QV-Laser"));

    m_page->PostInitTasks();

    EXPECT_STREQ("qv-LASER (from PC12)", GetCurrentDefaultPrinter());
    EXPECT_TRUE(QvTakeMessageBoxes().empty()) << "no printer was created: nothing is asked";
}

TEST_F(LogonTasksTest, NamedDefaultPrinterIsSetAsItIs)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(AddPrinters());
    ASSERT_TRUE(RegSetHKLMQuorvaneUSRDefaultPrinterName("QV-Laser 2"));

    m_page->PostInitTasks();

    EXPECT_STREQ("QV-Laser 2", GetCurrentDefaultPrinter());
}

// A print server that lists one printer for the user, the same stand-in as the
// local print service that creates it, and the spooler's printers the user
// chooses the default among.
class DefaultPrinterQuestion : public LogonTasksTest
{
protected:
    void SetUp() override
    {
        LogonTasksTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(Start());
        ASSERT_NO_FATAL_FAILURE(AddPrinters());
        ASSERT_TRUE(m_service.Started());
        CString local;
        local.Format("0.0.0.0:%d", m_service.Port());
        ASSERT_TRUE(RegSetHKLMQuorvaneSvcQVDListenAddr(local));
        ASSERT_TRUE(RegSetHKLMQuorvaneUSRQuorvaneServers(m_service.Server()));
        ASSERT_TRUE(RegSetHKLMQuorvaneUSRAutoCreatePrinters(1));
        ASSERT_TRUE(RegSetHKLMQuorvaneUSRDefaultPrinterName("QV-Laser 2"));
        // The current default, the configured "QV-Laser 2" and the "QV-Color" a user picks are
        // three different printers, so the final default tells which path was taken.
        ASSERT_TRUE(SetDefaultPrinter("QV-Other"));
    }

    void TearDown() override
    {
        // The simulated user is finished first, before the base fixture is taken down.
        m_user.Finish();
        LogonTasksTest::TearDown();
    }

    PrintServiceProcess m_service{{"--user-printers", "Laser!!!Drv!0!!0!0!0!!0!"}};
    // The list's label: the engine page has a combo box 1078 of its own.
    CUserAtDialog m_user{1092};
};

TEST_F(DefaultPrinterQuestion, ChosenPrinterIsMadeTheDefaultAndRememberedWithoutItsClient)
{
    std::string caption, preselected;
    // The answer is registered before PostInitTasks, since the question comes up during that call.
    // The assertion inside leaves only the lambda, not the test.
    m_user.Then([&](HWND dialog) {
        ASSERT_TRUE(dialog);
        char text[256] = "";
        GetWindowTextA(dialog, text, sizeof text);
        caption = text;
        // Read before the selection below changes it.
        GetWindowTextA(GetDlgItem(dialog, 1078), text, sizeof text);
        preselected = text;
        EXPECT_TRUE(QvUiSelect(GetDlgItem(dialog, 1078), "QV-Color (from PC12)"));
        QvUiClick(GetDlgItem(dialog, 1093));
        // Comes last, because OK closes the dialog and its controls go with it.
        QvUiClick(GetDlgItem(dialog, IDOK));
    });

    m_page->PostInitTasks();

    EXPECT_EQ(1u, m_service.Requests(60).size()) << "the printer was created first";
    EXPECT_EQ("Quorvane: Choose a default printer", caption);
    EXPECT_EQ("QV-Other", preselected) << "the current default is offered";
    EXPECT_STREQ("QV-Color (from PC12)", GetCurrentDefaultPrinter());
    // Remembered without the client part, the name can be matched by its beginning to a printer
    // from another workstation.
    EXPECT_STREQ("QV-Color", RegGetHKCUQuorvaneUSRDefaultSystemPrinterName());
    EXPECT_EQ(1, RegGetHKCUQuorvaneUSRDontAskForChooseDefaultPrinterForUser());
}

TEST_F(DefaultPrinterQuestion, UserWhoAskedNotToBeAskedGetsTheConfiguredDefault)
{
    ASSERT_TRUE(RegSetHKCUQuorvaneUSRDontAskForChooseDefaultPrinterForUser(1));
    bool asked = false;
    m_user.Then([&](HWND dialog) {
        // The callback also has to cope with no dialog, passed as NULL. If one does appear it is
        // cancelled, so that the test fails on the flag and is not left waiting for an answer.
        asked = dialog != NULL;
        if (dialog)
            QvUiClick(GetDlgItem(dialog, IDCANCEL));
    });

    m_page->PostInitTasks();

    EXPECT_FALSE(asked);
    EXPECT_STREQ("QV-Laser 2", GetCurrentDefaultPrinter());
}

TEST_F(DefaultPrinterQuestion, CancelledQuestionChangesNothing)
{
    m_user.Then([&](HWND dialog) {
        ASSERT_TRUE(dialog);
        QvUiClick(GetDlgItem(dialog, IDCANCEL));
    });

    m_page->PostInitTasks();

    // Cancelling does not fall back to the configured "QV-Laser 2": the default from before the
    // question stays.
    EXPECT_STREQ("QV-Other", GetCurrentDefaultPrinter());
    EXPECT_STREQ("", RegGetHKCUQuorvaneUSRDefaultSystemPrinterName());
    EXPECT_EQ(0, RegGetHKCUQuorvaneUSRDontAskForChooseDefaultPrinterForUser());
}

} // namespace
