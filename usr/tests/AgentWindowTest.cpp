// The agent's window run modally as the start-up runs it: its start state and
// place, Quit and the ways that only minimise it, its texts in the session's
// language, the settings its timer follows, the session's forced logoff, and
// a second agent of the session started as the built program.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/EnvironmentUtil.h"
#include "logging/LogFactory.h"
#include "messages/MessageText.h"
#include "platform/gdi/Snapshot.h"
#include "platform/mfc/Menu.h"
#include "platform/shell/ShellApi.h"
#include "platform/ui/UiTest.h"
#include "platform/ui/Window.h"
#include "platform/win32/Environment.h"
#include "platform/win32/File.h"
#include "platform/win32/LastError.h"
#include "platform/win32/Machine.h"
#include "platform/win32/TestClock.h"
#include "platform/winsock/WinSock.h"
#include "platform/wts/Session.h"
#include "settings/QuorvaneSettings.h"
#include "testing/ChildProcess.h"
#include "testing/HostTempDir.h"
#include "testing/LoopbackSockets.h"
#include "testing/WaitFor.h"
#include "usr/PSQuorvaneUSR.h"
#include "AgentSheetTestSupport.h"

namespace {

// Runs the thread's messages until done, in short waits, as nothing wakes the
// queue when a child process ends.
bool PumpUntil(const std::function<bool()>& done, int milliseconds)
{
    // The condition is tested before the first wait, so one that already holds returns true
    // without running a message. The limit counts nominal waits, not the clock: with 10000 there
    // are 500 waits of 20, and the condition is tested once more after the last of them.
    for (int waited = 0; !done(); waited += 20) {
        if (waited >= milliseconds)
            return false;
        // A condition that is false throughout leaves only the time to end this wait. The caller's
        // condition is therefore tested between the waits, about every 20 ms, whether or not a
        // message came.
        QvUiPumpUntil([] { return false; }, 20);
    }
    return true;
}

// Searches the journal of shell calls for a logoff. The whole line must match, flags included: 0x0
// is EWX_LOGOFF, so a shutdown or restart, which has other flags, does not count.
bool LoggedOff()
{
    for (const std::string& line : QvReadShellJournal())
        if (line == "ExitWindowsEx\t0x0")
            return true;
    return false;
}

// Adds nothing to the fixture of the support header; it gives this program's tests a suite name
// and the parameterised suites below a common base.
class AgentWindow : public AgentSheetTest {};

// The start options against how the window stands once started.
struct StartCase {
    // Both options are handed to the sheet's members before DoModal, as the start-up's command
    // line would otherwise set them.
    DWORD hide;
    DWORD minimize;
    bool visible;
    bool iconic;     // of a visible window
};

class AgentWindowStart : public AgentWindow, public ::testing::WithParamInterface<StartCase> {};

// The checks run as a script inside DoModal, on this thread, so the lambda may hold the test's
// locals by reference: they outlive the modal loop.
TEST_P(AgentWindowStart, ShowsTheWindowAsTheStartOptionsSay)
{
    const StartCase& c = GetParam();
    CScriptedAgentSheet sheet([&](CScriptedAgentSheet& s) {
        // Comparing with FALSE turns the BOOL into a bool, so any nonzero value counts as true.
        EXPECT_EQ(c.visible, s.IsWindowVisible() != FALSE);
        // Whether a hidden window is also minimised is left open, as the case with both options
        // set would give another answer than the one with hide alone.
        if (c.visible) {
            EXPECT_EQ(c.iconic, s.IsIconic() != FALSE);
        }
        EXPECT_EQ(CString("Agent of the test"), s.GetWindowText());
        EXPECT_EQ(&s.GetGeneralPage(), s.GetActivePage());
        // Quit alone ends the agent: it stands at the bottom right corner,
        // Cancel and Help are hidden.
        CRect window;
        CRect client;
        CRect quit;
        s.GetWindowRect(&window);
        s.GetClientRect(&client);
        s.GetDlgItem(IDOK)->GetWindowRect(&quit);
        // The button's and the window's rectangles are in screen coordinates, so taking off the
        // window's corner gives the button's edge within the window. The client rectangle starts
        // at 0, so its right is a width: for a width of 500 the button must end at 493.
        EXPECT_EQ(client.right - 7, quit.right - window.left);
        EXPECT_EQ(client.bottom - 7, quit.bottom - window.top);
        EXPECT_EQ(CString("&Quit..."), s.GetDlgItem(IDOK)->GetWindowText());
        EXPECT_FALSE(s.GetDlgItem(IDCANCEL)->IsWindowVisible());
        EXPECT_FALSE(s.GetDlgItem(IDHELP)->IsWindowVisible());
        EXPECT_TRUE(s.GetStyle() & WS_MINIMIZEBOX);
        CMenu* menu = s.GetSystemMenu(FALSE);
        // A failed ASSERT returns from the script alone, not from the test. OnRunScript then still
        // posts the end message, so the modal loop does not hang.
        ASSERT_NE(nullptr, menu);
        // The index below is the count less one, which would be -1 for an empty menu.
        ASSERT_LT(0u, menu->GetMenuItemCount());
        EXPECT_EQ(UINT(SC_MINIMIZE), menu->GetMenuItemID(int(menu->GetMenuItemCount()) - 1));
        // The run's options start unchecked.
        EXPECT_FALSE(s.GetGeneralPage().IsDisplayOnServer());
        EXPECT_FALSE(s.GetGeneralPage().IsNoStationCommunication());
        EXPECT_FALSE(s.GetGeneralPage().IsKeepIntermediateFile());
    });
    // The members must be set before DoModal, because OnInitDialog runs inside it.
    sheet.m_title = "Agent of the test";
    sheet.m_hideOnStartup = c.hide;
    sheet.m_startMinimized = c.minimize;
    // This value comes from OnEndScript alone, so it also shows that neither the start nor the
    // script ended the sheet.
    EXPECT_EQ(kStillRunning, sheet.DoModal());
    EXPECT_TRUE(sheet.m_scriptRan);
}

// A minimised window still counts as visible to IsWindowVisible, which is why the second case
// expects true for both.
INSTANTIATE_TEST_SUITE_P(Cases, AgentWindowStart, ::testing::Values(
    StartCase{0, 0, true, false},
    StartCase{0, 1, true, true},
    StartCase{1, 0, false, false},
    // Minimised first, then hidden.
    StartCase{1, 1, false, false}));

// Quit after the pages' changes, with the answer to the question.
struct QuitCase {
    int changes;     // 0 none, 1 a page changed, 2 a page changed and then unchanged
    int answer;      // the scripted answer, 0 for none
    int result;      // what DoModal gives
    bool asked;
    bool applied;    // whether the pages wrote their settings
};

// Each case runs one Quit click in a sheet of its own and then looks at three traces: the result
// of DoModal, the question asked, and the settings written.
class AgentWindowQuit : public AgentWindow, public ::testing::WithParamInterface<QuitCase> {};

TEST_P(AgentWindowQuit, AsksBeforeChangesAreLost)
{
    const QuitCase& c = GetParam();
    // Filled by the script but checked after DoModal, where a failed ASSERT ends the whole test
    // and not just the script.
    std::vector<QvMessageBoxRecord> asked;
    CScriptedAgentSheet sheet([&](CScriptedAgentSheet& s) {
        // Case 2 passes through both conditions: the page is marked changed and then unchanged
        // again, so that Quit must go by the present state and not by whether a change was ever
        // made.
        if (c.changes >= 1)
            s.GetGeneralPage().SetModified(TRUE);
        if (c.changes == 2)
            s.GetGeneralPage().SetModified(FALSE);
        // Empties the record of boxes shown so far, so that the loop below sees just those the
        // click raised.
        QvTakeMessageBoxes();
        // The answer must be in place before the click, since the question is raised and answered
        // while the click is handled.
        if (c.answer)
            QvScriptMessageBox(c.answer);
        EXPECT_TRUE(QvUiClick(s.GetDlgItem(IDOK)->m_hWnd));
        // Boxes with other captions are passed over, so the count below is that of the Quit
        // question alone.
        for (const QvMessageBoxRecord& box : QvTakeMessageBoxes())
            if (box.caption == "Confirmation")
                asked.push_back(box);
    });
    sheet.m_title = "Agent of the test";
    // After Yes or without a question the click ends the sheet with IDOK, after No with 0. After
    // Cancel the sheet goes on, and the end that OnRunScript posts gives kStillRunning.
    EXPECT_EQ(c.result, sheet.DoModal());
    // An ASSERT, because asked[0] below needs the one entry.
    ASSERT_EQ(c.asked ? 1u : 0u, asked.size());
    if (c.asked) {
        EXPECT_EQ("Save changes ?", asked[0].text);
        EXPECT_EQ(UINT(MB_YESNOCANCEL | MB_ICONQUESTION), asked[0].type);
    }
    // Each page writes its values when it applies; Print options writes all
    // of its own, changed or not.
    int value = 0;
    // What counts is whether a value can be read at all, not which one. The checks for false
    // therefore depend on none being stored before the test.
    EXPECT_EQ(c.applied, CQuorvaneCommon::RegReadHKCUQuorvaneUSRPrintMode(value) != FALSE);
    EXPECT_EQ(c.applied, CQuorvaneCommon::RegReadHKCUQuorvaneUSRClientOptions(value) != FALSE);
    EXPECT_EQ(c.applied, CQuorvaneCommon::RegReadHKCUQuorvaneUSRDontAskForChooseDefaultPrinterForUser(value) != FALSE);
}

// The first two cases apply without a question, so Quit writes the settings even when nothing was
// changed. Only No and Cancel leave them unwritten.
INSTANTIATE_TEST_SUITE_P(Cases, AgentWindowQuit, ::testing::Values(
    QuitCase{0, 0, IDOK, false, true},
    QuitCase{2, 0, IDOK, false, true},
    QuitCase{1, IDYES, IDOK, true, true},
    // Ended as by Cancel, so that no page applies anything.
    QuitCase{1, IDNO, 0, true, false},
    QuitCase{1, IDCANCEL, kStillRunning, true, false}));

// Sends the sheet each way of closing other than Quit. The result of DoModal at the end is part of
// the check: had one of them ended the sheet, it would not be kStillRunning.
TEST_F(AgentWindow, EscapeAndTheCloseBoxOnlyMinimise)
{
    CScriptedAgentSheet sheet([&](CScriptedAgentSheet& s) {
        // Escape's command: nothing at all.
        s.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        // Both checks are needed: a minimised window would pass the first, a hidden one the
        // second.
        EXPECT_TRUE(s.IsWindowVisible());
        EXPECT_FALSE(s.IsIconic());
        s.SendMessage(WM_CLOSE);
        EXPECT_TRUE(s.IsIconic());
        // Without restoring the window, the next check would pass on the minimising that came
        // before.
        s.ShowWindow(SW_RESTORE);
        // The close box and Alt+F4.
        s.SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
        EXPECT_TRUE(s.IsIconic());
        s.ShowWindow(SW_RESTORE);
        // Hiding goes further than minimising: the button lies on the General page, not on the
        // sheet, so it is looked up in the page's window. Pumping then lets anything the click
        // posted run before the check.
        EXPECT_TRUE(QvUiClick(GetDlgItem(s.GetGeneralPage().m_hWnd, IDC_HIDE_WINDOW)));
        QvUiPumpUntilIdle();
        EXPECT_FALSE(s.IsWindowVisible());
    });
    sheet.m_title = "Agent of the test";
    EXPECT_EQ(kStillRunning, sheet.DoModal());
    EXPECT_TRUE(sheet.m_scriptRan);
}

// Two sets of values are at work: the start place is read from the HKLM ones, while moves are
// stored under HKCU. That separation lets the test tell a place that was read from one that was
// stored.
TEST_F(AgentWindow, StandsAtTheUsersPlaceAndStoresItsMovesOnceThere)
{
    // Written before the sheet exists, as the place is taken up when it starts.
    ASSERT_TRUE(CQuorvaneCommon::RegSetHKLMQuorvaneUSRPosLeft(120));
    ASSERT_TRUE(CQuorvaneCommon::RegSetHKLMQuorvaneUSRPosTop(80));
    CScriptedAgentSheet sheet([&](CScriptedAgentSheet& s) {
        WINDOWPLACEMENT placement{};
        placement.length = sizeof(placement);
        // GetWindowPlacement needs the length filled in beforehand. Its normal position is that of
        // the restored window, even if the window is minimised at the time.
        ASSERT_TRUE(s.GetWindowPlacement(&placement));
        EXPECT_EQ(120, placement.rcNormalPosition.left);
        EXPECT_EQ(80, placement.rcNormalPosition.top);
        // Putting the window there was not the user's move.
        int stored = 0;
        // The reads must fail here: storing the start place would turn a machine setting into the
        // user's own, which a later change of the machine setting could then no longer reach.
        EXPECT_FALSE(CQuorvaneCommon::RegReadHKCUQuorvaneUSRPosLeft(stored));
        EXPECT_FALSE(CQuorvaneCommon::RegReadHKCUQuorvaneUSRPosTop(stored));
        const CRect normal(placement.rcNormalPosition);
        // Keeps the size and changes the place alone. 33 and 44 differ from 120 and 80, so the
        // values read below can only come from this move.
        s.MoveWindow(33, 44, normal.Width(), normal.Height());
        EXPECT_EQ(33, CQuorvaneCommon::RegGetHKCUQuorvaneUSRPosLeft());
        EXPECT_EQ(44, CQuorvaneCommon::RegGetHKCUQuorvaneUSRPosTop());
    });
    sheet.m_title = "Agent of the test";
    EXPECT_EQ(kStillRunning, sheet.DoModal());
    EXPECT_TRUE(sheet.m_scriptRan);
}

// Every caption of the sheet in the language: buttons, tabs and tree items
// in the tree's order, controls of two pages, and the frame's caption.
void ExpectTexts(CScriptedAgentSheet& s, DWORD language)
{
    EXPECT_EQ(Text(language, MSG_QUIT), s.GetDlgItem(IDOK)->GetWindowText());
    EXPECT_EQ(Text(language, MSG_APPLY), s.GetDlgItem(ID_APPLY_NOW)->GetWindowText());
    const int captions[] = {MSG_USR_GENERAL, MSG_USR_PRINT_OPTIONS, MSG_USR_CLIENT_OPTIONS,
                            MSG_USR_CUSTOMIZED_OPTIONS_1, MSG_USR_CUSTOMIZED_OPTIONS_2, MSG_USR_TRACE, MSG_ABOUT};
    // The loop below indexes the tabs up to 6, so a sheet with another number of pages must stop
    // here. The ASSERT leaves this function alone; the calling script goes on.
    ASSERT_EQ(7, s.GetPageCount());
    CTreeCtrl* tree = s.GetPageTreeControl();
    ASSERT_NE(nullptr, tree);
    // The pages' items are siblings on the top level, so the walk goes from the root item to the
    // next sibling. The check in the loop catches a tree with fewer items than the sheet has
    // pages.
    HTREEITEM item = tree->GetRootItem();
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(Text(language, captions[i]), s.GetTabControl()->GetItemText(i)) << i;
        ASSERT_NE(nullptr, item) << i;
        EXPECT_EQ(Text(language, captions[i]), tree->GetItemText(item)) << i;
        item = tree->GetNextSiblingItem(item);
    }
    EXPECT_EQ(Text(language, MSG_USR_HIDE_WINDOW), ControlText(s.GetGeneralPage().m_hWnd, IDC_HIDE_WINDOW));
    // Index 4 is the fifth page, Customized options(2), by the order of the captions above.
    EXPECT_EQ(Text(language, MSG_USR_CUSTOMIZED_CLIENT_COMPATIBILITY), ControlText(s.GetPage(4)->m_hWnd, 1057));
    EXPECT_EQ(Text(language, MSG_USR_LOG_DIRECTORY), ControlText(s.GetBackProcess().m_hWnd, 1007));
    // When the language changes while another page is active, this also requires the sheet to be
    // back on General afterwards.
    EXPECT_EQ(&s.GetGeneralPage(), s.GetActivePage());
    EXPECT_EQ(Text(language, MSG_USR_GENERAL), s.GetFrameControl()->GetCaption());
}

// The sheet's captions: a page by its template, a control (0 for the page's
// own caption, -1 for a button of the sheet), its message and English text.
struct CaptionRow {
    // 0 stands for the sheet itself; such a row gives the button's id in the next field.
    UINT page;
    int control;
    int message;
    // Compared with the catalogue in the English run only. In the other languages it merely names
    // the row in a failure's output.
    const char* english;
};
// Control ids are unique only within a page: 1013 stands on both 132 and 131, and 1017 on both 132
// and 137. A row is found by page and control together.
const CaptionRow kCaptions[] = {
    {0, IDOK, MSG_QUIT, "&Quit..."},
    {0, ID_APPLY_NOW, MSG_APPLY, "Appl&y"},
    {132, 0, MSG_USR_GENERAL, "General"},
    {132, 1040, MSG_USR_INFORMATIONS, "Informations"},
    {132, 1029, MSG_USR_USERNAME_LABEL, "Username:"},
    {132, 1031, MSG_USR_SESSION_ID_LABEL, "Session id:"},
    {132, 1035, MSG_USR_PROTOCOL_LABEL, "Protocol:"},
    {132, 1038, MSG_USR_OPTIONS, "Options"},
    {132, 1015, MSG_USR_DISPLAY_DOCUMENT_SERVER, "Display document on server"},
    {132, 1016, MSG_USR_NO_STATION_COMMUNICATION, "No station communication"},
    {132, 1017, MSG_USR_DONT_DELETE_INTERMEDIATE_FILE_PS_FILE, "Don't delete intermediate file (PS file)"},
    {132, 1022, MSG_USR_HIDE_WINDOW, "&Hide window"},
    {132, 1013, MSG_USR_PRINT_TEST, "Prin&t test..."},
    {132, 1011, MSG_USR_SERVERS_WORKING_DIR, "S&erver's working dir."},
    {132, 1024, MSG_USR_OPTIONS, "Options"},
    {137, 0, MSG_USR_PRINT_OPTIONS, "Print options"},
    {137, 1008, MSG_USR_DEFAULT_PARAMETERS_483, "Default parameters"},
    {137, 1017, MSG_USR_USE_CLIENT_PARAMETERS, "Use the client parameters"},
    {137, 1019, MSG_USR_USE_USERS_PARAMETERS, "Use the user's parameters"},
    {137, 1021, MSG_USR_USE_USERS_PROFILE_PARAMETERS, "Use user's profile parameters"},
    {137, 1023, MSG_USR_USE_MODULE_INI_PARAMETERS, "Use Module.ini parameters"},
    {137, 1025, MSG_USR_DO_NOT_PRINT, "Do not print"},
    {137, 1028, MSG_USR_USE_DEFAULT_PRINTER, "Use default printer"},
    {137, 1030, MSG_USR_CHOOSE_PRINTER, "Choose printer"},
    {137, 1076, MSG_USR_PRINT, "Print to..."},
    {137, 1032, MSG_USR_SAVE_FILE, "Save file as"},
    {137, 1039, MSG_USR_SEND_EMAIL, "Send by email"},
    {137, 1034, MSG_USR_PREVIEW, "Preview"},
    {133, 0, MSG_USR_CLIENT_OPTIONS, "Client options"},
    {133, 1010, MSG_USR_DEFAULT_PARAMETERS_495, "Default parameters"},
    {133, 1012, MSG_USR_USE_FOLLOWING_PARAMETERS, "Use the following parameters"},
    {133, 1036, MSG_USR_DESTINATION_FOLDER, "Destination folder"},
    {133, 1047, MSG_USR_LOCAL_CLIENT_FOLDER_LABEL, "Local client folder:"},
    {133, 1042, MSG_USR_MAPPED_DRIVE_UNC_PATH_LABEL, "Mapped drive or UNC path:"},
    {133, 1044, MSG_USR_CREATE_IF_DOESNT_EXIST, "Create if doesn't exist"},
    {133, 1045, MSG_USR_READER_LABEL, "Reader:"},
    {135, 0, MSG_USR_CUSTOMIZED_OPTIONS_1, "Customized options(1)"},
    {135, 1054, MSG_USR_CUSTOMIZED_DEFAULT_PRINTER, "Customized default printer"},
    {135, 1055, MSG_USR_DEFAULT_PRINTER, "Default printer"},
    {135, 1056, MSG_USR_CUSTOMIZED_PRINTER, "Customized printer"},
    {135, 1093, MSG_DONT_ASK_CHOOSING_DEFAULT_PRINTER, "Don't ask for choosing default printer"},
    {135, 1058, MSG_USR_CUSTOMIZED_PREVIEW_TIMEOUT, "Customized preview timeout"},
    {135, 1073, MSG_USR_PREVIEW_TIMEOUT_MS_LABEL, "Preview timeout (ms):"},
    {135, 1061, MSG_USR_CUSTOMIZED_PRINT_TIMEOUT, "Customized print timeout"},
    {135, 1074, MSG_USR_PRINTING_TIMEOUT_MS_KB_LABEL, "Printing timeout (ms/KB):"},
    {135, 1086, MSG_USR_CUSTOMIZED_SEARCH_AR_WINDOW_TIMEOUT, "Customized search for AR window timeout"},
    {135, 1087, MSG_USR_SEARCH_AR_WINDOW_TIMEOUT_MS_LABEL, "Search for AR window timeout (ms):"},
    {135, 1085, MSG_USR_CUSTOMIZED_DDE_PRINTING, "Customized DDE printing"},
    {135, 1084, MSG_USR_USE_DDE_PRINTING_ACROBAT, "Use DDE printing with Acrobat"},
    {140, 0, MSG_USR_CUSTOMIZED_OPTIONS_2, "Customized options(2)"},
    {140, 1057, MSG_USR_CUSTOMIZED_CLIENT_COMPATIBILITY, "Customized client compatibility"},
    {140, 1068, MSG_USR_CLIENT_COMPATIBILITY_LABEL, "Client compatibility:"},
    {140, 1059, MSG_USR_CUSTOMIZED_BANDWIDTH, "Customized bandwidth"},
    {140, 1069, MSG_USR_BANDWIDTH_KBITS_S_LABEL, "Bandwidth (Kbits/s):"},
    {140, 1048, MSG_USR_CUSTOMIZED_GHOSTSCRIPT_PATH, "Customized GhostScript path"},
    {140, 1063, MSG_USR_PS2PDF_CONVERTER_LABEL, "PS2PDF converter:"},
    {140, 1052, MSG_USR_CUSTOMIZED_DEBUG_MODE, "Customized debug mode"},
    {140, 1053, MSG_USR_DEBUG_MODE_ACTIVATED, "Debug mode activated"},
    {131, 0, MSG_USR_TRACE, "Trace"},
    {131, 1005, MSG_USR_LOG_FILE_471, "Log file..."},
    {131, 1007, MSG_USR_LOG_DIRECTORY, "Log directory..."},
    {131, 1013, MSG_USR_PRINT_TEST, "Prin&t test..."},
    {131, 1089, MSG_USR_DEFAULT_PRINTER_LABEL, "Default printer:"},
    {100, 0, MSG_ABOUT, "About"},
};

// Finds a page's index by its dialog template, so the table above does not depend on the order of
// the pages. Gives -1 when no page has the template, which must not reach GetPage.
int PageOf(CScriptedAgentSheet& s, UINT templateId)
{
    for (int i = 0; i < s.GetPageCount(); ++i)
        if (s.GetPage(i)->m_nIDTemplate == templateId)
            return i;
    return -1;
}

// The language setting against the texts the sheet shows from its start.
class AgentWindowCaptions : public AgentWindow, public ::testing::WithParamInterface<WORD>
{
};

TEST_P(AgentWindowCaptions, EveryCaptionIsTheCataloguesTextInTheSheetsLanguage)
{
    const WORD language = GetParam();
    // Set before the sheet is made, so the texts are those of the start and not of a later change;
    // the timer's part is tested separately below.
    ASSERT_TRUE(CQuorvaneCommon::RegSetHKLMQuorvaneLanguage(language));
    CScriptedAgentSheet sheet([&](CScriptedAgentSheet& s) {
        for (const CaptionRow& row : kCaptions) {
            const CString expected = Text(language, row.message);
            // If the catalogue lacked a message and the control were empty too, the comparison
            // below would match two empty texts.
            EXPECT_FALSE(expected.IsEmpty()) << row.english;
            // Pins the catalogue itself to known words in one language. For French and Spanish the
            // test shows only that the sheet and the catalogue agree.
            if (language == LANG_ENGLISH) {
                EXPECT_EQ(CString(row.english), expected);
            }
            if (row.page == 0) {
                EXPECT_EQ(expected, s.GetDlgItem(row.control)->GetWindowText()) << row.english;
                continue;
            }
            const int index = PageOf(s, row.page);
            ASSERT_GE(index, 0) << row.page;
            // A page's own caption is read from its tab, any other from the control in the page's
            // window.
            const CString shown = row.control == 0 ? s.GetTabControl()->GetItemText(index)
                                                   : ControlText(s.GetPage(index)->m_hWnd, row.control);
            EXPECT_EQ(expected, shown) << row.english;
        }
        // The browse button keeps the template's text.
        EXPECT_EQ(CString("..."), ControlText(s.GetPage(PageOf(s, 140))->m_hWnd, 1050));
        EXPECT_EQ(Text(language, MSG_USR_GENERAL), s.GetFrameControl()->GetCaption());
    });
    sheet.m_title = "Agent of the test";
    EXPECT_EQ(kStillRunning, sheet.DoModal());
    EXPECT_TRUE(sheet.m_scriptRan);
}

INSTANTIATE_TEST_SUITE_P(Languages, AgentWindowCaptions, ::testing::Values(WORD(LANG_ENGLISH), WORD(LANG_FRENCH),
                                                                            WORD(LANG_SPANISH)));

TEST_F(AgentWindow, FollowsTheLanguageSettingWithinOneTick)
{
    // Overrides the C locale that the fixture sets. Being a local, it is destroyed before the
    // fixture's member, so the two restore the variable in the right order.
    CScopedVariable french("LC_ALL", "fr_FR.UTF-8");
    CScriptedAgentSheet sheet([&](CScriptedAgentSheet& s) {
        // No language set: the user's default one.
        EXPECT_EQ(LANG_FRENCH, s.GetLanguage());
        ExpectTexts(s, LANG_FRENCH);
        Tick();
        // Leaves General before the language changes, so that the last check in ExpectTexts has
        // something to show: the sheet must return to General by itself.
        EXPECT_TRUE(s.SetActivePage(&s.GetBackProcess()));
        ASSERT_TRUE(CQuorvaneCommon::RegSetHKLMQuorvaneLanguage(LANG_SPANISH));
        // Moves the clock on by exactly one timer period and runs what falls due, which is the
        // longest the change may take to show.
        Tick();
        EXPECT_EQ(LANG_SPANISH, s.GetLanguage());
        ExpectTexts(s, LANG_SPANISH);
    });
    sheet.m_title = "Agent of the test";
    EXPECT_EQ(kStillRunning, sheet.DoModal());
    EXPECT_TRUE(sheet.m_scriptRan);
}

TEST_F(AgentWindow, FollowsTheTraceModeSettingWithinOneTick)
{
    // The first two loggers are the agent's own and must follow the setting; the third belongs to
    // other code and must be left alone.
    CLogger& main = CLogFactory::Get().GetLogger("qorlog.Quorvane.QuorvaneUsr.Main");
    CLogger& engine = CLogFactory::Get().GetLogger("qorlog.Quorvane.QuorvaneUsr.PPBackProcess");
    CLogger& other = CLogFactory::Get().GetLogger("qorlog.common.IndWtsCtxApi");
    // Error differs from both levels the setting switches between, so a change in either direction
    // would show.
    other.SetPriority(LogLevelError);
    CScriptedAgentSheet sheet([&](CScriptedAgentSheet&) {
        EXPECT_EQ(LogLevelInfo, main.GetPriority());
        ASSERT_TRUE(CQuorvaneCommon::RegSetHKCUQuorvaneUSRDebugMode(1));
        Tick();
        EXPECT_EQ(LogLevelDebug, main.GetPriority());
        EXPECT_EQ(LogLevelDebug, engine.GetPriority());
        EXPECT_EQ(LogLevelError, other.GetPriority());
        // Writes 0 and does not remove the value, so this covers an explicit off; the unset state
        // is covered by the first check.
        ASSERT_TRUE(CQuorvaneCommon::RegSetHKCUQuorvaneUSRDebugMode(0));
        Tick();
        EXPECT_EQ(LogLevelInfo, main.GetPriority());
        EXPECT_EQ(LogLevelInfo, engine.GetPriority());
    });
    sheet.m_title = "Agent of the test";
    EXPECT_EQ(kStillRunning, sheet.DoModal());
    EXPECT_TRUE(sheet.m_scriptRan);
}

// With this option the start does its work and refuses to open the sheet, so everything is checked
// after DoModal and the script is empty.
TEST_F(AgentWindow, RemovingPrintersEndsBeforeTheWindowShows)
{
    CScriptedAgentSheet sheet([](CScriptedAgentSheet&) {});
    sheet.m_title = "Agent of the test";
    sheet.m_removePrinters = 1;
    EXPECT_EQ(0, sheet.DoModal());
    // The member starts as TRUE, so FALSE shows that OnInitDialog ran and that the agent's own
    // start returned it.
    EXPECT_FALSE(sheet.m_initResult);
    EXPECT_FALSE(sheet.m_visibleAfterInit);
    // OnInitDialog posts the script's message even after a failed start. That the script did not
    // run shows that the sheet ended before handling it.
    EXPECT_FALSE(sheet.m_scriptRan);
}

// The force-logoff settings and the programs running in the session besides
// the test's own, against whether the session is logged off at the tick.
struct LogoffCase {
    int forceLogoff;
    // An empty text leaves the setting unwritten, which is not the same as writing an empty list.
    const char* programs;
    std::vector<const char*> running;
    bool loggedOff;
};

// Supplies real processes with chosen names, since the agent judges the session by the programs
// running in it.
class AgentWindowLogoff : public AgentWindow, public ::testing::WithParamInterface<LogoffCase>
{
protected:
    // A program of that name in the agent's session, running until the test ends.
    void Start(const char* name)
    {
        const std::string path = m_folder.File(name);
        // A copy of sleep under the wanted name is enough: the process then has an executable of
        // that name and does nothing. The binary's place differs between systems, hence the two
        // paths.
        std::filesystem::copy_file(std::filesystem::exists("/bin/sleep") ? "/bin/sleep" : "/usr/bin/sleep", path);
        ::chmod(path.c_str(), 0755);
        // The 60 seconds bound the program's life even if nothing stops it, and are far longer
        // than the test needs.
        m_programs.push_back(std::make_unique<ChildProcess>(std::vector<std::string>{path, "60"}));
        const pid_t pid = m_programs.back()->Pid();
        // Until the program has replaced the forked test, it goes by the test's name.
        EXPECT_TRUE(PumpUntil(
            [&] {
                // With the error code a link that cannot be read counts as not yet ready and is
                // tried again; without it the call would throw.
                std::error_code error;
                const auto exe = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error);
                return !error && exe.filename() == name;
            },
            10000))
            << name;
    }

    // Declared before the programs, so it is destroyed after them: members go in reverse order,
    // and the programs' files outlast the objects that run them.
    HostTempDir m_folder;
    std::vector<std::unique_ptr<ChildProcess>> m_programs;
};

TEST_P(AgentWindowLogoff, LogsOffWhenOnlyListedProgramsAreLeft)
{
    const LogoffCase& c = GetParam();
    ASSERT_TRUE(CQuorvaneCommon::RegSetHKLMQuorvaneUSRForceLogoff(c.forceLogoff));
    if (*c.programs) {
        ASSERT_TRUE(CQuorvaneCommon::RegSetHKCUQuorvaneUSRForceLogoffPrograms(c.programs));
    }
    // The programs must be running under their own names before the sheet starts, as a single tick
    // decides the case.
    for (const char* name : c.running)
        Start(name);
    CScriptedAgentSheet sheet([&](CScriptedAgentSheet&) {
        // Shows that the start alone logs nothing off and that the journal holds no earlier
        // logoff, so a logoff found below belongs to the tick.
        EXPECT_FALSE(LoggedOff());
        Tick();
        EXPECT_EQ(c.loggedOff, LoggedOff());
    });
    sheet.m_title = "Agent of the test";
    EXPECT_EQ(kStillRunning, sheet.DoModal());
    EXPECT_TRUE(sheet.m_scriptRan);
}

// The first case logs off with no list at all, so those three programs do not hold the session.
// Notepad does until it is listed, in whatever case of letters. In the last case notepad is
// listed, but winword is left and keeps the session.
INSTANTIATE_TEST_SUITE_P(Cases, AgentWindowLogoff, ::testing::Values(
    LogoffCase{1, "", {"csrss.exe", "winlogon.exe", "rdpclip.exe"}, true},
    LogoffCase{0, "", {"csrss.exe", "winlogon.exe", "rdpclip.exe"}, false},
    LogoffCase{1, "", {"csrss.exe", "notepad.exe"}, false},
    LogoffCase{1, "NOTEPAD.EXE", {"csrss.exe", "notepad.exe"}, true},
    // The command line writes the list with commas, the setting has bars.
    LogoffCase{1, "calc.exe,Notepad.exe", {"notepad.exe", "calc.exe"}, true},
    LogoffCase{1, "calc.exe|notepad.exe", {"notepad.exe", "winword.exe"}, false}));

TEST_F(AgentWindow, ASecondAgentOfTheSessionBringsTheFirstBackAndEnds)
{
    // The title the start-up gives this session's agent.
    const CString title = FormatMessageText(DWORD(-1), MSG_LEVEL_NONE, MSG_USR_QUORVANEUSR_VERSION, "4.7",
                                            (LPCTSTR)GetEnvironmentValue("USERNAME"));
    CScriptedAgentSheet sheet([&](CScriptedAgentSheet& s) {
        // The window must be hidden first, or its showing later would prove nothing about the
        // second agent.
        ASSERT_FALSE(s.IsWindowVisible());
        ChildProcess second({QV_QUORVANEUSR_PATH});
        int exitCode = -1;
        // WaitExit(0) only polls and gives -1 while the program runs. A blocking wait would stop
        // this thread's messages, and the second agent needs this window to answer before it can
        // end. The condition is not called again once it holds, so exitCode keeps the value.
        EXPECT_TRUE(PumpUntil([&] { return (exitCode = second.WaitExit(0)) != -1; }, 60000)) << second.Output();
        EXPECT_EQ(0, exitCode) << second.Output();
        // What it asked of this window runs here after it was answered.
        EXPECT_TRUE(PumpUntil([&] { return s.IsWindowVisible() != FALSE; }, 5000));
        EXPECT_FALSE(s.IsIconic());
        EXPECT_EQ(s.m_hWnd, GetForegroundWindow());
    });
    sheet.m_title = title;
    sheet.m_hideOnStartup = 1;
    EXPECT_EQ(kStillRunning, sheet.DoModal());
    EXPECT_TRUE(sheet.m_scriptRan);
}

// The frame's picture: what its caption bar draws, in its own coordinates.
std::string FramePicture(CScriptedAgentSheet& s)
{
    // The display list is text, one drawing call a line, so tests can search it for exact calls.
    // It is copied into a string before the device context is deleted.
    HDC dc = QvSnapshotDC(s.GetFrameControl()->GetWnd()->m_hWnd);
    const std::string list = QvGdiDisplayList(dc);
    DeleteDC(dc);
    return list;
}

TEST_F(AgentWindow, DrawsThePageCaptionInItsOwnBar)
{
    CScriptedAgentSheet sheet([&](CScriptedAgentSheet& s) {
        CRect frame;
        s.GetFrameControl()->GetWnd()->GetClientRect(&frame);
        // The bar ends 4 short of the frame's right side. Right and bottom are exclusive, so the
        // dark edge lies one pixel further in: for a width of 300 the bar ends at 296 and the edge
        // is drawn at 295.
        const std::string right = std::to_string(frame.right - 4);
        std::string list = FramePicture(s);
        // Narrowed by 4 at both ends, light edges at the left and top, dark
        // ones at the right and bottom.
        EXPECT_NE(std::string::npos, list.find("GradientFill 4 0 " + right + " 20 #FFFFFF #0A246A")) << list;
        EXPECT_NE(std::string::npos, list.find("LineTo 4 19 4 0 pen=PS_SOLID,1,#FFFFFF")) << list;
        EXPECT_NE(std::string::npos, list.find("LineTo 4 0 " + right + " 0 pen=PS_SOLID,1,#FFFFFF")) << list;
        EXPECT_NE(std::string::npos,
                  list.find("LineTo " + std::to_string(frame.right - 5) + " 0 " + std::to_string(frame.right - 5) +
                            " 20 pen=PS_SOLID,1,#153C73"))
            << list;
        EXPECT_NE(std::string::npos, list.find("LineTo 4 19 " + right + " 19 pen=PS_SOLID,1,#153C73")) << list;
        // General has an icon: its pixels at x 8, centred, and the text after it.
        const RECT iconBox{8, 2, 24, 18};
        // The box is 16 by 16, centred in a bar 20 high: 2 above and 2 below. The bar's background
        // is drawn with GradientFill and not FillRect, so it adds no colours here.
        const std::set<std::string> colours = ColoursFilledIn(list, iconBox);
        // One colour alone could be a plain filled square; a picture has at least two.
        EXPECT_GT(colours.size(), 1u) << list;
        EXPECT_EQ(std::string::npos, list.find("FrameRect 8 2 24 18 ")) << "its place alone is shown\n" << list;
        // With an icon the text starts at 28, 4 after the icon's right side; without one it starts
        // at 9, as checked for Client options below.
        EXPECT_NE(std::string::npos, list.find("DrawText 28 2 " + right +
                                               " 20 DT_VCENTER|DT_SINGLELINE|DT_END_ELLIPSIS \"General\" "
                                               "font=\"System\"")) << list;
        EXPECT_NE(std::string::npos, list.find("color=#000000 bk=TRANSPARENT")) << list;
        // Client options has none.
        EXPECT_TRUE(s.SetActivePage(&s.GetClientOptionsPage()));
        // The earlier text is a copy of the old picture, so a new one is taken after the page
        // change.
        list = FramePicture(s);
        EXPECT_EQ(std::string::npos, list.find("FrameRect")) << list;
        EXPECT_TRUE(ColoursFilledIn(list, iconBox).empty()) << list;
        EXPECT_NE(std::string::npos, list.find("DrawText 9 2 " + right + " 20 ")) << list;
    });
    sheet.m_title = "Agent of the test";
    EXPECT_EQ(kStillRunning, sheet.DoModal());
    EXPECT_TRUE(sheet.m_scriptRan);
}

// The same option is given twice: 1 is accepted and written, 3 is refused and brings up the usage.
// The stored 1 at the end shows that options take effect one by one and are not undone by a later
// bad one.
TEST_F(AgentWindow, TheAgentEndsOnABadCommandLineWithWhatCameBeforeWritten)
{
    ChildProcess agent({QV_QUORVANEUSR_PATH, "-po", "1", "-po", "3"});
    // The usage stays up until it is closed.
    std::string dump;
    EXPECT_TRUE(PumpUntil(
        [&] {
            // Requests fail until the agent is up and answers, so a failure counts as not yet and
            // is tried again. The text must be there too, as the window may come later than the
            // first answer.
            return QvUiRequest(DWORD(agent.Pid()), "dump", dump) &&
                   dump.find("QuorvaneUsr - command line options") != std::string::npos;
        },
        60000))
        << agent.Output();
    // 1 is the id of IDOK, the button that closes the usage.
    EXPECT_TRUE(QvUiRequest(DWORD(agent.Pid()), "click #1", dump)) << dump;
    EXPECT_EQ(0, agent.WaitExit(60)) << agent.Output();
    // Starts at a value the agent is not given, so a failed read cannot pass for the expected 1.
    int printOptions = -1;
    EXPECT_TRUE(CQuorvaneCommon::RegReadHKCUQuorvaneUSRPrintOptions(printOptions));
    EXPECT_EQ(1, printOptions);
}

// The Quit question of the running agent, held for an answer from outside
// as someone driving it gives it: its text and buttons show in the dump, and
// the answer decides whether the agent ends and its pages apply.
struct RunningQuitCase {
    const char* answer;
    bool ends;
    bool applied;
};

// Here the agent is the built program in a process of its own. The test reaches it only through
// requests and sees its effects in the dump, the exit code and the stored settings.
class AgentWindowRunningQuit : public AgentWindow, public ::testing::WithParamInterface<RunningQuitCase> {};

TEST_P(AgentWindowRunningQuit, AnswersTheQuestionHeldForTheDriver)
{
    const RunningQuitCase& c = GetParam();
    ChildProcess agent({QV_QUORVANEUSR_PATH});
    const DWORD pid = DWORD(agent.Pid());
    std::string dump;
    // Each request overwrites dump, so the searches and failure messages that follow refer to the
    // latest reply.
    auto request = [&](const std::string& line) { return QvUiRequest(pid, line, dump) != FALSE; };
    ASSERT_TRUE(qvtest::WaitFor([&] { return request("dump") && dump.find("QuorvaneUSR version") != std::string::npos; },
                                60))
        << agent.Output();
    // Must come before the click on Quit, so that the question waits for the answer request.
    ASSERT_TRUE(request("hold on")) << dump;
    // A change of the Customized options(1) page, then Quit.
    ASSERT_TRUE(request("click #" + std::to_string(IDC_CUSTOM_PREVIEW_TIMEOUT_CHECK))) << dump;
    ASSERT_TRUE(request("click #1")) << dump;
    // The question may come up after the click's request has returned, so the dump is asked for
    // repeatedly until it shows.
    EXPECT_TRUE(qvtest::WaitFor([&] { return request("dump") && dump.find("\"QvMessageBox\"") != std::string::npos; }))
        << dump << agent.Output();
    EXPECT_NE(std::string::npos, dump.find("text=\"Confirmation\"")) << dump;
    EXPECT_NE(std::string::npos, dump.find("message=\"Save changes ?\" buttons=Yes,No,Cancel")) << dump;
    EXPECT_EQ(-1, agent.WaitExit(0)) << "the agent went on before the answer";
    ASSERT_TRUE(request(std::string("answer ") + c.answer)) << dump;
    // After Cancel the question must be gone and the agent still running. It is then ended by a
    // second Quit answered No, which applies nothing, so the check of the settings at the end
    // still holds for this case.
    if (!c.ends) {
        EXPECT_TRUE(qvtest::WaitFor([&] { return request("dump") && dump.find("QvMessageBox") == std::string::npos; }))
            << dump;
        EXPECT_EQ(-1, agent.WaitExit(0));
        // Its end for the test, the question answered No.
        ASSERT_TRUE(request("click #1")) << dump;
        // Repeated until it is taken, as the second question may not be up yet when the first
        // request arrives.
        ASSERT_TRUE(qvtest::WaitFor([&] { return request("answer No"); })) << dump;
    }
    EXPECT_EQ(0, agent.WaitExit(60)) << agent.Output();
    int value = 0;
    // Read only after the agent has ended, so that everything it writes on its way out is there.
    EXPECT_EQ(c.applied, CQuorvaneCommon::RegReadHKCUQuorvaneUSRPrintMode(value) != FALSE);
}

INSTANTIATE_TEST_SUITE_P(Cases, AgentWindowRunningQuit, ::testing::Values(
    RunningQuitCase{"Yes", true, true},
    RunningQuitCase{"No", true, false},
    RunningQuitCase{"Cancel", false, false}));

} // namespace
