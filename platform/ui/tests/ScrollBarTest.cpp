// The scroll bar control: what its owner sets, what a user's clicks, drags
// and keys ask the parent, and its picture.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gdi/Snapshot.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Keyboard.h"

namespace {

// One WM_VSCROLL or WM_HSCROLL the parent heard.
struct TScroll {
    UINT message;
    WORD code;
    // The high word of wParam; in the cases below it is other than 0 just for the thumb codes.
    WORD position;
};

// Lets whole vectors of messages be compared in one expectation.
bool operator==(const TScroll& a, const TScroll& b)
{
    return a.message == b.message && a.code == b.code && a.position == b.position;
}

// Used by the test library to print the messages when a comparison fails.
std::ostream& operator<<(std::ostream& out, const TScroll& s)
{
    return out << (s.message == WM_VSCROLL ? "V" : "H") << " code " << s.code << " at " << s.position;
}

std::vector<TScroll> g_heard;
// The bar made last, which ParentProcedure expects as the sender. Only one bar may therefore be in
// use at a time.
HWND g_bar = NULL;

// Records the request and does nothing about it, so any movement of the bar would be the bar's own
// doing.
LRESULT CALLBACK ParentProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_VSCROLL || message == WM_HSCROLL) {
        EXPECT_EQ(g_bar, reinterpret_cast<HWND>(lParam));
        g_heard.push_back(TScroll{message, LOWORD(wParam), HIWORD(wParam)});
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

class ScrollBars : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Registered once per process, since the class is not unregistered and its name cannot be
        // registered twice.
        static const bool registered = [] {
            WNDCLASSA parentClass{};
            parentClass.lpfnWndProc = ParentProcedure;
            parentClass.lpszClassName = "QvScrollBarTestParent";
            return RegisterClassA(&parentClass) != 0;
        }();
        ASSERT_TRUE(registered);
        m_parent = CreateWindowExA(0, "QvScrollBarTestParent", "parent", 0, 0, 0, 300, 200, NULL, NULL, NULL, NULL);
        ASSERT_NE(nullptr, m_parent);
        g_heard.clear();
    }
    void TearDown() override { DestroyWindow(m_parent); }

    // A bar 16 wide and 100 long: arrows of 16, a track of 68.
    HWND Make(DWORD style)
    {
        // SBS_HORZ is 0, so the vertical bit alone decides.
        const bool vertical = style & SBS_VERT;
        g_bar = CreateWindowExA(0, "ScrollBar", "", WS_CHILD | WS_VISIBLE | style, 0, 0, vertical ? 16 : 100,
                                vertical ? 100 : 16, m_parent, reinterpret_cast<HMENU>(UINT_PTR(1000)), NULL, NULL);
        EXPECT_NE(nullptr, g_bar);
        return g_bar;
    }

    HWND m_parent = NULL;
};

// What the user does: a mouse message at this offset along the bar, or a key.
struct TAction {
    UINT message;
    int at;   // the offset of a mouse message, the key of a key message
};

// A case names just what differs from an enabled vertical bar without a page. Designated
// initialisers must keep the order of these members.
struct TUserCase {
    const char* name;
    DWORD style = SBS_VERT;
    int page = 0;
    bool enabled = true;
    UINT disabledArrows = ESB_ENABLE_BOTH;
    std::vector<TAction> actions;
    std::vector<TScroll> heard;
};

// Offsets 5 and 95 lie in the arrows, which cover 0 to 16 and 84 to 100.
const TAction kPressTop{WM_LBUTTONDOWN, 5}, kPressBottom{WM_LBUTTONDOWN, 95}, kRelease{WM_LBUTTONUP, 0};
// Fits vertical bars; horizontal cases write out their own end.
const TScroll kEnd{WM_VSCROLL, SB_ENDSCROLL, 0};

// With the range 0 to 100 and the position 50, the thumb of 16 stands at 42.
TEST_F(ScrollBars, UsersClicksDragsAndKeysAskTheParentWithoutMovingTheBar)
{
    // The thumb can travel 68 - 16 = 52 pixels, so position 50 puts it at 16 + 26 = 42. A press at
    // 50 holds it 8 below its top; moving to 60 puts the top at 52, and 36 of 52 pixels make
    // position 69. Moving to 200 stops at 100. Presses at 30 and 70 hit the track on either side.
    // With both arrows disabled, the track and the keys ask nothing either.
    const TUserCase cases[] = {
        {.name = "TopArrow", .actions = {kPressTop, kRelease}, .heard = {{WM_VSCROLL, SB_LINEUP, 0}, kEnd}},
        {.name = "BottomArrow", .actions = {kPressBottom, kRelease}, .heard = {{WM_VSCROLL, SB_LINEDOWN, 0}, kEnd}},
        {.name = "PageAbove", .actions = {{WM_LBUTTONDOWN, 30}, kRelease}, .heard = {{WM_VSCROLL, SB_PAGEUP, 0}, kEnd}},
        {.name = "PageBelow",
         .actions = {{WM_LBUTTONDOWN, 70}, kRelease},
         .heard = {{WM_VSCROLL, SB_PAGEDOWN, 0}, kEnd}},
        {.name = "ThumbDragged",
         .actions = {{WM_LBUTTONDOWN, 50}, {WM_MOUSEMOVE, 60}, {WM_MOUSEMOVE, 200}, kRelease},
         .heard = {{WM_VSCROLL, SB_THUMBTRACK, 69},
                   {WM_VSCROLL, SB_THUMBTRACK, 100},
                   {WM_VSCROLL, SB_THUMBPOSITION, 100},
                   kEnd}},
        {.name = "ThumbOfAPageDragged",
         .page = 50,
         .actions = {{WM_LBUTTONDOWN, 60}, {WM_MOUSEMOVE, 10}, kRelease},
         .heard = {{WM_VSCROLL, SB_THUMBTRACK, 0}, {WM_VSCROLL, SB_THUMBPOSITION, 0}, kEnd}},
        {.name = "MoveWithoutPressAsksNothing", .actions = {{WM_MOUSEMOVE, 60}, kRelease}, .heard = {}},
        {.name = "HorizontalArrow",
         .style = SBS_HORZ,
         .actions = {kPressTop, kRelease},
         .heard = {{WM_HSCROLL, SB_LINELEFT, 0}, {WM_HSCROLL, SB_ENDSCROLL, 0}}},
        {.name = "Keys",
         .actions = {{WM_KEYDOWN, VK_UP},
                     {WM_KEYDOWN, VK_DOWN},
                     {WM_KEYDOWN, VK_PRIOR},
                     {WM_KEYDOWN, VK_NEXT},
                     {WM_KEYDOWN, VK_HOME},
                     {WM_KEYDOWN, VK_END},
                     {WM_KEYUP, VK_END},
                     {WM_KEYDOWN, VK_F4}},
         .heard = {{WM_VSCROLL, SB_LINEUP, 0},
                   {WM_VSCROLL, SB_LINEDOWN, 0},
                   {WM_VSCROLL, SB_PAGEUP, 0},
                   {WM_VSCROLL, SB_PAGEDOWN, 0},
                   {WM_VSCROLL, SB_TOP, 0},
                   {WM_VSCROLL, SB_BOTTOM, 0},
                   kEnd}},
        {.name = "HorizontalKeys",
         .style = SBS_HORZ,
         .actions = {{WM_KEYDOWN, VK_LEFT}, {WM_KEYDOWN, VK_RIGHT}},
         .heard = {{WM_HSCROLL, SB_LINELEFT, 0}, {WM_HSCROLL, SB_LINERIGHT, 0}}},
        {.name = "DisabledAsksNothing",
         .enabled = false,
         .actions = {kPressTop, kRelease, {WM_LBUTTONDOWN, 50}, {WM_MOUSEMOVE, 60}, kRelease, {WM_KEYDOWN, VK_DOWN}},
         .heard = {}},
        {.name = "DisabledUpArrow",
         .disabledArrows = ESB_DISABLE_UP,
         .actions = {kPressTop, kRelease, kPressBottom, kRelease},
         .heard = {{WM_VSCROLL, SB_LINEDOWN, 0}, kEnd}},
        {.name = "BothArrowsDisabled",
         .disabledArrows = ESB_DISABLE_BOTH,
         .actions = {{WM_LBUTTONDOWN, 70}, kRelease, {WM_KEYDOWN, VK_DOWN}},
         .heard = {}},
    };
    for (const TUserCase& c : cases) {
        HWND bar = Make(c.style);
        // Range 0 to 100, the case's page and position 50, the starting point for the offsets
        // above.
        SCROLLINFO info{sizeof info, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 100, UINT(c.page), 50, 0};
        SetScrollInfo(bar, SB_CTL, &info, TRUE);
        EnableScrollBar(bar, SB_CTL, c.disabledArrows);
        EnableWindow(bar, c.enabled);
        // Only what the user's actions cause is to be compared.
        g_heard.clear();
        for (const TAction& action : c.actions) {
            const bool key = action.message == WM_KEYDOWN || action.message == WM_KEYUP;
            // 8 is the middle of the bar's width of 16; the action's offset runs along its length.
            const LPARAM point = (c.style & SBS_VERT) ? MAKELPARAM(8, action.at) : MAKELPARAM(action.at, 8);
            // A key message carries the key in wParam and a repeat count of 1 in lParam, a mouse
            // message its point in lParam.
            SendMessageA(bar, action.message, key ? WPARAM(action.at) : 0, key ? 1 : point);
        }
        EXPECT_EQ(c.heard, g_heard) << c.name;
        // Holds after a drag too, as this parent leaves the requests unanswered.
        EXPECT_EQ(50, GetScrollPos(bar, SB_CTL)) << c.name << ": the parent moves the bar, not the user";
        DestroyWindow(bar);
    }
}

// One bar is taken through all the setters, and each expected value depends on the calls before
// it.
TEST_F(ScrollBars, OwnersRangePagePositionAndArrowsAreKept)
{
    HWND bar = Make(SBS_VERT);
    EXPECT_EQ(DLGC_WANTARROWS, SendMessageA(bar, WM_GETDLGCODE, 0, 0));
    int low = -1, high = -1;
    ASSERT_TRUE(GetScrollRange(bar, SB_CTL, &low, &high));
    EXPECT_EQ(0, low);
    EXPECT_EQ(0, high);

    ASSERT_TRUE(SetScrollRange(bar, SB_CTL, 10, 20, TRUE));
    EXPECT_EQ(10, GetScrollPos(bar, SB_CTL)) << "the position is kept within the range";
    // The result is the position before the call, here the 10 the new range had forced.
    EXPECT_EQ(10, SetScrollPos(bar, SB_CTL, 15, TRUE));
    // 99 lies beyond the range and is cut to 20, which the next line reads.
    EXPECT_EQ(15, SendMessageA(bar, SBM_SETPOS, 99, FALSE));
    EXPECT_EQ(20, SendMessageA(bar, SBM_GETPOS, 0, 0));
    EXPECT_EQ(20, SendMessageA(bar, SBM_SETRANGEREDRAW, 0, 5)) << "a range that moves the position gives the old one";
    EXPECT_EQ(5, GetScrollPos(bar, SB_CTL));
    // Position 5 fits the range 0 to 30, so nothing moves.
    EXPECT_EQ(0, SendMessageA(bar, SBM_SETRANGE, 0, 30)) << "one that keeps it gives 0";
    SendMessageA(bar, SBM_GETRANGE, reinterpret_cast<WPARAM>(&low), reinterpret_cast<LPARAM>(&high));
    EXPECT_EQ(0, low);
    EXPECT_EQ(30, high);

    // A page keeps the position at most the range's end less the page.
    SCROLLINFO set{sizeof set, SIF_PAGE | SIF_POS, 0, 0, 10, 30, 0};
    // The highest position is 30 - 10 + 1 = 21, so the 30 asked for becomes 21.
    EXPECT_EQ(21, SetScrollInfo(bar, SB_CTL, &set, TRUE));
    // 99 is cut to the 31 values from 0 to 30. Such a page leaves 0 as the only position.
    set = SCROLLINFO{sizeof set, SIF_PAGE, 0, 0, 99, 0, 0};
    SetScrollInfo(bar, SB_CTL, &set, FALSE);
    // Filled with -1 so that a member left unwritten would show.
    SCROLLINFO read{sizeof read, SIF_ALL, -1, -1, 0, -1, -1};
    ASSERT_TRUE(GetScrollInfo(bar, SB_CTL, &read));
    EXPECT_EQ(0, read.nMin);
    EXPECT_EQ(30, read.nMax);
    EXPECT_EQ(31U, read.nPage) << "a page is at most the range";
    EXPECT_EQ(0, read.nPos);
    EXPECT_EQ(0, read.nTrackPos);
    // An empty mask asks for nothing, and the call reports failure.
    read.fMask = 0;
    EXPECT_FALSE(GetScrollInfo(bar, SB_CTL, &read));

    // The result says whether the arrows changed, so repeating the call gives FALSE.
    EXPECT_TRUE(EnableScrollBar(bar, SB_CTL, ESB_DISABLE_BOTH));
    EXPECT_FALSE(EnableScrollBar(bar, SB_CTL, ESB_DISABLE_BOTH)) << "already so";
    EXPECT_TRUE(SendMessageA(bar, SBM_ENABLE_ARROWS, ESB_ENABLE_BOTH, 0));

    // Windows have no scroll bars of their own here.
    SetLastError(0);
    EXPECT_FALSE(SetScrollRange(m_parent, SB_VERT, 0, 10, TRUE));
    EXPECT_EQ(DWORD(ERROR_INVALID_PARAMETER), GetLastError());
    // 0 is also a valid position; only the error code shows that the call failed.
    EXPECT_EQ(0, GetScrollPos(NULL, SB_CTL));
    EXPECT_EQ(DWORD(ERROR_INVALID_WINDOW_HANDLE), GetLastError());
}

// The picture: the arrows at the ends, the thumb where the position lies,
// and while it is dragged where the user holds it.
TEST_F(ScrollBars, PicturesShowTheArrowsAndTheThumb)
{
    // Each row expects the first arrow, the last arrow and the thumb. In the drag the thumb is
    // held 8 below its top, so moving to 24 puts the top at 16, the start of the track, although
    // the position is still 50.
    const struct {
        const char* name;
        DWORD style;
        int dragTo;   // 0: no drag
        const char* expected[3];
    } cases[] = {
        {"Vertical", SBS_VERT, 0, {"FillRect 0 0 16 16 ", "FillRect 0 84 16 100 ", "FillRect 0 42 16 58 "}},
        {"Horizontal", SBS_HORZ, 0, {"FillRect 0 0 16 16 ", "FillRect 84 0 100 16 ", "FillRect 42 0 58 16 "}},
        {"Dragged", SBS_VERT, 24, {"FillRect 0 0 16 16 ", "FillRect 0 84 16 100 ", "FillRect 0 16 16 32 "}},
    };
    for (const auto& c : cases) {
        HWND bar = Make(c.style);
        SetScrollRange(bar, SB_CTL, 0, 100, TRUE);
        SetScrollPos(bar, SB_CTL, 50, TRUE);
        if (c.dragTo) {
            // No release follows, because the picture must be taken while the thumb is held.
            SendMessageA(bar, WM_LBUTTONDOWN, 0, MAKELPARAM(8, 50));
            SendMessageA(bar, WM_MOUSEMOVE, 0, MAKELPARAM(8, c.dragTo));
        }
        HDC dc = QvSnapshotDC(bar);
        const std::string picture = QvGdiDisplayList(dc);
        DeleteDC(dc);
        // The space closing each expected part makes the last number match whole, so 16 cannot
        // pass for the start of 160.
        for (const char* part : c.expected)
            EXPECT_NE(std::string::npos, picture.find(part)) << c.name << ": " << part << "\n" << picture;
        DestroyWindow(bar);
    }
}

} // namespace
