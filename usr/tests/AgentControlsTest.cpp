// The agent's own controls as its pages use them: each attached to its
// control of a page made from the agent's resources, filled, and read back
// as the page reads it; the link opened as the user's keys say; and the
// folder browser as the Ghostscript path's button shows it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/ErrorText.h"
#include "platform/mfc/DC.h"
#include "platform/mfc/DataExchange.h"
#include "platform/mfc/Dialog.h"
#include "platform/registry/RegImport.h"
#include "platform/shell/Clipboard.h"
#include "platform/shell/ShellApi.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Resource.h"
#include "platform/ui/UiTest.h"
#include "platform/win32/File.h"
#include "platform/win32/Machine.h"
#include "platform/win32/Memory.h"
#include "testing/HostFiles.h"
#include "testing/WaitFor.h"
#include "usr/ComboBoxBandwidth.h"
#include "usr/ComboBoxClientCompatibility.h"
#include "usr/ComboBoxDrive.h"
#include "usr/ComboBoxPrinter.h"
#include "usr/ComboBoxReader.h"
#include "usr/DirDialog.h"
#include "usr/Hyperlink.h"
#include "SpoolerPrinters.h"

namespace {

// The tests reach templates and controls by these numbers, so they have to agree with the agent's
// resources. A template number that is gone fails in Open and a control number that is gone fails
// in Attach, each printing the number.
constexpr UINT IDD_ABOUT = 100;
constexpr UINT IDD_CLIENT_OPTIONS = 133;
constexpr UINT IDD_CUSTOMIZED_OPTIONS1 = 135;
constexpr UINT IDD_CUSTOMIZED_OPTIONS2 = 140;
constexpr int IDC_DRIVE = 1043;
constexpr int IDC_READER = 1046;
constexpr int IDC_PRINTER = 1004;
constexpr int IDC_COMPATIBILITY = 1067;
constexpr int IDC_BANDWIDTH = 1070;
constexpr int IDC_WEB_SITE = 1090;

// Not a LANG_ identifier. The cases expect the English texts "unlimited" and "Specific" for it,
// where LANG_FRENCH gives the French ones.
const short kEnglish = -1;

// Reads the texts by index in the order the control holds them, so comparing with a vector checks
// order and duplicates as well as content. A combo without entries gives an empty vector.
std::vector<std::string> Entries(const CComboBox& combo)
{
    std::vector<std::string> entries;
    for (int i = 0; i < combo.GetCount(); ++i) {
        CString text;
        combo.GetLBText(i, text);
        entries.push_back(std::string(text));
    }
    return entries;
}

// The selected entry's text, empty when none is.
std::string Selected(const CComboBox& combo)
{
    CString text;
    // GetLBText answers the length of the text, so 0 would be a valid empty entry and only CB_ERR
    // means failure. No selection is a negative index, which must not be passed on.
    if (combo.GetCurSel() < 0 || combo.GetLBText(combo.GetCurSel(), text) == CB_ERR)
        return std::string();
    return std::string(text);
}

// A page of the agent's window, made from its template, with one of the
// agent's controls attached to one of its controls.
class AgentPage : public ::testing::Test
{
protected:
    // The ASSERT macros leave only the function they stand in. Callers therefore wrap Open and
    // Attach in ASSERT_NO_FATAL_FAILURE, or a test would go on with a window that was not made.
    void Open(UINT templateId)
    {
        ASSERT_TRUE(m_parent.CreateEx(0, NULL, "sheet", WS_POPUP, CRect(0, 0, 600, 400), nullptr, 0));
        ASSERT_TRUE(m_page.Create(templateId, &m_parent)) << templateId;
    }
    // The template has already made the control. Subclassing binds the given object to that
    // existing window, so Open has to come first and the id has to belong to the opened template.
    void Attach(CWnd& control, int id) { ASSERT_TRUE(control.SubclassDlgItem(UINT(id), &m_page)) << id; }

    // The parent is declared before the page because members are destroyed in reverse: the page
    // goes first, while the window it was created in still exists.
    CWnd m_parent;
    CDialog m_page;
};

// ---- bandwidth, compatibility and reader ----

TEST_F(AgentPage, BandwidthListsUnlimitedThenTheLimitsInTheirOwnOrder)
{
    ASSERT_NO_FATAL_FAILURE(Open(IDD_CUSTOMIZED_OPTIONS2));
    CComboBoxBandwidth combo;
    ASSERT_NO_FATAL_FAILURE(Attach(combo, IDC_BANDWIDTH));
    combo.Fill(kEnglish, 0);
    // The order is numeric. A combo sorting its texts would put "1024" before "16", so this
    // comparison also fails if the list gets sorted.
    EXPECT_EQ((std::vector<std::string>{"unlimited", "16", "32", "64", "128", "256", "384", "512", "768", "1024",
                                        "1536", "2048", "3072", "4096", "8192"}),
              Entries(combo));
    // Fill was given 0 and the choice is made on the window itself. Reading 512 back shows that
    // Value looks at the control's present selection and not at a number remembered from Fill.
    ASSERT_TRUE(QvUiSelect(combo.m_hWnd, "512"));
    EXPECT_EQ(512, combo.Value()) << "the user's choice";
    // With no selection Value gives 0, the same number as for "unlimited", so a caller cannot tell
    // the two apart.
    combo.SetCurSel(-1);
    EXPECT_EQ(0, combo.Value()) << "nothing selected";
}

// The number given and the number read back are separate because a value outside the list is not
// kept: 100 selects "unlimited" and comes back as 0.
struct BandwidthCase {
    short language;
    int value;
    const char* selected;
    int readBack;
};

class BandwidthFill : public AgentPage, public ::testing::WithParamInterface<BandwidthCase> {};

TEST_P(BandwidthFill, SelectsTheValueElseUnlimited)
{
    const BandwidthCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Open(IDD_CUSTOMIZED_OPTIONS2));
    CComboBoxBandwidth combo;
    ASSERT_NO_FATAL_FAILURE(Attach(combo, IDC_BANDWIDTH));
    // The first Fill leaves fifteen entries with "64" selected. A second one that only appended
    // would give thirty, and one that left the selection alone would show "64" for a value that is
    // not in the list.
    combo.Fill(kEnglish, 64);
    combo.Fill(c.language, c.value);
    EXPECT_EQ(15, combo.GetCount()) << "filled afresh";
    EXPECT_EQ(c.selected, Selected(combo));
    EXPECT_EQ(c.readBack, combo.Value());
}

// 100 lies between the limits 64 and 128 but is not rounded to either. 16 and 8192 are the two
// ends of the list. In French only the word for unlimited changes, and the numbers stay the same;
// its last letter is written as two UTF-8 bytes.
INSTANTIATE_TEST_SUITE_P(Cases, BandwidthFill,
                         ::testing::Values(BandwidthCase{kEnglish, 100, "unlimited", 0},
                                           BandwidthCase{kEnglish, 0, "unlimited", 0},
                                           BandwidthCase{kEnglish, 16, "16", 16},
                                           BandwidthCase{kEnglish, 8192, "8192", 8192},
                                           BandwidthCase{kEnglish, -1, "unlimited", 0},
                                           BandwidthCase{LANG_FRENCH, 1536, "1536", 1536},
                                           BandwidthCase{LANG_FRENCH, 100, "illimit\xC3\xA9", 0}));

// Unlike the bandwidth, a level outside the list selects nothing, yet it still reads back as a
// usable number: 0 and 4 both show an empty selection and give 3.
struct CompatibilityCase {
    int value;
    const char* selected;
    int readBack;
};

class CompatibilityFill : public AgentPage, public ::testing::WithParamInterface<CompatibilityCase> {};

TEST_P(CompatibilityFill, SelectsTheLevelElseNothing)
{
    const CompatibilityCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Open(IDD_CUSTOMIZED_OPTIONS2));
    CComboBoxClientCompatibility combo;
    ASSERT_NO_FATAL_FAILURE(Attach(combo, IDC_COMPATIBILITY));
    // Selects "1" first, so that the cases with 0 and 4 prove that a later Fill clears an old
    // selection and does not merely fail to set a new one.
    combo.Fill(1);
    combo.Fill(c.value);
    EXPECT_EQ((std::vector<std::string>{"1", "2", "3"}), Entries(combo));
    EXPECT_EQ(c.selected, Selected(combo));
    EXPECT_EQ(c.readBack, combo.Value());
}

INSTANTIATE_TEST_SUITE_P(Cases, CompatibilityFill,
                         ::testing::Values(CompatibilityCase{0, "", 3}, CompatibilityCase{4, "", 3},
                                           CompatibilityCase{1, "1", 1}, CompatibilityCase{2, "2", 2},
                                           CompatibilityCase{3, "3", 3}));

// The language changes the text of the specific reader only; "PDF Auto." is expected unchanged in
// French. The value is matched by the reader's number, so it does not depend on the language.
struct ReaderCase {
    short language;
    int value;
    const char* specific;   // the text of the specific reader
    const char* selected;
    int readBack;
};

class ReaderFill : public AgentPage, public ::testing::WithParamInterface<ReaderCase> {};

TEST_P(ReaderFill, ListsTheReaderTableInTheLanguageAndSelectsByNumber)
{
    const ReaderCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Open(IDD_CLIENT_OPTIONS));
    CComboBoxReader combo;
    ASSERT_NO_FATAL_FAILURE(Attach(combo, IDC_READER));
    // Leaves the English list with the specific reader selected. The second Fill then has to
    // replace the texts and, for the unknown value 5, drop that selection too.
    combo.Fill(kEnglish, READER_SPECIFIC);
    combo.Fill(c.language, c.value);
    EXPECT_EQ((std::vector<std::string>{"PDF Auto.", c.specific}), Entries(combo));
    // The reader's number travels in the item data, next to a text that varies with the language.
    // An entry inserted without its data would look right in the list and still be found here.
    EXPECT_EQ(DWORD_PTR(READER_PDF_AUTO), combo.GetItemData(0));
    EXPECT_EQ(DWORD_PTR(READER_SPECIFIC), combo.GetItemData(1));
    EXPECT_EQ(c.selected, Selected(combo));
    EXPECT_EQ(c.readBack, combo.Value());
}

// The value 5 is in neither item's data, so nothing is selected and READER_PDF_AUTO is read back.
// The French literals are split after \xA9 because the next letter, c, is itself a hexadecimal
// digit: in one literal the escape would swallow it.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReaderFill,
    ::testing::Values(ReaderCase{kEnglish, 5, "Specific", "", READER_PDF_AUTO},
                      ReaderCase{kEnglish, READER_PDF_AUTO, "Specific", "PDF Auto.", READER_PDF_AUTO},
                      ReaderCase{kEnglish, READER_SPECIFIC, "Specific", "Specific", READER_SPECIFIC},
                      ReaderCase{LANG_FRENCH, READER_SPECIFIC, "Sp\xC3\xA9" "cifique", "Sp\xC3\xA9" "cifique",
                                 READER_SPECIFIC},
                      ReaderCase{LANG_FRENCH, 5, "Sp\xC3\xA9" "cifique", "", READER_PDF_AUTO}));

// ---- printers ----

struct PrinterCase {
    // Becomes the last part of the test's name. Googletest accepts only letters, digits and
    // underscores there, and the names within one suite must differ.
    const char* name;
    bool printers;                    // the spooler has the two printers
    std::vector<std::string> extras;
    const char* selected;
    BOOL connections;
    std::vector<std::string> entries; // in the sorted list
    const char* shown;
};

class PrinterFill : public AgentPage, public ::testing::WithParamInterface<PrinterCase> {};

TEST_P(PrinterFill, ListsExtrasAndTheSpoolersPrintersAndSelectsIgnoringCase)
{
    const PrinterCase& c = GetParam();
    if (c.printers) {
        // The printers have to be in the spooler before Fill asks for them. They are given in the
        // order "Laser Paris", "ink", the reverse of the expected list, so the order seen comes
        // from the combo.
        ASSERT_NO_FATAL_FAILURE(AddSpoolerPrinters({{"Laser Paris", "QV01:"}, {"ink", "OT01:"}}));
    }
    ASSERT_NO_FATAL_FAILURE(Open(IDD_CUSTOMIZED_OPTIONS1));
    CComboBoxPrinter combo;
    ASSERT_NO_FATAL_FAILURE(Attach(combo, IDC_PRINTER));
    CStringArray extras;
    for (const std::string& extra : c.extras)
        extras.Add(CString(extra.c_str()));
    // An earlier Fill without extras puts the spooler's printers in the list once. If the next one
    // did not empty it, "ink" and "Laser Paris" would appear twice in the entries.
    combo.Fill("old", CStringArray(), FALSE);
    combo.Fill(c.selected, extras, c.connections);
    EXPECT_EQ(c.entries, Entries(combo));
    EXPECT_EQ(std::string(c.shown), std::string(combo.SelectedText()));
}

// The list sorts without regard to case: by character code the capital L of "Laser Paris" would
// come before "ink". A name that matches nothing, or no name at all, selects the first entry, so
// "Plotter" shows "ink". With an empty list the text shown is empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrinterFill,
    ::testing::Values(
        PrinterCase{"OtherCase", true, {"<Default>"}, "INK", FALSE, {"<Default>", "ink", "Laser Paris"}, "ink"},
        PrinterCase{"AnExtraName", true, {"<Default>"}, "<default>", FALSE, {"<Default>", "ink", "Laser Paris"},
                    "<Default>"},
        PrinterCase{"NoneMatches", true, {}, "Plotter", FALSE, {"ink", "Laser Paris"}, "ink"},
        PrinterCase{"NoneGiven", true, {}, nullptr, FALSE, {"ink", "Laser Paris"}, "ink"},
        // This machine's spooler has no printer connections to add.
        PrinterCase{"WithConnections", true, {}, "laser paris", TRUE, {"ink", "Laser Paris"}, "Laser Paris"},
        // Every equal name is selected in turn: the last one stays.
        PrinterCase{"LastEqualNameWins", true, {"INK"}, "Ink", FALSE, {"INK", "ink", "Laser Paris"}, "ink"},
        PrinterCase{"NoPrinters", false, {}, "Laser", TRUE, {}, ""},
        PrinterCase{"OnlyExtras", false, {"<None>"}, "Laser", FALSE, {"<None>"}, "<None>"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- network drives ----

struct DriveCase {
    const char* name;
    const char* connections;    // registry text of the user's connections
    const char* selected;
    std::vector<std::string> entries;
    const char* shown;          // the combo's edit text
};

// The raw string holds registry text, in which a backslash is doubled once more, so the first path
// is \\server\home. The keys stand as Z, K, P while the cases expect K:, Z:, which shows the
// sorting. P has connection type 2, a printer, and must not appear among the drives.
const char kTwoDrives[] = R"(REGEDIT4
[HKEY_CURRENT_USER\Network\Z]
"RemotePath"="\\\\server\\home"
[HKEY_CURRENT_USER\Network\K]
"RemotePath"="\\\\files\\public"
[HKEY_CURRENT_USER\Network\P]
"RemotePath"="\\\\server\\laser"
"ConnectionType"=dword:00000002
)";

class DriveFill : public AgentPage, public ::testing::WithParamInterface<DriveCase> {};

TEST_P(DriveFill, ListsTheConnectedDrivesAndSelectsTheGivenOne)
{
    const DriveCase& c = GetParam();
    // A null text leaves the registry without connections, which is the case of the empty list.
    // The import has to precede Fill, which reads the connections.
    if (c.connections) {
        std::string error;
        ASSERT_TRUE(QvRegImport(c.connections, &error)) << error;
    }
    ASSERT_NO_FATAL_FAILURE(Open(IDD_CLIENT_OPTIONS));
    CComboBoxDrive combo;
    ASSERT_NO_FATAL_FAILURE(Attach(combo, IDC_DRIVE));
    combo.Fill(c.selected);
    EXPECT_EQ(c.entries, Entries(combo));
    EXPECT_EQ(std::string(c.shown), std::string(combo.GetWindowText()));
}

// "z:" finds "Z:" regardless of case. "X:" is not connected and is not added to the list: the
// first drive, "K:", is selected instead, as it is when no drive is given.
INSTANTIATE_TEST_SUITE_P(
    Cases, DriveFill,
    ::testing::Values(DriveCase{"OtherCase", kTwoDrives, "z:", {"K:", "Z:"}, "Z:"},
                      DriveCase{"NotConnected", kTwoDrives, "X:", {"K:", "Z:"}, "K:"},
                      DriveCase{"NoneGiven", kTwoDrives, nullptr, {"K:", "Z:"}, "K:"},
                      DriveCase{"NoConnections", nullptr, "Z:", {}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the link ----

// The About page's link, attached through the page's data exchange; it
// counts the clicks its static reports.
class CLinkPage : public CDialog
{
public:
    CLinkPage() : CDialog(IDD_ABOUT) {}

    CHyperlink m_link;
    int m_clicks = 0;
    int m_doubleClicks = 0;

protected:
    // The first exchange runs while the dialog initialises and is what attaches m_link to its
    // static. Until the page has been created the link has no window.
    void DoDataExchange(CDataExchange* exchange) override
    {
        CDialog::DoDataExchange(exchange);
        DDX_Control(exchange, IDC_WEB_SITE, m_link);
    }
    void OnClicked() { ++m_clicks; }
    void OnDoubleClicked() { ++m_doubleClicks; }
    DECLARE_MESSAGE_MAP()
};

// A static sends these notifications to its parent only if it has the SS_NOTIFY style, so the two
// counters also depend on the link having that style.
BEGIN_MESSAGE_MAP(CLinkPage, CDialog)
ON_CONTROL(STN_CLICKED, IDC_WEB_SITE, OnClicked)
ON_CONTROL(STN_DBLCLK, IDC_WEB_SITE, OnDoubleClicked)
END_MESSAGE_MAP()

const char kViewer[] = "C:\\Tools\\tail.bat";
// Blanks in both the folder and the file name: passed on without quotes, this path would break
// into several arguments.
const char kReadMe[] = "C:\\My Files\\read me.txt";
const char kQuotedReadMe[] = "\"C:\\My Files\\read me.txt\"";

// Text files and mail addresses open with programs this machine does not
// have, so the shell journals what it would run.
const char kAssociations[] = R"(REGEDIT4
[HKEY_CLASSES_ROOT\.txt]
@="txtfile"
[HKEY_CLASSES_ROOT\txtfile\shell\open\command]
@="notepad.exe \"%1\" %*"
[HKEY_CLASSES_ROOT\mailto\shell\open\command]
@="mailer.exe -compose %1"
)";

// A clipboard that cannot be opened gives a marker text, so it is never taken for an empty one.
// Without text on the clipboard the result is empty.
std::string ClipboardText()
{
    std::string text;
    if (!OpenClipboard(NULL))
        return "<clipboard busy>";
    if (HANDLE data = GetClipboardData(CF_TEXT)) {
        // The text is copied into the string before the unlock and the close, since the memory
        // belongs to the clipboard and the pointer must not be used afterwards.
        text = static_cast<const char*>(GlobalLock(data));
        GlobalUnlock(data);
    }
    CloseClipboard();
    return text;
}

class HyperlinkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(QvRegImport(kAssociations, &error)) << error;
        WriteHost(QvHostPath(kReadMe), "read me");
        // This file exists but its extension is not among the associations, so opening it fails
        // for want of a program and not for want of the file.
        WriteHost(QvHostPath("C:\\My Files\\data.xyz"), "data");
        // A viewer that reports the arguments it was started with.
        WriteHost(QvHostPath(kViewer), "# a host script\nprintf '%s\\n' \"$@\" > \"$0.part\" && mv \"$0.part\" \"$0.args\"\n");
        // The clipboard is the process's: nothing of an earlier case stays.
        ASSERT_TRUE(OpenClipboard(NULL));
        EmptyClipboard();
        CloseClipboard();
        ASSERT_TRUE(m_parent.CreateEx(0, NULL, "sheet", WS_POPUP, CRect(0, 0, 600, 400), nullptr, 0));
        ASSERT_TRUE(m_page.Create(IDD_ABOUT, &m_parent));
        ASSERT_NE(nullptr, m_page.m_link.m_hWnd) << "attached by the data exchange";
        // Set once the link is attached; it names the script written above, which the tests with
        // Shift held start in place of the associated program.
        m_page.m_link.m_viewer = kViewer;
        QvTakeMessageBoxes();
    }
    void TearDown() override
    {
        // A key left held would turn the next test's opening into a copy or a start of the viewer,
        // and a box left in the record would be counted there.
        QvResetKeyState();
        QvTakeMessageBoxes();
    }

    CWnd m_parent;
    CLinkPage m_page;
};

struct OpenCase {
    const char* name;
    const char* target;
    const char* parameters;
    int key;                    // held during the open, 0 for none
    // Copying to the clipboard counts as success too: with Control held the result is TRUE
    // although the journal stays empty.
    BOOL opened;
    std::vector<std::string> journal;
    const char* clipboard;
    const char* box;            // the message box's text, empty for none
};

class HyperlinkOpen : public HyperlinkTest, public ::testing::WithParamInterface<OpenCase> {};

// The key is set before Open, which decides by it. The answer to a message box is scripted in
// every case, and the cases that expect no box check that none was shown.
TEST_P(HyperlinkOpen, OpensCopiesOrTellsWhy)
{
    const OpenCase& c = GetParam();
    m_page.m_link.SetTarget(c.target, c.parameters);
    if (c.key)
        QvSetKeyState(c.key, true);
    QvScriptMessageBox(IDOK);

    EXPECT_EQ(c.opened, m_page.m_link.Open(SW_SHOWNORMAL));

    EXPECT_EQ(c.journal, QvReadShellJournal());
    EXPECT_EQ(std::string(c.clipboard), ClipboardText());
    const std::vector<QvMessageBoxRecord> boxes = QvTakeMessageBoxes();
    if (*c.box == '\0') {
        EXPECT_TRUE(boxes.empty());
        return;
    }
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ(std::string(c.box), boxes[0].text);
    EXPECT_EQ("Information", boxes[0].caption);
    EXPECT_EQ(UINT(MB_OK | MB_ICONINFORMATION), boxes[0].type);
}

// The registered command with %1 replaced by the path. The blank at the end is the one before %*,
// which stands for the parameters and is empty here; with the parameters "page 2" the quoted text
// follows directly after it.
const std::string kNotepad = "ShellExecute\topen\tnotepad.exe \"C:\\My Files\\read me.txt\" ";

// A target that already has its quotes gives the same command as one without, so they are not
// doubled. The mail command has neither quotes nor %*, hence no blank at its end. When Control
// copies, the parameters "page 2" are left out.
INSTANTIATE_TEST_SUITE_P(
    Cases, HyperlinkOpen,
    ::testing::Values(
        // The path with blanks reaches the program whole.
        OpenCase{"PathWithBlanks", kReadMe, nullptr, 0, TRUE, {kNotepad}, "", ""},
        OpenCase{"AlreadyQuoted", kQuotedReadMe, "", 0, TRUE, {kNotepad}, "", ""},
        OpenCase{"QuotedParameters", kReadMe, "page 2", 0, TRUE, {kNotepad + "\"page 2\""}, "", ""},
        OpenCase{"Address", "mailto:support@example.com", nullptr, 0, TRUE,
                 {"ShellExecute\topen\tmailer.exe -compose mailto:support@example.com"}, "", ""},
        // Control copies the quoted target and opens nothing.
        OpenCase{"ControlCopies", kReadMe, "page 2", VK_CONTROL, TRUE, {}, kQuotedReadMe,
                 "\"C:\\My Files\\read me.txt\" has been copied into clipboard"},
        OpenCase{"RightControlCopies", kReadMe, nullptr, VK_RCONTROL, TRUE, {}, kQuotedReadMe,
                 "\"C:\\My Files\\read me.txt\" has been copied into clipboard"}),
    [](const auto& info) { return std::string(info.param.name); });

// What the shell answers for a target that cannot start, in the box.
struct FailureCase {
    const char* name;
    const char* target;
    const char* parameters;
    // Turned into text by GetShellExecuteErrorText when the box is checked, so the cases name the
    // reason by its code and do not repeat the wording.
    INT_PTR code;
    int key;    // held during the open, 0 for none
};

class HyperlinkFailure : public HyperlinkTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(HyperlinkFailure, TellsTheShellsReasonAndStaysUsable)
{
    const FailureCase& c = GetParam();
    m_page.m_link.SetTarget(c.target, c.parameters);
    if (c.key)
        QvSetKeyState(c.key, true);
    QvScriptMessageBox(IDOK);

    EXPECT_FALSE(m_page.m_link.Open(SW_SHOWNORMAL));
    // The keys are released before the second opening. With Shift still held from the viewer's
    // case, the link would start the viewer and the journal would not show notepad.
    QvResetKeyState();

    EXPECT_TRUE(QvReadShellJournal().empty());
    const std::vector<QvMessageBoxRecord> boxes = QvTakeMessageBoxes();
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ("Unable to start '" + std::string(c.target) + "' (" + GetShellExecuteErrorText(c.code) + ")",
              boxes[0].text);
    EXPECT_EQ("Information", boxes[0].caption);
    EXPECT_EQ(UINT(MB_OK | MB_ICONINFORMATION), boxes[0].type);

    // No parameters are given this time. After the case with a quote in the parameters this also
    // shows that the old ones are gone: they would make Open fail again or appear in the journal.
    m_page.m_link.SetTarget(kReadMe);
    EXPECT_TRUE(m_page.m_link.Open(SW_SHOWNORMAL)) << "still usable";
    EXPECT_EQ(std::vector<std::string>{kNotepad}, QvReadShellJournal());
}

// The folder "My Files" exists through SetUp, so only the file is missing there, while
// "C:\Missing" fails on the path. In the first quote case the part before the inner quote is an
// existing file: if the target were split, that file would open with further arguments. The
// expected answer is that nothing starts.
INSTANTIATE_TEST_SUITE_P(
    Cases, HyperlinkFailure,
    ::testing::Values(FailureCase{"MissingFolder", "C:\\Missing\\file.txt", nullptr, SE_ERR_PNF, 0},
                      FailureCase{"MissingFile", "C:\\My Files\\gone.txt", nullptr, SE_ERR_FNF, 0},
                      FailureCase{"NoAssociation", "C:\\My Files\\data.xyz", nullptr, SE_ERR_NOASSOC, 0},
                      // A quote inside would end the argument and start others.
                      FailureCase{"QuoteInTheTarget", "C:\\My Files\\read me.txt\" -evil \"x", nullptr, SE_ERR_FNF, 0},
                      FailureCase{"QuoteInTheParameters", kReadMe, "a\" & other \"b", SE_ERR_FNF, 0},
                      // The viewer is started: the target is its argument.
                      FailureCase{"QuoteInTheViewersArgument", "C:\\x.txt\" -evil \"y", nullptr, SE_ERR_FNF,
                                  VK_SHIFT}),
    [](const auto& info) { return std::string(info.param.name); });

// Holds both keys to settle which one wins. The parameters are set as well, so that the report can
// show they are not handed to the viewer.
TEST_F(HyperlinkTest, ShiftOpensTheQuotedTargetInTheViewer)
{
    const std::string report = QvHostPath(kViewer) + ".args";
    m_page.m_link.SetTarget(kReadMe, "page 2");
    QvSetKeyState(VK_SHIFT, true);
    QvSetKeyState(VK_CONTROL, true);

    EXPECT_TRUE(m_page.m_link.Open(SW_SHOWNORMAL));

    // The viewer runs on its own, so its report has to be waited for. The script writes under
    // another name and moves the finished file into place, so a report that is not empty is
    // complete.
    ASSERT_TRUE(qvtest::WaitFor([&] { return !ReadHost(report).empty(); })) << "the viewer never ran";
    // The script prints each argument on a line of its own. One line therefore means one argument;
    // a path split at its blanks would give several.
    EXPECT_EQ(QvHostPath(kReadMe) + "\n", ReadHost(report)) << "the target alone, as one argument";
    EXPECT_EQ("", ClipboardText()) << "Shift wins over Control";
    EXPECT_TRUE(QvTakeMessageBoxes().empty());
}

// Which mouse action opens the link, with the static's own notification
// after it in every case.
struct ActivationCase {
    const char* name;
    UINT activation;
    UINT message;
    int key;
    // Whether a program was started. It is false for the right button with Control, where the link
    // does act but copies the target.
    bool opened;
    const char* clipboard;
};

class HyperlinkActivation : public HyperlinkTest, public ::testing::WithParamInterface<ActivationCase> {};

TEST_P(HyperlinkActivation, OpensOnTheActionOfItsActivation)
{
    const ActivationCase& c = GetParam();
    m_page.m_link.m_activation = c.activation;
    m_page.m_link.SetTarget(kReadMe);
    if (c.key)
        QvSetKeyState(c.key, true);
    QvScriptMessageBox(IDOK);

    // Sent straight to the link's window, so its handler has finished by the next line and the
    // journal, the clipboard and the counters can be read at once.
    m_page.m_link.SendMessage(c.message, 0, MAKELPARAM(3, 3));

    EXPECT_EQ(c.opened ? std::vector<std::string>{kNotepad} : std::vector<std::string>{}, QvReadShellJournal());
    EXPECT_EQ(std::string(c.clipboard), ClipboardText());
    // Counted whether or not the link opened: with double-click activation a release opens
    // nothing, but the page still has to get its click.
    EXPECT_EQ(c.message == WM_LBUTTONUP ? 1 : 0, m_page.m_clicks) << "the default processing follows";
    EXPECT_EQ(c.message == WM_LBUTTONDBLCLK ? 1 : 0, m_page.m_doubleClicks);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HyperlinkActivation,
    ::testing::Values(ActivationCase{"ClickOnRelease", HYPERLINK_OPEN_ON_CLICK, WM_LBUTTONUP, 0, true, ""},
                      ActivationCase{"ClickIgnoresDoubleClick", HYPERLINK_OPEN_ON_CLICK, WM_LBUTTONDBLCLK, 0, false, ""},
                      ActivationCase{"DoubleClickIgnoresRelease", HYPERLINK_OPEN_ON_DOUBLE_CLICK, WM_LBUTTONUP, 0,
                                     false, ""},
                      ActivationCase{"DoubleClick", HYPERLINK_OPEN_ON_DOUBLE_CLICK, WM_LBUTTONDBLCLK, 0, true, ""},
                      ActivationCase{"RightButtonAlone", HYPERLINK_OPEN_ON_CLICK, WM_RBUTTONUP, 0, false, ""},
                      // Control held: the right button copies, as Control always does.
                      ActivationCase{"RightButtonWithControl", HYPERLINK_OPEN_ON_DOUBLE_CLICK, WM_RBUTTONUP,
                                     VK_CONTROL, false, kQuotedReadMe}),
    [](const auto& info) { return std::string(info.param.name); });

// Follows one link through its life on a static made by hand: attaching, changing the underline,
// answering the colour and cursor messages, and being destroyed.
TEST_F(HyperlinkTest, TakesTheControlsFontAndDrawsInTheLinkColour)
{
    // A static of the page's own, without the notify style, in a font of its own.
    CFont font;
    ASSERT_TRUE(font.CreatePointFont(90, "Arial"));
    HWND label = CreateWindowExA(0, "STATIC", "www.example.com", WS_CHILD | WS_VISIBLE, 10, 10, 100, 12,
                                 m_page.m_hWnd, reinterpret_cast<HMENU>(UINT_PTR(2000)), NULL, NULL);
    ::SendMessageA(label, WM_SETFONT, reinterpret_cast<WPARAM>(HFONT(font)), FALSE);
    CHyperlink link;
    link.SetUnderline(TRUE);    // before it has its control: taken when it comes
    ASSERT_TRUE(link.SubclassDlgItem(2000, &m_page));
    EXPECT_TRUE(link.GetStyle() & SS_NOTIFY) << "so that the static reports clicks";

    // Asks the control for the font it now uses and reads its description. GetObjectA answers the
    // number of bytes it stored, so anything but the full size, such as 0 for a bad handle, counts
    // as failure.
    auto shownFont = [&](LOGFONTA& description) {
        const HGDIOBJ shown = reinterpret_cast<HGDIOBJ>(link.SendMessage(WM_GETFONT));
        return ::GetObjectA(shown, sizeof(description), &description) == int(sizeof(description));
    };
    LOGFONTA description{};
    ASSERT_TRUE(shownFont(description));
    EXPECT_TRUE(description.lfUnderline);
    EXPECT_STREQ("Arial", description.lfFaceName);
    link.SetUnderline(FALSE);
    // Compares handles, not descriptions: without the underline the link must give back the very
    // font the static was set up with, not a copy of it.
    EXPECT_EQ(reinterpret_cast<LRESULT>(HFONT(font)), link.SendMessage(WM_GETFONT)) << "the control's own font again";
    link.SetUnderline(TRUE);
    ASSERT_TRUE(shownFont(description));
    EXPECT_TRUE(description.lfUnderline);

    // The page reflects the colour message to the link.
    HDC dc = CreateCompatibleDC(NULL);
    // Windows sends this message to the parent of a static. Sending it to the page with the
    // label's handle checks the whole way from the page to the link and back with the brush.
    const LRESULT brush = m_page.SendMessage(WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                             reinterpret_cast<LPARAM>(label));
    // The hollow brush and the transparent mode leave the page's background visible behind the
    // text. A COLORREF keeps blue in its high byte, so 0xFF0000 is pure blue and not red.
    EXPECT_EQ(reinterpret_cast<LRESULT>(GetStockObject(HOLLOW_BRUSH)), brush);
    EXPECT_EQ(COLORREF(0xFF0000), GetTextColor(dc));
    EXPECT_EQ(TRANSPARENT, GetBkMode(dc));
    DeleteDC(dc);

    // Without the help viewer's cursor the default cursor stays.
    const HCURSOR before = GetCursor();
    // 0 means that the link has not set a cursor itself. The last argument holds the hit-test code
    // in its low word and the mouse message in its high word.
    EXPECT_EQ(0, link.SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(label), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)));
    EXPECT_EQ(before, GetCursor());
    link.DestroyWindow();
}

// ---- the folder browser ----

class DirDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // CreateDirectoryA makes one level at a time, so "C:\GS" has to come before "C:\GS\bin".
        // It also fails for a folder that exists, so each test needs to start without them.
        for (const char* folder : {"C:\\Temp", "C:\\GS", "C:\\GS\\bin"})
            ASSERT_TRUE(CreateDirectoryA(folder, NULL)) << folder;
        QvTakeFolderBrowsers();
    }
};

// The initial folder as the browser gets it: without trailing blanks, and
// without one final backslash or the second slash of "//".
struct TrimCase {
    const char* initial;
    const char* trimmed;
};

TEST_F(DirDialogTest, InitialFolderIsTrimmedAndSelectedAtStart)
{
    const TrimCase cases[] = {
        {"C:\\Temp\\  ", "C:\\Temp"},
        {"C:\\Temp\t\r\n", "C:\\Temp"},
        {"C:\\Temp", "C:\\Temp"},
        {"C:\\Temp\\\\", "C:\\Temp\\"},
        {"C:/Temp//", "C:/Temp/"},
        {"C:/Temp/", "C:/Temp/"},
    };
    for (const TrimCase& c : cases) {
        CDirDialog dialog;
        dialog.m_initialFolder = c.initial;
        // The browser answers OK on the folder selected at start.
        EXPECT_TRUE(dialog.Browse(nullptr)) << c.initial;
        // Browse writes the trimmed text back into the caller's own field, so after the call the
        // initial folder is no longer the text that was set.
        EXPECT_EQ(std::string(c.trimmed), std::string(dialog.m_initialFolder));
        EXPECT_EQ(std::string(c.trimmed), std::string(dialog.m_selectedFolder));
        // Taking the records also empties them, so each round of the loop sees exactly the one
        // browser it has shown.
        const std::vector<QvFolderBrowserRecord> shown = QvTakeFolderBrowsers();
        ASSERT_EQ(1u, shown.size()) << c.initial;
        EXPECT_EQ(c.trimmed, shown[0].selection);
    }
}

TEST_F(DirDialogTest, GivesTheChosenFolderOrKeepsTheCallersOnCancel)
{
    CWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, NULL, "owner", WS_POPUP, CRect(0, 0, 100, 100), nullptr, 0));
    CDirDialog dialog;
    dialog.m_caption = "Ghostscript";
    dialog.m_prompt = "Where is Ghostscript?";
    // Stands for a folder the caller already had. An empty scripted answer cancels the browser,
    // and this text must then survive.
    dialog.m_selectedFolder = "before";
    QvScriptFolderBrowser("");
    EXPECT_FALSE(dialog.Browse(&owner)) << "cancelled";
    EXPECT_EQ(std::string("before"), std::string(dialog.m_selectedFolder));

    QvScriptFolderBrowser("C:\\GS\\bin");
    EXPECT_TRUE(dialog.Browse(&owner));
    EXPECT_EQ(std::string("C:\\GS\\bin"), std::string(dialog.m_selectedFolder));
    EXPECT_EQ(0, dialog.m_imageIndex);

    const std::vector<QvFolderBrowserRecord> shown = QvTakeFolderBrowsers();
    ASSERT_EQ(2u, shown.size());
    for (const QvFolderBrowserRecord& record : shown) {
        EXPECT_EQ(owner.m_hWnd, record.owner);
        EXPECT_EQ("Ghostscript", record.caption);
        EXPECT_EQ("Where is Ghostscript?", record.title);
        EXPECT_EQ(601u, record.flags) << "file-system folders, edit box, new style, no new-folder button";
        EXPECT_EQ("", record.root);
    }
    // The records are in the order of showing: the first is the cancelled browser, the second the
    // one answered with a folder.
    EXPECT_FALSE(shown[0].chosen);
    EXPECT_TRUE(shown[1].chosen);
}

// A check that allows only folders named "bin", as a program's folder check does.
class CBinFolderDialog : public CDirDialog
{
public:
    BOOL SelChanged(LPCTSTR path, CString& status) override
    {
        const CString folder(path);
        // Four characters are compared so that the backslash belongs to the match: "C:\GS\bin"
        // passes, while "C:\cabin" ends in "abin" and is refused. A path with a final backslash is
        // refused as well.
        const BOOL bin = folder.Right(4) == "\\bin";
        status = bin ? "A program folder" : "Not a program folder: " + folder;
        return bin;
    }
};

struct CheckCase {
    const char* name;
    int statusText;
    const char* choice;
    BOOL chosen;
    const char* status;     // as the browser shows it
};

class DirDialogCheck : public DirDialogTest, public ::testing::WithParamInterface<CheckCase> {};

// The return value of SelChanged decides whether OK is enabled, and a refused folder makes Browse
// return FALSE although the script chose it.
TEST_P(DirDialogCheck, EnablesOkByTheCheckAndShowsItsStatusWhenAsked)
{
    const CheckCase& c = GetParam();
    CBinFolderDialog dialog;
    dialog.m_statusText = c.statusText;
    QvScriptFolderBrowser(c.choice);

    EXPECT_EQ(c.chosen, dialog.Browse(nullptr));

    const std::vector<QvFolderBrowserRecord> shown = QvTakeFolderBrowsers();
    ASSERT_EQ(1u, shown.size());
    // Without m_statusText the refused folder is still refused, but the text that SelChanged wrote
    // does not reach the browser.
    EXPECT_EQ(c.status, shown[0].status);
    EXPECT_EQ(bool(c.chosen), shown[0].okEnabled);
    // The flag for the status line is added only on request; the other flags stay the same in both
    // cases.
    EXPECT_EQ(c.statusText ? 601u | BIF_STATUSTEXT : 601u, shown[0].flags);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DirDialogCheck,
    ::testing::Values(CheckCase{"Allowed", 1, "C:\\GS\\bin", TRUE, "A program folder"},
                      CheckCase{"Refused", 1, "C:\\GS", FALSE, "Not a program folder: C:\\GS"},
                      CheckCase{"RefusedWithoutStatus", 0, "C:\\GS", FALSE, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DirDialogTest, BrowsesBelowTheRootOrNotAtAllWhenItCannotBeParsed)
{
    CDirDialog dialog;
    dialog.m_root = "C:\\NoSuchRoot";
    // Scripted once for two calls. The first ends before a browser appears and so must not use up
    // the answer, which the second one then receives.
    QvScriptFolderBrowser("C:\\GS");
    EXPECT_FALSE(dialog.Browse(nullptr));
    EXPECT_TRUE(QvTakeFolderBrowsers().empty()) << "no browser shown";

    dialog.m_root = "C:\\GS";
    EXPECT_TRUE(dialog.Browse(nullptr)) << "the scripted answer is still there";
    const std::vector<QvFolderBrowserRecord> shown = QvTakeFolderBrowsers();
    ASSERT_EQ(1u, shown.size());
    EXPECT_EQ("C:\\GS", shown[0].root);
    EXPECT_EQ(std::string("C:\\GS"), std::string(dialog.m_selectedFolder));
}

} // namespace
