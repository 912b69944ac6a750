/*
 * Checks how list boxes and combo boxes drawn by their owner deal with that owner: when they ask
 * for heights, how they report clicks and keys, what they tell of lost items and what they have
 * drawn. OwnerProcedure records the messages it follows in g_heard and answers from g_itemHeight
 * and g_keyAnswer. A test makes its control with Make, sends it messages and compares the record,
 * often clearing it first to leave out the preparation. Messages are sent, not posted, so no
 * message loop runs. The globals outlive a test, and SetUp puts them back.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/gdi/Snapshot.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Keyboard.h"

namespace {

// What the owner of the lists heard, one line per message.
struct THeard {
    UINT message;
    UINT code;        // a notification's code, or the item of an owner-drawing message
    UINT ctlType;
    // The drawing state of WM_DRAWITEM, the height found in the structure of WM_MEASUREITEM, or
    // the high word of WM_VKEYTOITEM's wParam, which is the caret's item; 0 for the other
    // messages.
    UINT state;
    RECT rect;
    // The item's data as the message carried it; 0 for notifications and keys, which carry none.
    ULONG_PTR data;
};

std::vector<THeard> g_heard;
// Set this before the control is made: a fixed list asks for its height while it is being created.
UINT g_itemHeight = 18;
// The answer to WM_VKEYTOITEM: -1 leaves the key to the list box, -2 says the owner has dealt with
// it, and 0 or more names the item from which the list box then carries out the key.
LRESULT g_keyAnswer = -1;

// Runs inside the call that provoked the message, so the record is complete as soon as
// SendMessageA or CreateWindowExA returns.
LRESULT CALLBACK OwnerProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND:
        g_heard.push_back(THeard{message, HIWORD(wParam), 0, 0, {}, 0});
        return 0;
    case WM_MEASUREITEM: {
        auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        // Recorded before the answer is written, so state keeps the height the control came with
        // and not g_itemHeight.
        g_heard.push_back(THeard{message, measure->itemID, measure->CtlType, measure->itemHeight, {}, measure->itemData});
        measure->itemHeight = g_itemHeight;
        return TRUE;
    }
    case WM_DRAWITEM: {
        const auto* drawn = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        // A failed expectation in a window procedure is counted against the running test but does
        // not stop it.
        EXPECT_EQ(UINT(ODA_DRAWENTIRE), drawn->itemAction);
        g_heard.push_back(
            THeard{message, drawn->itemID, drawn->CtlType, drawn->itemState, drawn->rcItem, drawn->itemData});
        return TRUE;
    }
    case WM_DELETEITEM: {
        const auto* deleted = reinterpret_cast<const DELETEITEMSTRUCT*>(lParam);
        g_heard.push_back(THeard{message, deleted->itemID, deleted->CtlType, 0, {}, deleted->itemData});
        return TRUE;
    }
    case WM_VKEYTOITEM:
        g_heard.push_back(THeard{message, LOWORD(wParam), 0, HIWORD(wParam), {}, 0});
        return g_keyAnswer;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

// LBS_NOTIFY is needed for the LBN_ notifications and LBS_WANTKEYBOARDINPUT for WM_VKEYTOITEM.
// LBS_NOINTEGRALHEIGHT keeps the height passed to Make; without it the list could shrink to whole
// items and the page sums below would no longer hold.
const DWORD kListStyle = LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT |
                         LBS_WANTKEYBOARDINPUT;
const DWORD kComboStyle = CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS | WS_VSCROLL;

class OwnerDrawnList : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The class stays registered for the life of the process and a second registration under
        // the same name would fail, so the static runs it once for all tests of the fixture.
        static const bool registered = [] {
            WNDCLASSA ownerClass{};
            ownerClass.lpfnWndProc = OwnerProcedure;
            ownerClass.lpszClassName = "QvOwnerDrawnListOwner";
            return RegisterClassA(&ownerClass) != 0;
        }();
        ASSERT_TRUE(registered);
        m_owner = CreateWindowExA(0, "QvOwnerDrawnListOwner", "", 0, 0, 0, 300, 300, NULL, NULL, NULL, NULL);
        ASSERT_NE(nullptr, m_owner);
        // Earlier tests leave their messages and their own answers in the globals.
        g_heard.clear();
        g_itemHeight = 18;
        g_keyAnswer = -1;
    }
    void TearDown() override
    {
        // A control may still hold the focus. Giving it up first lets the control report that
        // while its owner is still whole; destroying the owner then takes its child controls
        // along.
        SetFocus(NULL);
        DestroyWindow(m_owner);
    }

    // 100 wide, height tall, with the items given (each item's data its index + 1).
    HWND Make(const char* className, DWORD style, int height, std::vector<const char*> items)
    {
        HWND control = CreateWindowExA(0, className, "", WS_CHILD | WS_VISIBLE | style, 0, 0, 100, height, m_owner,
                                       reinterpret_cast<HMENU>(UINT_PTR(100)), NULL, NULL);
        EXPECT_NE(nullptr, control);
        // The name must be spelt exactly so: any other class name gets the CB_ messages.
        const bool list = std::string(className) == "LISTBOX";
        for (const char* item : items) {
            const LRESULT at = SendMessageA(control, list ? LB_ADDSTRING : CB_ADDSTRING, 0, LPARAM(item));
            // Data of index + 1 is never 0, so an item filled here always counts as one with data:
            // "A4" at 0 gets 1, "A5" at 1 gets 2. The styles used do not sort, so indexes follow
            // the order given.
            SendMessageA(control, list ? LB_SETITEMDATA : CB_SETITEMDATA, WPARAM(at), at + 1);
        }
        return control;
    }

    // Picks the codes of one kind of message in the order they came. What a code is depends on the
    // message: a notification, an item's index or a key.
    std::vector<UINT> Heard(UINT message) const
    {
        std::vector<UINT> codes;
        for (const THeard& heard : g_heard)
            if (heard.message == message)
                codes.push_back(heard.code);
        return codes;
    }

    HWND m_owner = NULL;
};

// A fixed owner-drawn list asks its owner once, as it is made, and every
// item takes that height; the heights set afterwards have their limits.
TEST_F(OwnerDrawnList, AFixedListIsMeasuredOnceAsItIsMade)
{
    // One kind of control with its own numbers for the same two requests, so that both run through
    // one table.
    struct TKind {
        const char* className;
        DWORD style;
        UINT ctlType;
        UINT getHeight, setHeight;
    };
    const TKind kinds[] = {{"LISTBOX", kListStyle, ODT_LISTBOX, LB_GETITEMHEIGHT, LB_SETITEMHEIGHT},
                           {"COMBOBOX", kComboStyle, ODT_COMBOBOX, CB_GETITEMHEIGHT, CB_SETITEMHEIGHT}};
    for (const TKind& kind : kinds) {
        SCOPED_TRACE(kind.className);
        g_heard.clear();
        // 21 differs from the fixture's 18, so the heights read back can only come from this
        // answer.
        g_itemHeight = 21;
        HWND control = Make(kind.className, kind.style, 120, {"A4", "Letter"});
        // One entry although two items were added: adding items asks nothing more. The loop reads
        // g_heard[0], hence the assertion.
        ASSERT_EQ((std::vector<UINT>{0}), Heard(WM_MEASUREITEM));
        EXPECT_EQ(UINT(WM_MEASUREITEM), g_heard[0].message);
        EXPECT_EQ(kind.ctlType, g_heard[0].ctlType);
        // No item exists yet when the question comes, so there is no data to pass.
        EXPECT_EQ(0u, g_heard[0].data);
        struct TStep {
            UINT message;
            WPARAM index;
            LPARAM height;
            LRESULT result;
        };
        // The steps build on each other. 21 holds for index 7 too, though there are two items,
        // since a fixed list has one height. 256 and 0 are refused and change nothing. Setting 30
        // through item 1 changes item 0 as well, while the combo box's field, index -1, keeps 21.
        const TStep steps[] = {
            {kind.getHeight, 0, 0, 21},         {kind.getHeight, 1, 0, 21},   {kind.getHeight, 7, 0, 21},
            {kind.setHeight, 0, 256, -1},       {kind.setHeight, 0, 0, -1},   {kind.setHeight, 1, 30, 0},
            {kind.getHeight, 0, 0, 30},         {CB_GETITEMHEIGHT, WPARAM(-1), 0, kind.ctlType == ODT_COMBOBOX ? 21 : 30},
        };
        for (const TStep& step : steps) {
            SCOPED_TRACE(std::to_string(step.message) + " " + std::to_string(int(step.index)));
            // The last step asks for a field, which a list box does not have.
            if (kind.ctlType == ODT_LISTBOX && step.message == CB_GETITEMHEIGHT)
                continue;
            EXPECT_EQ(step.result, SendMessageA(control, step.message, step.index, step.height));
        }
        DestroyWindow(control);
    }
}

// The combo box messages against a drop-down list and a drop-down box.
TEST_F(OwnerDrawnList, ComboBoxMessagesAnswerAsWindows)
{
    HWND list = Make("COMBOBOX", kComboStyle, 120, {"A4", "A5", "Letter"});
    HWND box = Make("COMBOBOX", CBS_DROPDOWN, 120, {"one"});
    // Five characters, so a selection from 1 to the end reads back as 1 and 5.
    SetWindowTextA(box, "hello");
    RECT dropped{};
    // No step yields 9, so a value left unwritten would show.
    DWORD start = 9, end = 9;
    struct TStep {
        // A pointer to the handle's variable, read when the step is sent.
        HWND* control;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        LRESULT result;
    };
    // Order matters, as each step finds what the earlier ones left. Searches ignore case and begin
    // after the index given: "a" from -1 finds item 0, from 0 item 1. CB_SELECTSTRING moves the
    // selection to 2, inserting "B5" at 0 pushes it to 3, and deleting item 3 leaves 3 items and
    // no selection. The requests about an edit selection fail on the drop-down list, which has no
    // edit field.
    const TStep steps[] = {
        {&list, CB_GETEDITSEL, 0, 0, CB_ERR},
        {&list, CB_SETEDITSEL, 0, MAKELPARAM(0, 2), CB_ERR},
        {&box, CB_SETEDITSEL, 0, MAKELPARAM(1, 0xFFFF), TRUE},
        {&box, CB_GETEDITSEL, WPARAM(&start), LPARAM(&end), MAKELONG(1, 5)},
        {&list, CB_LIMITTEXT, 4, 0, TRUE},
        {&list, CB_DIR, 0, LPARAM("*.*"), CB_ERR},
        {&list, CB_GETCOUNT, 0, 0, 3},
        {&list, CB_SETCURSEL, 1, 0, 1},
        {&list, CB_GETCURSEL, 0, 0, 1},
        {&list, CB_GETLBTEXTLEN, 2, 0, 6},
        {&list, CB_FINDSTRING, WPARAM(-1), LPARAM("a"), 0},
        {&list, CB_FINDSTRING, 0, LPARAM("a"), 1},
        {&list, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM("LETTER"), 2},
        {&list, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM("Let"), CB_ERR},
        {&list, CB_SELECTSTRING, WPARAM(-1), LPARAM("let"), 2},
        {&list, CB_GETITEMDATA, 2, 0, 3},
        {&list, CB_SETITEMDATA, 5, 9, CB_ERR},
        {&list, CB_GETDROPPEDSTATE, 0, 0, FALSE},
        {&list, CB_SHOWDROPDOWN, TRUE, 0, TRUE},
        {&list, CB_GETDROPPEDSTATE, 0, 0, TRUE},
        {&list, CB_GETDROPPEDCONTROLRECT, 0, LPARAM(&dropped), TRUE},
        {&list, CB_SHOWDROPDOWN, FALSE, 0, TRUE},
        {&list, CB_GETDROPPEDSTATE, 0, 0, FALSE},
        {&list, CB_SETEXTENDEDUI, TRUE, 0, CB_OKAY},
        {&list, CB_GETEXTENDEDUI, 0, 0, TRUE},
        {&list, CB_SETITEMHEIGHT, WPARAM(-1), 24, CB_OKAY},
        {&list, CB_GETITEMHEIGHT, WPARAM(-1), 0, 24},
        {&list, CB_GETITEMHEIGHT, 0, 0, 18},
        {&list, CB_INSERTSTRING, 0, LPARAM("B5"), 0},
        {&list, CB_GETCURSEL, 0, 0, 3},
        {&list, CB_DELETESTRING, 3, 0, 3},
        {&list, CB_GETCURSEL, 0, 0, CB_ERR},
        {&list, CB_RESETCONTENT, 0, 0, CB_OKAY},
        {&list, CB_GETCOUNT, 0, 0, 0},
    };
    for (const TStep& step : steps) {
        SCOPED_TRACE(std::to_string(step.message));
        EXPECT_EQ(step.result, SendMessageA(*step.control, step.message, step.wParam, step.lParam));
    }
    // CB_GETEDITSEL gives the selection twice, packed in its result and through the two pointers.
    EXPECT_EQ(1u, start);
    EXPECT_EQ(5u, end);
    RECT window{};
    GetWindowRect(list, &window);
    EXPECT_EQ(window.top + 120, dropped.bottom) << "the dropped list's rectangle is the whole control";
    // Just the two CB_SHOWDROPDOWN steps that change something notify. CB_SETCURSEL and
    // CB_SELECTSTRING stay silent, because the program and not the user made the choice.
    EXPECT_EQ((std::vector<UINT>{CBN_DROPDOWN, CBN_CLOSEUP}), Heard(WM_COMMAND));
    // "B5" at 0 has no data and moved the others up by one. "Letter" is deleted as item 3; the
    // reset then passes over item 0 and reports "A4" at 1 and "A5" at 2.
    EXPECT_EQ((std::vector<UINT>{3, 1, 2}), Heard(WM_DELETEITEM)) << "the items with data the list lost";
}

// A user's clicks and keys on a drop-down list: the notifications and the
// selection after. Its field is 24 pixels high with its border, its items
// 18 below the field's and the list's border.
TEST_F(OwnerDrawnList, AUsersClicksAndKeysDropChooseAndCloseTheList)
{
    enum TActionKind { Click, Key };
    struct TAction {
        TActionKind kind;
        int value;   // y of a click, or a key
    };
    struct TCase {
        const char* name;
        std::vector<TAction> actions;
        // The notifications expected, in the order they must come.
        std::vector<UINT> codes;
        // Selection and dropped state are read once, after the last action.
        LRESULT selection;
        BOOL dropped;
    };
    const int firstItem = 24 + 1;   // below the field, inside the list's border
    // By mouse the choice is confirmed before it changes, by key it changes first and is confirmed
    // on closing. Escape brings back item 0 without another CBN_SELCHANGE. On the closed list the
    // arrows go 0, 1, 2, 2, 1: the third press is already at the end and says nothing, so four
    // keys give three notifications. The item click at 25 + 18 + 3 = 46 falls in item 1, which
    // spans 43 to 61.
    const TCase cases[] = {
        {"ClickOnTheFieldDrops", {{Click, 5}}, {CBN_SETFOCUS, CBN_DROPDOWN}, 0, TRUE},
        {"ClickOnAnItemChoosesIt",
         {{Click, 5}, {Click, firstItem + 18 + 3}},
         {CBN_SETFOCUS, CBN_DROPDOWN, CBN_SELENDOK, CBN_SELCHANGE, CBN_CLOSEUP},
         1,
         FALSE},
        {"EscapeTakesTheChoiceBack",
         {{Click, 5}, {Key, VK_DOWN}, {Key, VK_ESCAPE}},
         {CBN_SETFOCUS, CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDCANCEL, CBN_CLOSEUP},
         0,
         FALSE},
        {"EnterKeepsIt",
         {{Click, 5}, {Key, VK_DOWN}, {Key, VK_RETURN}},
         {CBN_SETFOCUS, CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP},
         1,
         FALSE},
        {"ArrowsOnAClosedListChange",
         {{Key, VK_DOWN}, {Key, VK_DOWN}, {Key, VK_DOWN}, {Key, VK_UP}},
         {CBN_SELCHANGE, CBN_SELCHANGE, CBN_SELCHANGE},
         1,
         FALSE},
        {"F4DropsAndCloses", {{Key, VK_F4}, {Key, VK_F4}}, {CBN_DROPDOWN, CBN_SELENDOK, CBN_CLOSEUP}, 0, FALSE},
        {"ClickOnTheFieldAgainCloses",
         {{Click, 5}, {Click, 5}},
         {CBN_SETFOCUS, CBN_DROPDOWN, CBN_SELENDCANCEL, CBN_CLOSEUP},
         0,
         FALSE},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        HWND combo = Make("COMBOBOX", kComboStyle, 120, {"A4", "A5", "Letter"});
        // The field's 18 pixels and 6 of border make the 24 from which firstItem is counted.
        SendMessageA(combo, CB_SETITEMHEIGHT, WPARAM(-1), 18);
        SendMessageA(combo, CB_SETCURSEL, 0, 0);
        // Leaves out what making and preparing the combo box caused, so the codes come from the
        // actions alone.
        g_heard.clear();
        for (const TAction& action : c.actions) {
            // Clicks go straight to the combo box, also those on the dropped list, whose y is
            // counted from the top of the field.
            if (action.kind == Click)
                SendMessageA(combo, WM_LBUTTONDOWN, 0, MAKELPARAM(50, action.value));
            else
                SendMessageA(combo, WM_KEYDOWN, WPARAM(action.value), 0);
        }
        EXPECT_EQ(c.codes, Heard(WM_COMMAND));
        EXPECT_EQ(c.selection, SendMessageA(combo, CB_GETCURSEL, 0, 0));
        EXPECT_EQ(c.dropped, SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));
        // The next case's first click must bring CBN_SETFOCUS again, so no focus may be left over.
        SetFocus(NULL);
        DestroyWindow(combo);
    }
}

// A list box's clicks and keys, with its owner asked of each key first, and
// the first item shown never past the last page.
TEST_F(OwnerDrawnList, AListBoxTakesClicksAndKeysAfterItsOwner)
{
    // 4 pixels of border and four items of 18 in a page.
    HWND list = Make("LISTBOX", kListStyle, 4 + 4 * 18, {"a", "b", "c", "d", "e", "f", "g"});
    struct TStep {
        const char* name;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        // What the owner will say to WM_VKEYTOITEM during this step; without effect on steps that
        // send no key.
        LRESULT keyAnswer;
        std::vector<UINT> codes;   // notifications, then WM_VKEYTOITEM's keys
        LRESULT selection;
        LRESULT top;
    };
    // One list goes through all steps. A click at y 25 is 23 below the border, and 23 / 18 gives
    // item 1; x 1 lies on the border and hits nothing. Answer 4 makes Down move from 4 to 5, and
    // the top becomes 2 so that 5 is the last of four rows shown. With seven items the last page
    // starts at 7 - 4 = 3, which is where a top of 5 ends up.
    const TStep steps[] = {
        {"ClickTakesFocusAndItem", WM_LBUTTONDOWN, 0, MAKELPARAM(10, 2 + 18 + 5), -1, {LBN_SETFOCUS, LBN_SELCHANGE}, 1, 0},
        {"ClickOnTheBorderChoosesNone", WM_LBUTTONDOWN, 0, MAKELPARAM(1, 10), -1, {}, 1, 0},
        {"DownMoves", WM_KEYDOWN, VK_DOWN, 0, -1, {LBN_SELCHANGE, VK_DOWN}, 2, 0},
        {"OwnerTakesTheKey", WM_KEYDOWN, VK_DOWN, 0, -2, {VK_DOWN}, 2, 0},
        {"OwnerNamesTheItemToMoveFrom", WM_KEYDOWN, VK_DOWN, 0, 4, {LBN_SELCHANGE, VK_DOWN}, 5, 2},
        {"EndShowsTheLastPage", WM_KEYDOWN, VK_END, 0, -1, {LBN_SELCHANGE, VK_END}, 6, 3},
        {"TopStopsAtTheLastPage", LB_SETTOPINDEX, 5, 0, -1, {}, 6, 3},
        {"TopOfAnItem", LB_SETTOPINDEX, 1, 0, -1, {}, 6, 1},
        {"HomeShowsTheFirst", WM_KEYDOWN, VK_HOME, 0, -1, {LBN_SELCHANGE, VK_HOME}, 0, 0},
        {"DoubleClick", WM_LBUTTONDBLCLK, 0, MAKELPARAM(10, 5), -1, {LBN_DBLCLK}, 0, 0},
    };
    for (const TStep& step : steps) {
        SCOPED_TRACE(step.name);
        g_heard.clear();
        // Must be in place before the message is sent, since the owner is asked while it is
        // handled.
        g_keyAnswer = step.keyAnswer;
        SendMessageA(list, step.message, step.wParam, step.lParam);
        // Notifications are put before keys whatever order they came in, so the expected codes do
        // not show that the owner was asked first.
        std::vector<UINT> codes = Heard(WM_COMMAND);
        for (UINT key : Heard(WM_VKEYTOITEM))
            codes.push_back(key);
        EXPECT_EQ(step.codes, codes);
        EXPECT_EQ(step.selection, SendMessageA(list, LB_GETCURSEL, 0, 0));
        EXPECT_EQ(step.top, SendMessageA(list, LB_GETTOPINDEX, 0, 0));
    }
    // 7 is one past the last item and is refused, whereas 5 above was a real item and was only
    // held back to 3.
    EXPECT_EQ(LB_ERR, SendMessageA(list, LB_SETTOPINDEX, 7, 0));
    g_heard.clear();
    // The list has had the focus since the first step's click, so moving it away must be reported.
    SetFocus(m_owner);
    EXPECT_EQ((std::vector<UINT>{LBN_KILLFOCUS}), Heard(WM_COMMAND));
}

// The owner hears of every item with data an owner-drawn list loses, by
// deletion, reset or the list's end; a list drawn by the system says nothing.
TEST_F(OwnerDrawnList, TheOwnerHearsOfEachItemWithDataLost)
{
    struct TCase {
        const char* className;
        DWORD style;
        UINT add, remove, reset;
        // Whether the owner is to be told; true just for the owner-drawn styles.
        bool told;
    };
    const TCase cases[] = {
        {"LISTBOX", kListStyle, LB_ADDSTRING, LB_DELETESTRING, LB_RESETCONTENT, true},
        {"COMBOBOX", kComboStyle, CB_ADDSTRING, CB_DELETESTRING, CB_RESETCONTENT, true},
        {"LISTBOX", LBS_HASSTRINGS, LB_ADDSTRING, LB_DELETESTRING, LB_RESETCONTENT, false},
        {"COMBOBOX", CBS_DROPDOWNLIST, CB_ADDSTRING, CB_DELETESTRING, CB_RESETCONTENT, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.className) + " " + std::to_string(c.style));
        HWND control = Make(c.className, c.style, 100, {"a", "b", "c"});
        g_heard.clear();
        SendMessageA(control, c.remove, 1, 0);   // "b", data 2
        SendMessageA(control, c.reset, 0, 0);    // "a" and "c"
        // This item stays without data and must not be reported when the control goes.
        SendMessageA(control, c.add, 0, LPARAM("no data"));
        SendMessageA(control, c.add, 0, LPARAM("x"));
        SendMessageA(control, c.add == LB_ADDSTRING ? LB_SETITEMDATA : CB_SETITEMDATA, 1, 7);
        // Destroyed here and not left to TearDown, because the items lost at the end belong to the
        // result.
        DestroyWindow(control);
        std::vector<UINT> items;
        std::vector<ULONG_PTR> data;
        for (const THeard& heard : g_heard)
            if (heard.message == WM_DELETEITEM) {
                items.push_back(heard.code);
                data.push_back(heard.data);
            }
        // "b" goes as item 1 with data 2. "c" has then moved to 1, so the reset reports items 0
        // and 1 with data 1 and 3. At the end "x", item 1 with data 7, is told and its neighbour
        // without data is not.
        EXPECT_EQ(c.told ? (std::vector<UINT>{1, 0, 1, 1}) : std::vector<UINT>(), items);
        EXPECT_EQ(c.told ? (std::vector<ULONG_PTR>{2, 1, 3, 7}) : std::vector<ULONG_PTR>(), data);
    }
}

// A picture has the owner draw each item shown: a list box's rows, a drop
// down list's field (ODS_COMBOBOXEDIT, -1 for no selection) and, while it is
// dropped, its items below the field.
TEST_F(OwnerDrawnList, APictureHasTheOwnerDrawEachItemShown)
{
    // Three rows fit, so "d" must not be drawn.
    HWND list = Make("LISTBOX", kListStyle, 4 + 3 * 18, {"a", "b", "c", "d"});
    SendMessageA(list, LB_SETCURSEL, 1, 0);
    // The list needs the focus for ODS_FOCUS to appear on its selected row.
    SetFocus(list);
    HWND combo = Make("COMBOBOX", kComboStyle, 100, {"A4", "A5"});
    struct TDrawn {
        UINT item;
        UINT ctlType;
        UINT state;
        RECT rect;
        ULONG_PTR data;
    };
    struct TCase {
        const char* name;
        HWND control;
        // Changes the control before its picture is taken. The changes stay: the dropped case
        // relies on the selection and focus set by the case before it.
        std::function<void()> before;
        std::vector<TDrawn> drawn;
    };
    const UINT edit = ODS_COMBOBOXEDIT;
    // Rows of 18 start inside the list box's border of 2: 2 to 20, 20 to 38, 38 to 56. The dropped
    // list has a border of 1 below a field of 24, so its items start at 25. While it is dropped,
    // ODS_SELECTED and ODS_FOCUS move from the field to the selected item.
    const TCase cases[] = {
        {"ListBoxRows",
         list,
         [] {},
         {{0, ODT_LISTBOX, 0, {2, 2, 98, 20}, 1},
          {1, ODT_LISTBOX, ODS_SELECTED | ODS_FOCUS, {2, 20, 98, 38}, 2},
          {2, ODT_LISTBOX, 0, {2, 38, 98, 56}, 3}}},
        {"DisabledListBox",
         list,
         [&] { EnableWindow(list, FALSE); },
         {{0, ODT_LISTBOX, ODS_DISABLED, {2, 2, 98, 20}, 1},
          {1, ODT_LISTBOX, ODS_SELECTED | ODS_FOCUS | ODS_DISABLED, {2, 20, 98, 38}, 2},
          {2, ODT_LISTBOX, ODS_DISABLED, {2, 38, 98, 56}, 3}}},
        {"EmptyField", combo, [] {}, {{UINT(-1), ODT_COMBOBOX, edit, {3, 3, 78, 21}, 0}}},
        {"FocusedField",
         combo,
         [&] {
             SendMessageA(combo, CB_SETCURSEL, 1, 0);
             // Takes the focus from the list box, which is no longer pictured.
             SetFocus(combo);
         },
         {{1, ODT_COMBOBOX, edit | ODS_SELECTED | ODS_FOCUS, {3, 3, 78, 21}, 2}}},
        {"DroppedList",
         combo,
         [&] { SendMessageA(combo, CB_SHOWDROPDOWN, TRUE, 0); },
         {{1, ODT_COMBOBOX, edit, {3, 3, 78, 21}, 2},
          {0, ODT_COMBOBOX, 0, {1, 25, 99, 43}, 1},
          {1, ODT_COMBOBOX, ODS_SELECTED | ODS_FOCUS, {1, 43, 99, 61}, 2}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        c.before();
        g_heard.clear();
        // Taking the picture is what makes the control ask its owner to draw. The DC itself is not
        // looked at, so it is deleted at once.
        DeleteDC(QvSnapshotDC(c.control));
        std::vector<THeard> drawn;
        for (const THeard& heard : g_heard)
            if (heard.message == WM_DRAWITEM)
                drawn.push_back(heard);
        // The loop indexes both vectors by one counter, so a difference in length must end the
        // test here.
        ASSERT_EQ(c.drawn.size(), drawn.size());
        for (size_t i = 0; i < drawn.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(c.drawn[i].item, drawn[i].code);
            EXPECT_EQ(c.drawn[i].ctlType, drawn[i].ctlType);
            EXPECT_EQ(c.drawn[i].state, drawn[i].state);
            EXPECT_EQ(c.drawn[i].rect.left, drawn[i].rect.left);
            EXPECT_EQ(c.drawn[i].rect.top, drawn[i].rect.top);
            EXPECT_EQ(c.drawn[i].rect.right, drawn[i].rect.right);
            EXPECT_EQ(c.drawn[i].rect.bottom, drawn[i].rect.bottom);
            EXPECT_EQ(c.drawn[i].data, drawn[i].data);
        }
    }
}

} // namespace
