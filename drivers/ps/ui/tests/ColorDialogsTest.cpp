// The colour correction and colour balance dialogs run modally on a
// printer's UiData, a user's changes made from inside their loops, each
// case ended with one of their buttons.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "ColourSheet.h"
#include "ConflictsAnswer.h"
#include "OptionListRead.h"
#include "platform/ui/CommCtrl.h"
#include "platform/ui/UiTest.h"
#include "ui/ColorDialogs.h"

namespace {

// Four values in a fixed order, the same as in the id arrays below: text, graphics, images and
// CMYK for the corrections; cyan, magenta, yellow and black for the balance.
typedef std::array<SHORT, 4> TValues;

const std::vector<std::string> kRgbMethods = {"None", "Automatic", "Vivid colours", "Photographic",
                                              "Match the screen"};
// The position in this list is not the stored value: the entries carry 0, 1, 5, 6 and 7, so the
// third entry stands for 5.
const std::vector<std::string> kCmykMethods = {"None", "Automatic", "US press (SWOP)", "European press (Euroscale)",
                                               "Japanese press"};
// Index n here goes with index n of a TValues, so the order of both arrays must match the
// functions that read and write the fields.
const int kLists[4] = {IDC_CORRECTION_TEXT, IDC_CORRECTION_GRAPHICS, IDC_CORRECTION_IMAGES, IDC_CORRECTION_CMYK};
const int kBars[4] = {IDC_BALANCE_CYAN_BAR, IDC_BALANCE_MAGENTA_BAR, IDC_BALANCE_YELLOW_BAR, IDC_BALANCE_BLACK_BAR};

// The correction fields are read as SHORT so that both dialogs can share one value type and one
// table of cases.
TValues Corrections(const PSDEVMODE& d)
{
    return {SHORT(d.rgbText), SHORT(d.rgbGraphics), SHORT(d.rgbImages), SHORT(d.cmykCorrection)};
}
void SetCorrections(PSDEVMODE& d, const TValues& v)
{
    d.rgbText = WORD(v[0]), d.rgbGraphics = WORD(v[1]), d.rgbImages = WORD(v[2]), d.cmykCorrection = WORD(v[3]);
}
TValues Balance(const PSDEVMODE& d)
{
    return {d.balanceCyan, d.balanceMagenta, d.balanceYellow, d.balanceBlack};
}
// Sets only the balance fields, just as SetCorrections sets only its own; the test relies on this
// to prepare the two halves separately.
void SetBalance(PSDEVMODE& d, const TValues& v)
{
    d.balanceCyan = v[0], d.balanceMagenta = v[1], d.balanceYellow = v[2], d.balanceBlack = v[3];
}

// Reads the value stored with each entry, which is what a dialog maps a selection to, as opposed
// to the entry's index.
std::vector<LRESULT> ItemValues(HWND combo)
{
    std::vector<LRESULT> values;
    for (LRESULT i = 0, count = SendMessageA(combo, CB_GETCOUNT, 0, 0); i < count; ++i)
        values.push_back(SendMessageA(combo, CB_GETITEMDATA, WPARAM(i), 0));
    return values;
}

std::string Text(HWND dialog, int id)
{
    char text[32] = {};
    GetDlgItemTextA(dialog, id, text, sizeof(text));
    return text;
}

// What the balance dialog shows: each edit's text and its bar's position.
void ExpectBalanceShown(HWND dialog, const TValues& values)
{
    // Each edit's id is one below its bar's, so the resource ids must stay in such pairs for this
    // check to find the text.
    for (int n = 0; n < 4; ++n) {
        EXPECT_EQ(std::to_string(values[n]), Text(dialog, kBars[n] - 1)) << n;
        EXPECT_EQ(values[n], SendDlgItemMessageA(dialog, kBars[n], TBM_GETPOS, 0, 0)) << n;
    }
}

// Pairs of a control id and its help topic, closed by a pair of zeros, as WinHelp expects. The
// zeros are compared too, so a table without its end would not match.
const std::vector<DWORD> kCorrectionHelp = {5300, 5099, 5301, 5099, 5302, 5134, 5303, 5134, 5304, 5135, 5305, 5135,
                                             5306, 5136, 5307, 5136, 5308, 5137, 5309, 5137, 5310, 5137, 0,    0};
const std::vector<DWORD> kBalanceHelp = {5320, 5099, 5321, 5138, 5322, 5138, 5323, 5138, 5324, 5139,
                                         5325, 5139, 5326, 5139, 5327, 5141, 5328, 5141, 5329, 5141,
                                         5330, 5140, 5331, 5140, 5332, 5140, 0,    0};

// The help button opens the sheet's help at its contents; a control's help
// and its context menu answer from the dialog's own table.
void ExpectHelp(HWND dialog, int control, const std::vector<DWORD>& pairs)
{
    // Drops requests left by earlier cases, so that the count of three below holds for this dialog
    // alone.
    QvTakeHelpRequests();
    QvUiClick(GetDlgItem(dialog, IDC_COLOR_DIALOG_HELP));
    HELPINFO info = {sizeof(info), HELPINFO_WINDOW, control, GetDlgItem(dialog, control), 0, {0, 0}};
    // WM_HELP brings the control inside the structure, while WM_CONTEXTMENU brings its window in
    // wParam; both must lead to the same table.
    SendMessageW(dialog, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
    SendMessageW(dialog, WM_CONTEXTMENU, WPARAM(GetDlgItem(dialog, control)), 0);
    const std::vector<QvHelpRequest> requests = QvTakeHelpRequests();
    // Fatal, because the checks below index all three requests.
    ASSERT_EQ(3u, requests.size());
    EXPECT_EQ(dialog, requests[0].window);
    EXPECT_EQ(UINT(HELP_FINDER), requests[0].command);
    EXPECT_EQ(UINT(HELP_WM_HELP), requests[1].command);
    EXPECT_EQ(UINT(HELP_CONTEXTMENU), requests[2].command);
    for (size_t i = 1; i < 3; ++i) {
        ASSERT_NE(0u, requests[i].data) << i;
        // The data is the address of the dialog's table, read here after the messages have
        // returned. As many values are read as are expected, so the table has to be at least that
        // long.
        const auto* given = reinterpret_cast<const DWORD*>(requests[i].data);
        EXPECT_EQ(pairs, std::vector<DWORD>(given, given + pairs.size())) << i;
    }
}

// The stored values go into the device mode before the dialog opens, user runs while it is open,
// and after is compared once button has closed it.
struct TDialogCase {
    const char* name;
    int templateId;
    TValues stored;
    std::function<void(HWND)> user;   // inside the dialog, before its button
    int button;
    TValues after;
};

} // namespace

// All cases share one sheet, so both groups of values are set anew for each. A modal call does not
// return until the dialog closes, which is why the user's actions are handed over beforehand.
TEST(ColorDialogs, WorkOnACopyThatOnlyOkWritesBack)
{
    CColourSheet sheet(PPD_MANUAL_COLOUR);
    ASSERT_NO_FATAL_FAILURE(sheet.Open());
    CConflictsAnswer answer;   // answers these dialogs as it answers any modal one
    const TDialogCase cases[] = {
        {"the lists offer their methods with the stored values selected", IDD_COLOR_CORRECTION, {3, 0, 4, 6},
         [](HWND d) {
             for (int list : kLists) {
                 // The three RGB lists share one set of methods; only the CMYK list has texts and
                 // values of its own.
                 const bool cmyk = list == IDC_CORRECTION_CMYK;
                 EXPECT_EQ(cmyk ? kCmykMethods : kRgbMethods, OptionTexts(GetDlgItem(d, list))) << list;
                 const std::vector<LRESULT> values = cmyk ? std::vector<LRESULT>{0, 1, 5, 6, 7}
                                                          : std::vector<LRESULT>{0, 1, 2, 3, 4};
                 EXPECT_EQ(values, ItemValues(GetDlgItem(d, list))) << list;
             }
             // The stored 3, 0 and 4 are also the RGB positions, but the CMYK value 6 is the
             // fourth entry of 0, 1, 5, 6, 7 and so shows at index 3.
             const int selected[4] = {3, 0, 4, 3};
             for (int n = 0; n < 4; ++n)
                 EXPECT_EQ(selected[n], OptionCurrent(GetDlgItem(d, kLists[n]))) << n;
             CColourSheet::Paint(d, "colour-correction");
         },
         IDOK, {3, 0, 4, 6}},
        {"a CMYK value only the RGB lists offer shows the first entry, and OK keeps it", IDD_COLOR_CORRECTION,
         {0, 0, 0, 2}, [](HWND d) { EXPECT_EQ(0, OptionCurrent(GetDlgItem(d, IDC_CORRECTION_CMYK))); }, IDOK,
         {0, 0, 0, 2}},
        {"a value of no list's shows the first entry, and OK keeps it", IDD_COLOR_CORRECTION, {9, 0, 0, 0},
         [](HWND d) { EXPECT_EQ(0, OptionCurrent(GetDlgItem(d, IDC_CORRECTION_TEXT))); }, IDOK, {9, 0, 0, 0}},
        {"each list's pick written by OK", IDD_COLOR_CORRECTION, {0, 0, 0, 0},
         [](HWND d) {
             // OK must write the picked entry's value, not its index: "Japanese press" is at index
             // 4 but is stored as 7. The others give 2, 1 and 4.
             QvUiSelect(GetDlgItem(d, IDC_CORRECTION_TEXT), "Vivid colours");
             QvUiSelect(GetDlgItem(d, IDC_CORRECTION_GRAPHICS), "Automatic");
             QvUiSelect(GetDlgItem(d, IDC_CORRECTION_IMAGES), "Match the screen");
             QvUiSelect(GetDlgItem(d, IDC_CORRECTION_CMYK), "Japanese press");
         },
         IDOK, {2, 1, 4, 7}},
        {"Cancel after picks writes nothing", IDD_COLOR_CORRECTION, {1, 2, 3, 5},
         [](HWND d) {
             // Both a shared RGB kind of list and the CMYK one are changed, so a pick written at
             // once instead of on OK would show in the values afterwards.
             QvUiSelect(GetDlgItem(d, IDC_CORRECTION_TEXT), "None");
             QvUiSelect(GetDlgItem(d, IDC_CORRECTION_CMYK), "Japanese press");
         },
         IDCANCEL, {1, 2, 3, 5}},
        {"the second closing button writes nothing either", IDD_COLOR_CORRECTION, {1, 2, 3, 5},
         [](HWND d) { QvUiSelect(GetDlgItem(d, IDC_CORRECTION_IMAGES), "None"); }, IDC_COLOR_DIALOG_CLOSE,
         {1, 2, 3, 5}},
        {"each value shown signed beside its bar, the focus on cyan's", IDD_COLOR_BALANCE, {-5, 0, 3, 5},
         [](HWND d) {
             ExpectBalanceShown(d, {-5, 0, 3, 5});
             for (int bar : kBars) {
                 // Each bar has to be given the signed range itself; without it a negative value
                 // could not be shown as a position.
                 EXPECT_EQ(BALANCE_MINIMUM, SendDlgItemMessageA(d, bar, TBM_GETRANGEMIN, 0, 0)) << bar;
                 EXPECT_EQ(BALANCE_MAXIMUM, SendDlgItemMessageA(d, bar, TBM_GETRANGEMAX, 0, 0)) << bar;
             }
             EXPECT_EQ(GetDlgItem(d, IDC_BALANCE_CYAN_BAR), GetFocus());
             CColourSheet::Paint(d, "colour-balance");
         },
         IDOK, {-5, 0, 3, 5}},
        {"at -5 nothing goes lower, at +5 nothing higher", IDD_COLOR_BALANCE, {-5, 5, 0, 0},
         [](HWND d) {
             // Cyan starts at the minimum and magenta at the maximum, so each kind of step in that
             // direction must be stopped, in the text as well as in the bar.
             for (UINT code : {TB_LINEUP, TB_PAGEUP})
                 QvUserMoveTrackBar(GetDlgItem(d, IDC_BALANCE_CYAN_BAR), code);
             for (UINT code : {TB_LINEDOWN, TB_PAGEDOWN})
                 QvUserMoveTrackBar(GetDlgItem(d, IDC_BALANCE_MAGENTA_BAR), code);
             ExpectBalanceShown(d, {-5, 5, 0, 0});
         },
         IDOK, {-5, 5, 0, 0}},
        {"a line and a page are one step each, a thumb goes where it is let go", IDD_COLOR_BALANCE, {0, 0, 0, 0},
         [](HWND d) {
             // Down adds and up subtracts, and a page moves by 1 just as a line does: from 0 this
             // gives 1, -1 and -1, while the drag puts black at -4 directly.
             QvUserMoveTrackBar(GetDlgItem(d, IDC_BALANCE_CYAN_BAR), TB_PAGEDOWN);
             QvUserMoveTrackBar(GetDlgItem(d, IDC_BALANCE_MAGENTA_BAR), TB_LINEUP);
             QvUserMoveTrackBar(GetDlgItem(d, IDC_BALANCE_YELLOW_BAR), TB_PAGEUP);
             QvUserDragTrackBar(GetDlgItem(d, IDC_BALANCE_BLACK_BAR), -4);
             ExpectBalanceShown(d, {1, -1, -1, -4});
         },
         IDOK, {1, -1, -1, -4}},
        {"Cancel after moves writes nothing", IDD_COLOR_BALANCE, {1, 2, 3, 4},
         [](HWND d) {
             // Leaves 5 for cyan and 3 for black on screen, while the device mode must still hold
             // 1 and 4 after Cancel.
             QvUserDragTrackBar(GetDlgItem(d, IDC_BALANCE_CYAN_BAR), 5);
             QvUserMoveTrackBar(GetDlgItem(d, IDC_BALANCE_BLACK_BAR), TB_LINEUP);
         },
         IDCANCEL, {1, 2, 3, 4}},
        {"an edit's text and another control's scroll change nothing", IDD_COLOR_BALANCE, {0, 0, 0, 0},
         [](HWND d) {
             // The edit only displays the value: its text is changed to "4", yet OK still writes 0
             // for cyan.
             SetDlgItemTextA(d, IDC_BALANCE_CYAN, "4");
             // The scroll names an edit as its source, not one of the bars, so the dialog must
             // answer FALSE and leave the value alone.
             EXPECT_FALSE(SendMessageA(d, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 3),
                                       LPARAM(GetDlgItem(d, IDC_BALANCE_MAGENTA))));
             EXPECT_EQ("0", Text(d, IDC_BALANCE_MAGENTA));
         },
         IDOK, {0, 0, 0, 0}},
        {"the correction's help", IDD_COLOR_CORRECTION, {1, 2, 3, 5},
         [](HWND d) { ExpectHelp(d, IDC_CORRECTION_CMYK, kCorrectionHelp); }, IDCANCEL, {1, 2, 3, 5}},
        {"the balance's help", IDD_COLOR_BALANCE, {1, 2, 3, 4},
         [](HWND d) { ExpectHelp(d, IDC_BALANCE_YELLOW_BAR, kBalanceHelp); }, IDCANCEL, {1, 2, 3, 4}},
    };
    for (const TDialogCase& c : cases) {
        SCOPED_TRACE(c.name);
        const bool correction = c.templateId == IDD_COLOR_CORRECTION;
        // The dialog not under test gets 7 in each of its fields, a value its cases do not
        // otherwise use, so that a write to the wrong group is noticed.
        const TValues untouched = {7, 7, 7, 7};
        (correction ? SetCorrections : SetBalance)(sheet.DevMode(), c.stored);
        (correction ? SetBalance : SetCorrections)(sheet.DevMode(), untouched);
        // Must be armed before the dialog opens, because the next call blocks until a button has
        // closed it.
        answer.Arm(c.button, c.user);
        const INT_PTR result = DialogBoxParamW(GetLangResModule(), MAKEINTRESOURCEW(c.templateId), sheet.m_sheet,
                                               correction ? fnColorCorrectionDlg : fnColorBalanceDlg,
                                               reinterpret_cast<LPARAM>(sheet.m_uiData));
        // Confirms that a dialog did come up; without this a failed creation would show only as an
        // odd result or unchanged values.
        EXPECT_TRUE(answer.Take().shown);
        // Each dialog ends with the id of the button pressed, including the second closing button,
        // whose id is not turned into IDCANCEL.
        EXPECT_EQ(c.button, result);
        EXPECT_EQ(c.after, (correction ? Corrections : Balance)(sheet.DevMode()));
        EXPECT_EQ(untouched, (correction ? Balance : Corrections)(sheet.DevMode())) << "the other dialog's values";
    }
}
