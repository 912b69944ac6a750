/*
 * Drives the up-down control, track bar, progress bar and list view through their window messages,
 * and through the QvUser functions that act as the user, and checks what they hold, draw and tell
 * their parent. ParentProcedure is that parent: it records notices in g_notices and answers from
 * g_answer and g_changedDelta, globals because a window procedure has no fixture to reach. The
 * fixture makes a fresh parent and resets these globals before each test. A test first brings its
 * control to the starting state, then empties g_notices where that may have caused notices, acts,
 * and compares the list in order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gdi/Snapshot.h"
#include "platform/ui/CommCtrl.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Keyboard.h"
#include "platform/win32/LocaleProfile.h"
#include "testing/MachineFolder.h"

namespace {

// What the parent of the common controls heard, in order.
struct Notice {
    UINT message;    // WM_NOTIFY, WM_HSCROLL or WM_VSCROLL
    UINT code;       // the notification, or the scroll code
    int value;       // iPos of UDN_DELTAPOS, the item of LVN_, a scroll's position
    int detail;      // iDelta of UDN_DELTAPOS, new state of LVN_ITEMCHANG*
};

std::vector<Notice> g_notices;
// Nonzero refuses the change: with TRUE an up-down at 5 stays at 5 and no scroll message follows.
LRESULT g_answer = 0;      // the answer to UDN_DELTAPOS and LVN_ITEMCHANGING
// Zero means the proposed step is kept, so a replacement step of zero cannot be tried through this
// variable.
int g_changedDelta = 0;    // a step UDN_DELTAPOS puts instead of the proposed one

// Records a notice before answering it, so a refused change still shows up in g_notices.
LRESULT CALLBACK ParentProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_NOTIFY: {
        // The notification structures begin with an NMHDR, so its code has to be read first to
        // know which larger structure lParam points to.
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        Notice notice{message, header->code, 0, 0};
        if (header->code == UDN_DELTAPOS) {
            auto* step = reinterpret_cast<NMUPDOWN*>(lParam);
            notice.value = step->iPos;
            // The proposed step is recorded before it may be replaced below, so a notice shows +1
            // even where the parent turns the step into 3.
            notice.detail = step->iDelta;
            // The control reads iDelta again once the parent has answered: a 3 put here takes the
            // position from 5 to 8.
            if (g_changedDelta)
                step->iDelta = g_changedDelta;
        } else if (header->code == LVN_ITEMCHANGING || header->code == LVN_ITEMCHANGED ||
                   header->code == LVN_INSERTITEM || header->code == LVN_DELETEITEM ||
                   header->code == LVN_DELETEALLITEMS) {
            const auto* view = reinterpret_cast<const NMLISTVIEW*>(lParam);
            notice.value = view->iItem;
            notice.detail = int(view->uNewState);
        }
        g_notices.push_back(notice);
        // The answer counts for the two notifications that ask leave. The others get 0, which for
        // LVN_DELETEALLITEMS also means that LVN_DELETEITEM is still wanted for the rows.
        return header->code == UDN_DELTAPOS || header->code == LVN_ITEMCHANGING ? g_answer : 0;
    }
    case WM_HSCROLL:
    case WM_VSCROLL:
        // The position travels in the unsigned high word; without the cast to short, -1 would be
        // recorded as 65535.
        g_notices.push_back(Notice{message, LOWORD(wParam), short(HIWORD(wParam)), 0});
        return 0;
    default: return DefWindowProcA(window, message, wParam, lParam);
    }
}

class CommonControls : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A class name can be registered once per process, so the static keeps the result for the
        // tests that follow; a second RegisterClassA of the same name would fail.
        static const bool registered = [] {
            WNDCLASSA parentClass{};
            parentClass.lpfnWndProc = ParentProcedure;
            parentClass.lpszClassName = "QvCommonControlsTestParent";
            return RegisterClassA(&parentClass) != 0;
        }();
        ASSERT_TRUE(registered);
        m_parent = CreateWindowExA(0, "QvCommonControlsTestParent", "parent", 0, 0, 0, 300, 200, NULL, NULL, NULL,
                                   NULL);
        ASSERT_NE(nullptr, m_parent);
        // The globals outlive a test, so the notices and answers of the one before are dropped
        // here.
        g_notices.clear();
        g_answer = 0;
        g_changedDelta = 0;
    }
    // Destroying the parent destroys its children too, which is why most tests leave their
    // controls standing.
    void TearDown() override { DestroyWindow(m_parent); }

    // Makes a child of m_parent at y 10 and 20 high, figures the rectangles expected in the tests
    // rest on. For a child window the menu argument carries the control's id. The order of calls
    // matters: UDS_AUTOBUDDY picks the window made just before the up-down control.
    HWND Make(const char* className, DWORD style, int id, int x = 0, int width = 100)
    {
        HWND control = CreateWindowExA(0, className, "", WS_CHILD | WS_VISIBLE | style, x, 10, width, 20, m_parent,
                                       reinterpret_cast<HMENU>(UINT_PTR(id)), NULL, NULL);
        EXPECT_NE(nullptr, control);
        return control;
    }

    // Reads at most 63 characters, ample for the numbers compared here; a longer text would be
    // cut.
    static std::string TextOf(HWND window)
    {
        char text[64] = "";
        GetWindowTextA(window, text, sizeof text);
        return text;
    }

    HWND m_parent = NULL;
};

// ---- up-down control --------------------------------------------------------

struct StepCase {
    // Names the case in the test's name as well, so it must be unique in the table and made of
    // letters, digits or underscores.
    const char* name;
    DWORD style = 0;
    // lower may exceed upper; an up step always heads for upper, whichever of the two is larger.
    int lower, upper, start;
    BOOL up;
    LRESULT answer = 0;      // to UDN_DELTAPOS
    int changedDelta = 0;    // put in UDN_DELTAPOS, 0: kept
    // The expected answer of QvUserStepUpDown. It is TRUE also for a step held at the end of the
    // range and FALSE when the parent refuses.
    BOOL stepped;
    int position;        // after the step
    const char* buddy;   // the buddy's text after the step
    // The full list in order: UDN_DELTAPOS with the position before the step, then
    // SB_THUMBPOSITION and SB_ENDSCROLL with the one after it.
    std::vector<Notice> heard;
    const char* thousand = ",";   // the user's thousands separator
};

// Lets GoogleTest print the case by its name rather than as raw bytes.
std::ostream& operator<<(std::ostream& out, const StepCase& c)
{
    return out << c.name;
}

class UpDownSteps : public CommonControls, public ::testing::WithParamInterface<StepCase>
{
protected:
    // As a member it is built before SetUp makes the parent window and destroyed after TearDown
    // has removed it, so it spans the whole life of the windows.
    MachineFolder m_machine;
};

// Each case sets the range and start by message, takes one step as the user would, then checks the
// answer, the position, the buddy's text and the notices.
TEST_P(UpDownSteps, StepAsksTheParentThenMovesWithinTheRange)
{
    const StepCase& c = GetParam();
    QvLocaleProfile locale;
    locale.thousand = c.thousand;
    // Set before the controls exist, so that the first number written to the buddy already uses
    // this separator.
    ASSERT_TRUE(QvSetLocaleProfile(locale));
    // Made before the up-down control, which takes it as its buddy through UDS_AUTOBUDDY; the
    // other way round the buddy check below would fail.
    HWND edit = Make("EDIT", ES_NUMBER, 10, 0, 60);
    HWND upDown = Make(UPDOWN_CLASSA, UDS_SETBUDDYINT | UDS_AUTOBUDDY | c.style, 11, 200, 16);
    EXPECT_EQ(edit, reinterpret_cast<HWND>(SendMessageA(upDown, UDM_GETBUDDY, 0, 0)));
    SendMessageA(upDown, UDM_SETRANGE32, WPARAM(c.lower), LPARAM(c.upper));
    SendMessageA(upDown, UDM_SETPOS32, 0, LPARAM(c.start));
    // Drops what the set-up may have caused. The answers are set after it too, so that a refusal
    // meets the step and not the preparation.
    g_notices.clear();
    g_answer = c.answer;
    g_changedDelta = c.changedDelta;

    EXPECT_EQ(c.stepped, QvUserStepUpDown(upDown, c.up));
    // Starts as TRUE to prove that UDM_GETPOS32 writes it. The position comes from the buddy's
    // text, so a grouped "10.000" has to read back as 10000.
    BOOL failed = TRUE;
    EXPECT_EQ(c.position, SendMessageA(upDown, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&failed)));
    EXPECT_FALSE(failed);
    EXPECT_EQ(c.buddy, TextOf(edit));
    // An assertion, as the loop below indexes both lists and must not run past the shorter one.
    ASSERT_EQ(c.heard.size(), g_notices.size());
    for (size_t i = 0; i < c.heard.size(); ++i) {
        EXPECT_EQ(c.heard[i].message, g_notices[i].message) << i;
        EXPECT_EQ(c.heard[i].code, g_notices[i].code) << i;
        EXPECT_EQ(c.heard[i].value, g_notices[i].value) << i;
        EXPECT_EQ(c.heard[i].detail, g_notices[i].detail) << i;
    }
}

// An up step proposed at position 5: the notice carries the old position and +1, also in a
// reversed range where the position then falls to 4.
const Notice kDeltaUp5{WM_NOTIFY, UDN_DELTAPOS, 5, 1};
// From 5 in the range 0 to 5 an up step stays at 5, or goes to 0 with UDS_WRAP; with lower 10 and
// upper 0 it goes to 4. UDS_HORZ turns the scroll messages into WM_HSCROLL. The designated cases
// must name their fields in the order of the struct and leave the rest at their defaults. The
// no-break space literal is split in two because a hex escape would otherwise swallow the digits
// that follow it.
INSTANTIATE_TEST_SUITE_P(
    Table, UpDownSteps,
    ::testing::Values(
        StepCase{"Up", 0, 0, 10, 5, TRUE, 0, 0, TRUE, 6, "6",
                 {kDeltaUp5, {WM_VSCROLL, SB_THUMBPOSITION, 6, 0}, {WM_VSCROLL, SB_ENDSCROLL, 6, 0}}},
        StepCase{"Down", 0, 0, 10, 5, FALSE, 0, 0, TRUE, 4, "4",
                 {{WM_NOTIFY, UDN_DELTAPOS, 5, -1}, {WM_VSCROLL, SB_THUMBPOSITION, 4, 0},
                  {WM_VSCROLL, SB_ENDSCROLL, 4, 0}}},
        StepCase{"Refused", 0, 0, 10, 5, TRUE, TRUE, 0, FALSE, 5, "5", {kDeltaUp5}},
        StepCase{"StepChangedByParent", UDS_HORZ, 0, 10, 5, TRUE, 0, 3, TRUE, 8, "8",
                 {kDeltaUp5, {WM_HSCROLL, SB_THUMBPOSITION, 8, 0}, {WM_HSCROLL, SB_ENDSCROLL, 8, 0}}},
        StepCase{"StopsAtTheTop", 0, 0, 5, 5, TRUE, 0, 0, TRUE, 5, "5",
                 {kDeltaUp5, {WM_VSCROLL, SB_THUMBPOSITION, 5, 0}, {WM_VSCROLL, SB_ENDSCROLL, 5, 0}}},
        StepCase{"WrapsToTheBottom", UDS_WRAP, 0, 5, 5, TRUE, 0, 0, TRUE, 0, "0",
                 {kDeltaUp5, {WM_VSCROLL, SB_THUMBPOSITION, 0, 0}, {WM_VSCROLL, SB_ENDSCROLL, 0, 0}}},
        StepCase{"ReversedRangeGoesDown", 0, 10, 0, 5, TRUE, 0, 0, TRUE, 4, "4",
                 {kDeltaUp5, {WM_VSCROLL, SB_THUMBPOSITION, 4, 0}, {WM_VSCROLL, SB_ENDSCROLL, 4, 0}}},
        StepCase{.name = "DownIntoNegatives", .lower = -1000, .upper = 10000, .start = 0, .up = FALSE,
                 .stepped = TRUE, .position = -1, .buddy = "-1",
                 .heard = {{WM_NOTIFY, UDN_DELTAPOS, 0, -1}, {WM_VSCROLL, SB_THUMBPOSITION, -1, 0},
                           {WM_VSCROLL, SB_ENDSCROLL, -1, 0}}},
        StepCase{.name = "StopsAtTheNegativeEnd", .lower = -1000, .upper = 10000, .start = -1000, .up = FALSE,
                 .stepped = TRUE, .position = -1000, .buddy = "-1,000",
                 .heard = {{WM_NOTIFY, UDN_DELTAPOS, -1000, -1}, {WM_VSCROLL, SB_THUMBPOSITION, -1000, 0},
                           {WM_VSCROLL, SB_ENDSCROLL, -1000, 0}}},
        StepCase{.name = "GroupsThousandsWithAPoint", .lower = -1000, .upper = 10000, .start = 9999, .up = TRUE,
                 .stepped = TRUE, .position = 10000, .buddy = "10.000",
                 .heard = {{WM_NOTIFY, UDN_DELTAPOS, 9999, 1}, {WM_VSCROLL, SB_THUMBPOSITION, 10000, 0},
                           {WM_VSCROLL, SB_ENDSCROLL, 10000, 0}},
                 .thousand = "."},
        StepCase{.name = "GroupsThousandsWithANoBreakSpace", .lower = -1000, .upper = 10000, .start = 1000,
                 .up = TRUE, .stepped = TRUE, .position = 1001, .buddy = "1\xC2\xA0" "001",
                 .heard = {{WM_NOTIFY, UDN_DELTAPOS, 1000, 1}, {WM_VSCROLL, SB_THUMBPOSITION, 1001, 0},
                           {WM_VSCROLL, SB_ENDSCROLL, 1001, 0}},
                 .thousand = "\xC2\xA0"},
        StepCase{.name = "NoThousands", .style = UDS_NOTHOUSANDS, .lower = -1000, .upper = 10000, .start = 9999,
                 .up = TRUE, .stepped = TRUE, .position = 10000, .buddy = "10000",
                 .heard = {{WM_NOTIFY, UDN_DELTAPOS, 9999, 1}, {WM_VSCROLL, SB_THUMBPOSITION, 10000, 0},
                           {WM_VSCROLL, SB_ENDSCROLL, 10000, 0}}},
        StepCase{.name = "RefusedAtANegativePosition", .lower = -1000, .upper = 10000, .start = -5, .up = TRUE,
                 .answer = TRUE, .stepped = FALSE, .position = -5, .buddy = "-5",
                 .heard = {{WM_NOTIFY, UDN_DELTAPOS, -5, 1}}}),
    [](const ::testing::TestParamInfo<StepCase>& info) { return std::string(info.param.name); });

// Goes through the messages in one long sequence, where each step starts from the range, position
// and base the one before left.
TEST_F(CommonControls, UpDownMessagesKeepRangePositionAndBuddy)
{
    HWND edit = Make("EDIT", 0, 10, 0, 60);
    HWND upDown = Make(UPDOWN_CLASSA, UDS_SETBUDDYINT | UDS_ALIGNRIGHT, 11, 200, 16);
    // Windows' default range runs downwards from 100.
    EXPECT_EQ(MAKELONG(0, 100), SendMessageA(upDown, UDM_GETRANGE, 0, 0));
    // The answer is the previous buddy, none here. Taking a buddy moves both windows at once and
    // writes the current position into it.
    EXPECT_EQ(NULL, SendMessageA(upDown, UDM_SETBUDDY, reinterpret_cast<WPARAM>(edit), 0));
    // The control moved to the buddy's right edge, the buddy narrowed by its width.
    RECT editRect{}, upDownRect{};
    GetWindowRect(edit, &editRect);
    GetWindowRect(upDown, &upDownRect);
    // The edit was 60 wide and gives up the control's 16.
    EXPECT_EQ(44, editRect.right - editRect.left);
    EXPECT_EQ(editRect.right, upDownRect.left);
    EXPECT_EQ(editRect.top, upDownRect.top);
    EXPECT_EQ("0", TextOf(edit));

    // The upper end is in the low word and the lower end in the high word, so this is the range
    // from -20 up to 50.
    SendMessageA(upDown, UDM_SETRANGE, 0, MAKELPARAM(50, -20));
    EXPECT_EQ(MAKELONG(50, WORD(-20)), SendMessageA(upDown, UDM_GETRANGE, 0, 0));
    // The answer is the position before the change: 0 here, and -7 for the next call.
    EXPECT_EQ(0, SendMessageA(upDown, UDM_SETPOS, 0, MAKELPARAM(WORD(-7), 0)));
    EXPECT_EQ("-7", TextOf(edit));
    // The low word holds the position as 16 bits, 65529 for -7, and a zero high word says it could
    // be read.
    EXPECT_EQ(MAKELONG(WORD(-7), 0), SendMessageA(upDown, UDM_GETPOS, 0, 0));
    EXPECT_EQ(-7, SendMessageA(upDown, UDM_SETPOS, 0, MAKELPARAM(99, 0)));
    EXPECT_EQ("50", TextOf(edit)) << "a position beyond the range is clamped";

    // The buddy's text is the position; a text that is no number is an error.
    SetWindowTextA(edit, "12");
    EXPECT_EQ(12, LOWORD(SendMessageA(upDown, UDM_GETPOS, 0, 0)));
    SetWindowTextA(edit, "douze");
    // A nonzero high word marks the error; the low word is then no position to rely on.
    EXPECT_NE(0, HIWORD(SendMessageA(upDown, UDM_GETPOS, 0, 0)));

    // The answer is the base before, or 0 for a base other than 10 and 16, which leaves the base
    // as it was: 16 is still there after the 8.
    EXPECT_EQ(10, SendMessageA(upDown, UDM_SETBASE, 16, 0));
    EXPECT_EQ(0, SendMessageA(upDown, UDM_SETBASE, 8, 0));
    EXPECT_EQ(16, SendMessageA(upDown, UDM_GETBASE, 0, 0));

    // A step of 5 from the start and one of 20 once the button has been held for two seconds.
    UDACCEL accels[2] = {{0, 5}, {2, 20}};
    EXPECT_EQ(TRUE, SendMessageA(upDown, UDM_SETACCEL, 2, reinterpret_cast<LPARAM>(accels)));
    UDACCEL read[3] = {};
    // There is room for three entries, but the answer counts the two that were set.
    EXPECT_EQ(2, SendMessageA(upDown, UDM_GETACCEL, 3, reinterpret_cast<LPARAM>(read)));
    EXPECT_EQ(20U, read[1].nInc);
    // Back to decimal, so that the text compared below is a plain "5".
    SendMessageA(upDown, UDM_SETBASE, 10, 0);
    SendMessageA(upDown, UDM_SETPOS32, 0, 0);
    ASSERT_TRUE(QvUserStepUpDown(upDown, TRUE));
    EXPECT_EQ("5", TextOf(edit)) << "a click steps by the first acceleration";

    // Neither a disabled control nor a window of another class can be stepped as the user would.
    EnableWindow(upDown, FALSE);
    EXPECT_FALSE(QvUserStepUpDown(upDown, TRUE));
    EXPECT_FALSE(QvUserStepUpDown(edit, TRUE));
}

// The procedure that stood on the edit when OuterBuddyProcedure was put over it; it must be set
// before messages go through that procedure.
WNDPROC g_outerPrevious = nullptr;

// Changes nothing itself: it is there to be the topmost procedure on the buddy when the up-down
// control goes.
LRESULT CALLBACK OuterBuddyProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return CallWindowProcA(g_outerPrevious, window, message, wParam, lParam);
}

// The buddy's Up and Down keys step the position with UDS_ARROWKEYS only,
// and the buddy keeps its own keys once the control is gone, also when
// another procedure was put over it since.
TEST_F(CommonControls, UpDownArrowKeysInTheBuddyStepIt)
{
    const struct {
        const char* name;
        DWORD style;
        WPARAM key;
        const char* buddy;
    } cases[] = {
        {"Up", UDS_ARROWKEYS, VK_UP, "6"},
        {"Down", UDS_ARROWKEYS, VK_DOWN, "4"},
        {"OtherKey", UDS_ARROWKEYS, VK_LEFT, "5"},
        {"WithoutArrowKeys", 0, VK_UP, "5"},
    };
    // Each row makes both controls anew and destroys them at its end, so the next row's
    // UDS_AUTOBUDDY finds its own edit.
    for (const auto& c : cases) {
        HWND edit = Make("EDIT", 0, 10, 0, 60);
        HWND upDown = Make(UPDOWN_CLASSA, UDS_SETBUDDYINT | UDS_AUTOBUDDY | c.style, 11, 200, 16);
        SendMessageA(upDown, UDM_SETRANGE32, 0, 10);
        SendMessageA(upDown, UDM_SETPOS32, 0, 5);
        g_notices.clear();
        SendMessageA(edit, WM_KEYDOWN, c.key, 1);
        EXPECT_EQ(c.buddy, TextOf(edit)) << c.name;
        // A step brings three notices, UDN_DELTAPOS and the two scroll messages; a text still at
        // the starting "5" means there was no step and so none.
        EXPECT_EQ(std::string(c.buddy) == "5" ? 0U : 3U, g_notices.size()) << c.name;
        // The control goes before its buddy, so the next key finds an edit without a control to
        // step.
        DestroyWindow(upDown);
        SendMessageA(edit, WM_KEYDOWN, VK_UP, 1);
        EXPECT_EQ(c.buddy, TextOf(edit)) << c.name << ": the buddy's keys are its own again";
        DestroyWindow(edit);
    }

    HWND edit = Make("EDIT", 0, 10, 0, 60);
    HWND upDown = Make(UPDOWN_CLASSA, UDS_SETBUDDYINT | UDS_AUTOBUDDY | UDS_ARROWKEYS, 11, 200, 16);
    // A value to recognise the edit by: if its own procedure were no longer reached at the end,
    // EM_GETLIMITTEXT would not answer 7.
    SendMessageA(edit, EM_LIMITTEXT, 7, 0);
    // The exchange returns the procedure that was on top. Messages now go to OuterBuddyProcedure
    // first and from there down to the edit.
    g_outerPrevious = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&OuterBuddyProcedure)));
    // The control is no longer the topmost procedure here: simply putting the edit's own back
    // would cut OuterBuddyProcedure out, and what that one still calls must stay callable.
    DestroyWindow(upDown);
    SendMessageA(edit, WM_KEYDOWN, VK_UP, 1);
    EXPECT_EQ("0", TextOf(edit));
    EXPECT_EQ(7, SendMessageA(edit, EM_GETLIMITTEXT, 0, 0)) << "the edit still answers through the chain";
    DestroyWindow(edit);
}

// Set against its buddy, the control takes the buddy's height at the edge
// its style names and the buddy gives up the control's width.
TEST_F(CommonControls, UpDownStandsAgainstItsBuddy)
{
    const struct {
        const char* name;
        DWORD style;
        // Lefts are relative to the parent. With UDS_ALIGNLEFT the control sits at 0 and the edit
        // moves to 16, its width going from 60 to 44; unaligned, both stay where they were made.
        LONG editLeft, editWidth, upDownLeft;
    } cases[] = {
        {"Right", UDS_ALIGNRIGHT, 0, 44, 44},
        {"Left", UDS_ALIGNLEFT, 16, 44, 0},
        {"Unaligned", 0, 0, 60, 200},
    };
    for (const auto& c : cases) {
        HWND edit = Make("EDIT", 0, 10, 0, 60);
        HWND upDown = Make(UPDOWN_CLASSA, UDS_AUTOBUDDY | c.style, 11, 200, 16);
        RECT parent{}, editRect{}, upDownRect{};
        // GetWindowRect gives screen coordinates, so the parent's left is subtracted before
        // comparing with the table.
        GetWindowRect(m_parent, &parent);
        GetWindowRect(edit, &editRect);
        GetWindowRect(upDown, &upDownRect);
        EXPECT_EQ(c.editLeft, editRect.left - parent.left) << c.name;
        EXPECT_EQ(c.editWidth, editRect.right - editRect.left) << c.name;
        EXPECT_EQ(c.upDownLeft, upDownRect.left - parent.left) << c.name;
        EXPECT_EQ(editRect.top, upDownRect.top) << c.name;
        EXPECT_EQ(16, upDownRect.right - upDownRect.left) << c.name;
        DestroyWindow(upDown);
        DestroyWindow(edit);
    }
}

// ---- track bar --------------------------------------------------------------

struct MoveCase {
    const char* name;
    DWORD style;
    // The TB_ code of the user's move, which the parent then hears as the scroll code.
    UINT code;
    int start;
    // FALSE for a code that is no move of its own; the position and the parent are then left
    // alone.
    BOOL moved;
    int position;
};

class TrackBarMoves : public CommonControls, public ::testing::WithParamInterface<MoveCase>
{
};

// Positions set by message must not reach the parent, while the same change made as the user gives
// the move's code and then TB_ENDTRACK.
TEST_P(TrackBarMoves, UsersMoveTellsTheParentWhereMessagesDoNot)
{
    const MoveCase& c = GetParam();
    HWND bar = Make(TRACKBAR_CLASSA, c.style, 20);
    // The minimum is in the low word here, unlike UDM_SETRANGE, which has the upper end there.
    // Both are signed 16-bit values.
    SendMessageA(bar, TBM_SETRANGE, TRUE, MAKELPARAM(-100, 100));
    SendMessageA(bar, TBM_SETLINESIZE, 0, 10);
    SendMessageA(bar, TBM_SETPAGESIZE, 0, 50);
    SendMessageA(bar, TBM_SETPOS, TRUE, c.start);
    EXPECT_TRUE(g_notices.empty());

    EXPECT_EQ(c.moved, QvUserMoveTrackBar(bar, c.code));
    EXPECT_EQ(c.position, SendMessageA(bar, TBM_GETPOS, 0, 0));
    // Without a move there is nothing more to compare, and indexing the empty list below would be
    // an error.
    if (!c.moved) {
        EXPECT_TRUE(g_notices.empty());
        return;
    }
    const UINT scroll = (c.style & TBS_VERT) ? WM_VSCROLL : WM_HSCROLL;
    ASSERT_EQ(2U, g_notices.size());
    EXPECT_EQ(scroll, g_notices[0].message);
    EXPECT_EQ(c.code, g_notices[0].code);
    EXPECT_EQ(scroll, g_notices[1].message);
    EXPECT_EQ(UINT(TB_ENDTRACK), g_notices[1].code);
}

// Up means towards the minimum: a line up from 0 gives -10. A page up from -80 would give -130 and
// stops at -100.
INSTANTIATE_TEST_SUITE_P(Table, TrackBarMoves,
                         ::testing::Values(MoveCase{"LineUp", 0, TB_LINEUP, 0, TRUE, -10},
                                           MoveCase{"LineDown", TBS_VERT, TB_LINEDOWN, 0, TRUE, 10},
                                           MoveCase{"PageDown", 0, TB_PAGEDOWN, 0, TRUE, 50},
                                           MoveCase{"PageUpStopsAtTheMinimum", 0, TB_PAGEUP, -80, TRUE, -100},
                                           MoveCase{"Top", 0, TB_TOP, 30, TRUE, -100},
                                           MoveCase{"Bottom", 0, TB_BOTTOM, 30, TRUE, 100},
                                           MoveCase{"NoMoveCode", 0, TB_THUMBTRACK, 30, FALSE, 30}),
                         [](const ::testing::TestParamInfo<MoveCase>& info) { return std::string(info.param.name); });

TEST_F(CommonControls, TrackBarKeepsRangeSizesAndTicks)
{
    HWND bar = Make(TRACKBAR_CLASSA, TBS_AUTOTICKS, 20);
    EXPECT_EQ(0, SendMessageA(bar, TBM_GETRANGEMIN, 0, 0));
    EXPECT_EQ(100, SendMessageA(bar, TBM_GETRANGEMAX, 0, 0));
    EXPECT_EQ(20, SendMessageA(bar, TBM_GETPAGESIZE, 0, 0));
    EXPECT_EQ(1, SendMessageA(bar, TBM_GETLINESIZE, 0, 0));
    SendMessageA(bar, TBM_SETPOS, TRUE, 150);
    EXPECT_EQ(100, SendMessageA(bar, TBM_GETPOS, 0, 0));
    SendMessageA(bar, TBM_SETRANGE, TRUE, MAKELPARAM(0, 10));
    EXPECT_EQ(10, SendMessageA(bar, TBM_GETPOS, 0, 0)) << "the position follows a narrower range";
    EXPECT_EQ(2, SendMessageA(bar, TBM_GETPAGESIZE, 0, 0)) << "the page stays a fifth of the range";
    // A tick every 5 over the range 0 to 10 gives 0, 5 and 10, both ends counted.
    SendMessageA(bar, TBM_SETTICFREQ, 5, 0);
    EXPECT_EQ(3, SendMessageA(bar, TBM_GETNUMTICS, 0, 0));
    SendMessageA(bar, TBM_SETRANGEMIN, TRUE, 4);
    // The position was 10 and is pulled in to the new maximum 8.
    SendMessageA(bar, TBM_SETRANGEMAX, TRUE, 8);
    EXPECT_EQ(4, SendMessageA(bar, TBM_GETRANGEMIN, 0, 0));
    EXPECT_EQ(8, SendMessageA(bar, TBM_GETPOS, 0, 0));
    // The answer is the line size before, still the default 1.
    EXPECT_EQ(1, SendMessageA(bar, TBM_SETLINESIZE, 0, 3));
    EXPECT_EQ(3, SendMessageA(bar, TBM_GETLINESIZE, 0, 0));

    HWND plain = Make(TRACKBAR_CLASSA, TBS_NOTICKS, 21);
    // The frequency is accepted, but with TBS_NOTICKS the bar counts no ticks.
    SendMessageA(plain, TBM_SETTICFREQ, 5, 0);
    EXPECT_EQ(0, SendMessageA(plain, TBM_GETNUMTICS, 0, 0));
    EnableWindow(plain, FALSE);
    EXPECT_FALSE(QvUserMoveTrackBar(plain, TB_LINEDOWN));
}

// ---- progress bar -------------------------------------------------------------

// Each message in turn, in either form of SendMessage: its answer, then the
// position and range the bar holds; it tells the parent nothing.
TEST_F(CommonControls, ProgressBarKeepsItsPositionWithinTheRangeSet)
{
    HWND bar = Make(PROGRESS_CLASSA, 0, 50);
    struct TProgressStep {
        const char* label;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        // Whether the step is sent by SendMessageW; the bar must behave alike in both forms.
        bool wide;
        // What the message returns: the position before PBM_SETPOS, or the range before
        // PBM_SETRANGE with its low end in the low word.
        LRESULT answer;
        int position;
        int low;
        int high;
    };
    // The rows build on each other and cannot be reordered: 40 is pulled to 3 by the range 0 to 3,
    // stays 3 in the range 2 to 9, and a request for 1 then stops at 2.
    const TProgressStep steps[] = {
        {"a position inside the first range", PBM_SETPOS, 40, 0, false, 0, 40, 0, 100},
        {"a narrower range pulls the position in", PBM_SETRANGE, 0, MAKELPARAM(0, 3), true, MAKELONG(0, 100), 3, 0, 3},
        {"a position past the end stops there", PBM_SETPOS, 7, 0, true, 3, 3, 0, 3},
        {"another range keeps a position inside it", PBM_SETRANGE, 0, MAKELPARAM(2, 9), false, MAKELONG(0, 3), 3, 2, 9},
        {"a position below the start stops there", PBM_SETPOS, 1, 0, true, 3, 2, 2, 9},
        {"the wide form reads it", PBM_GETPOS, 0, 0, true, 2, 2, 2, 9},
    };
    for (const TProgressStep& step : steps) {
        SCOPED_TRACE(step.label);
        const LRESULT answer = step.wide ? SendMessageW(bar, step.message, step.wParam, step.lParam)
                                         : SendMessageA(bar, step.message, step.wParam, step.lParam);
        EXPECT_EQ(step.answer, answer);
        EXPECT_EQ(step.position, SendMessageA(bar, PBM_GETPOS, 0, 0));
        PBRANGE range{};
        // With TRUE the answer is the low end; the structure receives both ends whichever is asked
        // for.
        EXPECT_EQ(step.low, SendMessageA(bar, PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&range)));
        EXPECT_EQ(step.low, range.iLow);
        EXPECT_EQ(step.high, range.iHigh);
    }
    EXPECT_TRUE(g_notices.empty());
    // Its picture fills the share of the range the position has come to.
    SendMessageA(bar, PBM_SETPOS, 9, 0);
    // At 9, the end of the range 2 to 9, the fill covers the whole inside: a bar of 100 by 20 less
    // 2 pixels on each side. The display list is copied out before the DC is deleted.
    HDC dc = QvSnapshotDC(bar);
    const std::string picture = QvGdiDisplayList(dc);
    DeleteDC(dc);
    EXPECT_NE(std::string::npos, picture.find("FillRect 2 2 98 18 ")) << picture;
}

// ---- list view --------------------------------------------------------------

class ListViewRows : public CommonControls
{
protected:
    // A report view of two columns and three rows, whose data values 100, 101 and 102 tell the
    // rows apart after sorting or deleting. One column is inserted in the ANSI form and one in the
    // wide form, so both feed the same view.
    HWND MakeView(DWORD style)
    {
        HWND view = Make(WC_LISTVIEWA, LVS_REPORT | style, 30);
        LVCOLUMNA name{};
        name.mask = LVCF_TEXT | LVCF_WIDTH;
        name.pszText = const_cast<LPSTR>("Nom");
        name.cx = 80;
        ListView_InsertColumn(view, 0, &name);
        LVCOLUMNW date{};
        date.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
        date.pszText = const_cast<LPWSTR>(u"Date");
        date.cx = 60;
        date.fmt = LVCFMT_RIGHT;
        SendMessageW(view, LVM_INSERTCOLUMNW, 1, reinterpret_cast<LPARAM>(&date));
        for (const char* text : {"Brouillon", "Atelier", "Comptable"})
            AddRow(view, text, LPARAM(100 + ListView_GetItemCount(view)));
        // The filling may have sent notices of its own; tests start from an empty list.
        g_notices.clear();
        return view;
    }
    // Asks for the place after the last row and returns the index given; a view with a sorting
    // style puts the row by its text instead.
    static int AddRow(HWND view, const char* text, LPARAM data)
    {
        LVITEMA item{};
        item.mask = LVIF_TEXT | LVIF_PARAM;
        item.iItem = ListView_GetItemCount(view);
        item.pszText = const_cast<LPSTR>(text);
        item.lParam = data;
        return ListView_InsertItem(view, &item);
    }
    // The codes alone, for tests where the order of notices matters and not their rows.
    static std::vector<UINT> Codes()
    {
        std::vector<UINT> codes;
        for (const Notice& notice : g_notices)
            codes.push_back(notice.code);
        return codes;
    }
};

struct SelectCase {
    const char* name;
    DWORD style;
    std::vector<int> selectFirst;    // rows selected before
    int row;                          // then selected (-1: all rows)
    LRESULT refuse;                   // the answer to LVN_ITEMCHANGING
    std::vector<int> selected;        // rows selected after
    std::vector<UINT> heard;
};

class ListViewSelection : public ListViewRows, public ::testing::WithParamInterface<SelectCase>
{
};

// Selects one row, or all, after some are already selected, and checks which rows end up selected
// and which pairs of notices were sent.
TEST_P(ListViewSelection, StateChangesAskTheParentAndTellIt)
{
    const SelectCase& c = GetParam();
    HWND view = MakeView(c.style);
    for (int row : c.selectFirst)
        ListView_SetItemState(view, row, LVIS_SELECTED, LVIS_SELECTED);
    // The refusal is set after the first rows are selected, otherwise they would be refused as
    // well.
    g_notices.clear();
    g_answer = c.refuse;
    // Row -1 addresses all rows in one call.
    ListView_SetItemState(view, c.row, LVIS_SELECTED, LVIS_SELECTED);
    EXPECT_EQ(c.heard, Codes());
    std::vector<int> selected;
    // The search starts after the index given, so -1 begins at row 0 and each hit is the start of
    // the next search; -1 as a result ends it.
    for (int at = ListView_GetNextItem(view, -1, LVNI_SELECTED); at != -1; at = ListView_GetNextItem(view, at, LVNI_SELECTED))
        selected.push_back(at);
    EXPECT_EQ(c.selected, selected);
    EXPECT_EQ(c.selected.size(), ListView_GetSelectedCount(view));
}

// Each row whose state really changes brings this one and then kChanged; a refusal leaves it
// standing alone.
const UINT kChanging = LVN_ITEMCHANGING;
const UINT kChanged = LVN_ITEMCHANGED;
// Selecting all rows with row 1 already selected gives two pairs, for rows 0 and 2. With
// LVS_SINGLESEL there are two pairs as well, one for row 0 losing its selection and one for row 2
// gaining it. A row that does not exist brings no notice.
INSTANTIATE_TEST_SUITE_P(
    Table, ListViewSelection,
    ::testing::Values(SelectCase{"One", 0, {}, 1, FALSE, {1}, {kChanging, kChanged}},
                      SelectCase{"AddsToTheSelection", 0, {0}, 2, FALSE, {0, 2}, {kChanging, kChanged}},
                      SelectCase{"SingleSelectionClearsTheOther", LVS_SINGLESEL, {0}, 2, FALSE, {2},
                                 {kChanging, kChanged, kChanging, kChanged}},
                      SelectCase{"AlreadySelectedIsSilent", 0, {1}, 1, FALSE, {1}, {}},
                      SelectCase{"RefusedByTheParent", 0, {}, 1, TRUE, {}, {kChanging}},
                      SelectCase{"EveryRow", 0, {1}, -1, FALSE, {0, 1, 2}, {kChanging, kChanged, kChanging, kChanged}},
                      SelectCase{"NoSuchRow", 0, {}, 7, FALSE, {}, {}}),
    [](const ::testing::TestParamInfo<SelectCase>& info) { return std::string(info.param.name); });

// Texts written in one form must read back in the other, and the checks on columns, searches and
// focus then work on the same three rows.
TEST_F(ListViewRows, ItemsKeepDataTextsAndStatesInBothForms)
{
    HWND view = MakeView(0);
    LVITEMW wide{};
    wide.mask = LVIF_TEXT;
    wide.iItem = 1;
    wide.iSubItem = 1;
    wide.pszText = const_cast<LPWSTR>(u"12/05/2026");
    EXPECT_EQ(TRUE, SendMessageW(view, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&wide)));
    wide.iSubItem = 2;
    EXPECT_EQ(FALSE, SendMessageW(view, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&wide))) << "no third column";

    char text[32] = "";
    // Read in the ANSI form, though the text was set in the wide one. The data belongs to the row,
    // so 101 comes back even with the second column asked for.
    LVITEMA read{};
    read.mask = LVIF_TEXT | LVIF_PARAM | LVIF_STATE;
    read.iItem = 1;
    read.iSubItem = 1;
    read.pszText = text;
    read.cchTextMax = sizeof text;
    // Names the state bits wanted; the answer holds no others.
    read.stateMask = LVIS_SELECTED;
    EXPECT_EQ(TRUE, ListView_GetItem(view, &read));
    EXPECT_STREQ("12/05/2026", text);
    EXPECT_EQ(101, read.lParam);
    EXPECT_EQ(0U, read.state);

    WCHAR header[8] = {};
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_FMT | LVCF_WIDTH;
    column.pszText = header;
    column.cchTextMax = 8;
    EXPECT_EQ(TRUE, SendMessageW(view, LVM_GETCOLUMNW, 1, reinterpret_cast<LPARAM>(&column)));
    EXPECT_EQ(std::u16string(u"Date"), std::u16string(header));
    EXPECT_EQ(LVCFMT_RIGHT, column.fmt);
    EXPECT_EQ(FALSE, SendMessageA(view, LVM_DELETECOLUMN, 0, 0)) << "the items' column stays";
    EXPECT_EQ(TRUE, SendMessageA(view, LVM_DELETECOLUMN, 1, 0));
    // The message number and not the form of SendMessage decides the structure, so LVM_GETCOLUMNW
    // takes an LVCOLUMNW here too. It fails because that column has just been deleted.
    EXPECT_EQ(FALSE, SendMessageA(view, LVM_GETCOLUMNW, 1, reinterpret_cast<LPARAM>(&column)));

    LVFINDINFOA byData{LVFI_PARAM, nullptr, 102, {}, 0};
    // A start of -1 searches from the first row.
    EXPECT_EQ(2, SendMessageA(view, LVM_FINDITEMA, WPARAM(-1), reinterpret_cast<LPARAM>(&byData)));
    // Matches "Atelier" in row 1: the prefix is compared without regard to case.
    LVFINDINFOW byPrefix{LVFI_PARTIAL | LVFI_STRING, u"at", 0, {}, 0};
    EXPECT_EQ(1, SendMessageW(view, LVM_FINDITEMW, WPARAM(-1), reinterpret_cast<LPARAM>(&byPrefix)));
    // The start row itself is left out and the search does not wrap, so starting at row 1 misses
    // the match there.
    EXPECT_EQ(-1, SendMessageW(view, LVM_FINDITEMW, 1, reinterpret_cast<LPARAM>(&byPrefix))) << "searched after the start";
    LVFINDINFOA whole{LVFI_STRING, "comptable", 0, {}, 0};
    EXPECT_EQ(2, SendMessageA(view, LVM_FINDITEMA, WPARAM(-1), reinterpret_cast<LPARAM>(&whole)));

    // One row at most has the focus.
    ListView_SetItemState(view, 0, LVIS_FOCUSED, LVIS_FOCUSED);
    // The focus moves to row 2 and row 0 loses it without being asked to.
    ListView_SetItemState(view, 2, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
    EXPECT_EQ(2, ListView_GetNextItem(view, -1, LVNI_FOCUSED));
    EXPECT_EQ(0U, ListView_GetItemState(view, 0, LVIS_FOCUSED));
    EXPECT_EQ(UINT(LVIS_SELECTED), ListView_GetItemState(view, 2, LVIS_SELECTED));

    // The answer is the extended style before, none yet.
    EXPECT_EQ(0U, ListView_SetExtendedListViewStyle(view, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES));
    EXPECT_EQ(DWORD(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES),
              DWORD(SendMessageA(view, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0)));
}

// A choice made by the user replaces the selection, unlike the state message, which adds to it in
// a view without LVS_SINGLESEL.
TEST_F(ListViewRows, UsersChoiceSelectsOneRowAndDeletionsAreTold)
{
    HWND view = MakeView(0);
    ListView_SetItemState(view, 0, LVIS_SELECTED, LVIS_SELECTED);
    g_notices.clear();
    EXPECT_TRUE(QvUserChoose(view, 2));
    EXPECT_EQ(2, ListView_GetNextItem(view, -1, LVNI_SELECTED | LVNI_FOCUSED));
    EXPECT_EQ(1U, ListView_GetSelectedCount(view));
    EXPECT_EQ(2, SendMessageA(view, LVM_GETSELECTIONMARK, 0, 0));
    // A pair for row 0 being deselected, then a pair for row 2. Indexes 1 and 3 are the
    // LVN_ITEMCHANGED of each, and a new state of 0 means nothing is left set.
    ASSERT_EQ(4U, g_notices.size());
    EXPECT_EQ(0, g_notices[1].value);
    EXPECT_EQ(0, g_notices[1].detail) << "row 0 lost its selection";
    EXPECT_EQ(2, g_notices[3].value);
    EXPECT_EQ(LVIS_SELECTED | LVIS_FOCUSED, g_notices[3].detail);
    // The rows are 0 to 2, so there is no row 3 to choose.
    EXPECT_FALSE(QvUserChoose(view, 3));

    g_notices.clear();
    EXPECT_EQ(TRUE, ListView_DeleteItem(view, 0));
    // The mark was on row 2, which became row 1 when row 0 went.
    EXPECT_EQ(1, SendMessageA(view, LVM_GETSELECTIONMARK, 0, 0)) << "the mark follows its row";
    EXPECT_EQ(TRUE, ListView_DeleteAllItems(view));
    // The first code is the single deletion. Deleting all then gives LVN_DELETEALLITEMS with item
    // -1 and one LVN_DELETEITEM for each of the two rows left, as the parent answered 0.
    EXPECT_EQ((std::vector<UINT>{LVN_DELETEITEM, LVN_DELETEALLITEMS, LVN_DELETEITEM, LVN_DELETEITEM}), Codes());
    EXPECT_EQ(-1, g_notices[1].value);
    EXPECT_EQ(0, ListView_GetItemCount(view));
}

// Compares the rows' data, not their texts or indexes. With sign -1, 100 against 102 gives 2,
// which is positive and puts 102 first.
int CALLBACK ByDataDescending(LPARAM first, LPARAM second, LPARAM sign)
{
    return int(sign * (first - second));
}

TEST_F(ListViewRows, SortsByItsStyleOrTheCallersComparison)
{
    // The lower-case "atelier" has to come first: a plain byte comparison would put the capitals
    // before it.
    HWND sorted = Make(WC_LISTVIEWA, LVS_REPORT | LVS_SORTASCENDING, 31);
    for (const char* text : {"Brouillon", "atelier", "Comptable"})
        AddRow(sorted, text, 0);
    char first[16] = "";
    ListView_GetItemText(sorted, 0, 0, first, sizeof first);
    EXPECT_STREQ("atelier", first);
    ListView_GetItemText(sorted, 2, 0, first, sizeof first);
    EXPECT_STREQ("Comptable", first);

    HWND view = MakeView(0);
    // wParam is handed to the comparison as its third argument, here the sign that turns the order
    // round.
    EXPECT_EQ(TRUE, SendMessageA(view, LVM_SORTITEMS, WPARAM(-1), reinterpret_cast<LPARAM>(&ByDataDescending)));
    LVITEMA read{};
    read.mask = LVIF_PARAM;
    read.iItem = 0;
    ListView_GetItem(view, &read);
    EXPECT_EQ(102, read.lParam);
}

// A picture of a track bar puts the thumb where the position lies in the
// range, and one of an up-down control shows its two buttons.
TEST_F(CommonControls, PicturesShowTheThumbAndTheArrows)
{
    // At 116 wide, with the position halfway in the default range 0 to 100, the 10 pixel thumb
    // runs from 53 to 63, centred on 58.
    HWND bar = Make(TRACKBAR_CLASSA, 0, 40, 0, 116);
    SendMessageA(bar, TBM_SETPOS, TRUE, 50);
    HDC dc = QvSnapshotDC(bar);
    const std::string picture = QvGdiDisplayList(dc);
    DeleteDC(dc);
    EXPECT_NE(std::string::npos, picture.find("FillRect 53 2 63 18 ")) << picture;

    // At 16 by 20 the two buttons share the height equally, one from 0 to 10 and one from 10 to
    // 20.
    HWND upDown = Make(UPDOWN_CLASSA, 0, 41, 0, 16);
    dc = QvSnapshotDC(upDown);
    const std::string arrows = QvGdiDisplayList(dc);
    DeleteDC(dc);
    EXPECT_NE(std::string::npos, arrows.find("FillRect 0 0 16 10 ")) << arrows;
    EXPECT_NE(std::string::npos, arrows.find("FillRect 0 10 16 20 ")) << arrows;
}

} // namespace
