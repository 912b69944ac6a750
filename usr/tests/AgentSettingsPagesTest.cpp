// The settings pages of the agent's sheet, run modally as the start-up runs
// it: what each page shows of the session's values, which of its controls
// the client compatibility and the customize check boxes enable, what Apply
// and Quit write into the user's scope, and the General and About pages'
// buttons and links.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "AgentSheetTestSupport.h"
#include "SpoolerPrinters.h"
#include "UserAtDialog.h"
#include "foundation/EnvironmentUtil.h"
#include "foundation/ErrorText.h"
#include "foundation/PathUtil.h"
#include "platform/registry/RegImport.h"
#include "platform/shell/CommDlg.h"
#include "platform/shell/ShellApi.h"
#include "platform/ui/MessageBox.h"
#include "printconfig/QuorvaneCommonProduct.h"
#include "settings/SettingsReport.h"
#include "usr/ParametersDlg.h"

namespace CQC = CQuorvaneCommon;

namespace {

using Script = std::function<void(CScriptedAgentSheet&)>;

// Finds a control by its id within one page, so two pages may use the same id. Some tests read
// pages they did not show first, so the page's window has to exist by the time the script runs.
HWND Item(const CPropertyPage& page, int id)
{
    return ::GetDlgItem(page.m_hWnd, id);
}

// Compares with BST_CHECKED, so a box in the indeterminate state counts as not checked.
bool Checked(const CPropertyPage& page, int id)
{
    return ::IsDlgButtonChecked(page.m_hWnd, id) == BST_CHECKED;
}

bool Enabled(const CPropertyPage& page, int id)
{
    return ::IsWindowEnabled(Item(page, id)) != FALSE;
}

// The user shows the page and clicks the control.
void Click(CScriptedAgentSheet& s, CPropertyPage& page, int id)
{
    // A fatal assertion leaves only this helper. The scripts therefore wrap it and its siblings in
    // ASSERT_NO_FATAL_FAILURE, without which they would go on after a failed step.
    ASSERT_TRUE(s.SetActivePage(&page));
    ASSERT_TRUE(QvUiClick(Item(page, id))) << id;
}

// The user shows the page and sets the check box as asked.
void SetCheck(CScriptedAgentSheet& s, CPropertyPage& page, int id, bool checked)
{
    ASSERT_TRUE(s.SetActivePage(&page));
    // A click toggles the box, so one that already has the asked state is left alone; clicking it
    // would turn it the wrong way.
    if (Checked(page, id) != checked) {
        ASSERT_TRUE(QvUiClick(Item(page, id))) << id;
    }
    ASSERT_EQ(checked, Checked(page, id)) << id;
}

void Type(CScriptedAgentSheet& s, CPropertyPage& page, int id, const std::string& text)
{
    ASSERT_TRUE(s.SetActivePage(&page));
    // Typing requires an enabled edit, so the test must first bring the page to a state that
    // enables it, such as by checking its customize box or choosing a compatibility.
    ASSERT_TRUE(Enabled(page, id)) << id;
    // An edit is emptied as the user does it, with a backspace.
    ASSERT_TRUE(QvUiType(Item(page, id), text.empty() ? "x\b" : text, TRUE)) << id;
}

void Select(CScriptedAgentSheet& s, CPropertyPage& page, int id, const std::string& item)
{
    ASSERT_TRUE(s.SetActivePage(&page));
    // The item is named by its text and not by its index, for example "128" in the bandwidth list.
    ASSERT_TRUE(QvUiSelect(Item(page, id), item)) << id << " " << item;
}

// The Apply button is enabled only once a page said it has changes.
void Apply(CScriptedAgentSheet& s)
{
    // Apply therefore fails in a script that changed nothing, so a test that calls it must make a
    // change first.
    ASSERT_TRUE(::IsWindowEnabled(s.GetDlgItem(ID_APPLY_NOW)->m_hWnd));
    ASSERT_TRUE(QvUiClick(s.GetDlgItem(ID_APPLY_NOW)->m_hWnd));
}

// The client compatibility the user customizes on Customized options(2).
void ChooseCompatibility(CScriptedAgentSheet& s, int compatibility)
{
    // The customize box is checked before the number is selected, as it makes the number the
    // user's own. Nothing is applied here: the tests of the other pages rely on those pages
    // following the choice while it is still unsaved.
    CPropertyPage& page = s.GetCustomizedOptions2Page();
    ASSERT_NO_FATAL_FAILURE(SetCheck(s, page, IDC_CUSTOM_COMPATIBILITY_CHECK, true));
    ASSERT_NO_FATAL_FAILURE(Select(s, page, IDC_CUSTOM_COMPATIBILITY, std::to_string(compatibility)));
}

// Base of the test classes below. Those that run over a table of cases add WithParamInterface with
// their case type and hand their script to Run.
class AgentSettingsPages : public AgentSheetTest
{
protected:
    // Runs the sheet with the script; what DoModal gave.
    INT_PTR Run(const Script& script)
    {
        // The sheet lives only for this call. DoModal runs the script before it returns, which is
        // why the scripts may capture the test's locals by reference.
        CScriptedAgentSheet sheet(script);
        sheet.m_title = "Agent of the test";
        const INT_PTR result = sheet.DoModal();
        // The expectations sit inside the script, so a script that did not run would let the test
        // pass without checking anything.
        EXPECT_TRUE(sheet.m_scriptRan);
        // The result is kStillRunning when the script ends with the sheet still open, and IDOK
        // when a click on Quit ended it.
        return result;
    }
};

// ---- General ----

TEST_F(AgentSettingsPages, GeneralShowsTheSessionsUserIdAndProtocol)
{
    // The expected user and session id are read from the running environment, so the test holds
    // under any account and session. Only the protocol is a fixed text.
    Run([](CScriptedAgentSheet& s) {
        const CPPGeneral& page = s.GetGeneralPage();
        EXPECT_EQ(GetEnvironmentValue("USERNAME"), ControlText(page.m_hWnd, IDC_GENERAL_USER_NAME));
        EXPECT_EQ(CString(std::to_string(OwnSessionId()).c_str()), ControlText(page.m_hWnd, IDC_GENERAL_SESSION_ID));
        EXPECT_EQ(CString("RDP"), ControlText(page.m_hWnd, IDC_GENERAL_PROTOCOL));
    });
}

// The work directory the button opens, against what the user sees.
struct WorkDirCase {
    // The value TEMP gets. The work directory is the folder QuorvaneUSRWorkDir below it.
    const char* temp;
    // Whether the test makes the work directory before the click.
    bool create;
    // True expects an open in the shell journal and no message box; false expects one error box
    // and no open.
    bool opened;
};

class AgentSettingsWorkDir : public AgentSettingsPages, public ::testing::WithParamInterface<WorkDirCase> {};

TEST_P(AgentSettingsWorkDir, OpensTheWorkDirectoryOrTellsWhy)
{
    const WorkDirCase& c = GetParam();
    // For "C:\Temp" this is "C:\Temp\QuorvaneUSRWorkDir", which is looked for both in the journal
    // and in the error text.
    const std::string directory = std::string(c.temp) + "\\QuorvaneUSRWorkDir";
    Run([&](CScriptedAgentSheet& s) {
        // TEMP changes while the sheet is already running, so the test passes only if the button
        // goes by the value at the time of the click.
        ASSERT_TRUE(SetEnvironmentVariableA("TEMP", c.temp));
        if (c.create) {
            // A directory left from before is as good as a new one; any other failure ends the
            // script.
            ASSERT_TRUE(CreateDirectoryA(directory.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
        }
        // Takes away what was recorded earlier, so that the boxes read after the click are the
        // click's own.
        QvTakeMessageBoxes();
        ASSERT_NO_FATAL_FAILURE(Click(s, s.GetGeneralPage(), IDC_GENERAL_WORK_DIR));
        const std::vector<QvMessageBoxRecord> boxes = QvTakeMessageBoxes();
        bool journaled = false;
        // The journal may hold other lines, so one match is enough. The rfind at position 0 tests
        // that the line starts with the open verb, and the directory may stand anywhere after it.
        for (const std::string& line : QvReadShellJournal())
            journaled = journaled || (line.rfind("ShellExecute\topen\t", 0) == 0 &&
                                      line.find(directory) != std::string::npos);
        EXPECT_EQ(c.opened, journaled);
        if (c.opened) {
            EXPECT_TRUE(boxes.empty());
            // Leaves only the script, not the test: the sheet still ends normally and Run still
            // checks that the script ran.
            return;
        }
        // Fatal, because the lines below index the first box.
        ASSERT_EQ(1u, boxes.size());
        EXPECT_EQ("Error", boxes[0].caption);
        // The text is compared whole, including the two spaces before the path. The reason is
        // "path not found" because the parent folder is missing, not just the last one.
        EXPECT_EQ("[Error]   Unable to open folder  '" + directory + "' impossible (" +
                      GetSystemErrorText(ERROR_PATH_NOT_FOUND) + ")",
                  boxes[0].text);
        EXPECT_EQ(UINT(MB_OK | MB_ICONERROR), boxes[0].type);
    });
}

// The first case makes the directory and expects it to open; the second points TEMP at a folder
// that does not exist and expects the error.
INSTANTIATE_TEST_SUITE_P(Cases, AgentSettingsWorkDir, ::testing::Values(
    WorkDirCase{"C:\\Temp", true, true},
    // The folder of TEMP itself is missing.
    WorkDirCase{"C:\\Nowhere", false, false}));

TEST_F(AgentSettingsPages, OptionsShowsTheSettingsReport)
{
    // The user's print mode is set to 4 before the sheet runs, so that the report has a value the
    // test can recognise at the end.
    ASSERT_TRUE(CQC::RegSetHKCUQuorvaneUSRPrintMode(4));
    Run([](CScriptedAgentSheet& s) {
        // What the user does in the dialog is arranged before the click that opens it, since a
        // modal dialog holds up the click until it is closed.
        CUserAtDialog user(IDC_PARAMETERS_TEXT);
        CString shown;
        user.Then([&](HWND dialog) {
            ASSERT_NE(nullptr, dialog);
            EXPECT_EQ(CString("<<Affichage des paramètres>>"), CWnd::FromHandle(dialog)->GetWindowText());
            // The text is copied out while the dialog is open, because its window is gone by the
            // time the report is compared.
            shown = CWnd::FromHandle(GetDlgItem(dialog, IDC_PARAMETERS_TEXT))->GetWindowText();
            EXPECT_TRUE(GetWindowLongA(GetDlgItem(dialog, IDC_PARAMETERS_TEXT), GWL_STYLE) & ES_READONLY);
            EXPECT_EQ(CString("OK"), ControlText(dialog, IDOK));
            EXPECT_EQ(CString("Annuler"), ControlText(dialog, IDCANCEL));
            EXPECT_TRUE(QvUiClick(GetDlgItem(dialog, IDOK)));
        });
        ASSERT_NO_FATAL_FAILURE(Click(s, s.GetGeneralPage(), IDC_GENERAL_OPTIONS));
        // Has to come before shown is looked at, as the steps given to Then are what fill it.
        user.Finish();
        // The expected report is made afresh after the dialog closed, so no setting may change
        // between the click and this line.
        EXPECT_EQ(CQC::DumpThinSettings(), shown);
        // The report is the one of now, with the user's own value.
        EXPECT_NE(-1, shown.Find("SessionValue(Print): '4'")) << (LPCTSTR)shown;
    });
}

// Both test-print buttons, General's and the engine page's, run the printer
// test: its print dialog, here answered with a printer the spooler lacks.
class AgentSettingsPrintTest : public AgentSettingsPages, public ::testing::WithParamInterface<int> {};

TEST_P(AgentSettingsPrintTest, EachTestPrintButtonRunsThePrinterTest)
{
    Run([](CScriptedAgentSheet& s) {
        // Case 0 takes the General page and case 1 the engine page. The casts bring both to the
        // common base, since the two page types differ and a conditional expression needs one
        // type. Both pages carry the button under the same id, so the page given to Click decides
        // which one is pressed.
        CPropertyPage& page = GetParam() == 0 ? static_cast<CPropertyPage&>(s.GetGeneralPage())
                                              : static_cast<CPropertyPage&>(s.GetBackProcess());
        QvTakeMessageBoxes();
        // The answer is set before the click, because the print dialog comes up during it.
        QvScriptPrintDialog("No such printer");
        ASSERT_NO_FATAL_FAILURE(Click(s, page, IDC_GENERAL_PRINT_TEST));
        const std::vector<QvMessageBoxRecord> boxes = QvTakeMessageBoxes();
        ASSERT_EQ(1u, boxes.size());
        EXPECT_EQ("Error", boxes[0].caption);
        // Only the start of the text is compared: find must return 0. The reason that follows the
        // bracket is left open.
        EXPECT_EQ(0u, boxes[0].text.find("Unable to start printing (")) << boxes[0].text;
    });
}

INSTANTIATE_TEST_SUITE_P(Pages, AgentSettingsPrintTest, ::testing::Values(0, 1));

// ---- Quit and the pages' changes ----

// A change on a page, against whether Quit asks before it is lost.
struct ChangeCase {
    // Becomes the end of the test's name, so it must be unique in the table and made of letters
    // and digits.
    const char* name;
    int page;       // index in the sheet
    int control;    // clicked; 0 for no change
    // True expects one question and, after Cancel, a sheet still running; false expects no
    // question and a sheet ended by IDOK.
    bool asks;
};

class AgentSettingsChange : public AgentSettingsPages, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(AgentSettingsChange, LoadingIsNoChangeAndAChangeMakesQuitAsk)
{
    const ChangeCase& c = GetParam();
    // Filled inside the script and judged after it, once the sheet has ended or been left running.
    std::vector<QvMessageBoxRecord> asked;
    const INT_PTR result = Run([&](CScriptedAgentSheet& s) {
        // Filling the controls at start must not count as a change, which would show here as an
        // enabled Apply button.
        EXPECT_FALSE(::IsWindowEnabled(s.GetDlgItem(ID_APPLY_NOW)->m_hWnd));
        if (c.control) {
            ASSERT_NO_FATAL_FAILURE(Click(s, *s.GetPage(c.page), c.control));
        }
        QvTakeMessageBoxes();
        // Cancel keeps the sheet; a question not expected takes its default
        // button, Yes, and the sheet ends.
        if (c.asks)
            QvScriptMessageBox(IDCANCEL);
        // The Quit button has the id IDOK.
        EXPECT_TRUE(QvUiClick(s.GetDlgItem(IDOK)->m_hWnd));
        // Only boxes captioned "Confirmation" count as the question; a box with another caption is
        // passed over.
        for (const QvMessageBoxRecord& box : QvTakeMessageBoxes())
            if (box.caption == "Confirmation")
                asked.push_back(box);
    });
    EXPECT_EQ(c.asks ? 1u : 0u, asked.size());
    // For "PrintOptions" the question appears once, Cancel keeps the sheet and the result is
    // kStillRunning. For "GeneralOption" the click leaves nothing to ask about, so Quit ends the
    // sheet with IDOK.
    EXPECT_EQ(c.asks ? kStillRunning : IDOK, result);
}

INSTANTIATE_TEST_SUITE_P(Cases, AgentSettingsChange, ::testing::Values(
    ChangeCase{"None", 0, 0, false},
    // The run's options are stored nowhere.
    ChangeCase{"GeneralOption", 0, IDC_DISPLAY_ON_SERVER, false},
    ChangeCase{"PrintOptions", 1, IDC_PRINT_OPTIONS_DEFAULT, true},
    ChangeCase{"ClientOptions", 2, IDC_CLIENT_OPTIONS_FOLLOWING, true},
    ChangeCase{"CustomizedOptions1", 3, IDC_CUSTOM_PREVIEW_TIMEOUT_CHECK, true},
    ChangeCase{"CustomizedOptions2", 4, IDC_CUSTOM_DEBUG_MODE_CHECK, true}),
    [](const ::testing::TestParamInfo<ChangeCase>& info) { return std::string(info.param.name); });

// ---- Print options ----

const int kPrintOptionsButtons[] = {IDC_PRINT_OPTIONS_DEFAULT, IDC_PRINT_OPTIONS_CLIENT, IDC_PRINT_OPTIONS_USER};
const int kPrintConfigButtons[] = {IDC_PRINT_CONFIG_PROFILE, IDC_PRINT_CONFIG_MODULE_INI};
// The preview button is listed here because it is enabled together with the modes, although its
// value is saved apart from the print mode.
const int kPrintModeButtons[] = {IDC_PRINT_MODE_NONE, IDC_PRINT_MODE_DEFAULT_PRINTER, IDC_PRINT_MODE_CHOOSE_PRINTER,
                                 IDC_PRINT_MODE_PRINT_TO, IDC_PRINT_MODE_SAVE, IDC_PRINT_MODE_MAIL, IDC_PRINT_PREVIEW};

// The compatibility chosen on Customized options(2) and the session's
// PrintOptions, against what Print options enables when shown again.
struct PrintEnablingCase {
    int compatibility;
    // Written to the machine's scope; the test sets no value of the user's that would take its
    // place.
    int printOptions;
    // Expected for the three choice buttons.
    bool options;
    // Expected for the two configuration buttons.
    bool config;
    // Expected for the mode buttons and the preview.
    bool mode;
};

class AgentSettingsPrintEnabling : public AgentSettingsPages,
                                   public ::testing::WithParamInterface<PrintEnablingCase> {};

TEST_P(AgentSettingsPrintEnabling, FollowsTheCompatibilityAndTheChoice)
{
    const PrintEnablingCase& c = GetParam();
    ASSERT_TRUE(CQC::RegSetHKLMQuorvaneUSRPrintOptions(c.printOptions));
    Run([&](CScriptedAgentSheet& s) {
        // The compatibility is chosen on another page first, and only then is Print options shown.
        // The order matters, as the test checks what the page makes of a choice that has not been
        // applied.
        ASSERT_NO_FATAL_FAILURE(ChooseCompatibility(s, c.compatibility));
        CPPUserPrintOptions& page = s.GetPrintOptionsPage();
        ASSERT_TRUE(s.SetActivePage(&page));
        for (int id : kPrintOptionsButtons)
            EXPECT_EQ(c.options, Enabled(page, id)) << id;
        for (int id : kPrintConfigButtons)
            EXPECT_EQ(c.config, Enabled(page, id)) << id;
        for (int id : kPrintModeButtons)
            EXPECT_EQ(c.mode, Enabled(page, id)) << id;
    });
}

// With compatibility 1 the whole page is disabled, whatever the choice. With 2 or 3 the choice
// buttons are enabled and PrintOptions picks the group: 1 the configuration, 2 the modes, 0
// neither.
INSTANTIATE_TEST_SUITE_P(Cases, AgentSettingsPrintEnabling, ::testing::Values(
    PrintEnablingCase{1, 1, false, false, false},
    PrintEnablingCase{1, 2, false, false, false},
    PrintEnablingCase{2, 1, true, true, false},
    PrintEnablingCase{3, 2, true, false, true},
    PrintEnablingCase{2, 0, true, false, false}));

TEST_F(AgentSettingsPages, PrintOptionsChoiceEnablesItsGroupAtOnce)
{
    Run([](CScriptedAgentSheet& s) {
        CPPUserPrintOptions& page = s.GetPrintOptionsPage();
        // The starting point the rest depends on: the client's choice is checked, so the modes are
        // disabled before the click.
        ASSERT_TRUE(Checked(page, IDC_PRINT_OPTIONS_CLIENT));
        EXPECT_FALSE(Enabled(page, IDC_PRINT_MODE_SAVE));
        // The page stays shown between this click and the checks, so the enabling must follow the
        // click itself and not a later activation.
        ASSERT_NO_FATAL_FAILURE(Click(s, page, IDC_PRINT_OPTIONS_USER));
        EXPECT_TRUE(Enabled(page, IDC_PRINT_MODE_SAVE));
        EXPECT_FALSE(Enabled(page, IDC_PRINT_CONFIG_PROFILE));
        ASSERT_NO_FATAL_FAILURE(Click(s, page, IDC_PRINT_MODE_SAVE));
        ASSERT_NO_FATAL_FAILURE(Apply(s));
        // Starting at -1, which is neither of the expected values, keeps a read that fills nothing
        // from passing the comparison.
        int mode = -1, options = -1;
        EXPECT_TRUE(CQC::RegReadHKCUQuorvaneUSRPrintOptions(options));
        EXPECT_EQ(2, options);
        EXPECT_TRUE(CQC::RegReadHKCUQuorvaneUSRPrintMode(mode));
        // Saving is stored as 3, although its button stands at index 4 of kPrintModeButtons. The
        // order of that array is therefore not the stored number.
        EXPECT_EQ(3, mode);
    });
}

// The machine's values against what Quit without a change writes for the
// user: all four, a value without a button as 0.
struct PrintSaveCase {
    // The machine's values; the test sets none for the user.
    int options, config, mode, preview;
    // What the user's scope must hold for the mode; it differs from mode where no button stands
    // for that value. The other three are expected unchanged.
    int savedMode;
};

class AgentSettingsPrintSave : public AgentSettingsPages, public ::testing::WithParamInterface<PrintSaveCase> {};

TEST_P(AgentSettingsPrintSave, QuitWithoutChangeRewritesAllFour)
{
    const PrintSaveCase& c = GetParam();
    ASSERT_TRUE(CQC::RegSetHKLMQuorvaneUSRPrintOptions(c.options));
    ASSERT_TRUE(CQC::RegSetHKLMQuorvaneUSRPrintConfig(c.config));
    ASSERT_TRUE(CQC::RegSetHKLMQuorvaneUSRPrintMode(c.mode));
    ASSERT_TRUE(CQC::RegSetHKLMQuorvaneUSRPreview(c.preview));
    const INT_PTR result = Run([](CScriptedAgentSheet& s) {
        QvTakeMessageBoxes();
        EXPECT_TRUE(QvUiClick(s.GetDlgItem(IDOK)->m_hWnd));
        // Nothing was changed on a page, so Quit must end the sheet without asking, and yet it
        // writes the values read below.
        EXPECT_TRUE(QvTakeMessageBoxes().empty());
    });
    EXPECT_EQ(IDOK, result);
    // Read from the user's scope after the sheet has ended. The reads succeed only if Quit wrote
    // each value, since the test put them only into the machine's scope.
    int options = -1, config = -1, mode = -1, preview = -1;
    EXPECT_TRUE(CQC::RegReadHKCUQuorvaneUSRPrintOptions(options));
    EXPECT_TRUE(CQC::RegReadHKCUQuorvaneUSRPrintConfig(config));
    EXPECT_TRUE(CQC::RegReadHKCUQuorvaneUSRPrintMode(mode));
    EXPECT_TRUE(CQC::RegReadHKCUQuorvaneUSRPreview(preview));
    EXPECT_EQ(c.options, options);
    EXPECT_EQ(c.config, config);
    EXPECT_EQ(c.savedMode, mode);
    EXPECT_EQ(c.preview, preview);
}

// Modes 5 and 4 come back as they were. Mode 7 has no button, so the third case expects 0 for the
// user, while its options, configuration and preview stay 1.
INSTANTIATE_TEST_SUITE_P(Cases, AgentSettingsPrintSave, ::testing::Values(
    PrintSaveCase{2, 0, 5, 0, 5},
    PrintSaveCase{0, 1, 4, 1, 4},
    PrintSaveCase{1, 1, 7, 1, 0}));

// ---- Client options ----

const int kFolderControls[] = {IDC_CLIENT_DESTINATION_GROUP, IDC_CLIENT_FOLDER, IDC_CLIENT_DRIVE_LABEL,
                               IDC_CLIENT_DRIVE, IDC_CLIENT_CREATE_FOLDER};

struct ClientEnablingCase {
    // 0 means that the script chooses none and the page goes by the default.
    int compatibility;
    // Written to the machine's scope before the run.
    int clientOptions;
    // Kept apart from the folder controls because it goes by another rule, as the cases show.
    bool folderLabel;
    // Expected alike for all of kFolderControls.
    bool folder;
    // Expected for the reader list and its label.
    bool reader;
};

class AgentSettingsClientEnabling : public AgentSettingsPages,
                                    public ::testing::WithParamInterface<ClientEnablingCase> {};

TEST_P(AgentSettingsClientEnabling, FollowsTheCompatibility)
{
    const ClientEnablingCase& c = GetParam();
    ASSERT_TRUE(CQC::RegSetHKLMQuorvaneUSRClientOptions(c.clientOptions));
    Run([&](CScriptedAgentSheet& s) {
        if (c.compatibility) {
            ASSERT_NO_FATAL_FAILURE(ChooseCompatibility(s, c.compatibility));
        }
        CPPUserClientOptions& page = s.GetClientOptionsPage();
        ASSERT_TRUE(s.SetActivePage(&page));
        EXPECT_EQ(c.folderLabel, Enabled(page, IDC_CLIENT_FOLDER_LABEL));
        for (int id : kFolderControls)
            EXPECT_EQ(c.folder, Enabled(page, id)) << id;
        EXPECT_EQ(c.reader, Enabled(page, IDC_CLIENT_READER_LABEL));
        EXPECT_EQ(c.reader, Enabled(page, IDC_CLIENT_READER));
        // The two choice buttons stay enabled in each case, even where the controls below them are
        // disabled.
        EXPECT_TRUE(Enabled(page, IDC_CLIENT_OPTIONS_DEFAULT));
        EXPECT_TRUE(Enabled(page, IDC_CLIENT_OPTIONS_FOLLOWING));
    });
}

// In these cases the folder label is enabled where ClientOptions is 2, the folder controls where
// the compatibility is 1 or 2, and the reader where it is 2 or 3. The case {1, 2} thus has label
// and folder but no reader, and {2, 0} has folder and reader but no label.
INSTANTIATE_TEST_SUITE_P(Cases, AgentSettingsClientEnabling, ::testing::Values(
    // Nothing chosen: the machine's default, 3.
    ClientEnablingCase{0, 0, false, false, true},
    ClientEnablingCase{3, 2, true, false, true},
    ClientEnablingCase{1, 2, true, true, false},
    ClientEnablingCase{2, 0, false, true, true}));

TEST_F(AgentSettingsPages, ClientOptionsShowTheSessionsValues)
{
    // No page is activated here, so the values must be in the controls before the user first goes
    // to the page.
    Run([](CScriptedAgentSheet& s) {
        CPPUserClientOptions& page = s.GetClientOptionsPage();
        EXPECT_TRUE(Checked(page, IDC_CLIENT_OPTIONS_DEFAULT));
        EXPECT_EQ(CString("c:\\Temp"), ControlText(page.m_hWnd, IDC_CLIENT_FOLDER));
        EXPECT_EQ(CString("c:"), ControlText(page.m_hWnd, IDC_CLIENT_DRIVE));
        EXPECT_EQ(CString("PDF Auto."), ControlText(page.m_hWnd, IDC_CLIENT_READER));
        EXPECT_FALSE(Checked(page, IDC_CLIENT_CREATE_FOLDER));
    });
}

// The local client folder typed, against the drive and path saved.
struct FolderCase {
    // Typed into the folder edit; an empty text goes through the backspace in Type.
    const char* folder;
    // An empty drive is still written: the test expects the read to succeed and give an empty
    // text.
    const char* drive;
    const char* path;   // NULL: the user's path removed
};

class AgentSettingsFolder : public AgentSettingsPages, public ::testing::WithParamInterface<FolderCase> {};

TEST_P(AgentSettingsFolder, SplitsAtTheFirstBackslash)
{
    const FolderCase& c = GetParam();
    // The folder controls take a client of compatibility 2.
    ASSERT_TRUE(CQC::RegSetHKCUQuorvaneUSRClientCompatibility(2));
    // A path from before, so that a case with a NULL path shows the value being removed and not
    // merely left unwritten.
    ASSERT_TRUE(CQC::RegSetHKCUQuorvaneUSRPDFPath("Old"));
    Run([&](CScriptedAgentSheet& s) {
        CPPUserClientOptions& page = s.GetClientOptionsPage();
        ASSERT_NO_FATAL_FAILURE(Type(s, page, IDC_CLIENT_FOLDER, c.folder));
        ASSERT_NO_FATAL_FAILURE(Apply(s));
    });
    // A text that no case expects, so an empty drive can only come from the registry and not from
    // an unset variable.
    CString drive = "unread";
    EXPECT_TRUE(CQC::RegReadHKCUQuorvaneUSRStationDrive(drive));
    EXPECT_EQ(CString(c.drive), drive);
    CString path;
    // The read must succeed exactly when the case expects a path; a removed value makes it return
    // FALSE.
    EXPECT_EQ(c.path != nullptr, CQC::RegReadHKCUQuorvaneUSRPDFPath(path) != FALSE);
    if (c.path) {
        EXPECT_EQ(CString(c.path), path);
    }
}

// "d:\Spool\PDF" splits into "d:" and "Spool\PDF", the second backslash staying in the path. "d:\"
// leaves nothing after the split, so the old path is removed. "Spool" has no backslash and is
// saved neither as drive nor as path.
INSTANTIATE_TEST_SUITE_P(Cases, AgentSettingsFolder, ::testing::Values(
    FolderCase{"d:\\Spool\\PDF", "d:", "Spool\\PDF"},
    FolderCase{"d:\\", "d:", nullptr},
    FolderCase{"Spool", "", nullptr},
    FolderCase{"", "", nullptr}));

TEST_F(AgentSettingsPages, ClientOptionsSaveTheChoiceDriveCreationAndReader)
{
    // Compatibility 2 has both the folder controls and the reader enabled, so this one run can
    // change them all.
    ASSERT_TRUE(CQC::RegSetHKCUQuorvaneUSRClientCompatibility(2));
    Run([](CScriptedAgentSheet& s) {
        CPPUserClientOptions& page = s.GetClientOptionsPage();
        ASSERT_NO_FATAL_FAILURE(Click(s, page, IDC_CLIENT_OPTIONS_FOLLOWING));
        ASSERT_NO_FATAL_FAILURE(SetCheck(s, page, IDC_CLIENT_CREATE_FOLDER, true));
        // The steps above have already shown the page, so the drive is typed without activating it
        // again. The text is a network path and not a drive letter, and it must come back
        // unaltered.
        ASSERT_TRUE(QvUserType(Item(page, IDC_CLIENT_DRIVE), "\\\\server\\pdf"));
        ASSERT_NO_FATAL_FAILURE(Select(s, page, IDC_CLIENT_READER, "Specific"));
        ASSERT_NO_FATAL_FAILURE(Apply(s));
    });
    int options = -1, create = -1, reader = -1;
    CString drive;
    EXPECT_TRUE(CQC::RegReadHKCUQuorvaneUSRClientOptions(options));
    EXPECT_EQ(2, options);
    EXPECT_TRUE(CQC::RegReadHKCUQuorvaneUSRCreateDestFolder(create));
    EXPECT_EQ(1, create);
    EXPECT_TRUE(CQC::RegReadHKCUQuorvaneUSRMappedDrive(drive));
    EXPECT_EQ(CString("\\\\server\\pdf"), drive);
    EXPECT_TRUE(CQC::RegReadHKCUQuorvaneUSRReader(reader));
    // The item chosen as "Specific" is stored as the number 99.
    EXPECT_EQ(99, reader);
}

// ---- Customized options(1) ----

using ReadUser = BOOL (*)(int&);
using SetUser = BOOL (*)(const int&);

// One row of the page: its customize check box and value control, the
// user's value before, what the user does, and what the user's scope holds
// after Apply.
struct CustomRowCase {
    const char* name;
    // Decides whether the value is the user's own: checked, Apply writes it; unchecked, Apply
    // deletes it.
    int customize;
    int control;
    bool edit;          // an edit, else a check box
    // Reader and setter of the same value in the user's scope. QV_ROW fills both, in this order.
    ReadUser read;
    SetUser set;
    bool had;           // the user had a value of their own
    // Used only when had is true.
    int before;
    const char* shown;  // the edit's text, or "1"/"0" for a check box
    bool customized;    // the customize box as the user leaves it
    const char* input;  // typed into the edit, or "1"/"0" for the check box; NULL: left alone
    bool kept;          // the user's value exists after Apply
    // Compared only when kept is true.
    int after;
};

class AgentSettingsCustomRow : public AgentSettingsPages, public ::testing::WithParamInterface<CustomRowCase> {};

TEST_P(AgentSettingsCustomRow, WritesOrDeletesTheUsersValue)
{
    const CustomRowCase& c = GetParam();
    if (c.had) {
        ASSERT_TRUE(c.set(c.before));
    }
    Run([&](CScriptedAgentSheet& s) {
        CPPUserCustomizedOptions& page = s.GetCustomizedOptionsPage();
        // The customize box starts out checked exactly when the user has a value, and the value
        // control is enabled along with it.
        EXPECT_EQ(c.had, Checked(page, c.customize));
        EXPECT_EQ(c.had, Enabled(page, c.control));
        if (c.edit)
            EXPECT_EQ(CString(c.shown), ControlText(page.m_hWnd, c.control));
        else
            EXPECT_EQ(std::string(c.shown) == "1", Checked(page, c.control));
        // Comes before the input because the control follows this box, and Type refuses a disabled
        // edit.
        ASSERT_NO_FATAL_FAILURE(SetCheck(s, page, c.customize, c.customized));
        EXPECT_EQ(c.customized, Enabled(page, c.control));
        if (c.input && c.edit) {
            ASSERT_NO_FATAL_FAILURE(Type(s, page, c.control, c.input));
        } else if (c.input) {
            // For a check box the input "1" means checked and any other text unchecked. A NULL
            // input takes neither branch and leaves the control as it was loaded.
            ASSERT_NO_FATAL_FAILURE(SetCheck(s, page, c.control, std::string(c.input) == "1"));
        }
        // Apply needs its button enabled, so each row of the table must change something: the
        // customize box, the value, or both.
        ASSERT_NO_FATAL_FAILURE(Apply(s));
    });
    int value = -1;
    // A read that fails means the user has no value, which is what an unchecked customize box must
    // lead to.
    EXPECT_EQ(c.kept, c.read(value) != FALSE);
    if (c.kept) {
        EXPECT_EQ(c.after, value);
    }
}

// Pastes one name onto both prefixes, so QuorvaneUSRTempoPrint gives
// RegReadHKCUQuorvaneUSRTempoPrint and RegSetHKCUQuorvaneUSRTempoPrint. A row thereby cannot read
// one value and set another.
#define QV_ROW(name) &CQC::RegReadHKCU##name, &CQC::RegSetHKCU##name

// An edit is saved by its leading number: "1500ms" gives 1500, and "abc", which has none, gives 0.
// In "PreviewMachinesKept" only the customize box is checked, so the 2000 shown from the machine
// becomes the user's own value. A row with a false customized box expects the user's value gone,
// whatever it was before.
INSTANTIATE_TEST_SUITE_P(Cases, AgentSettingsCustomRow, ::testing::Values(
    CustomRowCase{"PreviewRemoved", IDC_CUSTOM_PREVIEW_TIMEOUT_CHECK, IDC_CUSTOM_PREVIEW_TIMEOUT, true,
                  QV_ROW(QuorvaneUSRTempoPreview), true, 5000, "5000", false, nullptr, false, 0},
    CustomRowCase{"PreviewNoNumber", IDC_CUSTOM_PREVIEW_TIMEOUT_CHECK, IDC_CUSTOM_PREVIEW_TIMEOUT, true,
                  QV_ROW(QuorvaneUSRTempoPreview), false, 0, "2000", true, "abc", true, 0},
    CustomRowCase{"PreviewLeadingNumber", IDC_CUSTOM_PREVIEW_TIMEOUT_CHECK, IDC_CUSTOM_PREVIEW_TIMEOUT, true,
                  QV_ROW(QuorvaneUSRTempoPreview), false, 0, "2000", true, "1500ms", true, 1500},
    CustomRowCase{"PreviewMachinesKept", IDC_CUSTOM_PREVIEW_TIMEOUT_CHECK, IDC_CUSTOM_PREVIEW_TIMEOUT, true,
                  QV_ROW(QuorvaneUSRTempoPreview), false, 0, "2000", true, nullptr, true, 2000},
    CustomRowCase{"PrintSet", IDC_CUSTOM_PRINT_TIMEOUT_CHECK, IDC_CUSTOM_PRINT_TIMEOUT, true,
                  QV_ROW(QuorvaneUSRTempoPrint), false, 0, "0", true, "30", true, 30},
    CustomRowCase{"PrintRemoved", IDC_CUSTOM_PRINT_TIMEOUT_CHECK, IDC_CUSTOM_PRINT_TIMEOUT, true,
                  QV_ROW(QuorvaneUSRTempoPrint), true, 7, "7", false, nullptr, false, 0},
    CustomRowCase{"ReaderSet", IDC_CUSTOM_READER_TIMEOUT_CHECK, IDC_CUSTOM_READER_TIMEOUT, true,
                  QV_ROW(QuorvaneUSRTempoARToTop), false, 0, "0", true, "250", true, 250},
    CustomRowCase{"ReaderChanged", IDC_CUSTOM_READER_TIMEOUT_CHECK, IDC_CUSTOM_READER_TIMEOUT, true,
                  QV_ROW(QuorvaneUSRTempoARToTop), true, 9, "9", true, "90", true, 90},
    CustomRowCase{"ReaderRemoved", IDC_CUSTOM_READER_TIMEOUT_CHECK, IDC_CUSTOM_READER_TIMEOUT, true,
                  QV_ROW(QuorvaneUSRTempoARToTop), true, 9, "9", false, nullptr, false, 0},
    // The machine's default, 1, until the user says otherwise.
    CustomRowCase{"DefaultPrinterSet", IDC_CUSTOM_DEFAULT_PRINTER_CHECK, IDC_CUSTOM_DEFAULT_PRINTER, false,
                  QV_ROW(QuorvaneUSRDefaultPrinter), false, 0, "1", true, "0", true, 0},
    CustomRowCase{"DefaultPrinterRemoved", IDC_CUSTOM_DEFAULT_PRINTER_CHECK, IDC_CUSTOM_DEFAULT_PRINTER, false,
                  QV_ROW(QuorvaneUSRDefaultPrinter), true, 0, "0", false, nullptr, false, 0},
    CustomRowCase{"DDEPrintSet", IDC_CUSTOM_DDE_PRINT_CHECK, IDC_CUSTOM_DDE_PRINT, false,
                  QV_ROW(QuorvaneUSRDDEPrint), false, 0, "0", true, "1", true, 1},
    CustomRowCase{"DDEPrintRemoved", IDC_CUSTOM_DDE_PRINT_CHECK, IDC_CUSTOM_DDE_PRINT, false,
                  QV_ROW(QuorvaneUSRDDEPrint), true, 1, "1", false, nullptr, false, 0}),
    [](const ::testing::TestParamInfo<CustomRowCase>& info) { return std::string(info.param.name); });

#undef QV_ROW

TEST_F(AgentSettingsPages, UncheckedPreviewLeavesTheMachinesValue)
{
    // Differs from the machine's 2000, so the result shows which of the two scopes was used.
    ASSERT_TRUE(CQC::RegSetHKCUQuorvaneUSRTempoPreview(5000));
    Run([](CScriptedAgentSheet& s) {
        ASSERT_NO_FATAL_FAILURE(SetCheck(s, s.GetCustomizedOptionsPage(), IDC_CUSTOM_PREVIEW_TIMEOUT_CHECK, false));
        ASSERT_NO_FATAL_FAILURE(Apply(s));
    });
    // With the user's 5000 deleted by Apply, the session falls back on the machine's value.
    EXPECT_EQ(2000, CQC::SessionValueQuorvaneUSRTempoPreview());
}

TEST_F(AgentSettingsPages, CustomizedPrinterIsOneOfTheLocalPrinters)
{
    // Two printers, so that choosing "Beta" is a real choice from the list.
    ASSERT_NO_FATAL_FAILURE(AddSpoolerPrinters({{"Alpha", "OT01:"}, {"Beta", "OT01:"}}));
    Run([](CScriptedAgentSheet& s) {
        CPPUserCustomizedOptions& page = s.GetCustomizedOptionsPage();
        EXPECT_FALSE(Checked(page, IDC_CUSTOM_PRINTER_NAME_CHECK));
        EXPECT_FALSE(Enabled(page, IDC_CUSTOM_PRINTER_NAME));
        // Checked first, because the printer list is disabled until the name is customized.
        ASSERT_NO_FATAL_FAILURE(SetCheck(s, page, IDC_CUSTOM_PRINTER_NAME_CHECK, true));
        ASSERT_NO_FATAL_FAILURE(Select(s, page, IDC_CUSTOM_PRINTER_NAME, "Beta"));
        // Asked for always, customized or not.
        ASSERT_NO_FATAL_FAILURE(SetCheck(s, page, IDC_CUSTOM_DONT_ASK_DEFAULT_PRINTER, true));
        ASSERT_NO_FATAL_FAILURE(Apply(s));
    });
    CString name;
    EXPECT_TRUE(CQC::RegReadHKCUQuorvaneUSRDefaultPrinterName(name));
    EXPECT_EQ(CString("Beta"), name);
    int dontAsk = -1;
    EXPECT_TRUE(CQC::RegReadHKCUQuorvaneUSRDontAskForChooseDefaultPrinterForUser(dontAsk));
    EXPECT_EQ(1, dontAsk);

    // The next run shows the user's choice; unchecked, it goes.
    Run([](CScriptedAgentSheet& s) {
        CPPUserCustomizedOptions& page = s.GetCustomizedOptionsPage();
        EXPECT_TRUE(Checked(page, IDC_CUSTOM_PRINTER_NAME_CHECK));
        EXPECT_EQ(CString("Beta"), ControlText(page.m_hWnd, IDC_CUSTOM_PRINTER_NAME));
        EXPECT_TRUE(Checked(page, IDC_CUSTOM_DONT_ASK_DEFAULT_PRINTER));
        ASSERT_NO_FATAL_FAILURE(SetCheck(s, page, IDC_CUSTOM_PRINTER_NAME_CHECK, false));
        ASSERT_NO_FATAL_FAILURE(SetCheck(s, page, IDC_CUSTOM_DONT_ASK_DEFAULT_PRINTER, false));
        ASSERT_NO_FATAL_FAILURE(Apply(s));
    });
    // The two boxes differ when unchecked: the printer's name is deleted from the user's scope,
    // whereas the box below writes a 0 that can still be read.
    EXPECT_FALSE(CQC::RegReadHKCUQuorvaneUSRDefaultPrinterName(name));
    EXPECT_TRUE(CQC::RegReadHKCUQuorvaneUSRDontAskForChooseDefaultPrinterForUser(dontAsk));
    EXPECT_EQ(0, dontAsk);
}

// ---- Customized options(2) ----

TEST_F(AgentSettingsPages, WithoutOwnValuesTheSecondPageShowsItsOwnDefaults)
{
    // Machine values the page does not show.
    ASSERT_TRUE(CQC::RegSetHKLMQuorvaneUSRGSPath("Z:\\usr\\bin"));
    ASSERT_TRUE(CQC::RegSetHKLMQuorvaneUSRPS2PDFConverter("other.bat"));
    ASSERT_TRUE(CQC::RegSetHKLMQuorvaneUSRDebugMode(1));
    ASSERT_TRUE(CQC::RegSetHKLMQuorvaneUSRBandWidth(64));
    // Nothing is clicked here. Each value set above differs from what the page must show, so a
    // page that took one from the machine would fail, for example by showing 64 in place of
    // "unlimited".
    Run([](CScriptedAgentSheet& s) {
        CPPUserCustomizedOptions2& page = s.GetCustomizedOptions2Page();
        EXPECT_FALSE(Checked(page, IDC_CUSTOM_GS_PATH_CHECK));
        EXPECT_EQ(GetModuleDirectory() + "\\GS", ControlText(page.m_hWnd, IDC_CUSTOM_GS_PATH));
        EXPECT_EQ(CString("ps2pdf14.bat"), ControlText(page.m_hWnd, IDC_CUSTOM_CONVERTER));
        // The converter and its label belong to the same customize box as the path, so all four
        // are disabled while it is unchecked.
        const int gsControls[] = {IDC_CUSTOM_GS_PATH, IDC_CUSTOM_GS_BROWSE, IDC_CUSTOM_CONVERTER_LABEL,
                                  IDC_CUSTOM_CONVERTER};
        for (int id : gsControls)
            EXPECT_FALSE(Enabled(page, id)) << id;
        EXPECT_FALSE(Checked(page, IDC_CUSTOM_DEBUG_MODE_CHECK));
        EXPECT_FALSE(Checked(page, IDC_CUSTOM_DEBUG_MODE));
        EXPECT_FALSE(Checked(page, IDC_CUSTOM_COMPATIBILITY_CHECK));
        EXPECT_EQ(CString("3"), ControlText(page.m_hWnd, IDC_CUSTOM_COMPATIBILITY));
        EXPECT_FALSE(Checked(page, IDC_CUSTOM_BANDWIDTH_CHECK));
        EXPECT_EQ(CString("unlimited"), ControlText(page.m_hWnd, IDC_CUSTOM_BANDWIDTH));
    });
}

// The user's compatibility and bandwidth, against the bandwidth's enabling.
struct BandwidthCase {
    int compatibility;
    int bandwidth;      // -1: none of the user's
    // Expected enabling of the customize box itself.
    bool check;
    // Expected enabling of the bandwidth list and its label.
    bool value;
};

class AgentSettingsBandwidth : public AgentSettingsPages, public ::testing::WithParamInterface<BandwidthCase> {};

TEST_P(AgentSettingsBandwidth, OnlyAClientOfCompatibility3HasABandwidth)
{
    const BandwidthCase& c = GetParam();
    // Stored as the user's own before the run, so the page loads it and needs no choice in the
    // script.
    ASSERT_TRUE(CQC::RegSetHKCUQuorvaneUSRClientCompatibility(c.compatibility));
    if (c.bandwidth >= 0) {
        ASSERT_TRUE(CQC::RegSetHKCUQuorvaneUSRBandWidth(c.bandwidth));
    }
    Run([&](CScriptedAgentSheet& s) {
        CPPUserCustomizedOptions2& page = s.GetCustomizedOptions2Page();
        // The box shows whether the user has a bandwidth, even when the compatibility disables it:
        // in the case {1, 64} it is checked and disabled at once.
        EXPECT_EQ(c.bandwidth >= 0, Checked(page, IDC_CUSTOM_BANDWIDTH_CHECK));
        EXPECT_EQ(c.check, Enabled(page, IDC_CUSTOM_BANDWIDTH_CHECK));
        EXPECT_EQ(c.value, Enabled(page, IDC_CUSTOM_BANDWIDTH_LABEL));
        EXPECT_EQ(c.value, Enabled(page, IDC_CUSTOM_BANDWIDTH));
    });
}

// Below 3 both are disabled, with or without a stored bandwidth. At 3 the box is enabled, and the
// list only if the box is checked, so {3, 64} enables both and {3, -1} only the box.
INSTANTIATE_TEST_SUITE_P(Cases, AgentSettingsBandwidth, ::testing::Values(
    BandwidthCase{1, 64, false, false},
    BandwidthCase{2, -1, false, false},
    BandwidthCase{2, 128, false, false},
    BandwidthCase{3, 64, true, true},
    // The value follows its customize box from 3 on.
    BandwidthCase{3, -1, true, false}));

TEST_F(AgentSettingsPages, SecondPageWritesAndDeletesTheUsersValues)
{
    // The folder that the scripted browser returns further down.
    ASSERT_TRUE(CreateDirectoryA("C:\\GS9", nullptr));
    Run([](CScriptedAgentSheet& s) {
        CPPUserCustomizedOptions2& page = s.GetCustomizedOptions2Page();
        // Has to be first: the browse button and the converter are disabled until this box is
        // checked.
        ASSERT_NO_FATAL_FAILURE(SetCheck(s, page, IDC_CUSTOM_GS_PATH_CHECK, true));
        // The browser cancelled keeps the path, a folder chosen replaces it.
        QvScriptFolderBrowser("");
        ASSERT_NO_FATAL_FAILURE(Click(s, page, IDC_CUSTOM_GS_BROWSE));
        EXPECT_EQ(GetModuleDirectory() + "\\GS", ControlText(page.m_hWnd, IDC_CUSTOM_GS_PATH));
        QvScriptFolderBrowser("C:\\GS9");
        ASSERT_NO_FATAL_FAILURE(Click(s, page, IDC_CUSTOM_GS_BROWSE));
        EXPECT_EQ(CString("C:\\GS9"), ControlText(page.m_hWnd, IDC_CUSTOM_GS_PATH));
        ASSERT_NO_FATAL_FAILURE(Type(s, page, IDC_CUSTOM_CONVERTER, "ps2pdf.bat"));
        ASSERT_NO_FATAL_FAILURE(SetCheck(s, page, IDC_CUSTOM_DEBUG_MODE_CHECK, true));
        ASSERT_NO_FATAL_FAILURE(SetCheck(s, page, IDC_CUSTOM_DEBUG_MODE, true));
        // Chosen before the bandwidth, whose controls are enabled only for a client of
        // compatibility 3. It also checks the compatibility's customize box, so that 3 is written
        // as the user's own value.
        ASSERT_NO_FATAL_FAILURE(ChooseCompatibility(s, 3));
        ASSERT_NO_FATAL_FAILURE(SetCheck(s, page, IDC_CUSTOM_BANDWIDTH_CHECK, true));
        ASSERT_NO_FATAL_FAILURE(Select(s, page, IDC_CUSTOM_BANDWIDTH, "128"));
        ASSERT_NO_FATAL_FAILURE(Apply(s));
    });
    CString gsPath, converter;
    int debugMode = -1, compatibility = -1, bandwidth = -1;
    EXPECT_TRUE(CQC::RegReadHKCUQuorvaneUSRGSPath(gsPath));
    EXPECT_EQ(CString("C:\\GS9"), gsPath);
    EXPECT_TRUE(CQC::RegReadHKCUQuorvaneUSRPS2PDFConverter(converter));
    EXPECT_EQ(CString("ps2pdf.bat"), converter);
    EXPECT_TRUE(CQC::RegReadHKCUQuorvaneUSRDebugMode(debugMode));
    EXPECT_EQ(1, debugMode);
    EXPECT_TRUE(CQC::RegReadHKCUQuorvaneUSRClientCompatibility(compatibility));
    EXPECT_EQ(3, compatibility);
    EXPECT_TRUE(CQC::RegReadHKCUQuorvaneUSRBandWidth(bandwidth));
    EXPECT_EQ(128, bandwidth);

    // The next run shows them; every customize box unchecked deletes them.
    Run([](CScriptedAgentSheet& s) {
        CPPUserCustomizedOptions2& page = s.GetCustomizedOptions2Page();
        EXPECT_EQ(CString("C:\\GS9"), ControlText(page.m_hWnd, IDC_CUSTOM_GS_PATH));
        EXPECT_EQ(CString("ps2pdf.bat"), ControlText(page.m_hWnd, IDC_CUSTOM_CONVERTER));
        EXPECT_TRUE(Checked(page, IDC_CUSTOM_DEBUG_MODE));
        EXPECT_EQ(CString("128"), ControlText(page.m_hWnd, IDC_CUSTOM_BANDWIDTH));
        // Four boxes for five values, as the path and the converter share one. The bandwidth's box
        // comes before the compatibility's, on which its enabling depends.
        const int customize[] = {IDC_CUSTOM_GS_PATH_CHECK, IDC_CUSTOM_DEBUG_MODE_CHECK, IDC_CUSTOM_BANDWIDTH_CHECK,
                                 IDC_CUSTOM_COMPATIBILITY_CHECK};
        for (int id : customize) {
            // Each box must have been loaded as checked from the values the first run saved; only
            // then does unchecking it test a deletion.
            EXPECT_TRUE(Checked(page, id)) << id;
            ASSERT_NO_FATAL_FAILURE(SetCheck(s, page, id, false));
        }
        ASSERT_NO_FATAL_FAILURE(Apply(s));
    });
    EXPECT_FALSE(CQC::RegReadHKCUQuorvaneUSRGSPath(gsPath));
    // No box of its own was unchecked for the converter: it goes together with the path.
    EXPECT_FALSE(CQC::RegReadHKCUQuorvaneUSRPS2PDFConverter(converter));
    EXPECT_FALSE(CQC::RegReadHKCUQuorvaneUSRDebugMode(debugMode));
    EXPECT_FALSE(CQC::RegReadHKCUQuorvaneUSRClientCompatibility(compatibility));
    EXPECT_FALSE(CQC::RegReadHKCUQuorvaneUSRBandWidth(bandwidth));
}

// ---- About ----

TEST_F(AgentSettingsPages, AboutShowsTheVersionNoticeAndLinks)
{
    std::string error;
    // Registers the programs that open https and mailto links, so that the clicks below have a
    // known command to start. The shell puts the link in the place of %1, and \" is how the import
    // format writes a quote within a value.
    ASSERT_TRUE(QvRegImport(R"(REGEDIT4
[HKEY_CLASSES_ROOT\https\shell\open\command]
@="browser.exe \"%1\""
[HKEY_CLASSES_ROOT\mailto\shell\open\command]
@="mailer.exe \"%1\""
)",
                            &error))
        << error;
    Run([](CScriptedAgentSheet& s) {
        CPPAbout& page = s.GetAboutPage();
        ASSERT_TRUE(s.SetActivePage(&page));
        EXPECT_EQ(CString("QuorvaneUSR 4.7.0220"), ControlText(page.m_hWnd, IDC_ABOUT_VERSION));
        EXPECT_EQ(CQC::GetCopyrightText(), ControlText(page.m_hWnd, IDC_ABOUT_COPYRIGHT));
        EXPECT_EQ(CString("https://www.maltro.example/quorvane"), ControlText(page.m_hWnd, IDC_ABOUT_WEB_SITE));
        EXPECT_EQ(CString("support@maltro.example"), ControlText(page.m_hWnd, IDC_ABOUT_CONTACT));
        // Empties the record, so the check after the clicks sees only boxes that opening the links
        // brought up.
        QvTakeMessageBoxes();
        EXPECT_TRUE(QvUiClick(Item(page, IDC_ABOUT_WEB_SITE)));
        EXPECT_TRUE(QvUiClick(Item(page, IDC_ABOUT_CONTACT)));
        EXPECT_TRUE(QvTakeMessageBoxes().empty());
    });
    const std::vector<std::string> journal = QvReadShellJournal();
    // Each line is the registered command with the link filled in. The contact control shows the
    // bare address, so the mailto: in front of it must be added when it is opened.
    const std::vector<std::string> expected = {
        "ShellExecute\topen\tbrowser.exe \"https://www.maltro.example/quorvane\"",
        "ShellExecute\topen\tmailer.exe \"mailto:support@maltro.example\""};
    // Looks for each line anywhere in the journal, so neither the order of the lines nor other
    // entries matter.
    for (const std::string& line : expected)
        EXPECT_NE(journal.end(), std::find(journal.begin(), journal.end(), line)) << line;
}

} // namespace
