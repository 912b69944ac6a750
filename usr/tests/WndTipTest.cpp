// The tip window as the user sees it: its size and lines, where it stands on
// the screen, what it paints, that it takes neither the activation nor the
// mouse, and when it hides itself; and the font it draws with.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi/Snapshot.h"
#include "platform/ui/SystemParameters.h"
#include "platform/ui/UiTest.h"
#include "platform/win32/TestClock.h"
#include "usr/MyFont.h"
#include "usr/WndTip.h"

namespace {

// The second line is the widest, and the layout test counts on it: the lines around it then have
// room to be shifted when centred or set to the right.
const char kThreeLines[] = "Printers\nWaiting for printers creation...\nPlease wait";

// The extent of each line in the system's status font, as the screen measures it.
std::vector<SIZE> Measured(const std::vector<std::string>& lines)
{
    NONCLIENTMETRICSA metrics{};
    // Windows reads the structure's size from this member, so it has to be filled in before the
    // call.
    metrics.cbSize = sizeof(metrics);
    EXPECT_TRUE(SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0));
    HFONT font = CreateFontIndirectA(&metrics.lfStatusFont);
    HDC dc = GetDC(NULL);
    HGDIOBJ old = SelectObject(dc, font);
    std::vector<SIZE> sizes;
    for (const std::string& line : lines) {
        SIZE size{};
        GetTextExtentPoint32A(dc, line.c_str(), int(line.size()), &size);
        sizes.push_back(size);
    }
    // The font must be out of the device context before it is deleted, so the old one is selected
    // back first.
    SelectObject(dc, old);
    ReleaseDC(NULL, dc);
    DeleteObject(font);
    return sizes;
}

CRect WindowRect(const CWnd& window)
{
    CRect rect;
    window.GetWindowRect(&rect);
    return rect;
}

// What the window paints, as text with one entry for each drawing call, so that tests can search
// for a call and its coordinates. The list is taken before the snapshot's device context is
// deleted.
std::string DisplayList(HWND window)
{
    HDC dc = QvSnapshotDC(window);
    const std::string list = QvGdiDisplayList(dc);
    DeleteDC(dc);
    return list;
}

class WndTipTest : public ::testing::Test
{
protected:
    // Undoes what single tests change for the whole process: the screen size in the environment
    // and the test's clock. It also runs when an ASSERT ended the test early, so the next test
    // does not inherit a screen of 1000 x 800.
    void TearDown() override
    {
        ::unsetenv("QUORVANE_SCREEN_SIZE");
        QvUiPumpUntilIdle();
        QvSetTestTicks(NULL);
    }
};

// ---- layout and painting ----

struct AlignmentCase {
    // Becomes the end of the test's name, so it must be unique and made of letters and digits
    // only.
    const char* name;
    int alignment;
};

class WndTipLayout : public WndTipTest, public ::testing::WithParamInterface<AlignmentCase> {};

TEST_P(WndTipLayout, SizesTheWindowToItsLinesAndPaintsThemAligned)
{
    const int alignment = GetParam().alignment;
    const std::vector<std::string> texts = {"Printers", "Waiting for printers creation...", "Please wait"};
    const std::vector<SIZE> sizes = Measured(texts);
    CWndTip tip;
    tip.m_alignment = alignment;
    ASSERT_TRUE(tip.Create(nullptr)) << tip.GetLastErrorText();
    tip.SetMargins(4, 3);
    tip.SetText(kThreeLines);

    const CWndTip::CTextLines& lines = tip.GetLines();
    ASSERT_EQ(3, lines.GetSize());
    // The second text, whose width decides the window's; the check on lines[1] below confirms that
    // it starts at 0.
    const int widest = sizes[1].cx;
    int height = 0;
    std::vector<int> tops;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(texts[i], std::string(lines[i].m_text));
        EXPECT_EQ(sizes[i].cx, lines[i].m_width) << i;
        EXPECT_EQ(sizes[i].cy + 2, lines[i].m_height) << i;
        // The room a line leaves beside the widest one. With a widest line of 180 and a line of 50
        // it is 130: the line starts at 0 on the left, 65 when centred and 130 on the right.
        const int free = widest - sizes[i].cx;
        EXPECT_EQ(alignment == 1 ? free / 2 : alignment == 2 ? free : 0, lines[i].m_x) << i;
        // A line's top is the sum of the heights before it, so lines of height 15 start at 0, 15
        // and 30.
        tops.push_back(height);
        height += lines[i].m_height;
    }
    EXPECT_EQ(0, lines[1].m_x) << "the widest line starts at the margin";
    const CRect rect = WindowRect(tip);
    // Both margins, the widest line and a fixed 5; the height has a fixed 3 instead. With a widest
    // line of 180 and three lines of 15, the window is 193 by 54.
    EXPECT_EQ(2 * 4 + widest + 5, rect.Width());
    EXPECT_EQ(height + 2 * 3 + 3, rect.Height());

    // Each line where the layout put it, beside the margins.
    const std::string list = DisplayList(tip.m_hWnd);
    // A single copy over the full window size, so the picture is composed elsewhere and reaches
    // the window in one step.
    EXPECT_NE(std::string::npos, list.find("BitBlt 0 0 " + std::to_string(rect.Width()) + " " +
                                           std::to_string(rect.Height()) + " 0 0 SRCCOPY"))
        << list;
    for (int i = 0; i < 3; ++i) {
        // The layout's m_x and the tops leave out the margins, so the drawn position adds 4 across
        // and 3 down, and 2 more across.
        const std::string call = "TextOut " + std::to_string(lines[i].m_x + 4 + 2) + " " +
                                 std::to_string(tops[size_t(i)] + 3) + " \"" + texts[size_t(i)] + "\"";
        EXPECT_NE(std::string::npos, list.find(call)) << call << "\n" << list;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, WndTipLayout,
                         ::testing::Values(AlignmentCase{"Left", 0}, AlignmentCase{"Centred", 1},
                                           AlignmentCase{"Right", 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WndTipTest, TextSetBeforeTheWindowIsShownWhenItComes)
{
    CWndTip tip;
    tip.SetText("Before\nthe window");
    ASSERT_TRUE(tip.Create(nullptr));
    // SetText had no window to size when it was called, so the text has to be kept and laid out by
    // the time Create returns.
    ASSERT_EQ(2, tip.GetLines().GetSize());
    EXPECT_EQ(std::string("the window"), std::string(tip.GetLines()[1].m_text));
    EXPECT_GT(WindowRect(tip).Width(), 5);
}

// The engine's waiting message: red, centred, above all, never activated,
// and left to the windows below it for the mouse.
TEST_F(WndTipTest, WaitingMessageStandsCentredAboveAllWithoutTakingTheActivation)
{
    CWnd other;
    ASSERT_TRUE(
        other.CreateEx(0, NULL, "other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(10, 10, 300, 200), nullptr, 0));
    // Another window is given the foreground first; without it, a tip that took the activation
    // could not be told from one that did not.
    ASSERT_TRUE(SetForegroundWindow(other.m_hWnd));
    CWndTip tip;
    tip.m_backgroundColour = RGB(255, 0, 0);
    ASSERT_TRUE(tip.Create(nullptr));
    tip.SetMargins(4, 4);
    // Mode 5 is the middle of the screen in both directions.
    tip.SetPositionMode(5);
    tip.SetText("Waiting for printers creation...");
    EXPECT_FALSE(tip.IsWindowVisible()) << "hidden until shown";
    tip.Show(TRUE, 0);

    EXPECT_TRUE(tip.IsWindowVisible());
    EXPECT_EQ(other.m_hWnd, GetForegroundWindow());
    const CRect rect = WindowRect(tip);
    // The screen is 1920 x 1080 when no size is set in the environment. Each half is truncated by
    // itself: a width of 201 gives 960 - 100 = 860.
    EXPECT_EQ(1920 / 2 - rect.Width() / 2, rect.left);
    EXPECT_EQ(1080 / 2 - rect.Height() / 2, rect.top);
    char className[64] = {};
    GetClassNameA(tip.m_hWnd, className, sizeof(className));
    EXPECT_STREQ("QorWndTipClass", className);
    EXPECT_EQ(std::string("WndTip Window"), std::string(tip.GetWindowText()));
    EXPECT_EQ(DWORD(WS_EX_TOPMOST | WS_EX_TOOLWINDOW), tip.GetExStyle() & (WS_EX_TOPMOST | WS_EX_TOOLWINDOW));
    // WS_CHILD is in the mask but not in the expected value, so the tip must also not be a child
    // window.
    EXPECT_EQ(DWORD(WS_POPUP | WS_BORDER), tip.GetStyle() & (WS_POPUP | WS_BORDER | WS_CHILD));
    // Asked for a point inside the tip and for the screen's corner: the answer does not depend on
    // the place. HTTRANSPARENT makes Windows offer the mouse to the window below.
    for (LPARAM at : {MAKELPARAM(rect.left + 2, rect.top + 2), MAKELPARAM(0, 0)})
        EXPECT_EQ(HTTRANSPARENT, tip.SendMessage(WM_NCHITTEST, 0, at));
    const std::string list = DisplayList(tip.m_hWnd);
    EXPECT_NE(std::string::npos, list.find("  FillRect 0 0 " + std::to_string(rect.Width()) + " " +
                                           std::to_string(rect.Height()) + " brush=BS_SOLID,#FF0000"))
        << list;

    tip.Show(FALSE, 0);
    EXPECT_FALSE(tip.IsWindowVisible());
}

TEST_F(WndTipTest, BorderlessTipHasNoBorder)
{
    CWndTip tip;
    // The border is a window style, so this is set before Create makes the window.
    tip.m_borderless = 1;
    ASSERT_TRUE(tip.Create(nullptr));
    EXPECT_EQ(DWORD(WS_POPUP), tip.GetStyle() & (WS_POPUP | WS_BORDER));
}

// ---- where it stands ----

struct PositionCase {
    // Modes 1 to 9 fill a grid row by row: 1 to 3 along the top, 4 to 6 across the middle, 7 to 9
    // along the bottom. Mode 6 is thus the right edge at middle height. Modes 0 and 10 leave the
    // window where it is.
    int mode;
    int x;   // with a screen of 1000 x 800, offsets 10 and 20
    int y;
};

class WndTipPosition : public WndTipTest, public ::testing::WithParamInterface<PositionCase> {};

TEST_P(WndTipPosition, FollowsTheModeTheScreenAndTheOffsets)
{
    const PositionCase& c = GetParam();
    ::setenv("QUORVANE_SCREEN_SIZE", "1000x800", 1);
    CWndTip tip;
    tip.m_xOffset = 10;
    tip.m_yOffset = 20;
    ASSERT_TRUE(tip.Create(nullptr));
    // Odd sizes, so that the halves are truncated.
    for (const char* text : {"Tip", "Tips", "Tip!", "Tipsy", "Tip tip", "Tips tips"}) {
        // Tries texts until one gives an odd width; if none does, the check on w below fails.
        tip.SetText(text);
        if (WindowRect(tip).Width() % 2)
            break;
    }
    // Margins count twice and cannot change whether the height is odd, but a line spacing of 3
    // instead of 2 does for a single line. SetMargins then has the tip laid out again with the new
    // spacing.
    if (WindowRect(tip).Height() % 2 == 0) {
        tip.m_lineSpacing = 3;
        tip.SetMargins(0, 0);
    }
    const int w = WindowRect(tip).Width(), h = WindowRect(tip).Height();
    EXPECT_EQ(1, w % 2);
    EXPECT_EQ(1, h % 2);
    // A place that no mode from 1 to 9 leads to, so that modes 0 and 10 can be seen to leave the
    // window alone.
    tip.MoveWindow(123, 45, w, h);

    tip.SetPositionMode(c.mode);

    const CRect rect = WindowRect(tip);
    // The offsets count at the edges but not in the middle. For a window of 41 x 21 in mode 6, x
    // is 1000 - 10 - 41 = 949 and y is 400 - 10 = 390.
    const int x = c.x == -1 ? 123 : c.x == -2 ? 500 - w / 2 : c.x == -3 ? 1000 - 10 - w : c.x;
    const int y = c.y == -1 ? 45 : c.y == -2 ? 400 - h / 2 : c.y == -3 ? 800 - 20 - h : c.y;
    EXPECT_EQ(x, rect.left);
    EXPECT_EQ(y, rect.top);
    EXPECT_EQ(w, rect.Width()) << "the size stays";
}

// -1: where it was; -2: the middle; -3: the far edge less the offset.
INSTANTIATE_TEST_SUITE_P(Cases, WndTipPosition,
                         ::testing::Values(PositionCase{0, -1, -1}, PositionCase{1, 10, 20}, PositionCase{2, -2, 20},
                                           PositionCase{3, -3, 20}, PositionCase{4, 10, -2},
                                           PositionCase{5, -2, -2}, PositionCase{6, -3, -2},
                                           PositionCase{7, 10, -3}, PositionCase{8, -2, -3},
                                           PositionCase{9, -3, -3}, PositionCase{10, -1, -1}));

TEST_F(WndTipTest, WithAnAnchorStandsOnItsTopEdge)
{
    // Declared before the tip, so it is destroyed after it and the tip does not outlive its
    // anchor.
    CWnd anchor;
    ASSERT_TRUE(anchor.CreateEx(0, NULL, "anchor", WS_POPUP, CRect(300, 400, 500, 450), nullptr, 0));
    CWndTip tip;
    ASSERT_TRUE(tip.Create(&anchor));
    tip.SetText("Above");
    CRect rect = WindowRect(tip);
    EXPECT_EQ(300, rect.left);
    EXPECT_EQ(400, rect.bottom);

    anchor.MoveWindow(50, 600, 200, 50);
    // Showing the tip has to take the anchor's place afresh, since the anchor has moved since the
    // tip was last laid out.
    tip.Show(TRUE, 0);
    rect = WindowRect(tip);
    EXPECT_EQ(50, rect.left);
    EXPECT_EQ(600, rect.bottom);
}

// ---- the hide timer ----

struct HideCase {
    const char* name;
    UINT first;      // time-out of the first showing
    UINT second;     // of the showing 2000 ms later
    // Counted from the first showing, so it is 2000 plus the second time-out: 5000 gives 7000. A
    // second time-out of 0 means no hiding at all.
    DWORD hidesAt;   // ms after the first showing; 0: stays
};

class WndTipHide : public WndTipTest, public ::testing::WithParamInterface<HideCase> {};

TEST_P(WndTipHide, HidesAfterTheTimeOutOfTheLastShowing)
{
    const HideCase& c = GetParam();
    QvUiAdvanceClock(0);
    CWndTip tip;
    ASSERT_TRUE(tip.Create(nullptr));
    tip.SetText("Tip");
    tip.Show(TRUE, c.first);
    DWORD elapsed = 0;
    // Moving the clock only makes the timer due; the pump then delivers its message. The sum is
    // kept so that the next step can be worked out from the first showing.
    auto advance = [&](DWORD ms) {
        QvUiAdvanceClock(ms);
        QvUiPumpUntilIdle();
        elapsed += ms;
    };
    advance(2000);
    // Holds in each case because the first time-outs are either 0 or longer than 2000.
    ASSERT_TRUE(tip.IsWindowVisible());
    tip.Show(TRUE, c.second);

    // A tip that stays is watched up to 20000, well past the 3000 of its first showing, so a timer
    // left running would be caught.
    const DWORD end = c.hidesAt ? c.hidesAt : 20000;
    // Stops one millisecond early and then takes the last one alone: for 7000 it advances 4999
    // from 2000, then 1. Hiding too soon and hiding too late both fail.
    advance(end - 1 - elapsed);
    EXPECT_TRUE(tip.IsWindowVisible()) << "at " << elapsed;
    advance(1);
    EXPECT_EQ(c.hidesAt == 0, bool(tip.IsWindowVisible())) << "at " << elapsed;
}

INSTANTIATE_TEST_SUITE_P(Cases, WndTipHide,
                         ::testing::Values(HideCase{"SecondShowingRestarts", 3000, 5000, 7000},
                                           HideCase{"SecondShowingShortens", 5000, 1000, 3000},
                                           HideCase{"FirstWithout", 0, 3000, 5000},
                                           // Shown again for good: the earlier time-out is gone.
                                           HideCase{"SecondWithout", 3000, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- its font ----

TEST(MyFont, MakingAnotherFontDeletesTheOneHeldAndACopyHasTheSameDescription)
{
    LOGFONTA logical{};
    logical.lfHeight = -12;
    logical.lfWeight = FW_BOLD;
    std::strcpy(logical.lfFaceName, "Arial");
    HFONT other = CreateFontIndirectA(&logical);
    // Kept outside the block so that the handle can still be asked about after the font object is
    // gone.
    HGDIOBJ last = NULL;
    {
        CMyFont font;
        ASSERT_TRUE(font.CreateFontIndirect(&logical));
        const HGDIOBJ first = font.m_hObject;
        ASSERT_TRUE(font.CreateCopy(other));
        // GetObjectType gives 0 for a handle that no longer names an object, which is how the test
        // sees a deletion.
        EXPECT_EQ(0u, GetObjectType(first)) << "the first font is deleted";
        // The copy is a font of its own, so its holder and the owner of the source can each delete
        // theirs.
        EXPECT_NE(HGDIOBJ(other), font.m_hObject);
        LOGFONTA copied{};
        ASSERT_EQ(int(sizeof(copied)), GetObjectA(font.m_hObject, sizeof(copied), &copied));
        EXPECT_EQ(-12, copied.lfHeight);
        EXPECT_EQ(FW_BOLD, copied.lfWeight);
        EXPECT_STREQ("Arial", copied.lfFaceName);
        // Nothing to copy: the font held stays.
        last = font.m_hObject;
        EXPECT_FALSE(font.CreateCopy(NULL));
        EXPECT_EQ(last, font.m_hObject);
        EXPECT_EQ(DWORD(OBJ_FONT), GetObjectType(last));
    }
    EXPECT_EQ(0u, GetObjectType(last)) << "destruction deletes it";
    EXPECT_EQ(DWORD(OBJ_FONT), GetObjectType(other)) << "the copied font stays its owner's";
    // The test made this font and CreateCopy did not take it over, so it is deleted here.
    DeleteObject(other);
}

} // namespace
