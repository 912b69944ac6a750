// "multiplecatbox" as the core and the pages drive it: its messages and
// what it tells its parent, its layout for fixed metrics with the resize to
// whole rows, the column divider's drag, its focus passed on after a quarter
// of a second, the names drawn, and its creation.
#include "OptionListWindows.h"

#include <optional>
#include <string>
#include <vector>

#include "OptionListRead.h"
#include "platform/gdi/Snapshot.h"
#include "platform/ui/CommCtrl.h"
#include "platform/ui/Help.h"
#include "ui/OptionControlMessages.h"
#include "ui/SheetClasses.h"

namespace {

// Reads a caption back from the header child itself, so it checks what the control holds and not
// what the box was given. The buffer starts zeroed, so a column that gives no text reads as "".
std::string Caption(HWND box, int item)
{
    char text[64] = {};
    HDITEMA column = {};
    column.mask = HDI_TEXT;
    column.pszText = text;
    column.cchTextMax = sizeof(text);
    SendMessageA(GetDlgItem(box, MCSB_HEADER), HDM_GETITEMA, WPARAM(item), LPARAM(&column));
    return text;
}

// The width comes from the header's own item, which can differ from the width of the child window
// below it: the layout test expects the first column one pixel wider than the names list.
int ColumnWidth(HWND box, int item)
{
    HDITEMA column = {};
    column.mask = HDI_WIDTH;
    SendMessageA(GetDlgItem(box, MCSB_HEADER), HDM_GETITEMA, WPARAM(item), LPARAM(&column));
    return column.cxy;
}

// The box's rows as "name=value: option|option marks @current", joined by "; ".
std::string Rows(HWND box)
{
    // Two rows read like "Stapling=0: Off|On 01 @0; Bin=77: Upper 0 @-1", where @-1 means that no
    // option is current. A row without options keeps its separators, hence the three spaces in
    // "Stapling=0:   @-1".
    std::string rows;
    HWND names = GetDlgItem(box, MCSB_NAMES);
    const LRESULT count = SendMessageA(box, MCSB_ROW_COUNT, 0, 0);
    for (LRESULT row = 0; row < count; ++row) {
        // LB_GETTEXT takes no buffer size, so the row names used in these tests have to stay
        // shorter than 64 characters.
        char name[64] = {};
        SendMessageA(names, LB_GETTEXT, WPARAM(row), LPARAM(name));
        // The options come from the row's own window and the name from the names list, so a
        // mismatch between the two children shows up in the string.
        const TOptionList options = ReadOptionList(CategoryRow(box, int(row)));
        std::string texts, marks;
        for (size_t i = 0; i < options.texts.size(); ++i)
            texts += (i ? "|" : "") + options.texts[i];
        for (bool mark : options.marks)
            marks += mark ? '1' : '0';
        rows += (row ? "; " : "") + std::string(name) + "=" +
                std::to_string(SendMessageA(box, MCSB_GET_VALUE, WPARAM(row), 0)) + ": " + texts + " " + marks +
                " @" + std::to_string(options.current);
    }
    return rows;
}

// Where a child stands in the box, and its size.
RECT Place(HWND box, int id)
{
    // Both rectangles are in screen coordinates, so the difference counts from the box's outer
    // corner. In the result, right and bottom hold the width and height, not the far edges;
    // callers add left to right when they need an edge.
    RECT own = {}, child = {};
    GetWindowRect(box, &own);
    GetWindowRect(GetDlgItem(box, id), &child);
    return RECT{child.left - own.left, child.top - own.top, child.right - child.left, child.bottom - child.top};
}

// Takes a rectangle as Place returns it and gives "left,top widthxheight", for instance "1,1
// 298x18", so that a failed comparison prints readable numbers.
std::string Text(const RECT& place)
{
    return std::to_string(place.left) + "," + std::to_string(place.top) + " " + std::to_string(place.right) + "x" +
           std::to_string(place.bottom);
}

class CategoryBox : public OptionListWindows
{
protected:
    // The height is asked of the live list because it follows the font: read it again after a
    // WM_SETFONT, and do not keep a value across that message.
    int RowHeight(HWND box) const
    {
        return int(SendMessageA(GetDlgItem(box, MCSB_LIST), LCB_FIELD_HEIGHT, 0, 0)) + LCB_ROW_MARGIN;
    }
    // The index returned for the new row is what addresses it when its options are added. Options
    // go in the order given, so their position in the braces is their index.
    static void AddRow(HWND box, const char16_t* name, std::initializer_list<const char16_t*> options)
    {
        const LRESULT row = SendMessageA(box, MCSB_ADD_ROW, 0, LPARAM(name));
        // A fatal assertion ends only this helper, not the test that called it; it keeps -1 from
        // being used as a row index below.
        ASSERT_NE(-1, row);
        for (const char16_t* option : options)
            SendMessageA(box, MCSB_ADD_OPTION, WPARAM(row), LPARAM(option));
    }
};

// One message and the state it must leave. At most one of text and find should be set, since
// either replaces lParam and find would win over text.
struct TBoxMessageCase {
    const char* name;
    UINT message;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    const char16_t* text = nullptr;   // lParam: this text
    const char* find = nullptr;       // lParam: a search of this text
    WORD start = MCSB_FIND_FROM_START;
    // Left empty where the answer is not compared, as for setting the current option, a value or
    // marks; those cases rely on the rows alone.
    std::optional<LRESULT> result = std::nullopt;
    // Has no default because the rows are compared after each message, including those that only
    // read, which must leave them unchanged.
    const char* rows;                 // the rows afterwards
};

// All the cases run on one box, so each starts from the rows the one before it left. Inserting,
// removing or reordering a case changes the expected strings of those that follow.
TEST_F(CategoryBox, AnswersTheCoresMessagesAndTellsItsParentWhatTheUserPicked)
{
    HWND box = Control("multiplecatbox", "Feature\tSetting\nmore", 300, 120);
    ASSERT_NE(nullptr, box) << GetLastError();
    EXPECT_EQ("Feature", Caption(box, 0)) << "the text given at creation";
    EXPECT_EQ("Setting", Caption(box, 1)) << "up to the new-line";
    // For MCSB_MARK_ALL the high word of lParam is the mark and the low word has no say:
    // MAKELPARAM(0, 1) sets each option's mark and MAKELPARAM(1, 0) clears them, in both rows
    // although wParam is 0. A search that finds its text also makes it current, while a failed one
    // returns -1 and leaves the row alone.
    const TBoxMessageCase cases[] = {
        {.name = "a row", .message = MCSB_ADD_ROW, .text = u"Stapling", .result = 0, .rows = "Stapling=0:   @-1"},
        {.name = "its options", .message = MCSB_ADD_OPTION, .text = u"Off", .result = 0,
         .rows = "Stapling=0: Off 0 @-1"},
        {.name = "", .message = MCSB_ADD_OPTION, .text = u"On", .result = 1, .rows = "Stapling=0: Off|On 00 @-1"},
        {.name = "another row", .message = MCSB_ADD_ROW, .text = u"Bin", .result = 1,
         .rows = "Stapling=0: Off|On 00 @-1; Bin=0:   @-1"},
        {.name = "its option", .message = MCSB_ADD_OPTION, .wParam = 1, .text = u"Upper", .result = 0,
         .rows = "Stapling=0: Off|On 00 @-1; Bin=0: Upper 0 @-1"},
        {.name = "rows", .message = MCSB_ROW_COUNT, .result = 2, .rows = "Stapling=0: Off|On 00 @-1; Bin=0: Upper 0 @-1"},
        {.name = "nothing current", .message = MCSB_GET_CURRENT, .result = -1,
         .rows = "Stapling=0: Off|On 00 @-1; Bin=0: Upper 0 @-1"},
        {.name = "made current", .message = MCSB_SET_CURRENT, .lParam = 1,
         .rows = "Stapling=0: Off|On 00 @1; Bin=0: Upper 0 @-1"},
        {.name = "read back", .message = MCSB_GET_CURRENT, .result = 1,
         .rows = "Stapling=0: Off|On 00 @1; Bin=0: Upper 0 @-1"},
        {.name = "found and made current", .message = MCSB_FIND_EXACT, .find = "Off", .result = 0,
         .rows = "Stapling=0: Off|On 00 @0; Bin=0: Upper 0 @-1"},
        {.name = "not found", .message = MCSB_FIND_EXACT, .wParam = 1, .find = "Lower", .result = -1,
         .rows = "Stapling=0: Off|On 00 @0; Bin=0: Upper 0 @-1"},
        {.name = "a row's value", .message = MCSB_SET_VALUE, .wParam = 1, .lParam = 77,
         .rows = "Stapling=0: Off|On 00 @0; Bin=77: Upper 0 @-1"},
        {.name = "read back", .message = MCSB_GET_VALUE, .wParam = 1, .result = 77,
         .rows = "Stapling=0: Off|On 00 @0; Bin=77: Upper 0 @-1"},
        {.name = "one mark", .message = MCSB_MARK, .lParam = MAKELPARAM(1, 1),
         .rows = "Stapling=0: Off|On 01 @0; Bin=77: Upper 0 @-1"},
        {.name = "every mark", .message = MCSB_MARK_ALL, .lParam = MAKELPARAM(0, 1),
         .rows = "Stapling=0: Off|On 11 @0; Bin=77: Upper 1 @-1"},
        {.name = "no mark", .message = MCSB_MARK_ALL, .lParam = MAKELPARAM(1, 0),
         .rows = "Stapling=0: Off|On 00 @0; Bin=77: Upper 0 @-1"},
    };
    for (const TBoxMessageCase& c : cases) {
        SCOPED_TRACE(c.name);
        LPARAM lParam = c.lParam;
        // Declared outside the condition because lParam points at it while the message is handled;
        // inside the block it would be gone before the send.
        TMcsbFind find{c.find, c.start};
        if (c.text)
            lParam = LPARAM(c.text);
        if (c.find)
            lParam = LPARAM(&find);
        const LRESULT result = SendMessageA(box, c.message, c.wParam, lParam);
        // Without an expected result the returned value is ignored, and the check of the rows
        // still applies.
        if (c.result) {
            EXPECT_EQ(*c.result, result);
        }
        EXPECT_EQ(c.rows, Rows(box));
    }

    // Captions set again: without a tab the right one is empty.
    SetWindowTextA(box, "Option\tChoice");
    // A later WM_SETTEXT is split at the tab in the same way as the text given at creation.
    EXPECT_EQ("Option", Caption(box, 0));
    EXPECT_EQ("Choice", Caption(box, 1));
    SetWindowTextA(box, "Alone");
    EXPECT_EQ("Alone", Caption(box, 0));
    EXPECT_EQ("", Caption(box, 1));

    // The user picks in the second row: the parent hears of the row.
    Commands().clear();
    // The pick goes through the row's inner box, as a user's would, because the notification is
    // what is tested here. The commands were cleared first so that only this pick is in the list.
    ASSERT_TRUE(QvUserChoose(GetDlgItem(CategoryRow(box, 1), HLVCB_INNER_BOX), 0));
    // The command carries the box's id, 100, and the notification code; lParam holds the row, 1,
    // in its low word and the code again in its high word, where an ordinary WM_COMMAND would have
    // a window handle.
    EXPECT_EQ((std::vector<TParentCommand>{{100, LCB_PICKED, MAKELPARAM(1, LCB_PICKED)}}), Commands());

    // The parent's font and its dialog keyboard; help names the box.
    EXPECT_EQ(SendMessageA(m_parent, WM_GETFONT, 0, 0), SendMessageA(box, WM_GETFONT, 0, 0));
    // Cleared so that the comparison below sees exactly the two messages sent next, in their
    // order.
    Passed().clear();
    SendMessageA(box, WM_NEXTDLGCTL, 1, FALSE);
    HELPINFO help = {};
    help.cbSize = sizeof(help);
    help.iContextType = HELPINFO_WINDOW;
    help.iCtrlId = 100;
    // The help request names the inner names list, but the parent must receive it with the box as
    // its window, so that the parent can look up the box's id without knowing its children.
    help.hItemHandle = GetDlgItem(box, MCSB_NAMES);
    SendMessageA(box, WM_HELP, 0, LPARAM(&help));
    EXPECT_EQ((std::vector<TPassedMessage>{{WM_NEXTDLGCTL, 1, nullptr}, {WM_HELP, 0, box}}), Passed());

    // After a reset the row count is 0, which makes Rows return an empty string, and the row
    // windows can no longer be reached.
    SendMessageA(box, MCSB_RESET, 0, 0);
    EXPECT_EQ("", Rows(box));
    EXPECT_EQ(nullptr, CategoryRow(box, 0));
}

// The box height is built from wholeRows and extra, so the cases hold for whatever row height the
// font gives.
struct TLayoutCase {
    const char* name;
    int width;
    int wholeRows;   // the list's height in rows...
    int extra;       // ...and pixels more
    int rows;        // WM_SIZE's wParam
    int shownRows;   // the list's height in rows after
};

// Borders of 1, a scroll bar of 16 and a caption of 18; the names column
// takes half of what the scroll bars and borders leave.
TEST_F(CategoryBox, LaysOutFromTheMetricsAndTakesWholeRowsWhenAskedTo)
{
    // The row count asked for is an upper bound: 6 rows in a box with room for 3 and 7 pixels more
    // gives 3, and 2 rows in a box with room for 4 gives 2. A box that already fits whole rows is
    // left alone, even when a count is given.
    const TLayoutCase cases[] = {
        {.name = "whole rows as it is", .width = 300, .wholeRows = 4, .extra = 0, .rows = 0, .shownRows = 4},
        {.name = "no rows asked for", .width = 300, .wholeRows = 4, .extra = 5, .rows = 0, .shownRows = 4},
        {.name = "fewer rows than fit", .width = 300, .wholeRows = 4, .extra = 5, .rows = 2, .shownRows = 2},
        {.name = "more rows than fit", .width = 250, .wholeRows = 3, .extra = 7, .rows = 6, .shownRows = 3},
        {.name = "whole rows are kept", .width = 250, .wholeRows = 3, .extra = 0, .rows = 6, .shownRows = 3},
    };
    for (const TLayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The row height is needed before the box's own height can be worked out, and only a
        // living list can tell it, so a throwaway box is made first.
        HWND probe = Control("multiplecatbox", "", 100, 100, 99);
        ASSERT_NE(nullptr, probe);
        const int row = RowHeight(probe);
        DestroyWindow(probe);
        // Laid out as made, then asked again.
        const int height = kCaption + 2 * kBorder + row * c.wholeRows + c.extra;
        HWND box = Control("multiplecatbox", "Feature\tSetting", c.width, height);
        ASSERT_NE(nullptr, box);
        MoveWindow(box, 10, 20, c.width, height, TRUE);
        // The count of rows travels in WM_SIZE's wParam, which the system's own size messages use
        // for the kind of resize. It is therefore sent by hand, after the move has put the box at
        // its place and size.
        SendMessageA(box, WM_SIZE, WPARAM(c.rows), MAKELPARAM(c.width, height));
        RECT rect = {};
        GetWindowRect(box, &rect);
        // The box shrinks only when rows are asked for and there are pixels left over; otherwise
        // its height must stay as given. For the third case it goes from 4 rows and 5 pixels to
        // exactly 2 rows, plus 20 for caption and borders.
        const int boxHeight = c.rows && c.extra ? kCaption + 2 * kBorder + row * c.shownRows : height;
        EXPECT_EQ(boxHeight, rect.bottom - rect.top);
        EXPECT_EQ(c.width, rect.right - rect.left);
        RECT parent = {};
        GetWindowRect(m_parent, &parent);
        EXPECT_EQ(10, rect.left - parent.left) << "its corner stays";
        EXPECT_EQ(20, rect.top - parent.top) << "its corner stays";
        // Width 300 gives (300 - 2 * 17) / 2 = 133, and width 250 gives (250 - 34) / 2 = 108.
        const int names = (c.width - 2 * (kScrollWidth + kBorder)) / 2;
        const int listHeight = boxHeight - 2 * kBorder - kCaption;
        // The integer division drops a partial row: with 4 rows and 5 pixels the frame ends after
        // the fourth row, although the list window below still has the 5 pixels.
        EXPECT_EQ(Text({0, 0, c.width, 2 * kBorder + row * (listHeight / row) + kCaption - 1}),
                  Text(Place(box, MCSB_FRAME)));
        EXPECT_EQ(Text({kBorder, kBorder, c.width - 2 * kBorder, kCaption}), Text(Place(box, MCSB_HEADER)));
        // The first column is one pixel wider than the names list, so its divider is at 134 for a
        // box 300 wide. The second is as wide as the whole box, so it runs past the header's right
        // end.
        EXPECT_EQ(names + 1, ColumnWidth(box, 0));
        EXPECT_EQ(c.width, ColumnWidth(box, 1));
        EXPECT_EQ(Text({kBorder, kBorder + kCaption, names, listHeight}), Text(Place(box, MCSB_NAMES)));
        // The list begins where the names end and takes the rest between the borders: for width
        // 300 it starts at 134 and is 298 - 133 = 165 wide.
        EXPECT_EQ(Text({kBorder + names, kBorder + kCaption, c.width - 2 * kBorder - names, listHeight}),
                  Text(Place(box, MCSB_LIST)));
        DestroyWindow(box);
    }
}

// The names and the options are separate windows side by side, so they line up only while both use
// one row height. The height starts as a constant and must follow the list once a font is set.
TEST_F(CategoryBox, AFontSetsTheNamesRowsToTheOptionRows)
{
    HWND box = Control("multiplecatbox", "Feature\tSetting", 300, 120);
    ASSERT_NE(nullptr, box);
    AddRow(box, u"Stapling", {u"Off", u"On"});
    EXPECT_EQ(MCSB_NAME_HEIGHT, SendMessageA(GetDlgItem(box, MCSB_NAMES), LB_GETITEMHEIGHT, 0, 0));
    HFONT font = CreateFontA(-20, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "DejaVu Sans");
    ASSERT_NE(nullptr, font);
    SendMessageA(box, WM_SETFONT, WPARAM(font), FALSE);
    // Read only after the font is set, because the list's field height changes with it.
    const int after = RowHeight(box);
    EXPECT_EQ(after, SendMessageA(GetDlgItem(box, MCSB_NAMES), LB_GETITEMHEIGHT, 0, 0));
    for (int id : {int(MCSB_NAMES), int(MCSB_LIST), int(MCSB_HEADER)})
        EXPECT_EQ(LRESULT(font), SendMessageA(GetDlgItem(box, id), WM_GETFONT, 0, 0)) << id;
    AddRow(box, u"Bin", {u"Upper"});
    EXPECT_EQ(after, SendMessageA(GetDlgItem(box, MCSB_NAMES), LB_GETITEMHEIGHT, 1, 0)) << "a row added later";
    // The box goes first, since its children still use the font; the test made the font and so has
    // to delete it.
    DestroyWindow(box);
    DeleteObject(font);
}

// moves must not be empty, as its last position is also where the button is let go. Positions are
// in the header's client coordinates.
struct TDividerCase {
    const char* name;
    int press;                 // where the left button goes down on the header
    std::vector<int> moves;    // where the mouse goes then, before it is let go
    int names;                 // the names column afterwards
};

// A box 300 wide: the names column starts at 133 (the first divider at 134)
// and may reach 266.
TEST_F(CategoryBox, TheDividerDragsOnlyTheFirstColumnAndNotPastTheOptionsRoom)
{
    // 300 - 2 * (16 + 1) = 266, the room that borders and scroll bars leave for the two columns.
    const int limit = 300 - 2 * (kScrollWidth + kBorder);
    const WPARAM kLeftButton = 0x0001;   // MK_LBUTTON
    // The names end up one less than the divider's position: a move to 181 gives 180. The offset
    // of the grab is kept, so pressing at 136 and moving to 102 shifts the divider by -34, from
    // 134 to 100, giving 99. Going past the limit ends the drag for good: after 267 the later move
    // to 150 is ignored and the width is back at 133.
    const TDividerCase cases[] = {
        {.name = "the second divider", .press = 134 + 300, .moves = {400}, .names = 133},
        {.name = "the first divider", .press = 134, .moves = {200, 181}, .names = 180},
        {.name = "up to the limit", .press = 134, .moves = {limit}, .names = limit - 1},
        {.name = "past the limit", .press = 134, .moves = {200, limit + 1, 150}, .names = 133},
        {.name = "grabbed beside the divider", .press = 136, .moves = {102}, .names = 99},
    };
    for (const TDividerCase& c : cases) {
        SCOPED_TRACE(c.name);
        HWND box = Control("multiplecatbox", "Feature\tSetting", 300, 120);
        ASSERT_NE(nullptr, box);
        HWND header = GetDlgItem(box, MCSB_HEADER);
        // Sent straight to the header, so the drag does not depend on the real cursor and can
        // start at 434, beyond the visible end of the header. The y of 5 lies within the caption's
        // height of 18.
        SendMessageA(header, WM_LBUTTONDOWN, kLeftButton, MAKELPARAM(c.press, 5));
        for (int x : c.moves)
            SendMessageA(header, WM_MOUSEMOVE, kLeftButton, MAKELPARAM(x, 5));
        SendMessageA(header, WM_LBUTTONUP, 0, MAKELPARAM(c.moves.back(), 5));
        EXPECT_EQ(c.names, Place(box, MCSB_NAMES).right);
        // Both lists have to move together: the options start where the names end, and the two
        // widths still add up to the room between the borders.
        EXPECT_EQ(kBorder + c.names, Place(box, MCSB_LIST).left);
        EXPECT_EQ(300 - 2 * kBorder - c.names, Place(box, MCSB_LIST).right);
        EXPECT_EQ(c.names + 1, ColumnWidth(box, 0));
        DestroyWindow(box);
    }
}

// Two waits follow each other, one of the box and one of the row's label, 250 milliseconds each.
// Stopping at 249 and then adding 1 pins down each of them exactly.
TEST_F(CategoryBox, FocusReachesTheFirstRowsBoxAfterTheLabelsQuarterSeconds)
{
    HWND box = Control("multiplecatbox", "Feature\tSetting", 300, 120);
    ASSERT_NE(nullptr, box);
    AddRow(box, u"Stapling", {u"Off", u"On"});
    AddRow(box, u"Bin", {u"Upper"});
    HWND row = CategoryRow(box, 0);
    HWND label = GetDlgItem(row, HLVCB_LABEL);
    ASSERT_NE(nullptr, label);
    SetFocus(box);
    Advance(249);
    EXPECT_EQ(box, GetFocus()) << "the box's timer is not due";
    Advance(1);
    EXPECT_EQ(label, GetFocus()) << "the row shows its name first";
    char name[32] = {};
    GetWindowTextA(label, name, sizeof(name));
    EXPECT_STREQ("Stapling", name);
    Advance(249);
    EXPECT_EQ(label, GetFocus());
    Advance(1);
    EXPECT_EQ(GetDlgItem(row, HLVCB_INNER_BOX), GetFocus());

    // The names list hands the focus on to the rows.
    SetFocus(GetDlgItem(box, MCSB_NAMES));
    // One quarter of a second is enough from here, as only the label's wait is left; from the box
    // itself it takes two.
    Advance(250);
    EXPECT_EQ(GetDlgItem(row, HLVCB_INNER_BOX), GetFocus());
    // A focus that went on meanwhile stays where it went.
    SetFocus(box);
    SetFocus(m_parent);
    // 500 covers both waits, so a timer still running from the box's short focus would have had
    // time to take the focus back.
    Advance(500);
    EXPECT_EQ(m_parent, GetFocus());
}

struct TNameColourCase {
    const char* name;
    bool selected;
    bool enabled;
    int colour;    // behind the name
    int outline;   // the item's edge
};

// Samples real pixels, since the names are painted by the box's own code and no message tells the
// colours.
TEST_F(CategoryBox, NamesAreDrawnInTheColoursOfTheirState)
{
    HWND box = Control("multiplecatbox", "Feature\tSetting", 300, 120);
    ASSERT_NE(nullptr, box);
    AddRow(box, u"Stapling", {u"Off", u"On"});
    HWND names = GetDlgItem(box, MCSB_NAMES);
    // The disabled case keeps the row selected on purpose: being disabled must win over the
    // highlight.
    const TNameColourCase cases[] = {
        {.name = "plain", .selected = false, .enabled = true, .colour = COLOR_WINDOW, .outline = COLOR_WINDOW},
        {.name = "selected", .selected = true, .enabled = true, .colour = COLOR_HIGHLIGHT, .outline = COLOR_WINDOW},
        {.name = "disabled", .selected = true, .enabled = false, .colour = COLOR_BTNFACE, .outline = COLOR_BTNFACE},
    };
    for (const TNameColourCase& c : cases) {
        SCOPED_TRACE(c.name);
        // An index of -1 clears the selection, so no case inherits it from the one before.
        SendMessageA(names, LB_SETCURSEL, c.selected ? 0 : WPARAM(-1), 0);
        // The box is disabled, not the names list, so the drawing has to follow the state of the
        // whole control.
        EnableWindow(box, c.enabled);
        // Down the list past the end of the name: the item's edge, then its
        // background.
        const RECT place = Place(box, MCSB_NAMES);
        // The samples run down one line, 8 pixels in from the right edge of the names, past where
        // the text ends. Four pixels more than a row leave room to find the edge and still reach
        // the middle of the item.
        const int row = int(SendMessageA(names, LB_GETITEMHEIGHT, 0, 0));
        std::vector<POINT> column;
        for (int y = place.top; y < place.top + row + 4; ++y)
            column.push_back(POINT{place.left + place.right - 8, y});
        const std::vector<COLORREF> pixels = PicturePixels(box, column);
        size_t edge = 0;
        // Stops at the first pixel in the outline colour. If there is none, edge equals the number
        // of pixels and the assertion below fails.
        while (edge < pixels.size() && pixels[edge] != GetSysColor(c.outline))
            ++edge;
        // Has to come before the two lookups, as it also proves that their indexes lie within the
        // samples.
        ASSERT_LT(edge + row / 2, pixels.size()) << "no edge";
        EXPECT_EQ(GetSysColor(c.colour), pixels[edge + row / 2]) << "behind the name";
        EXPECT_EQ(GetSysColor(c.colour), pixels[edge + 1]) << "within the edge";
    }
}

// The list is a child window of a class of its own; without that class it cannot be made, and the
// box must then refuse to be created instead of staying without a list.
TEST_F(CategoryBox, CreationFailsWithoutItsList)
{
    // A class can be unregistered only while no window of it exists, so boxes of earlier tests
    // must be gone by now.
    ASSERT_TRUE(UnregisterClassA("listofcomboboxes", GetLangResModule()));
    EXPECT_EQ(nullptr, Control("multiplecatbox", "Feature\tSetting", 300, 120));
    // Registered again because the class belongs to the whole process, and later tests need it;
    // the box made next proves that it is back.
    RegisterLCBClass(GetLangResModule());
    HWND box = Control("multiplecatbox", "Feature\tSetting", 300, 120);
    EXPECT_NE(nullptr, box);
    EXPECT_NE(nullptr, GetDlgItem(box, MCSB_LIST));
}

} // namespace
