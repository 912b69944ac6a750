// The printer and site choices as the user meets them: the dialogs shown
// modally and played through the headless windows inside their loop, and
// what the caller reads back afterwards.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/Dialog.h"
#include "platform/ui/UiTest.h"
#include "usr/ComboBoxPrinters.h"
#include "usr/PrintersChoiceDlg.h"
#include "usr/QuorvaneSServersChoiceDlg.h"
#include "UserAtDialog.h"

namespace {

// Gives the window's text, cut at 255 characters. The buffer starts zeroed, so a control that
// GetDlgItem did not find gives an empty string rather than rubbish.
std::string TextOf(HWND window)
{
    char text[256] = {};
    GetWindowTextA(window, text, sizeof(text));
    return text;
}

// Reads the entries in list order, which for a sorted combo box is the sorted order and not the
// order of adding. A count of CB_ERR (-1) or 0 skips the loop and gives an empty vector.
std::vector<std::string> Entries(HWND combo)
{
    std::vector<std::string> entries;
    const int count = int(SendMessageA(combo, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        char text[256] = {};
        // CB_GETLBTEXT takes no buffer length, so test entries have to stay below 256 characters.
        SendMessageA(combo, CB_GETLBTEXT, WPARAM(i), LPARAM(text));
        entries.push_back(text);
    }
    return entries;
}

// What the dialog showed when the user came to it.
struct TShown {
    // Stays false when Look was given no dialog; the other fields then keep their defaults too, so
    // a test can tell a missing dialog from an empty one.
    bool up = false;
    std::string caption;
    std::string label;
    std::string dontAsk;
    bool dontAskVisible = false;
    bool okEnabled = false;
    std::vector<std::string> entries;
    std::string selected;   // empty when nothing is
};

// Copies everything into plain values while the dialog is up, because its windows can no longer be
// asked once DoModal has returned. The list and label ids are parameters so that the printer and
// the site dialog can share it; the check box and OK ids are the same in both.
TShown Look(HWND dialog, int listId, int labelId)
{
    TShown shown;
    if (!dialog)
        return shown;
    shown.up = true;
    shown.caption = TextOf(dialog);
    shown.label = TextOf(GetDlgItem(dialog, labelId));
    shown.dontAsk = TextOf(GetDlgItem(dialog, IDC_CHOICE_DONT_ASK_AGAIN));
    shown.dontAskVisible = IsWindowVisible(GetDlgItem(dialog, IDC_CHOICE_DONT_ASK_AGAIN));
    shown.okEnabled = IsWindowEnabled(GetDlgItem(dialog, IDOK));
    HWND combo = GetDlgItem(dialog, listId);
    shown.entries = Entries(combo);
    // CB_GETCURSEL gives CB_ERR (-1) when nothing is selected, which leaves the selected text
    // empty. Otherwise the index is a row of the same list as the entries read just above.
    const int selected = int(SendMessageA(combo, CB_GETCURSEL, 0, 0));
    if (selected >= 0)
        shown.selected = shown.entries.at(size_t(selected));
    return shown;
}

TPrinter Printer(const char* name, const char* label = "", const char* location = "")
{
    TPrinter printer;
    printer.PrinterName = name;
    printer.ServerLabel = label;
    printer.Location = location;
    return printer;
}

// Adds in the given order, so a printer's place in the braces of a test is the index expected in
// m_chosenIndex.
void Fill(TPrinterArray& array, const std::vector<TPrinter>& printers)
{
    for (const TPrinter& printer : printers)
        array.Add(printer);
}

// ---- the display text of a printer, in a sorted list ----

struct DisplayCase {
    TPrinter printer;
    // The expected text: the name, then "@" and the server label, then the location in brackets,
    // each part left out together with its separator when empty.
    const char* shown;
};

TEST(PrintersList, ShowsNameServerLabelAndLocationAndGivesTheEntrysIndex)
{
    const DisplayCase cases[] = {
        {Printer("Laser"), "Laser"},
        {Printer("Laser", "Paris"), "Laser@Paris"},
        {Printer("Laser", "", "2nd floor"), "Laser (2nd floor)"},
        {Printer("Laser", "Paris", "2nd floor"), "Laser@Paris (2nd floor)"},
        // Sorts before every other entry, moving them on.
        {Printer("Colour", "Berlin", "Hall"), "Colour@Berlin (Hall)"},
    };
    // The combo box is a child window and needs a parent. The parent is declared first so that it
    // is destroyed last.
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, NULL, "parent", WS_POPUP, CRect(0, 0, 200, 200), nullptr, 0));
    CComboBoxPrinters list;
    ASSERT_TRUE(list.CreateEx(0, "COMBOBOX", "", WS_CHILD | CBS_DROPDOWNLIST | CBS_SORT, CRect(0, 0, 100, 100),
                              &parent, 1078));
    for (const DisplayCase& c : cases) {
        // The index is used at once, since a later entry may sort in front and move this one.
        // "Colour@Berlin (Hall)" comes last but lands at 0 and pushes the Laser entries down by
        // one, so the returned index must be the sorted row and not the count of entries added.
        const int index = list.AddPrinter(c.printer);
        CString text;
        ASSERT_NE(CB_ERR, list.GetLBText(index, text));
        EXPECT_EQ(std::string(c.shown), std::string(text));
    }
    // Starting at -1 searches from the top of the list, so 0 confirms that the last printer added
    // was sorted to the front.
    EXPECT_EQ(0, list.FindStringExact(-1, "Colour@Berlin (Hall)"));
    list.Clear();
    EXPECT_EQ(0, list.GetCount());
}

// ---- the printer choice ----

class PrintersChoiceTest : public ::testing::Test
{
protected:
    // GoogleTest calls this even after a fatal assertion in the test body, so the user's script is
    // finished in either case.
    void TearDown() override { m_user.Finish(); }

    TShown LookAt(HWND dialog) { return Look(dialog, IDC_PRINTERS_LIST, IDC_PRINTERS_LABEL); }

    // The user looks at the dialog, then acts on it.
    void UserDoes(std::function<void(HWND)> act)
    {
        // Has to be called before DoModal, which blocks until the dialog ends; the step runs
        // inside its loop. The action is captured by value because it outlives this call, while
        // what the action itself captures by reference must live until DoModal returns. The look
        // is stored before the assertion, which leaves only this step and not the test.
        m_user.Then([this, act](HWND dialog) {
            m_shown = LookAt(dialog);
            ASSERT_NE(nullptr, dialog) << "no dialog is up";
            act(dialog);
        });
    }

    CUserAtDialog m_user{IDC_PRINTERS_LIST};
    // The state before the user acted; later clicks and selections do not show here.
    TShown m_shown;
};

void Click(HWND dialog, int id)
{
    EXPECT_TRUE(QvUiClick(GetDlgItem(dialog, id))) << id;
}

TEST_F(PrintersChoiceTest, EmptyListCannotBeConfirmed)
{
    TPrinterArray printers;
    CPrintersChoiceDlg dialog(&printers, LANG_ENGLISH);
    bool stillUp = false;
    UserDoes([&](HWND window) {
        // Neither the disabled button nor an IDOK of other means ends it.
        QvUiClick(GetDlgItem(window, IDOK));
        // Goes straight to the dialog and so passes by the disabled button: the dialog's own
        // handling of IDOK has to refuse when nothing is selected.
        SendMessageA(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        // Noted before the Cancel click below, which ends the dialog.
        stillUp = IsWindow(window) && IsWindowVisible(window);
        Click(window, IDCANCEL);
    });

    EXPECT_EQ(IDCANCEL, dialog.DoModal());

    EXPECT_TRUE(m_shown.up);
    EXPECT_TRUE(m_shown.entries.empty());
    EXPECT_EQ("", m_shown.selected);
    EXPECT_FALSE(m_shown.okEnabled);
    EXPECT_TRUE(stillUp);
    EXPECT_EQ(-1, dialog.m_chosenIndex);
}

// The preselection against what is selected and what the caller reads back.
struct PreselectionCase {
    const char* name;
    // Compared with the printer's name alone, ignoring case; neither label nor location counts.
    const char* preselected;
    const char* selected;   // the entry selected when the dialog comes up
    int chosenIndex;        // the position in the caller's array
};

class PrintersPreselection : public PrintersChoiceTest, public ::testing::WithParamInterface<PreselectionCase> {};

TEST_P(PrintersPreselection, SelectsAndGivesThePositionInTheCallersArray)
{
    const PreselectionCase& c = GetParam();
    // Array order differs from the sorted order of the list.
    TPrinterArray printers;
    // The rows become Alpha, Beta, Mid (Hall), Zeta@1, zeta@2, which are the array positions 3, 1,
    // 4, 0, 2. No row equals its position, so handing back the row by mistake would fail every
    // case.
    Fill(printers, {Printer("Zeta", "1"), Printer("Beta"), Printer("zeta", "2"), Printer("Alpha"),
                                       Printer("Mid", "", "Hall")});
    CPrintersChoiceDlg dialog(&printers, LANG_ENGLISH);
    dialog.m_preselected = c.preselected;
    // Confirms without touching the list, so the result comes from the preselection alone.
    UserDoes([](HWND window) { Click(window, IDOK); });

    EXPECT_EQ(IDOK, dialog.DoModal());

    EXPECT_EQ((std::vector<std::string>{"Alpha", "Beta", "Mid (Hall)", "Zeta@1", "zeta@2"}), m_shown.entries);
    EXPECT_EQ(c.selected, m_shown.selected);
    EXPECT_TRUE(m_shown.okEnabled);
    EXPECT_EQ(c.chosenIndex, dialog.m_chosenIndex);
    EXPECT_EQ(5, printers.GetSize()) << "the caller's printers stay";
}

// Without a match the first row is selected: "Omega" gives Alpha, which is position 3 in the
// array. "ZETA" matches positions 0 and 2, and 2 wins. When zeta@2 is added it stands at row 2,
// but Alpha and Mid then move it to row 4; a row remembered from the adding would select Mid
// (Hall).
INSTANTIATE_TEST_SUITE_P(
    Cases, PrintersPreselection,
    ::testing::Values(PreselectionCase{"MatchingNothing", "Omega", "Alpha", 3},
                      PreselectionCase{"Empty", "", "Alpha", 3},
                      PreselectionCase{"TheDisplayTextIsNoName", "Mid (Hall)", "Alpha", 3},
                      PreselectionCase{"OtherCase", "mid", "Mid (Hall)", 4},
                      // Two names equal but for case: the last wins, though
                      // entries added after it sort before it.
                      PreselectionCase{"LastMatchWins", "ZETA", "zeta@2", 2}),
    [](const auto& info) { return std::string(info.param.name); });

// The preselected "laser" selects Laser, which the look records before the user picks Plotter. The
// result must follow the later pick, position 2, and not the preselection.
TEST_F(PrintersChoiceTest, UsersOtherChoiceIsTheOneReadBack)
{
    TPrinterArray printers;
    Fill(printers, {Printer("Laser"), Printer("Ink"), Printer("Plotter")});
    CPrintersChoiceDlg dialog(&printers, LANG_ENGLISH);
    dialog.m_preselected = "laser";
    UserDoes([](HWND window) {
        EXPECT_TRUE(QvUiSelect(GetDlgItem(window, IDC_PRINTERS_LIST), "Plotter"));
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(window, IDOK)));
        Click(window, IDOK);
    });

    EXPECT_EQ(IDOK, dialog.DoModal());

    EXPECT_EQ("Laser", m_shown.selected);
    EXPECT_EQ(2, dialog.m_chosenIndex);
}

// The don't-ask check box: shown only when asked for, read back on OK.
struct DontAskCase {
    const char* name;
    int show;
    bool userTicks;
    bool visible;
    // The value expected in m_dontAskAgain after OK; it is 1 only when the box was both shown and
    // ticked.
    int readBack;
};

class PrintersDontAsk : public PrintersChoiceTest, public ::testing::WithParamInterface<DontAskCase> {};

TEST_P(PrintersDontAsk, IsShownWhenAskedForAndReadBack)
{
    const DontAskCase& c = GetParam();
    TPrinterArray printers;
    Fill(printers, {Printer("Laser")});
    CPrintersChoiceDlg dialog(&printers, LANG_ENGLISH);
    dialog.m_showDontAsk = c.show;
    UserDoes([&](HWND window) {
        if (c.userTicks)
            Click(window, IDC_CHOICE_DONT_ASK_AGAIN);
        Click(window, IDOK);
    });

    EXPECT_EQ(IDOK, dialog.DoModal());

    EXPECT_EQ(c.visible, m_shown.dontAskVisible);
    EXPECT_EQ(c.readBack, dialog.m_dontAskAgain);
    EXPECT_EQ(0, dialog.m_chosenIndex);
}

INSTANTIATE_TEST_SUITE_P(Cases, PrintersDontAsk,
                         ::testing::Values(DontAskCase{"Hidden", 0, false, false, 0},
                                           DontAskCase{"ShownLeft", 1, false, true, 0},
                                           DontAskCase{"ShownTicked", 1, true, true, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// The user selects a printer and ticks the box before cancelling, so both results would have
// something to report. They must still hold their starting values, -1 and 0, since only OK hands
// them over.
TEST_F(PrintersChoiceTest, CancelLeavesNoResult)
{
    TPrinterArray printers;
    Fill(printers, {Printer("Laser"), Printer("Ink")});
    CPrintersChoiceDlg dialog(&printers, LANG_ENGLISH);
    dialog.m_showDontAsk = 1;
    UserDoes([](HWND window) {
        EXPECT_TRUE(QvUiSelect(GetDlgItem(window, IDC_PRINTERS_LIST), "Laser"));
        Click(window, IDC_CHOICE_DONT_ASK_AGAIN);
        Click(window, IDCANCEL);
    });

    EXPECT_EQ(IDCANCEL, dialog.DoModal());

    EXPECT_TRUE(m_shown.up);
    EXPECT_EQ(-1, dialog.m_chosenIndex);
    EXPECT_EQ(0, dialog.m_dontAskAgain);
}

// Captions by language, and the caller's own caption.
struct CaptionCase {
    const char* name;
    short language;
    const char* callersCaption;   // empty for the default
    const char* caption;
    // Written with its "&", because the window text keeps the mark of the access key.
    const char* label;
    const char* dontAsk;
};

class PrintersCaptions : public PrintersChoiceTest, public ::testing::WithParamInterface<CaptionCase> {};

TEST_P(PrintersCaptions, ComeFromTheCatalogue)
{
    const CaptionCase& c = GetParam();
    TPrinterArray printers;
    Fill(printers, {Printer("Laser")});
    CPrintersChoiceDlg dialog(&printers, c.language);
    // Replaces the caption only: in the CallersOwn case the label and the check box text still
    // follow the French language.
    dialog.m_caption = c.callersCaption;
    dialog.m_showDontAsk = 1;
    UserDoes([](HWND window) { Click(window, IDCANCEL); });

    dialog.DoModal();

    EXPECT_EQ(c.caption, m_shown.caption);
    EXPECT_EQ(c.label, m_shown.label);
    EXPECT_EQ(c.dontAsk, m_shown.dontAsk);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PrintersCaptions,
    ::testing::Values(
        CaptionCase{"English", LANG_ENGLISH, "", "Printer choice", "&Printers list:", "Don't ask me again"},
        CaptionCase{"UserDefault", -1, "", "Printer choice", "&Printers list:", "Don't ask me again"},
        CaptionCase{"French", LANG_FRENCH, "", "Choix de l'imprimante", "Liste des &imprimantes:",
                    "Ne plus me demander"},
        CaptionCase{"CallersOwn", LANG_FRENCH, "Quorvane: Choose a default printer",
                    "Quorvane: Choose a default printer", "Liste des &imprimantes:", "Ne plus me demander"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the site choice ----

// The preselection is compared with the servers text; the list shows labels.
struct SiteCase {
    const char* name;
    const char* preselected;
    const char* selected;
    int chosenIndex;
};

// Has its own user and does not build on the printers' fixture, because the site dialog has other
// list and label ids.
class SitesChoice : public ::testing::TestWithParam<SiteCase>
{
protected:
    void TearDown() override { m_user.Finish(); }

    CUserAtDialog m_user{IDC_QUORVANESSERVERS_LIST};
};

TEST_P(SitesChoice, ShowsLabelsAndMatchesTheServersText)
{
    const SiteCase& c = GetParam();
    TQuorvaneSServerArray servers;
    // Sorted by label the rows are Athens, Berlin, Paris, at array positions 2, 1, 0, so row and
    // position differ for the first and the last.
    for (auto [list, label] : {std::pair{"hostB:4558", "Paris"}, std::pair{"hostA", "Berlin"},
                               std::pair{"HOSTC,hostD", "Athens"}}) {
        TQuorvaneSServer server;
        server.Servers = list;
        server.Label = label;
        servers.Add(server);
    }
    CQuorvaneSServersChoiceDlg dialog(&servers, LANG_ENGLISH);
    dialog.m_preselected = c.preselected;
    TShown shown;
    // The local is filled by reference from within DoModal and checked after it returns.
    m_user.Then([&](HWND window) {
        shown = Look(window, IDC_QUORVANESSERVERS_LIST, IDC_QUORVANESSERVERS_LABEL);
        ASSERT_NE(nullptr, window);
        Click(window, IDOK);
    });

    EXPECT_EQ(IDOK, dialog.DoModal());

    EXPECT_EQ("Printing site choice", shown.caption);
    EXPECT_EQ("&Sites list:", shown.label);
    // Nothing here asks for the check box, so it has to stay hidden.
    EXPECT_FALSE(shown.dontAskVisible);
    EXPECT_EQ((std::vector<std::string>{"Athens", "Berlin", "Paris"}), shown.entries);
    EXPECT_EQ(c.selected, shown.selected);
    EXPECT_EQ(c.chosenIndex, dialog.m_chosenIndex);
}

// "HOSTB:4558" matches the first site's servers text despite its case and selects Paris, position
// 0. "Berlin" is only a label, so it matches nothing and the first row, Athens, is selected,
// position 2.
INSTANTIATE_TEST_SUITE_P(Cases, SitesChoice,
                         ::testing::Values(SiteCase{"None", "", "Athens", 2},
                                           SiteCase{"ServersTextOtherCase", "HOSTB:4558", "Paris", 0},
                                           SiteCase{"ALabelIsNoServersText", "Berlin", "Athens", 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SitesChoiceEmpty, CannotBeConfirmedAndCancelLeavesNoResult)
{
    CUserAtDialog user{IDC_QUORVANESSERVERS_LIST};
    // A null array must act like an empty one: the dialog comes up with no entries and OK
    // disabled.
    CQuorvaneSServersChoiceDlg dialog(nullptr, LANG_ENGLISH);
    TShown shown;
    user.Then([&](HWND window) {
        shown = Look(window, IDC_QUORVANESSERVERS_LIST, IDC_QUORVANESSERVERS_LABEL);
        ASSERT_NE(nullptr, window);
        // Had this ended the dialog, DoModal would not return the IDCANCEL expected below.
        SendMessageA(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        Click(window, IDCANCEL);
    });

    EXPECT_EQ(IDCANCEL, dialog.DoModal());
    // A plain TEST has no TearDown, so the user is finished by hand here.
    user.Finish();

    EXPECT_TRUE(shown.up);
    EXPECT_TRUE(shown.entries.empty());
    EXPECT_FALSE(shown.okEnabled);
    EXPECT_EQ(-1, dialog.m_chosenIndex);
}

} // namespace
