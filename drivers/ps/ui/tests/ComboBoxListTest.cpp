// "listofcomboboxes" as the grid and the pages drive it: its messages and
// notifications, its rows placed from the top row, every scroll code, the
// scroll bar that comes with the rows that do not fit, and Tab through the
// rows and out of the grid of the test template.
#include "OptionListWindows.h"

#include <optional>
#include <string>
#include <vector>

#include "OptionListRead.h"
#include "platform/win32/Utf16.h"
#include "ui/OptionControlMessages.h"

namespace {

// A row's options, marks and current option as "One|Two 01 @1".
std::string Describe(HWND row)
{
    // A row with nothing current shows -1. Three options with the last one marked and the second
    // current read "One|Two|One 001 @1".
    const TOptionList options = ReadOptionList(row);
    std::string text, marks;
    for (size_t i = 0; i < options.texts.size(); ++i)
        text += (i ? "|" : "") + options.texts[i];
    for (bool mark : options.marks)
        marks += mark ? '1' : '0';
    return text + " " + marks + " @" + std::to_string(options.current);
}

// Helpers that build a list and read its layout back from the real windows. Shown compares against
// m_rowHeight, so MakeList has to run first, or the test has to set the height itself as the
// grid's test does.
class ComboBoxList : public OptionListWindows
{
protected:
    // A list as high as the given whole rows and a few pixels more.
    HWND MakeList(int rows)
    {
        // The height is provisional: the list has to exist before it can be asked for its field
        // height, and only then can it be sized in whole rows.
        HWND list = Control("listofcomboboxes", "", 200, 100);
        EXPECT_NE(nullptr, list);
        if (!list)
            return nullptr;
        m_rowHeight = int(SendMessageA(list, LCB_FIELD_HEIGHT, 0, 0)) + LCB_ROW_MARGIN;
        // The three spare pixels are less than a row and must not make room for another. With rows
        // of 20, three rows give a list 63 high that still shows three.
        MoveWindow(list, 10, 10, 200, m_rowHeight * rows + 3, TRUE);
        return list;
    }
    static void AddRows(HWND list, int rows)
    {
        for (int i = 0; i < rows; ++i) {
            // Rows are numbered from 0 without gaps, so the number of rows so far is the id the
            // new one must get. That is what lets this be called again on a list that already has
            // rows.
            const int id = RowCount(list);
            const LRESULT row = SendMessageA(list, LCB_ADD_ROW, 0, 0);
            ASSERT_NE(-1, row);
            ASSERT_EQ(GetDlgItem(list, id), HWND(row));
            for (const char16_t* text : {u"Off", u"On"})
                SendMessageA(list, LCB_ADD_OPTION, WPARAM(id), LPARAM(text));
        }
    }
    static int RowCount(HWND list)
    {
        int count = 0;
        // Stops at the first id without a window, which is right only as long as the rows are
        // numbered without gaps.
        while (GetDlgItem(list, count))
            ++count;
        return count;
    }
    // The rows shown, top to bottom, each a row high and as wide as the
    // list less its scroll bar.
    std::vector<int> Shown(HWND list) const
    {
        std::vector<int> shown;
        RECT listRect = {};
        GetWindowRect(list, &listRect);
        for (int id = 0; HWND row = GetDlgItem(list, id); ++id) {
            // Skips and goes on instead of stopping, because a scrolled list has hidden rows above
            // the shown ones as well as below.
            if (!IsWindowVisible(row))
                continue;
            RECT rect = {};
            GetWindowRect(row, &rect);
            EXPECT_EQ(LONG(m_rowHeight), rect.bottom - rect.top) << "row " << id;
            EXPECT_EQ(listRect.right - listRect.left - kScrollWidth, rect.right - rect.left) << "row " << id;
            shown.push_back(id);
        }
        return shown;
    }
    // Where the rows shown stand, top to bottom.
    static std::vector<int> Tops(HWND list)
    {
        // Measured from the list's top edge, with both rectangles in screen coordinates. A row
        // that begins above the edge gives a negative number.
        std::vector<int> tops;
        RECT listRect = {};
        GetWindowRect(list, &listRect);
        for (int id = 0; HWND row = GetDlgItem(list, id); ++id) {
            RECT rect = {};
            GetWindowRect(row, &rect);
            if (IsWindowVisible(row))
                tops.push_back(int(rect.top - listRect.top));
        }
        return tops;
    }
    // Sends the size the list already has. Moving the window to the same size would bring no
    // WM_SIZE, and so no new layout.
    void Relayout(HWND list) const
    {
        RECT rect = {};
        GetClientRect(list, &rect);
        SendMessageA(list, WM_SIZE, 0, MAKELPARAM(rect.right, rect.bottom));
    }

    int m_rowHeight = 0;
};

// One message to the list and row 0 as it must read afterwards. At most one of text and find is
// given, and it replaces lParam.
struct TListMessageCase {
    const char* name;
    UINT message;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    const char16_t* text = nullptr;   // lParam: this text
    const char* find = nullptr;       // lParam: a search of this text
    // The option after which the search begins. With "One" at 0 and 2, a start of 0 finds the one
    // at 2, while searching from the start finds 0.
    WORD start = MCSB_FIND_FROM_START;
    // Left empty where the answer is not compared; row 0 is then the only evidence.
    std::optional<LRESULT> result = std::nullopt;
    const char* row0;                 // row 0 afterwards
};

TEST_F(ComboBoxList, AnswersItsMessagesAndTellsItsParentWhatTheUserPicked)
{
    HWND list = MakeList(4);
    ASSERT_NE(nullptr, list);
    for (int id = 0; id < 2; ++id) {
        const LRESULT row = SendMessageA(list, LCB_ADD_ROW, 0, 0);
        ASSERT_EQ(GetDlgItem(list, id), HWND(row)) << id;
    }
    // The cases build on each other, since each message changes row 0 for the next. A successful
    // search also makes the option it finds current, which is why the number after @ moves with
    // each find, while a failed one leaves it alone. Messages to rows that don't exist must leave
    // row 0 untouched.
    const TListMessageCase cases[] = {
        {.name = "an option", .message = LCB_ADD_OPTION, .text = u"One", .result = 0, .row0 = "One 0 @-1"},
        {.name = "another", .message = LCB_ADD_OPTION, .text = u"Two", .result = 1, .row0 = "One|Two 00 @-1"},
        {.name = "the same text again", .message = LCB_ADD_OPTION, .text = u"One", .result = 2,
         .row0 = "One|Two|One 000 @-1"},
        {.name = "to no row", .message = LCB_ADD_OPTION, .wParam = 7, .text = u"Three", .result = CB_ERR,
         .row0 = "One|Two|One 000 @-1"},
        {.name = "nothing current", .message = LCB_GET_CURRENT, .result = CB_ERR, .row0 = "One|Two|One 000 @-1"},
        {.name = "made current", .message = LCB_SET_CURRENT, .lParam = 1, .result = 1, .row0 = "One|Two|One 000 @1"},
        {.name = "read back", .message = LCB_GET_CURRENT, .result = 1, .row0 = "One|Two|One 000 @1"},
        {.name = "found from the first", .message = LCB_FIND_EXACT, .find = "One", .result = 0,
         .row0 = "One|Two|One 000 @0"},
        {.name = "found after the start", .message = LCB_FIND_EXACT, .find = "One", .start = 0, .result = 2,
         .row0 = "One|Two|One 000 @2"},
        {.name = "found whatever the case", .message = LCB_FIND_EXACT, .find = "two", .result = 1,
         .row0 = "One|Two|One 000 @1"},
        {.name = "a text's start is not found", .message = LCB_FIND_EXACT, .find = "On", .result = CB_ERR,
         .row0 = "One|Two|One 000 @1"},
        {.name = "one mark", .message = LCB_MARK, .lParam = MAKELPARAM(2, 1), .row0 = "One|Two|One 001 @1"},
        {.name = "a mark of no row", .message = LCB_MARK, .wParam = 9, .lParam = MAKELPARAM(0, 1), .result = 0,
         .row0 = "One|Two|One 001 @1"},
        {.name = "every mark set", .message = LCB_MARK_ALL, .lParam = MAKELPARAM(0, 1),
         .row0 = "One|Two|One 111 @1"},
        {.name = "every mark cleared", .message = LCB_MARK_ALL, .lParam = MAKELPARAM(1, 0),
         .row0 = "One|Two|One 000 @1"},
    };
    for (const TListMessageCase& c : cases) {
        SCOPED_TRACE(c.name);
        LPARAM lParam = c.lParam;
        // Kept on the stack, which is enough because SendMessage returns only when the list has
        // finished with it.
        TMcsbFind find{c.find, c.start};
        if (c.text)
            lParam = LPARAM(c.text);
        if (c.find)
            lParam = LPARAM(&find);
        const LRESULT result = SendMessageA(list, c.message, c.wParam, lParam);
        if (c.result) {
            EXPECT_EQ(*c.result, result);
        }
        EXPECT_EQ(c.row0, Describe(GetDlgItem(list, 0)));
    }
    RECT row = {};
    GetWindowRect(GetDlgItem(list, 0), &row);
    // The reverse of the sum in MakeList: a row's real height less its margin must be the field
    // height the list reports.
    EXPECT_EQ(row.bottom - row.top - LCB_ROW_MARGIN, SendMessageA(list, LCB_FIELD_HEIGHT, 0, 0));

    // A user's pick in the second row.
    SendMessageA(list, LCB_ADD_OPTION, 1, LPARAM(u"Left"));
    SendMessageA(list, LCB_ADD_OPTION, 1, LPARAM(u"Right"));
    // Forgets everything sent so far, so the comparison below sees only what the pick causes.
    Commands().clear();
    // The pick is made in the innermost box, inside the row, inside the list. It has to travel up
    // through both before the parent hears of it.
    ASSERT_TRUE(QvUserChoose(GetDlgItem(GetDlgItem(list, 1), HLVCB_INNER_BOX), 1));
    // The parent gets the list's own id, 100, and not the row's; which row was meant is in the low
    // word of the last value.
    EXPECT_EQ((std::vector<TParentCommand>{{100, LCB_PICKED, MAKELPARAM(1, LCB_PICKED)}}), Commands());
    EXPECT_EQ(1, SendMessageA(list, LCB_GET_CURRENT, 1, 0));

    // Rows go, the scroll bar and the measuring row stay.
    SendMessageA(list, LCB_RESET, 0, 0);
    EXPECT_EQ(nullptr, GetDlgItem(list, 0));
    EXPECT_EQ(nullptr, GetDlgItem(list, 1));
    // With its rows gone, the list must refuse an option for row 0 just as it refused one for row
    // 7 before.
    EXPECT_EQ(CB_ERR, SendMessageA(list, LCB_ADD_OPTION, 0, LPARAM(u"One")));
    EXPECT_NE(nullptr, GetDlgItem(list, LCB_SCROLL_BAR));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(list, LCB_MEASURE)));
    const LRESULT again = SendMessageA(list, LCB_ADD_ROW, 0, 0);
    EXPECT_EQ(GetDlgItem(list, 0), HWND(again)) << "numbered from 0 again";
    EXPECT_EQ(std::vector<int>{0}, Shown(list));
}

// A scroll request with the top row before and after it. The position counts only for the two
// thumb codes.
struct TScrollCase {
    const char* name;
    int code;
    int position;
    int from;     // the top row before
    int top;      // the top row after
    int key = 0;  // the code asked for by this key on the scroll bar
};

// Seven rows, three shown: the top row runs from 0 to 4.
TEST_F(ComboBoxList, EveryScrollCodeMovesTheTopRowWithinTheRows)
{
    HWND list = MakeList(3);
    ASSERT_NE(nullptr, list);
    AddRows(list, 7);
    // Newly added rows stand a pixel too high until the list is laid out, and the cases compare
    // exact positions.
    Relayout(list);
    HWND bar = GetDlgItem(list, LCB_SCROLL_BAR);
    // A page is the three rows shown, and the result is held between 0 and 4. Page up from 4 gives
    // 1, and from 2 it stops at 0; page down from 2 would reach 5 and stops at 4, as does a thumb
    // position of 9.
    const TScrollCase cases[] = {
        {.name = "line up at the top", .code = SB_LINEUP, .position = 0, .from = 0, .top = 0},
        {.name = "line up", .code = SB_LINEUP, .position = 0, .from = 2, .top = 1},
        {.name = "line up by key", .code = SB_LINEUP, .position = 0, .from = 2, .top = 1, .key = VK_UP},
        {.name = "line down", .code = SB_LINEDOWN, .position = 0, .from = 3, .top = 4},
        {.name = "line down with no row below", .code = SB_LINEDOWN, .position = 0, .from = 4, .top = 4},
        {.name = "page up past the first", .code = SB_PAGEUP, .position = 0, .from = 2, .top = 0},
        {.name = "page up", .code = SB_PAGEUP, .position = 0, .from = 4, .top = 1},
        {.name = "page down with a full page below", .code = SB_PAGEDOWN, .position = 0, .from = 0, .top = 3},
        {.name = "page down near the end", .code = SB_PAGEDOWN, .position = 0, .from = 2, .top = 4},
        {.name = "page down by key", .code = SB_PAGEDOWN, .position = 0, .from = 1, .top = 4, .key = VK_NEXT},
        {.name = "home", .code = SB_TOP, .position = 0, .from = 4, .top = 0, .key = VK_HOME},
        {.name = "top", .code = SB_TOP, .position = 0, .from = 3, .top = 0},
        {.name = "bottom", .code = SB_BOTTOM, .position = 0, .from = 0, .top = 4},
        {.name = "thumb position", .code = SB_THUMBPOSITION, .position = 2, .from = 0, .top = 2},
        {.name = "thumb position past the last", .code = SB_THUMBPOSITION, .position = 9, .from = 0, .top = 4},
        {.name = "thumb track", .code = SB_THUMBTRACK, .position = 1, .from = 3, .top = 1},
        {.name = "end of scrolling is ignored", .code = SB_ENDSCROLL, .position = 0, .from = 2, .top = 2},
    };
    for (const TScrollCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Brings the list to the case's starting row, so the cases don't depend on each other. The
        // notification this may cause is thrown away on the next line.
        SendMessageA(list, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, c.from), LPARAM(bar));
        Commands().clear();
        if (c.key) {
            // The key goes to the scroll bar and not to the list, so the bar itself has to turn it
            // into the scroll message its parent acts on.
            SendMessageA(bar, WM_KEYDOWN, WPARAM(c.key), 1);
            // The flags of a real key release: a repeat count of 1, with the bits for "was down"
            // and "going up" set.
            SendMessageA(bar, WM_KEYUP, WPARAM(c.key), LPARAM(0xC0000001));
        } else {
            SendMessageA(list, WM_VSCROLL, MAKEWPARAM(c.code, c.position), LPARAM(bar));
        }
        EXPECT_EQ((std::vector<int>{c.top, c.top + 1, c.top + 2}), Shown(list));
        EXPECT_EQ((std::vector<int>{0, m_rowHeight, 2 * m_rowHeight}), Tops(list));
        // The bar's thumb must agree with the rows, whichever way the scrolling was asked for.
        EXPECT_EQ(c.top, GetScrollPos(bar, SB_CTL));
        // The parent is told only if the top row really moved. A request that is stopped at either
        // end, or one that is ignored, must stay silent.
        const std::vector<TParentCommand> told =
            c.top == c.from ? std::vector<TParentCommand>{}
                            : std::vector<TParentCommand>{{100, LCB_TOP_CHANGED, LPARAM(c.top)}};
        EXPECT_EQ(told, Commands());
    }
}

// The number of rows in a list that shows three. The range ends at the last possible top row,
// which is the rows less three: 4 gives 1 and 5 gives 2.
struct TOverflowCase {
    int rows;
    bool enabled;   // the scroll bar
    int last;       // its range's end
};

TEST_F(ComboBoxList, RowsThatDoNotFitEnableTheScrollBarAndEnablingPassesToTheChildren)
{
    HWND list = MakeList(3);
    ASSERT_NE(nullptr, list);
    HWND bar = GetDlgItem(list, LCB_SCROLL_BAR);
    // The bar has to be a tab stop, because Tab goes to it after the last row when there is
    // something to scroll.
    EXPECT_EQ(DWORD(WS_TABSTOP), DWORD(GetWindowLongA(bar, GWL_STYLE)) & WS_TABSTOP);
    const TOverflowCase cases[] = {
        {.rows = 0, .enabled = false, .last = 0},
        {.rows = 3, .enabled = false, .last = 0},
        {.rows = 4, .enabled = true, .last = 1},
        {.rows = 5, .enabled = true, .last = 2},
    };
    for (const TOverflowCase& c : cases) {
        SCOPED_TRACE(c.rows);
        // The cases give totals, while AddRows takes the number to add. The totals must therefore
        // not go down from one case to the next.
        AddRows(list, c.rows - RowCount(list));
        EXPECT_EQ(c.enabled, IsWindowEnabled(bar) != FALSE);
        int first = -1, last = -1;
        GetScrollRange(bar, SB_CTL, &first, &last);
        // The range is compared only while the bar is enabled; for a disabled bar the case's end
        // value is not looked at.
        if (c.enabled) {
            EXPECT_EQ(0, first);
            EXPECT_EQ(c.last, last);
        }
        RECT rect = {};
        GetWindowRect(bar, &rect);
        EXPECT_EQ(LONG(3 * m_rowHeight), rect.bottom - rect.top) << "as high as the rows shown";
    }
    EXPECT_EQ((std::vector<int>{0, 1, 2}), Shown(list)) << "a row added below the shown ones is hidden";
    EXPECT_EQ((std::vector<int>{-1, m_rowHeight - 1, 2 * m_rowHeight - 1}), Tops(list))
        << "a row stands a pixel higher until the list is laid out";
    Relayout(list);
    EXPECT_EQ((std::vector<int>{0, m_rowHeight, 2 * m_rowHeight}), Tops(list));

    EnableWindow(list, FALSE);
    // A shown row, a row scrolled out of sight and the scroll bar: disabling the list has to reach
    // hidden children too.
    for (int id : {0, 4, int(LCB_SCROLL_BAR)})
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(list, id))) << id;
    EnableWindow(list, TRUE);
    for (int id : {0, 4, int(LCB_SCROLL_BAR)})
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(list, id))) << id;
    // Two rows fit in the three places. Enabling the list again must then enable the rows but not
    // the bar, so it can't simply enable every child.
    SendMessageA(list, LCB_RESET, 0, 0);
    AddRows(list, 2);
    EnableWindow(list, FALSE);
    EnableWindow(list, TRUE);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(list, 1)));
    EXPECT_FALSE(IsWindowEnabled(bar)) << "without rows to scroll to";
}

// One press of Tab, or of Shift+Tab, with the place the focus must reach and the top row
// afterwards.
struct TTabCase {
    const char* name;
    bool shift;
    const char* focus;   // "Before", "After", "bar" or "row <n>"
    int top;
};

// The grid of the test template, between its buttons, five rows in three.
TEST_F(ComboBoxList, TabWalksTheRowsScrollingAndLeavesTheGridBothWays)
{
    HWND dialog = Dialog(9105);
    ASSERT_NE(nullptr, dialog) << GetLastError();
    // The grid is a box that holds two windows side by side in step: the list of option rows and
    // the list of names.
    HWND box = GetDlgItem(dialog, 100);
    HWND list = GetDlgItem(box, MCSB_LIST);
    // The font a page's dialog gives its controls: the names' rows follow
    // the option rows.
    SendMessageA(box, WM_SETFONT, WPARAM(Font()), FALSE);
    for (int row = 0; row < 5; ++row) {
        const std::u16string name = u"Feature " + QvUtf16(std::to_string(row));
        SendMessageA(box, MCSB_ADD_ROW, 0, LPARAM(name.c_str()));
        for (const char16_t* text : {u"Off", u"On"})
            SendMessageA(box, MCSB_ADD_OPTION, WPARAM(row), LPARAM(text));
    }
    // This list comes from the template and not from MakeList, so the height is set here. It is
    // asked for after the font has been set, which the row height may depend on.
    m_rowHeight = int(SendMessageA(list, LCB_FIELD_HEIGHT, 0, 0)) + LCB_ROW_MARGIN;
    RECT rect = {};
    GetWindowRect(box, &rect);
    // Only the message is sent; the window keeps its real size. The height given leaves room for
    // the caption, both borders and three rows, with five pixels to spare, so two of the five rows
    // need scrolling.
    SendMessageA(box, WM_SIZE, 3, MAKELPARAM(rect.right - rect.left, kCaption + 2 * kBorder + 3 * m_rowHeight + 5));
    const auto focusName = [&]() -> std::string {
        HWND focus = GetFocus();
        if (focus == GetDlgItem(dialog, 101))
            return "Before";
        if (focus == GetDlgItem(dialog, 102))
            return "After";
        if (focus == GetDlgItem(list, LCB_SCROLL_BAR))
            return "bar";
        // The focus may sit on a window inside the row, so the row's children count as the row
        // itself.
        for (int row = 0; HWND window = GetDlgItem(list, row); ++row)
            if (focus == window || IsChild(window, focus))
                return "row " + std::to_string(row);
        // Matches no case, so a focus that gets lost shows up as a failure with this word.
        return "elsewhere";
    };
    // Each press starts from where the one before left the focus. The list scrolls only as far as
    // needed: with rows 0 to 2 shown, row 3 brings the top to 1 and row 4 to 2, and going back the
    // top stays at 2 until row 1 is reached. Leaving past the scroll bar returns the top to 0, and
    // Shift+Tab from outside enters at row 0, not at the bar or the last row.
    const TTabCase walk[] = {
        {.name = "into the grid", .shift = false, .focus = "row 0", .top = 0},
        {.name = "down", .shift = false, .focus = "row 1", .top = 0},
        {.name = "to the last shown", .shift = false, .focus = "row 2", .top = 0},
        {.name = "below the shown rows", .shift = false, .focus = "row 3", .top = 1},
        {.name = "to the last row", .shift = false, .focus = "row 4", .top = 2},
        {.name = "after the last row", .shift = false, .focus = "bar", .top = 2},
        {.name = "back from the scroll bar", .shift = true, .focus = "row 4", .top = 2},
        {.name = "up", .shift = true, .focus = "row 3", .top = 2},
        {.name = "to the top row", .shift = true, .focus = "row 2", .top = 2},
        {.name = "above the shown rows", .shift = true, .focus = "row 1", .top = 1},
        {.name = "down again", .shift = false, .focus = "row 2", .top = 1},
        {.name = "and on", .shift = false, .focus = "row 3", .top = 1},
        {.name = "scrolling", .shift = false, .focus = "row 4", .top = 2},
        {.name = "to the scroll bar", .shift = false, .focus = "bar", .top = 2},
        {.name = "out of the grid, scrolled back", .shift = false, .focus = "After", .top = 0},
        {.name = "back into the grid", .shift = true, .focus = "row 0", .top = 0},
        {.name = "out before it", .shift = true, .focus = "Before", .top = 0},
    };
    SetFocus(GetDlgItem(dialog, 101));
    for (const TTabCase& c : walk) {
        SCOPED_TRACE(c.name);
        Key(VK_TAB, c.shift);
        Advance(250);
        EXPECT_EQ(c.focus, focusName());
        EXPECT_EQ(c.top, GetScrollPos(GetDlgItem(list, LCB_SCROLL_BAR), SB_CTL));
        // The names stand in a window of their own, which must scroll by itself to the same row or
        // they would label the wrong options.
        EXPECT_EQ(c.top, SendMessageA(GetDlgItem(box, MCSB_NAMES), LB_GETTOPINDEX, 0, 0)) << "the names follow";
    }

    // The same must hold when the top row is set by a message to the grid and no focus moves.
    SendMessageA(box, MCSB_SET_TOP, 1, 0);
    EXPECT_EQ(1, SendMessageA(GetDlgItem(box, MCSB_NAMES), LB_GETTOPINDEX, 0, 0));

    // Without a scroll bar to go to, the last row leaves the grid.
    SendMessageA(box, MCSB_RESET, 0, 0);
    // Two rows in a grid with room for three: the bar has nothing to scroll and is disabled, so
    // Tab can't stop there.
    for (int row = 0; row < 2; ++row)
        SendMessageA(box, MCSB_ADD_ROW, 0, LPARAM(u"Feature"));
    // Only the focus is compared for these, since nothing can scroll.
    const TTabCase fitting[] = {
        {.name = "into the grid", .shift = false, .focus = "row 0", .top = 0},
        {.name = "down", .shift = false, .focus = "row 1", .top = 0},
        {.name = "out after the last", .shift = false, .focus = "After", .top = 0},
    };
    SetFocus(GetDlgItem(dialog, 101));
    for (const TTabCase& c : fitting) {
        SCOPED_TRACE(c.name);
        Key(VK_TAB, c.shift);
        Advance(250);
        EXPECT_EQ(c.focus, focusName());
    }

    // Without rows the focus goes on to the dialog's next control.
    SendMessageA(box, MCSB_RESET, 0, 0);
    SetFocus(GetDlgItem(dialog, 101));
    Key(VK_TAB, false);
    Advance(250);
    EXPECT_EQ("After", focusName());
}

} // namespace
